#pragma once

/// Marks a class, function or explicit template instantiation as part of the library's
/// public interface. Everything else is hidden (the library builds with hidden visibility).
#define ZR_API __attribute__((visibility("default")))
