/*
 * Bridges the raster code and the SVG module. parse wraps the module's handle, and the destructor
 * gives it back. draw hands the module a zeroed buffer to fill. writePng turns straight pixels
 * into cairo's premultiplied order and streams the PNG into a File.
 */
#include "kesto_sdk/icons/SvgDrawing.h"

#include "core/platform/File.h"
#include "kesto_sdk/modules/SvgModule.h"

namespace zr::kesto_sdk::impl {

namespace {

// Rounds to nearest: c = 200 and a = 128 give (25600 + 127) / 255 = 100.
unsigned char premultiply(unsigned char c, unsigned char a) {
    return static_cast<unsigned char>((c * a + 127u) / 255u);
}

// The module's byte sink; the closure is the File being written.
bool writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<File*>(closure)->write(data, length, Compression::None);
}

}  // namespace

std::unique_ptr<SvgDocument> SvgDocument::parse(const char* text, size_t size) {
    if (!text || size == 0) return nullptr;
    const SvgModule* module = svgModule();
    void* document = module ? module->parse(text, size) : nullptr;
    if (!document) return nullptr;
    return std::unique_ptr<SvgDocument>(new SvgDocument(document));
}

// A document exists only where the module gave it.
SvgDocument::~SvgDocument() { svgModule()->release(m_document); }

void SvgDocument::intrinsicSize(double& width, double& height) const {
    svgModule()->intrinsicSize(m_document, width, height);
}

std::vector<unsigned char> SvgDocument::draw(int width, int height, uint32_t background) const {
    // The size is computed in size_t so 8192 by 8192 by 4 cannot overflow int. Zero fill leaves
    // the bitmap transparent black where nothing is drawn.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
    svgModule()->draw(m_document, width, height, background, pixels.data());
    return pixels;
}

bool writePng(const String& path, const unsigned char* pixels, int width, int height, bool rgbOrder) {
    if (!pixels || width < 1 || height < 1) return false;
    const SvgModule* module = svgModule();
    if (!module) return false;
    // Cairo encodes from its own premultiplied native form, whatever order the caller keeps.
    std::vector<unsigned char> argb(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    // The output holds B, G, R, A bytes, so red and blue are read from the positions the caller's
    // order puts them at.
    const int red = rgbOrder ? 0 : 2, blue = rgbOrder ? 2 : 0;
    for (size_t i = 0; i < argb.size(); i += 4) {
        const unsigned char a = pixels[i + 3];
        argb[i] = premultiply(pixels[i + blue], a);
        argb[i + 1] = premultiply(pixels[i + 1], a);
        argb[i + 2] = premultiply(pixels[i + red], a);
        argb[i + 3] = a;
    }
    File file;
    if (!file.open(path, File::Replace, File::Binary)) return false;
    if (!module->encodePng(argb.data(), width, height, writeToFile, &file)) {
        // The file is discarded on a failed encode, so no partial PNG replaces the target.
        file.discard();
        return false;
    }
    return file.close();
}

}  // namespace zr::kesto_sdk::impl
