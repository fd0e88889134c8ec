#include "kesto_sdk/api/Image.h"

#include <atomic>
#include <new>

namespace zr::kesto_sdk {

namespace impl {

namespace {
std::atomic<int64_t> g_liveImages{0};
}  // namespace

Image::Image(uint64_t width_, uint64_t height_, math::RegionT<int> region_, math::Rgba8* rgba8_, math::Rgbf* rgbf_)
    : width(width_), height(height_), region(region_), rgba8(rgba8_), rgbf(rgbf_) {
    g_liveImages.fetch_add(1, std::memory_order_relaxed);
}

Image::~Image() { g_liveImages.fetch_sub(1, std::memory_order_relaxed); }

int64_t Image::instanceCount() { return g_liveImages.load(std::memory_order_relaxed); }

}  // namespace impl

namespace {
constexpr math::RegionT<int> kZeroRegion{0, 0, 0, 0};
}  // namespace

// A record that cannot be allocated leaves the handle without one: no exception leaves here.
Image::Image(uint64_t width, uint64_t height, math::RegionT<int> region, math::Rgba8* rgba8, math::Rgbf* rgbf)
    : RefersTo(new (std::nothrow) impl::Image(width, height, region, rgba8, rgbf)) {}

Image::Image() : Image(0, 0, kZeroRegion, nullptr, nullptr) {}

Image::Image(uint64_t width, uint64_t height, math::Rgba8* rgba8, math::Rgbf* rgbf)
    : Image(width, height, kZeroRegion, rgba8, rgbf) {}

Image::Image(impl::Image* record) : RefersTo(record) {}

// The accessors test the handle: a handle without a record answers the neutral values.
uint64_t Image::width() const { return m_ptr ? record()->width : 0; }
uint64_t Image::height() const { return m_ptr ? record()->height : 0; }
math::RegionT<int> Image::region() const { return m_ptr ? record()->region : kZeroRegion; }
math::Rgba8* Image::rgba8() const { return m_ptr ? record()->rgba8 : nullptr; }
math::Rgbf* Image::rgbf() const { return m_ptr ? record()->rgbf : nullptr; }

bool Image::isValid() const {
    return m_ptr && record()->width != 0 && record()->height != 0 && record()->rgba8 && record()->rgbf;
}

}  // namespace zr::kesto_sdk
