#include "kesto_sdk/modules/PackageModules.h"

#include "core/platform/Log.h"
#include "core/platform/PackageModule.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

namespace {

using Factory = const ModuleHeader* (*)();

// The table of `module`, checked; null (logged) when it cannot be had. Called once per module:
// each getter keeps the answer in a function-local static, whose initialisation C++ makes
// thread-safe, so the log line appears once per process.
const ModuleHeader* loadTable(const char* what, const char* file, const char* factoryName, Factory linkedIn,
                              uint32_t tableSize) {
    String why;
    Factory factory = linkedIn;
    if (!factory) factory = reinterpret_cast<Factory>(os::openPackageModule(file, factoryName, why));
    const ModuleHeader* table = factory ? factory() : nullptr;
    if (factory && !table) why = "its factory gave no table";
    if (table && (table->version != kModuleVersion || table->tableSize != tableSize)) {
        why = String::format("%s was built for another version of the library", file);
        table = nullptr;
    }
    if (!table) logError("The %s module %s could not be loaded: %s", what, file, why.buf());
    return table;
}

}  // namespace

}  // namespace zr::kesto_sdk::impl

#if defined(KESTO_STATIC_MODULES)
// The factories of the modules linked into the static library.
extern "C" const zr::kesto_sdk::impl::ModuleHeader* kestoSvgModule();
extern "C" const zr::kesto_sdk::impl::ModuleHeader* kestoColorModule();
extern "C" const zr::kesto_sdk::impl::ModuleHeader* kestoModelModule();
extern "C" const zr::kesto_sdk::impl::ModuleHeader* kestoHullModule();
#define ZR_LINKED_FACTORY(name) &name
#else
#define ZR_LINKED_FACTORY(name) nullptr
#endif

#include "kesto_sdk/modules/ColorModule.h"
#include "kesto_sdk/modules/HullModule.h"
#include "kesto_sdk/modules/ModelModule.h"
#include "kesto_sdk/modules/SvgModule.h"

namespace zr::kesto_sdk::impl {

#define ZR_MODULE_GETTER(Table, getter, what, file, factory)                                                     \
    const Table* getter() {                                                                                    \
        static const Table* const table = reinterpret_cast<const Table*>(                                      \
            loadTable(what, file, #factory, ZR_LINKED_FACTORY(factory), uint32_t(sizeof(Table))));             \
        return table;                                                                                          \
    }
ZR_MODULE_GETTER(SvgModule, svgModule, "SVG drawing", "kesto_svg.so", kestoSvgModule)
ZR_MODULE_GETTER(ColorModule, colorModule, "colour management", "kesto_color.so", kestoColorModule)
ZR_MODULE_GETTER(ModelModule, modelModule, "model import", "kesto_models.so", kestoModelModule)
ZR_MODULE_GETTER(HullModule, hullModule, "convex hull", "kesto_hull.so", kestoHullModule)
#undef ZR_MODULE_GETTER

}  // namespace zr::kesto_sdk::impl
