#pragma once

// ZR_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer, whichever compiler made it: GCC
// defines __SANITIZE_ADDRESS__, clang answers __has_feature(address_sanitizer) instead. Memory
// that the library pools or maps on its own then tells the sanitizer what it holds.
#if defined(__SANITIZE_ADDRESS__)
#define ZR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZR_ADDRESS_SANITIZER
#define ZR_ADDRESS_SANITIZER 0
#endif
