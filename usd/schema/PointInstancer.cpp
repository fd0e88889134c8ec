/*
 * Computes one matrix per point-instancer instance. instanceTransforms checks protoIndices against
 * the prototypes targets and finds the positions' time sample, with the seconds from it to the
 * requested time. It reads the per-instance arrays at that sample, requires each to match
 * protoIndices in length, then skips hidden ids. Each kept instance chains its prototype's local
 * transform, scale, orientation, angular motion and a translation advanced by velocity and
 * acceleration.
 */
#include "usd/schema/PointInstancer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/schema/Rotation.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/schema/Targets.h"

namespace zr::usd {

namespace {

void warn(const Prim& prim, const std::string& text) {
    Diagnostics::global().warning(String("PointInstancer <") + prim.path().text() + ">: " + String(text.c_str()));
}

// The ids of the prim's `inactiveIds` metadata: an int64 list, or the integers of its text
// when the reader kept it as an unregistered field.
std::unordered_set<int64_t> inactiveIds(const Prim& prim) {
    std::unordered_set<int64_t> out;
    const PrimSpec* spec = prim.spec();
    if (!spec) return out;
    // Typed metadata wins outright: when present, the unregistered text is never consulted, even
    // if the value is not an int64 array.
    if (const Value* value = spec->metadata.find("inactiveIds")) {
        if (const Array<int64_t>* ids = value->get<Array<int64_t>>()) out.insert(ids->begin(), ids->end());
        return out;
    }
    for (const UnregisteredField& field : spec->unregistered) {
        if (field.key != "inactiveIds") continue;
        std::string_view text = view(field.text);
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9')) {
                int64_t id = 0;
                auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), id);
                if (ec == std::errc()) out.insert(id);
                // Continue after the parsed digits; when nothing parsed (a lone '-'), step one
                // character so the scan always advances. Out-of-range numbers set an error and are
                // skipped. Text "[4, -2]" yields 4 and -2.
                i = size_t(end - text.data()) + (end == text.data() + i ? 1 : 0);
            } else {
                ++i;
            }
        }
    }
    return out;
}


// The rotation by `degreesPerSecond` (axis and rate in one vector) over `seconds`.
Mat4 angularRotation(const Float3& w, double seconds) {
    double len = std::sqrt(double(w[0]) * w[0] + double(w[1]) * w[1] + double(w[2]) * w[2]);
    if (!(len > 0) || seconds == 0) return Mat4::identity();
    // Half the angle in radians: w = (0, 0, 90) deg/s over 1 s gives len 90, half = pi/4 and s =
    // sin(pi/4)/90, so the quaternion (0, 0, 0.707, 0.707), a 90-degree turn about z.
    double half = len * seconds * std::numbers::pi / 360.0;
    double s = std::sin(half) / len;
    return rotationFromQuat(w[0] * s, w[1] * s, w[2] * s, std::cos(half));
}

// The time of the positions' sample that answers `time` (the latest at or before it, else the
// first); false when the positions are not sampled.
bool positionsSampleTime(const Attr& positions, Time time, double& sample) {
    const PropertySpec* spec = positions.spec();
    // Unsampled positions, and times whose kind is not Code, report false so the caller keeps a
    // zero span.
    if (!spec || !spec->hasTimeSamples || spec->timeSamples.empty() || time.kind != Time::Kind::Code) return false;
    sample = spec->timeSamples.front().time;
    // Keeps the last sample at or before the time in stored order: with samples at 0 and 10, time
    // 5 picks 0, time 12 picks 10, and time -3 falls back to the first, 0.
    for (const TimeSample& s : spec->timeSamples)
        if (s.time <= time.value) sample = s.time;
    return true;
}

template <class T>
bool sized(const Array<T>& array, size_t count) {
    // An unauthored (empty) optional array is accepted; an authored one must give exactly one
    // entry per instance.
    return array.empty() || array.size() == count;
}

}  // namespace

bool instanceTransforms(const Prim& instancer, Time time, std::vector<Mat4>& out, std::vector<int32_t>* prototypeOf) {
    out.clear();
    if (prototypeOf) prototypeOf->clear();
    if (!instancer.isA(SchemaType::PointInstancer)) return false;
    Array<int32_t> protoIndices;
    // Without protoIndices there are no instances to describe, so the call fails rather than
    // answering an empty list.
    if (!instancer.attr("protoIndices").get(protoIndices, time)) return false;
    const size_t count = protoIndices.size();
    std::vector<Path> prototypes = absoluteTargets(instancer.rel("prototypes"), instancer);
    // One bad index rejects the whole instancer, so the later protoXforms lookup needs no bound
    // check.
    for (size_t i = 0; i < count; ++i)
        if (protoIndices[i] < 0 || size_t(protoIndices[i]) >= prototypes.size()) {
            warn(instancer, "protoIndices[" + std::to_string(i) + "] = " + std::to_string(protoIndices[i]) +
                                " is outside the " + std::to_string(prototypes.size()) +
                                " prototypes; no instance transforms");
            return false;
        }

    Attr positionsAttr = instancer.attr("positions");
    // Velocities carry positions from their sample to `time`; at the earliest and the
    // default time that span is 0 (a finite answer rather than one from the first sample's
    // distance to minus infinity).
    double sampleTime = 0.0, seconds = 0.0;
    Time readTime = time;
    if (positionsSampleTime(positionsAttr, time, sampleTime)) {
        readTime = Time::at(sampleTime);
        // Time codes per second default to 24 when the layer metadata lacks timeCodesPerSecond; a
        // non-positive rate keeps the span at 0.
        double perSecond = 24.0;
        Value tcps = instancer.stage()->layerMetadata("timeCodesPerSecond");
        if (const double* value = tcps.get<double>()) perSecond = *value;
        // Example: sample at 10, time 16, 24 per second gives 0.25 seconds.
        if (perSecond > 0) seconds = (time.value - sampleTime) / perSecond;
    }
    Array<Float3> positions, scales, velocities, accelerations, angularVelocities;
    Array<Quatf> orientationsf;
    Array<Quath> orientations;
    positionsAttr.get(positions, readTime);
    instancer.attr("scales").get(scales, readTime);
    // orientationsf wins when it holds values; an empty one leaves orientations in charge.
    instancer.attr("orientationsf").get(orientationsf, readTime);
    if (orientationsf.empty()) instancer.attr("orientations").get(orientations, readTime);
    // Motion arrays are read only for a non-zero span, so at zero they stay empty and never fail
    // the length check.
    if (seconds != 0) {
        instancer.attr("velocities").get(velocities, readTime);
        instancer.attr("accelerations").get(accelerations, readTime);
        instancer.attr("angularVelocities").get(angularVelocities, readTime);
    }
    if (positions.size() != count || !sized(scales, count) || !sized(orientationsf, count) ||
        !sized(orientations, count) || !sized(velocities, count) || !sized(accelerations, count) ||
        !sized(angularVelocities, count)) {
        warn(instancer, "positions, orientations, scales or velocities do not match the " + std::to_string(count) +
                            " protoIndices; no instance transforms");
        return false;
    }

    // Instances left out: invisibleIds and the inactiveIds metadata, by id (the index when
    // ids are not authored).
    Array<int64_t> ids, invisible;
    // ids and invisibleIds are read at the requested time, not at the positions' sample.
    instancer.attr("ids").get(ids, time);
    instancer.attr("invisibleIds").get(invisible, time);
    std::unordered_set<int64_t> hidden = inactiveIds(instancer);
    hidden.insert(invisible.begin(), invisible.end());
    // Mismatched ids are dropped, and each instance's index is used as its id instead.
    if (!sized(ids, count)) ids = Array<int64_t>();

    std::vector<Mat4> protoXforms(prototypes.size());
    for (size_t p = 0; p < prototypes.size(); ++p)
        protoXforms[p] = localTransformation(instancer.stage()->primAt(prototypes[p]), time);

    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int64_t id = ids.empty() ? int64_t(i) : ids[i];
        if (!hidden.empty() && hidden.count(id)) continue;
        // Translation lives in row 3, so points pass through the prototype transform first and the
        // instance translation last, with scale then rotation between.
        Mat4 m = protoXforms[size_t(protoIndices[i])];
        if (!scales.empty()) {
            Mat4 s = Mat4::identity();
            for (int k = 0; k < 3; ++k) s[k][k] = scales[i][k];
            m = m * s;
        }
        if (!orientationsf.empty()) {
            const Quatf& q = orientationsf[i];
            m = m * rotationFromQuat(q.x, q.y, q.z, q.w);
        } else if (!orientations.empty()) {
            const Quath& q = orientations[i];
            m = m * rotationFromQuat(q.x.toFloat(), q.y.toFloat(), q.z.toFloat(), q.w.toFloat());
        }
        if (!angularVelocities.empty()) m = m * angularRotation(angularVelocities[i], seconds);
        double t[3];
        for (int k = 0; k < 3; ++k) {
            t[k] = positions[i][k];
            if (!velocities.empty()) t[k] += velocities[i][k] * seconds;
            // Constant-acceleration motion: p + v*t + a*t*t/2.
            if (!accelerations.empty()) t[k] += 0.5 * accelerations[i][k] * seconds * seconds;
        }
        Mat4 translate = Mat4::identity();
        for (int k = 0; k < 3; ++k) translate[3][k] = t[k];
        out.push_back(m * translate);
        // prototypeOf stays parallel to out; skipped instances appear in neither.
        if (prototypeOf) prototypeOf->push_back(protoIndices[i]);
    }
    return true;
}

}  // namespace zr::usd
