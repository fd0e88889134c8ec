#pragma once

#include <cstdint>

#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace impl {

/// The record behind an Image handle: the size and region of a picture and two pixel buffers.
/// The buffers stay their maker's: the record neither copies nor frees them, so the maker keeps
/// them alive while any handle refers to the record. A record never changes once made.
struct ZR_API Image : public RefCounted {
    Image(uint64_t width, uint64_t height, math::RegionT<int> region, math::Rgba8* rgba8, math::Rgbf* rgbf);
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /// Records alive now; for tests and diagnostics.
    static int64_t instanceCount();

    uint64_t width;
    uint64_t height;
    math::RegionT<int> region;
    math::Rgba8* rgba8;
    math::Rgbf* rgbf;
};

}  // namespace impl

/// A picture the render engine hands to its observers: width, height, pixel region and two
/// caller-owned pixel buffers (8-bit RGBA and floating-point RGB). A handle without a record
/// answers 0, a zero region, null buffers and `isValid` false.
class ZR_API Image : public RefersTo<IRefCounted> {
public:
    /// A new record: width and height 0, a zero region, no buffers.
    Image();
    /// A new record with these values and a zero region.
    Image(uint64_t width, uint64_t height, math::Rgba8* rgba8, math::Rgbf* rgbf);
    /// A new record with these values.
    Image(uint64_t width, uint64_t height, math::RegionT<int> region, math::Rgba8* rgba8, math::Rgbf* rgbf);
    /// Shares an existing record; null gives a handle without a record.
    explicit Image(impl::Image* record);
    Image(const Image&) = default;
    Image(Image&&) = default;
    Image& operator=(const Image&) = default;
    Image& operator=(Image&&) = default;
    ~Image() override = default;

    /// Pixels per row.
    uint64_t width() const;
    /// Rows.
    uint64_t height() const;
    /// The pixel region (size, then offset); all zero unless given.
    math::RegionT<int> region() const;
    /// The 8-bit colour pixels, or null.
    math::Rgba8* rgba8() const;
    /// The floating-point colour pixels, or null.
    math::Rgbf* rgbf() const;
    /// Width and height are not 0 and both pixel buffers are given.
    bool isValid() const;

private:
    const impl::Image* record() const { return static_cast<const impl::Image*>(m_ptr); }
};

}  // namespace zr::kesto_sdk
