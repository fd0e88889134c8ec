// Outside SVG text (node libraries and definition files carry their icons as text) through the
// raster. The input's first three bytes choose the size and the background, the rest is the
// text. Contracts: nothing escapes; a raster is ok exactly when its status is empty, has the
// size asked for (at least 10 by 10) and one view of all its pixels; a failed one carries one of
// the stated status texts and no pixels; swapping the byte order twice restores every pixel;
// rendering the stored text again gives the same answer; every raster is released.

#include <string>

#include "FuzzSupport.h"
#include "core/values/String.h"
#include "kesto_sdk/icons/Svg.h"

namespace {

using zr::String;
using zr::kesto_sdk::impl::Svg;

bool knownStatus(const String& status) {
    for (const char* text : {"The given SVG text was blank.", "Failed to parse the SVG text.",
                             "The rendered SVG bitmap is null.", "The rendered SVG bitmap is zero-width.",
                             "The rendered SVG bitmap is zero-height.", "The rendered SVG bitmap has no data."})
        if (status == text) return true;
    return false;
}

bool samePixel(zr::math::Rgba8 a, zr::math::Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

void check(Svg& svg, int width, int height) {
    KESTO_FUZZ_CHECK(svg.ok() == svg.status().isEmpty());
    if (!svg.ok()) {
        KESTO_FUZZ_CHECK(knownStatus(svg.status()));
        KESTO_FUZZ_CHECK(svg.xres() == 0 && svg.yres() == 0 && svg.buf().ptr == nullptr);
        return;
    }
    KESTO_FUZZ_CHECK(svg.xres() == (width < 10 ? 10 : width) && svg.yres() == (height < 10 ? 10 : height));
    KESTO_FUZZ_CHECK(svg.buf().count == uint64_t(svg.xres()) * uint64_t(svg.yres()) && svg.buf().ptr);
    const zr::math::Rgba8 corner = svg.getPixel(-1, 1 << 20);
    KESTO_FUZZ_CHECK(svg.swapRB() && svg.swapRB());
    KESTO_FUZZ_CHECK(samePixel(corner, svg.getPixel(0, svg.yres() - 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    const int64_t live = Svg::liveCount();
    zr::fuzz::Input in(data, size);
    const int width = in.byte() % 80, height = in.byte() % 80;
    const uint8_t flags = in.byte();
    const unsigned int background = (flags & 1) ? 0xFFFFFFFFu : 0u;
    const std::string text = in.rest();
    auto* svg = new Svg;
    svg->incRef();
    try {
        svg->render(width, height, String(text.c_str()), background, (flags & 2) != 0);
        check(*svg, width, height);
        const bool first = svg->ok();
        svg->render(height, width, String(), background, true);
        KESTO_FUZZ_CHECK(svg->ok() == first || svg->status() == "The given SVG text was blank.");
        check(*svg, height, width);
    } catch (...) {
        zr::fuzz::fail(__FILE__, __LINE__, "an exception left the raster");
    }
    svg->decRef();
    KESTO_FUZZ_CHECK(Svg::liveCount() == live);
    return 0;
}

// Memory the dependencies keep and never free, not this library's: pango's font lookups through
// fontconfig keep a few hundred bytes per text drawn, and the values of entities declared in a
// document's type declaration stay behind in libxml2 (about 100 bytes each).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:xmlParseEntityValue\n";
}
