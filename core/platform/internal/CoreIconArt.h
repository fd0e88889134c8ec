#pragma once

#include <cstddef>

#include "core/values/String.h"

namespace zr::impl {

/// One drawing of the core icon set: its canvas and the SVG elements inside the root, given
/// as up to three pieces so that drawings can share parts (a ring, a tray, the mark).
struct IconArt {
    const char* name;
    const char* width;
    const char* height;
    const char* body[3];
};

/// The 18 core icons, in no particular order.
extern const IconArt kCoreIconArt[];
extern const size_t kCoreIconCount;
/// The grey question mark shown for names the set does not hold.
extern const IconArt kFallbackIconArt;

/// The complete SVG 1.1 document of `art`: XML declaration, document type and root element.
zr::String iconDocument(const IconArt& art);

}  // namespace zr::impl
