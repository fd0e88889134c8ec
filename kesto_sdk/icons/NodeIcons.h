#pragma once

// The node icons the library carries: 152 SVG documents compressed into it at build time, each
// inflated the first time it is asked for, and the queries that find, list and draw them. The
// core user-interface icons (core/platform/CoreIcons.h) are consulted first.

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

class Svg;

/// The number of embedded icons: 152.
ZR_API uint64_t nodeIconCount();

/// The SVG text of the icon `name`, without byte-order mark; empty when there is none. A core
/// icon named exactly `name` wins; otherwise the name is made a simple identifier ("unnamed"
/// when empty), lower-cased, and "_svg" is added unless it ends with it, so "areaLight",
/// "AREALIGHT", "areaLight_svg" and "areaLight.svg" all give the embedded "areaLight". Any
/// thread may ask; one name gives the same text for the life of the process.
ZR_API String findSvg(String name);

/// The names of every icon: the embedded ones in byte order, then the core ones in byte order.
/// A new list on every call.
ZR_API StringVector svgIconNames();

/// A new raster (no references yet) holding the icon `name` rendered at `width` by `height`
/// over `background` (0xRRGGBBAA) in the byte order of `bgr`; unrendered (not ok, empty status)
/// when there is no such icon. Null only when the object cannot be made.
ZR_API Svg* renderSvg(String name, int width, int height, unsigned int background, bool bgr);

/// The bytes of the embedded icon under registry key `key` ("areaLight_svg") exactly as
/// stored, byte-order mark included, inflated once; null when no icon has that key. Shared
/// and never changed: for tests and tools.
ZR_API const ds::Vector<unsigned char>* nodeIconBytes(const String& key);

}  // namespace zr::kesto_sdk::impl
