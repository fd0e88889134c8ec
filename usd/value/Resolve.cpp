/*
 * Resolves an attribute's value at a time from its opinions, strongest first, and blends
 * neighbouring time samples. resolveValue walks the sites and stops at the first one with a block,
 * time samples or a default. sampleValue binary-searches the samples around a layer time and
 * passes the pair to interpolate. interpolate picks the value's type through visit and calls the
 * blend overloads, which fill their output for real scalars, real tuples, quaternions and Matrix2d
 * and return false otherwise, so the earlier value is held.
 */
#include "usd/value/Resolve.h"

#include <algorithm>
#include <cmath>

namespace zr::usd {

namespace {

template <class C>
C lerp(C a, C b, double t) {
    if constexpr (std::is_same_v<C, Half>) {
        // Half is blended in float and converted back; for example a=1, b=3, t=0.25 gives 1 +
        // 2*0.25 = 1.5.
        return Half::fromFloat(float(a.toFloat() + (b.toFloat() - a.toFloat()) * t));
    } else {
        return C(a + (b - a) * t);
    }
}

template <class Q>
Q slerp(const Q& a, const Q& b, double t) {
    auto get = [](const Q& q, int i) {
        if constexpr (std::is_same_v<typename Q::Component, Half>)
            return double(q[i].toFloat());
        else
            return double(q[i]);
    };
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = get(a, i);
        y[i] = get(b, i);
    }
    // A negative dot means the two quaternions lie in opposite hemispheres; flipping y keeps the
    // arc at most 90 degrees in 4D.
    double dot = x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
    // The shorter arc: q and -q are one rotation.
    if (dot < 0) {
        dot = -dot;
        for (double& v : y) v = -v;
    }
    double wa = 1 - t, wb = t;
    // When the quaternions are nearly parallel, sin(angle) nears zero and the division would blow
    // up, so the linear weights 1-t and t are kept and the result is normalized below.
    if (dot < 0.9995) {
        double angle = std::acos(std::clamp(dot, -1.0, 1.0));
        double s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    double r[4], len = 0;
    for (int i = 0; i < 4; ++i) {
        r[i] = wa * x[i] + wb * y[i];
        len += r[i] * r[i];
    }
    len = std::sqrt(len);
    Q out{};
    for (int i = 0; i < 4; ++i) {
        // Normalizing restores a unit quaternion, which the linear-weight branch does not give; a
        // zero length leaves the components as they are.
        double v = len > 0 ? r[i] / len : r[i];
        if constexpr (std::is_same_v<typename Q::Component, Half>)
            out[i] = Half::fromFloat(float(v));
        else
            out[i] = typename Q::Component(v);
    }
    return out;
}

template <class T>
constexpr bool isQuat = std::is_same_v<T, Quath> || std::is_same_v<T, Quatf> || std::is_same_v<T, Quatd>;

template <class T>
constexpr bool isRealScalar =
    std::is_same_v<T, Half> || std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, TimeCode>;

// Quaternions are left out here so that blend sends them to slerp and not to component-wise lerp.
template <class T>
constexpr bool isRealTuple = [] {
    if constexpr (std::is_same_v<T, Matrix2d>) {
        return true;
    } else if constexpr (math::MathValue<T> && !isQuat<T>) {
        using C = typename T::Component;
        return std::is_same_v<C, Half> || std::is_same_v<C, float> || std::is_same_v<C, double>;
    } else {
        return false;
    }
}();

// True, filling `out`, when T blends.
template <class T>
bool blend(const T& a, const T& b, double t, T& out) {
    if constexpr (std::is_same_v<T, TimeCode>) {
        out.value = lerp(a.value, b.value, t);
        return true;
    } else if constexpr (isRealScalar<T>) {
        out = lerp(a, b, t);
        return true;
    } else if constexpr (isQuat<T>) {
        out = slerp(a, b, t);
        return true;
    } else if constexpr (std::is_same_v<T, Matrix2d>) {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) out.m[r][c] = lerp(a.m[r][c], b.m[r][c], t);
        return true;
    } else if constexpr (isRealTuple<T>) {
        using C = typename T::Component;
        const C* x = math::components(a);
        const C* y = math::components(b);
        C* o = math::components(out);
        for (int i = 0; i < T::kComponents; ++i) o[i] = lerp(x[i], y[i], t);
        return true;
    } else {
        return false;
    }
}

template <class T>
bool blend(const Array<T>& a, const Array<T>& b, double t, Array<T>& out) {
    // The first element's blend tells whether the element type blends at all; empty arrays and
    // arrays of different sizes are not blended, so interpolate returns a.
    T probe{};
    if (a.size() != b.size() || a.empty() || !blend(a[0], b[0], t, probe)) return false;
    if constexpr (std::is_same_v<T, bool>) {
        return false;
    } else {
        std::vector<T> items(a.size());
        for (size_t i = 0; i < a.size(); ++i) blend(a[i], b[i], t, items[i]);
        out = Array<T>(std::move(items));
    }
    return true;
}

}  // namespace

Value interpolate(const Value& a, const Value& b, double t) {
    // Values of different kinds, or an array against a single value, are not blended, and a, the
    // earlier sample, is held.
    if (a.kind() != b.kind() || a.isArray() != b.isArray()) return a;
    return a.visit([&](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, ValueBlock> ||
                      std::is_same_v<T, Dictionary>) {
            return a;
        } else {
            T out{};
            // The kind and array checks above are what b.get<T>() relies on to find a T.
            if (!blend(x, *b.get<T>(), t, out)) return a;
            return Value(std::move(out), a.role());
        }
    });
}

Value sampleValue(const std::vector<TimeSample>& samples, double time) {
    if (samples.empty()) return Value();
    // A NaN time fails every comparison, so it is tested explicitly and gets the first sample.
    if (time <= samples.front().time || std::isnan(time)) return samples.front().value;
    if (time >= samples.back().time) return samples.back().value;
    // Here front.time < time < back.time, so upper is neither begin nor end. For samples at 0 and
    // 10 and time 4, before is 0, after is 10, and t = 0.4.
    auto upper = std::upper_bound(samples.begin(), samples.end(), time,
                                  [](double t, const TimeSample& s) { return t < s.time; });
    const TimeSample& after = *upper;
    const TimeSample& before = *(upper - 1);
    if (before.time == time) return before.value;
    // Next to a block the value is held: a block does not blend.
    if (before.value.isBlock() || after.value.isBlock()) return before.value;
    double t = (time - before.time) / (after.time - before.time);
    return interpolate(before.value, after.value, t);
}

Value resolveValue(std::span<const PropertySite> sites, Time time, const Value* fallback, ValueSource* source) {
    // A block becomes the empty value with source Block, so callers never see a ValueBlock.
    auto answer = [&](ValueSource from, Value value) {
        if (value.isBlock()) {
            from = ValueSource::Block;
            value = Value();
        }
        if (source) *source = from;
        return value;
    };
    for (const PropertySite& site : sites) {
        const PropertySpec* spec = site.spec;
        if (!spec || spec->isRelationship) continue;
        // A block authored as the default hides every weaker opinion, samples included.
        if (spec->hasDefault && spec->defaultValue.isBlock() && !(spec->hasTimeSamples && !time.isDefault()))
            return answer(ValueSource::Block, Value::block());
        // At the default time, time samples are skipped and only defaults count. The earliest time
        // takes the first sample without mapping it through the offset.
        if (!time.isDefault() && spec->hasTimeSamples && !spec->timeSamples.empty()) {
            if (time.isEarliest()) return answer(ValueSource::TimeSamples, spec->timeSamples.front().value);
            // The stage time is mapped back into this layer's times before sampling.
            return answer(ValueSource::TimeSamples, sampleValue(spec->timeSamples, site.offset.applyInverse(time.value)));
        }
        if (spec->hasDefault) return answer(ValueSource::Default, spec->defaultValue);
    }
    // The fallback answers only when no site had an opinion, and an empty fallback counts as none.
    if (fallback && !fallback->isEmpty()) return answer(ValueSource::Fallback, *fallback);
    return answer(ValueSource::None, Value());
}

bool isAuthored(std::span<const PropertySite> sites) {
    for (const PropertySite& site : sites)
        if (site.spec && !site.spec->isRelationship && (site.spec->hasDefault || site.spec->hasTimeSamples)) return true;
    return false;
}

bool hasValue(std::span<const PropertySite> sites, const Value* fallback) {
    // At the earliest time, a first sample or a default counts as a value; a block resolves to the
    // empty value, so it gives false.
    return !resolveValue(sites, Time::earliest(), fallback).isEmpty();
}

bool hasAuthoredConnections(std::span<const PropertySite> sites) {
    for (const PropertySite& site : sites)
        if (site.spec && site.spec->connections.hasOpinion()) return true;
    return false;
}

}  // namespace zr::usd
