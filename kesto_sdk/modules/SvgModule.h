#pragma once

// The table of the SVG drawing module (librsvg and cairo). Documents are opaque to the library;
// pixels and PNG bytes travel through memory the library owns, so that files are written by the
// library's own file layer.

#include <cstddef>
#include <cstdint>

#include "kesto_sdk/modules/PackageModules.h"

namespace zr::kesto_sdk::impl {

/// Receives the next `length` bytes of an encoded image; false stops the encoding.
using ByteSink = bool (*)(void* closure, const unsigned char* data, unsigned int length);

struct SvgModule {
    ModuleHeader header;
    /// The document of the `size` bytes at `text`; null when they are not an SVG document.
    void* (*parse)(const char* text, size_t size);
    /// Releases a document of parse.
    void (*release)(void* document);
    /// The document's width and height in pixels, else its view box's; 0 by 0 when it states neither.
    void (*intrinsicSize)(const void* document, double& width, double& height);
    /// Draws the document stretched to `width` by `height` over `background` (0xRRGGBBAA) into
    /// `pixels`, zeroed, 4 bytes a pixel, rows top to bottom: straight R, G, B, A bytes.
    void (*draw)(const void* document, int width, int height, uint32_t background, unsigned char* pixels);
    /// Encodes cairo's premultiplied native ARGB32 words (`width` by `height`) as PNG into `sink`;
    /// false when the encoding or the sink failed.
    bool (*encodePng)(unsigned char* argb, int width, int height, ByteSink sink, void* closure);
};

}  // namespace zr::kesto_sdk::impl
