#include "kesto_sdk/icons/SvgDrawing.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "core/platform/File.h"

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

unsigned char premultiply(unsigned char c, unsigned char a) {
    return static_cast<unsigned char>((c * a + 127u) / 255u);
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    auto* file = static_cast<File*>(closure);
    return file->write(data, length, Compression::None) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::unique_ptr<SvgDocument> SvgDocument::parse(const char* text, size_t size) {
    if (!text || size == 0) return nullptr;
    // From data alone: the handle has no base file, so librsvg resolves no reference to a
    // file or URL (only inline "data:" ones), whatever the text names.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text), size, &error);
    if (error) g_error_free(error);
    if (!handle) return nullptr;
    return std::unique_ptr<SvgDocument>(new SvgDocument(handle));
}

SvgDocument::~SvgDocument() { g_object_unref(m_handle); }

void SvgDocument::intrinsicSize(double& width, double& height) const {
    width = height = 0;
    double w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(m_handle, &w, &h) && usableSize(w) && usableSize(h)) {
        width = w;
        height = h;
        return;
    }
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle box{};
    rsvg_handle_get_intrinsic_dimensions(m_handle, &hasWidth, &lw, &hasHeight, &lh, &hasViewBox, &box);
    if (hasViewBox && usableSize(box.width) && usableSize(box.height)) {
        width = box.width;
        height = box.height;
    }
}

std::vector<unsigned char> SvgDocument::draw(int width, int height, uint32_t background) const {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
    double iw = 0, ih = 0;
    intrinsicSize(iw, ih);
    {
        SurfaceRef surface{cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                               width * 4)};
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
            rsvg_handle_render_document(m_handle, cr, &viewport, &error);
            if (error) g_error_free(error);
        }
        cairo_surface_flush(surface.surface);
    }
    // Cairo's ARGB32 is a premultiplied native 32-bit word: B, G, R, A bytes on this machine.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned char b = pixels[i], g = pixels[i + 1], r = pixels[i + 2], a = pixels[i + 3];
        if (a == 0) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
            continue;
        }
        pixels[i] = unpremultiply(r, a);
        pixels[i + 1] = unpremultiply(g, a);
        pixels[i + 2] = unpremultiply(b, a);
    }
    return pixels;
}

bool writePng(const String& path, const unsigned char* pixels, int width, int height, bool rgbOrder) {
    if (!pixels || width < 1 || height < 1) return false;
    // Cairo writes from its own premultiplied native form, whatever order the caller keeps.
    std::vector<unsigned char> argb(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    const int red = rgbOrder ? 0 : 2, blue = rgbOrder ? 2 : 0;
    for (size_t i = 0; i < argb.size(); i += 4) {
        const unsigned char a = pixels[i + 3];
        argb[i] = premultiply(pixels[i + blue], a);
        argb[i + 1] = premultiply(pixels[i + 1], a);
        argb[i + 2] = premultiply(pixels[i + red], a);
        argb[i + 3] = a;
    }
    SurfaceRef surface{cairo_image_surface_create_for_data(argb.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4)};
    File file;
    if (!file.open(path, File::Replace, File::Binary)) return false;
    if (cairo_surface_write_to_png_stream(surface.surface, writeToFile, &file) != CAIRO_STATUS_SUCCESS) {
        file.discard();
        return false;
    }
    return file.close();
}

}  // namespace zr::kesto_sdk::impl
