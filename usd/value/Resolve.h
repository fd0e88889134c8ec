#pragma once

#include <span>
#include <vector>

#include "usd/Value.h"
#include "usd/layer/Layer.h"

// Value resolution of an attribute: its opinions, strongest first, each with the layer offset
// that maps its layer's times to the stage's, answer a value at a time. The first opinion with
// a block says "no value"; the first with time samples answers from them; else the first
// default; else the schema's fallback; else there is no value.

namespace zr::usd {

/// A time to read values at: a time code, the default time (default values only), or the
/// earliest time (the first time sample, else the default).
struct Time {
    enum class Kind : uint8_t { Code, Default, Earliest };
    Kind kind = Kind::Default;
    double value = 0.0;

    static Time at(double code) { return {Kind::Code, code}; }
    static Time defaultTime() { return {Kind::Default, 0.0}; }
    static Time earliest() { return {Kind::Earliest, 0.0}; }
    bool isDefault() const { return kind == Kind::Default; }
    bool isEarliest() const { return kind == Kind::Earliest; }
};

/// One opinion about an attribute: its spec in a layer and how that layer's times map.
struct PropertySite {
    const PropertySpec* spec = nullptr;
    LayerOffset offset;
};

/// Where a resolved value came from.
enum class ValueSource : uint8_t { None, Block, TimeSamples, Default, Fallback };

/// The value of the attribute whose opinions are `sites` (strongest first) at `time`; the
/// empty value when there is none. `fallback` (may be null) is the schema's answer for an
/// unauthored attribute. `source`, when given, says where the answer came from.
Value resolveValue(std::span<const PropertySite> sites, Time time, const Value* fallback = nullptr,
                   ValueSource* source = nullptr);

/// The value of `samples` (sorted, layer times) at layer time `time`: held before the first and
/// after the last; between two samples linear for reals, vectors and matrices, spherical for
/// quaternions, held for everything else and next to a block.
Value sampleValue(const std::vector<TimeSample>& samples, double time);

/// `a` and `b` blended at `t` in [0, 1] as the interpolation above does; `a` when the two
/// cannot blend (other kinds, arrays of other sizes, kinds held).
Value interpolate(const Value& a, const Value& b, double t);

/// True when any site authors a default, time samples or a block.
bool isAuthored(std::span<const PropertySite> sites);
/// True when resolution at the earliest time finds a value (authored or fallback).
bool hasValue(std::span<const PropertySite> sites, const Value* fallback);
/// True when any site authors connections.
bool hasAuthoredConnections(std::span<const PropertySite> sites);

}  // namespace zr::usd
