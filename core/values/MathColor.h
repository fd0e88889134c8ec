#pragma once

#include <cstdint>

#include "core/values/MathValue.h"

namespace zr::math {

/// Full intensity of a colour channel: 1 for real channels, 255 for bytes.
template <class T>
inline constexpr T kChannelMax = std::is_floating_point_v<T> ? T(1) : T(255);

/// A colour as red, green, blue.
template <class T>
struct RgbT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 3;
    ///@{
    /// The channels, in storage order.
    T r, g, b;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&r)[i]; }
    const T& operator[](int i) const { return (&r)[i]; }
    ///@}
    /// Black.
    static constexpr RgbT neutral() { return {T(0), T(0), T(0)}; }
};

/// A colour as red, green, blue, alpha.
template <class T>
struct RgbaT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 4;
    ///@{
    /// The channels, in storage order.
    T r, g, b, a;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&r)[i]; }
    const T& operator[](int i) const { return (&r)[i]; }
    ///@}
    /// Opaque black: (0, 0, 0, 1), or (0, 0, 0, 255) for byte channels.
    static constexpr RgbaT neutral() { return {T(0), T(0), T(0), kChannelMax<T>}; }
};

/// A colour as hue, saturation, value. The library stores and compares these; it converts none.
template <class T>
struct HsvT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 3;
    ///@{
    /// Hue, saturation and value, in storage order.
    T h, s, v;
    ///@}
};

/// A colour as hue, saturation, lightness.
template <class T>
struct HslT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 3;
    ///@{
    /// Hue, saturation and lightness, in storage order.
    T h, s, l;
    ///@}
};

/// One 32-bit packed colour: alpha in bits 24-31, then red, green and blue down to bits 0-7.
/// Compared, read and written as the whole 32-bit number.
struct Argb8 {
    /// The type of one component.
    using Component = uint32_t;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 1;
    /// The packed 32-bit number.
    uint32_t value;

    /// The colour packed from its four channels.
    static constexpr Argb8 fromChannels(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        return {uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b)};
    }
    /// The alpha channel (bits 24-31).
    constexpr uint8_t alpha() const { return uint8_t(value >> 24); }
    /// The red channel.
    constexpr uint8_t red() const { return uint8_t(value >> 16); }
    /// The green channel.
    constexpr uint8_t green() const { return uint8_t(value >> 8); }
    /// The blue channel.
    constexpr uint8_t blue() const { return uint8_t(value); }
};

/// One 32-bit packed colour reference: red in bits 0-7, green in 8-15, blue in 16-23; the top
/// byte is kept as stored. Compared, read and written as the whole 32-bit number.
struct ColorRef {
    /// The type of one component.
    using Component = uint32_t;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 1;
    /// The packed 32-bit number.
    uint32_t value;

    /// The colour packed from its three channels, top byte 0.
    static constexpr ColorRef fromChannels(uint8_t r, uint8_t g, uint8_t b) {
        return {uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16};
    }
    /// The red channel.
    constexpr uint8_t red() const { return uint8_t(value); }
    /// The green channel.
    constexpr uint8_t green() const { return uint8_t(value >> 8); }
    /// The blue channel.
    constexpr uint8_t blue() const { return uint8_t(value >> 16); }
};

using Rgbf = RgbT<float>;
using Rgbd = RgbT<double>;
using Rgb8 = RgbT<unsigned char>;
using Rgbaf = RgbaT<float>;
using Rgbad = RgbaT<double>;
using Rgba8 = RgbaT<unsigned char>;
using Hsvf = HsvT<float>;
using Hsvd = HsvT<double>;
using Hslf = HslT<float>;
using Hsld = HslT<double>;
using Rgb = Rgbd;
using Rgba = Rgbad;

static_assert(MathValue<Rgbf> && sizeof(Rgbf) == 12 && sizeof(Rgbd) == 24 && sizeof(Rgb8) == 3);
static_assert(MathValue<Rgba8> && sizeof(Rgbaf) == 16 && sizeof(Rgbad) == 32 && sizeof(Rgba8) == 4);
static_assert(MathValue<Hsvf> && sizeof(Hsvf) == 12 && sizeof(Hsvd) == 24);
static_assert(MathValue<Hslf> && sizeof(Hslf) == 12 && sizeof(Hsld) == 24);
static_assert(MathValue<Argb8> && sizeof(Argb8) == 4 && MathValue<ColorRef> && sizeof(ColorRef) == 4);

}  // namespace zr::math
