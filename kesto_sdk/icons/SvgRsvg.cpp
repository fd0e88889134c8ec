// The SVG drawing module: librsvg parses and draws, cairo holds the pixels and encodes PNG.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "kesto_sdk/modules/SvgModule.h"

namespace zr::kesto_sdk::impl {

namespace {

// Owners of the C objects, so that every return path releases them.
struct SurfaceRef {
    cairo_surface_t* surface;
    ~SurfaceRef() { cairo_surface_destroy(surface); }
};
struct ContextRef {
    cairo_t* cr;
    ~ContextRef() { cairo_destroy(cr); }
};

bool usableSize(double v) { return std::isfinite(v) && v > 0; }

unsigned char unpremultiply(unsigned char c, unsigned char a) {
    return static_cast<unsigned char>((c * 255u + a / 2u) / a);
}

RsvgHandle* handleOf(const void* document) { return static_cast<RsvgHandle*>(const_cast<void*>(document)); }

void* parse(const char* text, size_t size) {
    // From data alone: the handle has no base file, so librsvg resolves no reference to a
    // file or URL (only inline "data:" ones), whatever the text names.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text), size, &error);
    if (error) g_error_free(error);
    return handle;
}

void release(void* document) { g_object_unref(handleOf(document)); }

void intrinsicSize(const void* document, double& width, double& height) {
    RsvgHandle* handle = handleOf(document);
    width = height = 0;
    double w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && usableSize(w) && usableSize(h)) {
        width = w;
        height = h;
        return;
    }
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle box{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lw, &hasHeight, &lh, &hasViewBox, &box);
    if (hasViewBox && usableSize(box.width) && usableSize(box.height)) {
        width = box.width;
        height = box.height;
    }
}

void draw(const void* document, int width, int height, uint32_t background, unsigned char* pixels) {
    double iw = 0, ih = 0;
    intrinsicSize(document, iw, ih);
    {
        SurfaceRef surface{cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4)};
        ContextRef context{cairo_create(surface.surface)};
        cairo_t* cr = context.cr;
        if (background != 0) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cr, ((background >> 24) & 0xFF) / 255.0, ((background >> 16) & 0xFF) / 255.0,
                                  ((background >> 8) & 0xFF) / 255.0, (background & 0xFF) / 255.0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        const double sx = width / iw, sy = height / ih;
        if (usableSize(iw) && usableSize(ih) && usableSize(sx) && usableSize(sy)) {
            cairo_scale(cr, sx, sy);
            const RsvgRectangle viewport{0, 0, iw, ih};
            GError* error = nullptr;
            // A drawing error leaves what was drawn so far, as a partly broken document shows.
            rsvg_handle_render_document(handleOf(document), cr, &viewport, &error);
            if (error) g_error_free(error);
        }
        cairo_surface_flush(surface.surface);
    }
    // Cairo's ARGB32 is a premultiplied native 32-bit word: B, G, R, A bytes on this machine.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    for (size_t i = 0; i < bytes; i += 4) {
        const unsigned char b = pixels[i], g = pixels[i + 1], r = pixels[i + 2], a = pixels[i + 3];
        if (a == 0) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
            continue;
        }
        pixels[i] = unpremultiply(r, a);
        pixels[i + 1] = unpremultiply(g, a);
        pixels[i + 2] = unpremultiply(b, a);
    }
}

struct SinkCall {
    ByteSink sink;
    void* closure;
};

cairo_status_t toSink(void* closure, const unsigned char* data, unsigned int length) {
    const auto* call = static_cast<const SinkCall*>(closure);
    return call->sink(call->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool encodePng(unsigned char* argb, int width, int height, ByteSink sink, void* closure) {
    SurfaceRef surface{cairo_image_surface_create_for_data(argb, CAIRO_FORMAT_ARGB32, width, height, width * 4)};
    SinkCall call{sink, closure};
    return cairo_surface_write_to_png_stream(surface.surface, toSink, &call) == CAIRO_STATUS_SUCCESS;
}

const SvgModule kSvgModuleTable{{kModuleVersion, uint32_t(sizeof(SvgModule))}, parse, release, intrinsicSize, draw, encodePng};

}  // namespace

}  // namespace zr::kesto_sdk::impl

KESTO_MODULE_EXPORT const zr::kesto_sdk::impl::ModuleHeader* kestoSvgModule() {
    return &zr::kesto_sdk::impl::kSvgModuleTable.header;
}
