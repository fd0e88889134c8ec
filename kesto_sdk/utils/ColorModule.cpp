// The colour management module's table: the configuration's own answers (names found in a text,
// conversions by its processors) behind the library's ColorConfig.

#include "kesto_sdk/modules/ColorModule.h"

#include <OpenColorIO/OpenColorIO.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include "core/platform/Log.h"
#include "kesto_sdk/utils/internal/ColorConfigState.h"
#include "kesto_sdk/utils/internal/ColorProcessors.h"

namespace zr::kesto_sdk::impl {

namespace {

// `answer` when it is a name that `text` holds (other than "default"); empty otherwise. A
// configuration without strict parsing answers its default space for any text, which names
// nothing.
String namedIn(const String& text, const char* answer) {
    if (!answer || !*answer) return String();
    const String name(answer);
    if (name.compareNoCase("default") == 0 || !text.contains(name, true)) return String();
    return name;
}

String parseColorSpace(const String& text) {
    quietOcioLogging();
    // OpenColorIO's own current configuration (from its own defaults), then ours.
    try {
        OCIO_NAMESPACE::ConstConfigRcPtr current = OCIO_NAMESPACE::GetCurrentConfig();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (current) {
            const String name = namedIn(text, current->parseColorSpaceFromString(text.buf()));
            if (!name.isEmpty()) return name;
        }
#pragma GCC diagnostic pop
    } catch (...) {
        // An unreadable configuration in OCIO names nothing.
    }
    const auto config = oiioColorConfig();
    const std::string answer(config->parseColorSpaceFromString(OIIO::string_view(text.buf(), text.len())));
    return namedIn(text, answer.c_str());
}

OIIO::ColorProcessorHandle processorFor(const String& from, const String& to) {
    quietOcioLogging();
    const auto config = oiioColorConfig();
    return colorProcessor(*config, from, to, String(), String());
}

bool transformColor(const String& from, const String& to, float* rgb) {
    const OIIO::ColorProcessorHandle processor = processorFor(from, to);
    if (!processor) return false;
    processor->apply(rgb, 1, 1, 3, sizeof(float), 3 * sizeof(float), 3 * sizeof(float));
    return true;
}

bool convertImage(unsigned char* rgba8, int width, int height, const String& from, const String& to) {
    // The pixels are converted in place, without a copy.
    const OIIO::ImageSpec spec(width, height, 4, OIIO::TypeDesc::UINT8);
    OIIO::ImageBuf pixels(spec, static_cast<void*>(rgba8));
    const OIIO::ColorProcessorHandle processor = processorFor(from, to);
    bool result = false;
    if (processor)
        result = OIIO::ImageBufAlgo::colorconvert(pixels, pixels, processor.get(), false);
    else
        logError("Cannot convert from '%s' to '%s'.", from.buf(), to.buf());
    const std::string failure = pixels.geterror();
    if (!failure.empty())
        logError("Conversion from '%s' to '%s' failed: %s", from.buf(), to.buf(), failure.c_str());
    return result;
}

const ColorModule kColorModuleTable{{kModuleVersion, uint32_t(sizeof(ColorModule))},
                         resetColorConfig,
                         colorSpaceList,
                         parseColorSpace,
                         transformColor,
                         convertImage};

}  // namespace

}  // namespace zr::kesto_sdk::impl

KESTO_MODULE_EXPORT const zr::kesto_sdk::impl::ModuleHeader* kestoColorModule() {
    return &zr::kesto_sdk::impl::kColorModuleTable.header;
}
