/*
 * Implements the raster: render() clears the object, parses the text through SvgDocument, checks
 * the size and draws into m_pixels, then sets the byte order that bgr() names. The accessors,
 * swapRB, getPixel and write read that state afterwards. Because every render starts from clear(),
 * a failed render keeps no earlier bitmap. A process-wide atomic counts live objects.
 */
#include "kesto_sdk/icons/Svg.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "core/platform/Log.h"

namespace zr::kesto_sdk::impl {

namespace {

// Relaxed order is enough because the counter is only read as a total.
std::atomic<int64_t> g_liveSvgs{0};

}  // namespace

Svg::Svg() { g_liveSvgs.fetch_add(1, std::memory_order_relaxed); }

Svg::~Svg() {
    clear();
    g_liveSvgs.fetch_sub(1, std::memory_order_relaxed);
}

int64_t Svg::liveCount() { return g_liveSvgs.load(std::memory_order_relaxed); }

// m_ok stays false from clear(), and the false answer lets each check in render end with return
// fail(...).
bool Svg::fail(const char* status) {
    m_status = String(status);
    return false;
}

bool Svg::render(int width, int height, String svg, unsigned int background, bool bgr) {
    try {
        // An empty text renders the stored one again, at the new size and background.
        if (svg.isEmpty()) svg = m_svg;
        clear();
        m_svg = svg.removeUtf8Bom();
        m_background = background;
        m_bgr = bgr;
        if (m_svg.isEmpty()) return fail("The given SVG text was blank.");
        m_document = SvgDocument::parse(m_svg.buf(), m_svg.len());
        if (!m_document) return fail("Failed to parse the SVG text.");
        // Sides below 10 are raised to 10, so a request of 0 by 4 draws 10 by 10.
        width = std::max(width, 10);
        height = std::max(height, 10);
        // Refused before any pixel memory is taken: a host's or a file's absurd size must not
        // exhaust the process.
        if (width > kMaxSvgSide || height > kMaxSvgSide)
            return fail("The requested SVG bitmap is too large (at most 8192 by 8192 pixels).");
        double iw = 0, ih = 0;
        m_document->intrinsicSize(iw, ih);
        // draw needs a positive intrinsic size to scale by, so a document stating neither a size
        // nor a view box stops here.
        if (iw <= 0 || ih <= 0) return fail("The rendered SVG bitmap is null.");
        try {
            m_pixels = m_document->draw(width, height, background);
        } catch (const std::bad_alloc&) {
            // A bitmap too large to allocate becomes a status failure below instead of reaching
            // the outer handlers.
            m_pixels.clear();
        }
        if (m_pixels.empty()) return fail("The rendered SVG bitmap has no data.");
        m_width = width;
        m_height = height;
        m_ok = true;
        m_status = String();
        // The drawing arrives as R, G, B, A; when bgr is false, red and blue swap in each 4-byte
        // pixel to give B, G, R, A.
        if (!bgr)
            for (size_t i = 0; i < m_pixels.size(); i += 4) std::swap(m_pixels[i], m_pixels[i + 2]);
        return true;
    } catch (const std::exception& e) {
        logError("Svg::render failed: %s", e.what());
    } catch (...) {
        logError("Svg::render failed: unknown exception");
    }
    m_ok = false;
    return false;
}

void Svg::clear() {
    m_svg = String();
    m_status = String();
    m_ok = false;
    m_background = 0;
    m_bgr = false;
    m_document.reset();
    m_width = m_height = 0;
    std::vector<unsigned char>().swap(m_pixels);
}

String Svg::svg() const { return m_svg; }
bool Svg::ok() const { return m_ok; }
String Svg::status() const { return m_status; }
int Svg::xres() const { return m_width; }
int Svg::yres() const { return m_height; }
unsigned int Svg::bg() const { return m_background; }
bool Svg::bgr() const { return m_bgr; }

BufRef Svg::buf() const {
    BufRef view;
    view.type = DataType::Rgba8;
    if (m_pixels.empty()) return view;
    view.ptr = const_cast<unsigned char*>(m_pixels.data());
    // count is in pixels, not bytes, with 4 bytes each: a 100 by 50 raster gives 5000.
    view.count = static_cast<uint64_t>(m_width) * static_cast<uint64_t>(m_height);
    view.stride = 4;
    return view;
}

// The bytes and the flag flip together, so buf() keeps matching bgr(); an unrendered raster is
// left alone.
bool Svg::swapRB() {
    if (!m_ok) return false;
    for (size_t i = 0; i < m_pixels.size(); i += 4) std::swap(m_pixels[i], m_pixels[i + 2]);
    m_bgr = !m_bgr;
    return true;
}

math::Rgba8 Svg::getPixel(int x, int y) const {
    if (!m_ok || m_pixels.empty()) return math::Rgba8{0, 0, 0, 0};
    // Coordinates past an edge read the edge pixel, so x = -5 reads column 0; the bytes come back
    // in stored order.
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    const unsigned char* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return math::Rgba8{p[0], p[1], p[2], p[3]};
}

bool Svg::write(String path) const {
    try {
        if (!path.endsWith(String(".png"), true)) {
            logError("Svg::write currently supports writing to PNG only.");
            return false;
        }
        if (!m_ok) {
            logError("Svg::write cannot be called when ok()==false. [status: %s]", m_status.buf());
            return false;
        }
        // The file holds true colours whichever byte order the pixels are kept in.
        return writePng(path, m_pixels.data(), m_width, m_height, m_bgr);
    } catch (const std::exception& e) {
        logError("Svg::write failed: %s", e.what());
    } catch (...) {
        logError("Svg::write failed: unknown exception");
    }
    return false;
}

}  // namespace zr::kesto_sdk::impl

extern "C" ZR_API zr::kesto_sdk::interfaces::ISvg* impl_createSvg() {
    // Answers null instead of throwing when the memory cannot be had.
    return new (std::nothrow) zr::kesto_sdk::impl::Svg();
}
