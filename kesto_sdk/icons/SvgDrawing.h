#pragma once

// The library's one door to its SVG dependencies: librsvg parses and draws a document, cairo
// holds the pixels and encodes PNG files. Both live in the SVG drawing module (SvgModule.h),
// opened on first use; without it no text parses and no PNG file is written. Nothing above this
// file sees the module.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The largest bitmap side an SVG is drawn at. A request beyond it is refused before any pixel
/// memory is taken: 8192 by 8192 pixels are 256 MiB.
inline constexpr int kMaxSvgSide = 8192;

/// A parsed SVG document. It is made from text alone, without a location: references to
/// anything outside the text (image files, other documents, style sheets, XML entities or
/// inclusions, URLs of any scheme but inline "data:") resolve to nothing and are never read.
class SvgDocument {
public:
    /// The document of the `size` bytes at `text`; null when they are not an SVG document.
    static std::unique_ptr<SvgDocument> parse(const char* text, size_t size);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    /// The document's own size in pixels: its width and height, else its view box; 0 by 0
    /// when it states neither.
    void intrinsicSize(double& width, double& height) const;
    /// Draws the document stretched to `width` by `height` pixels (each axis scaled on its
    /// own) over `background` (0xRRGGBBAA; 0 leaves the bitmap transparent black) and
    /// answers the pixels as straight (not premultiplied) R, G, B, A bytes, rows top to
    /// bottom. The size must be 1 to kMaxSvgSide on each side and the intrinsic size positive.
    /// Throws std::bad_alloc when the pixel memory cannot be had.
    std::vector<unsigned char> draw(int width, int height, uint32_t background) const;

private:
    explicit SvgDocument(void* document) : m_document(document) {}
    void* m_document;  // the module's
};

/// Writes `width` by `height` straight pixels as a PNG file at `path`: R, G, B, A bytes when
/// `rgbOrder`, else B, G, R, A. The file is written beside the target and renamed over it
/// when complete, so a failed write leaves an old file whole. False when it cannot be written.
bool writePng(const String& path, const unsigned char* pixels, int width, int height, bool rgbOrder);

}  // namespace zr::kesto_sdk::impl
