// The contact sheet of the node icons: every embedded icon, drawn by the library at 64 and at 16
// pixels, in one PNG grid with its name, so that a person can judge the set at once.
//
//   icon_sheet OUTPUT.png
//
// tools/icon-sheet builds and runs it. The icons keep their own aspect here; hosts that ask for
// a square raster get the drawing stretched to it.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/icons/NodeIcons.h"

namespace {

using zr::String;
using zr::kesto_sdk::Scene;
using zr::kesto_sdk::Svg;

constexpr int kColumns = 12;
constexpr int kCellWidth = 132;
constexpr int kCellHeight = 124;
constexpr int kIcon = 64;

// The frame the icon states (width and height attributes), for its aspect.
void frameOf(const String& text, double& w, double& h) {
    static const std::regex size(R"re(<svg[^>]*?width="([0-9.]+)(?:px)?"[^>]*?height="([0-9.]+)(?:px)?")re");
    std::cmatch m;
    w = h = 288;
    if (std::regex_search(text.buf(), m, size)) {
        w = std::stod(m[1].str());
        h = std::stod(m[2].str());
    }
}

// Paints the straight R, G, B, A raster at (x, y) through a premultiplied copy.
bool paint(cairo_t* cr, Svg& raster, double x, double y) {
    if (!raster.ok()) return false;
    const int w = raster.xres(), h = raster.yres();
    const auto* rgba = static_cast<const unsigned char*>(raster.buf().ptr);
    std::vector<unsigned char> argb(size_t(w) * h * 4);
    for (size_t i = 0; i < argb.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        argb[i] = static_cast<unsigned char>((rgba[i + 2] * a + 127) / 255);
        argb[i + 1] = static_cast<unsigned char>((rgba[i + 1] * a + 127) / 255);
        argb[i + 2] = static_cast<unsigned char>((rgba[i] * a + 127) / 255);
        argb[i + 3] = static_cast<unsigned char>(a);
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(argb.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_set_source_surface(cr, s, x, y);
    cairo_paint(cr);
    cairo_surface_destroy(s);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_sheet OUTPUT.png\n");
        return 2;
    }
    const zr::StringVector names = Scene::svgIconNames();
    const int count = static_cast<int>(zr::kesto_sdk::impl::nodeIconCount());
    const int rows = (count + kColumns - 1) / kColumns;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCellWidth, rows * kCellHeight);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.98);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const String name = names[uint64_t(i)];
        // The suffix picks the node icon where a core icon has the same name ("copy").
        const String key = name + "_svg";
        const double cx = (i % kColumns) * kCellWidth, cy = (i / kColumns) * kCellHeight;
        double fw = 288, fh = 288;
        frameOf(Scene::findSvg(key), fw, fh);
        const double scale = kIcon / std::max(fw, fh);
        const int w = int(std::lround(fw * scale)), h = int(std::lround(fh * scale));
        Svg large = Scene::renderSvg(key, w, h, 0u, true);
        Svg small = Scene::renderSvg(key, 16, 16, 0u, true);
        const bool drawn = paint(cr, large, cx + 18 + (kIcon - large.xres()) / 2.0, cy + 12 + (kIcon - large.yres()) / 2.0)
                           && paint(cr, small, cx + kCellWidth - 34, cy + 12);
        if (!drawn) {
            std::fprintf(stderr, "icon_sheet: '%s' did not render (%s)\n", name.buf(), large.status().buf());
            ++failures;
        }
        cairo_text_extents_t extents;
        cairo_text_extents(cr, name.buf(), &extents);
        cairo_set_source_rgb(cr, 0.2, 0.25, 0.31);
        cairo_move_to(cr, cx + (kCellWidth - extents.width) / 2 - extents.x_bearing, cy + kCellHeight - 22);
        cairo_show_text(cr, name.buf());
    }
    cairo_destroy(cr);
    const cairo_status_t written = cairo_surface_write_to_png(sheet, argv[1]);
    cairo_surface_destroy(sheet);
    // Drops cairo's and fontconfig's caches, so that a leak checker sees none of the text drawing's memory.
    cairo_debug_reset_static_data();
    FcFini();
    if (written != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "icon_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d icons drawn into %s\n", count - failures, argv[1]);
    return failures == 0 ? 0 : 1;
}
