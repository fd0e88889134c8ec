// The scene's colour management: applying the OCIO configuration its settings name, and
// refreshing the colour-space choices of its node types from the host's list functions.

#include <vector>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Log.h"
#include "kesto_sdk/api/ColorConfig.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/defs/KndEnums.h"
#include "kesto_sdk/defs/internal/KndJson.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;

namespace {

// The list function that serves the "colorSpace" inputs of the definition `def`; the first row
// whose type `def` is or derives from wins.
const char* colorSpaceListFunction(INode* def) {
    if (def->isTypeOf(String("settings"))) return "settings_colorSpace_enumValues";
    if (def->isTypeOf(String("fileTexture"))) return "fileTexture_colorSpace_enumValues";
    if (def->isTypeOf(String("renderPass"))) return "renderPass_colorSpace_enumValues";
    return "ocioDisplay_colorSpace_enumValues";
}

// Replaces the enumeration items of `input`'s description with the names the host's list
// function gives; a missing function leaves them as they are.
void refreshColorSpaces(INode* def, IInput* input) {
    AttrInfo* info = knd::attrInfoOf(input);
    if (!info) return;
    const String function(colorSpaceListFunction(def));
    auto list = reinterpret_cast<EnumValuesProc>(os::dlSym(function, nullptr));
    if (!list) {
        logWarning("Failed to find color space enum values function for %s.", input->path().buf());
        return;
    }
    StringVector names;
    try {
        list(names);
    } catch (...) {
        logError("Color space enum values function %s failed for %s.", function.buf(), input->path().buf());
        return;
    }
    info->clearEnumItems();
    for (uint64_t i = 0; i < names.size(); ++i)
        info->addEnumItemImpl(int64_t(i), double(i), names[i], String(), String(), String("auto"));
}

}  // namespace

String Scene::applyOcioConfig() {
    std::lock_guard<std::mutex> ocioLock(m_ocioMutex);
    const String status = ColorConfig::loadOcioConfig(ocioConfig());
    // The definitions are taken under their lock and walked without it; the references keep
    // them alive meanwhile.
    std::vector<RefersTo<INode>> defs;
    {
        std::lock_guard<std::recursive_mutex> defsLock(m_defsMutex);
        for (INode* def : m_defList) defs.emplace_back(def);
    }
    for (const RefersTo<INode>& def : defs) {
        const uint64_t count = def->inputCount();
        for (uint64_t i = 0; i < count; ++i) {
            IInput* input = def->input(i);
            if (input && input->name() == "colorSpace") refreshColorSpaces(def.impl(), input);
        }
    }
    return status;
}

}  // namespace zr::kesto_sdk::impl
