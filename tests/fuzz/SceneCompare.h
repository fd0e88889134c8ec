#pragma once

// Compares what two scenes hold through the public handles, value by value: a scene saved and
// read back must hold what the saved one held. Shared by the round-trip fuzz target and the
// test suite; header only, so that a test program needs nothing but the library.
//
// What counts as the same, beyond equal bits:
// - nodes of the types no scene file stores (defaultUVs, namedUV, impactInfo and types derived
//   from them) are left out, and so are connections from them and references to them: the
//   copy holds none;
// - a vector or matrix within 1e-12 of its default in every component is not written, so the
//   copy may hold the default there instead;
// - reals compare by their bits, except that a NaN equals a NaN of the same sign (the text
//   form writes no payload), also inside float and double buffers;
// - a Bool buffer element compares as true or false.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"

namespace zr::fuzz {

/// What the copy may lose by rule, beyond the rules above.
struct CompareRules {
    /// Inputs whose values are not compared, as "nodeType.inputName", for nodes of that type or
    /// of a type built on it (e.g. a save into an archive rewrites the folders of file references).
    std::vector<std::string> ignoredInputs;
};

namespace detail {

inline std::string text(const String& s) { return std::string(s.buf(), s.len()); }

/// The bytes of `s` with every byte outside printable ASCII as \xNN, for messages.
inline std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

inline bool isUnstored(const kesto_sdk::Node& node) {
    for (const char* type : {"defaultUVs", "namedUV", "impactInfo"})
        if (node.isTypeOf(String(type))) return true;
    return false;
}

inline bool sameReal(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

inline bool sameFloat(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

inline std::string realText(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    char out[64];
    std::snprintf(out, sizeof(out), "%.17g (0x%016llx)", v, static_cast<unsigned long long>(bits));
    return out;
}

class Comparer {
public:
    Comparer(const kesto_sdk::Scene& original, const kesto_sdk::Scene& copy, const CompareRules& rules)
        : m_original(original), m_copy(copy), m_rules(rules) {}

    std::string run() {
        std::vector<kesto_sdk::Node> kept;
        for (const kesto_sdk::Node& node : m_original.nodes(String(), false))
            if (!isUnstored(node)) kept.push_back(node);
        std::vector<kesto_sdk::Node> copied;
        for (const kesto_sdk::Node& node : m_copy.nodes(String(), false)) copied.push_back(node);
        for (const kesto_sdk::Node& node : kept)
            if (!m_copy.findNode(node.name())) return "node " + shown(text(node.name())) + " is missing from the copy";
        for (const kesto_sdk::Node& node : copied)
            if (!m_original.findNode(node.name()) || isUnstored(m_original.findNode(node.name())))
                return "the copy has a node " + shown(text(node.name())) + " that the scene has not";
        // The files list nodes in the scene's order, and a read makes them in file order.
        for (size_t i = 0; i < kept.size() && i < copied.size(); ++i)
            if (kept[i].name() != copied[i].name())
                return "node " + std::to_string(i) + " is " + shown(text(kept[i].name())) + " but " +
                       shown(text(copied[i].name())) + " in the copy";
        for (const kesto_sdk::Node& node : kept) {
            const kesto_sdk::Node other = m_copy.findNode(node.name());
            const std::string where = shown(text(node.name()));
            if (node.type() != other.type())
                return where + ": type " + shown(text(node.type())) + " but " + shown(text(other.type()));
            m_node = node;
            std::string found = children(node, other, where);
            if (!found.empty()) return found;
        }
        return std::string();
    }

private:
    template <class Container>
    std::string children(const Container& a, const Container& b, const std::string& where) {
        const uint64_t count = a.inputCount();
        if (b.inputCount() != count)
            return where + ": " + std::to_string(count) + " inputs but " + std::to_string(b.inputCount()) +
                   " in the copy" + firstNameMissing(a, b);
        for (uint64_t i = 0; i < count; ++i) {
            const kesto_sdk::Input x = a.input(i);
            const kesto_sdk::Input y = b.input(i);
            const std::string found = input(x, y, where + (x.isArrayElement() ? "[" + std::to_string(i) + "]"
                                                                               : "." + shown(text(x.name()))));
            if (!found.empty()) return found;
        }
        return std::string();
    }

    template <class Container>
    static std::string firstNameMissing(const Container& a, const Container& b) {
        for (uint64_t i = 0; i < a.inputCount(); ++i) {
            const String name = a.input(i).name();
            if (i >= b.inputCount() || b.input(i).name() != name) return " (first differing: " + shown(text(name)) + ")";
        }
        for (uint64_t i = a.inputCount(); i < b.inputCount(); ++i)
            return " (the copy's extra: " + shown(text(b.input(i).name())) + ")";
        return std::string();
    }

    bool ignored(const kesto_sdk::Input& x) const {
        if (x.parent()) return false;
        const std::string name = text(x.name());
        for (const std::string& rule : m_rules.ignoredInputs) {
            const size_t dot = rule.find('.');
            if (rule.compare(dot + 1, std::string::npos, name) == 0 &&
                m_node.isTypeOf(String(rule.substr(0, dot).c_str())))
                return true;
        }
        return false;
    }

    std::string input(const kesto_sdk::Input& x, const kesto_sdk::Input& y, const std::string& where) {
        if (!y) return where + ": missing from the copy";
        if (x.name() != y.name())
            return where + ": named " + shown(text(x.name())) + " but " + shown(text(y.name())) + " in the copy";
        if (x.type() != y.type())
            return where + ": " + text(x.typeString()) + " but " + text(y.typeString()) + " in the copy";
        if (ignored(x)) return std::string();
        if (x.isArray() && x.arrayType() != y.arrayType())
            return where + ": array of " + std::to_string(int(x.arrayType())) + " but of " +
                   std::to_string(int(y.arrayType())) + " in the copy";
        if (x.isArray() || x.isObject()) return children(x, y, where);
        std::string found = connection(x, y, where);
        if (found.empty()) found = value(x, y, where);
        return found;
    }

    std::string connection(const kesto_sdk::Input& x, const kesto_sdk::Input& y, const std::string& where) {
        const kesto_sdk::Output from = x.output();
        const bool stored = from && !isUnstored(from.node());
        const kesto_sdk::Output to = y.output();
        if (!stored && !to) return std::string();
        const auto describe = [](const kesto_sdk::Output& output) {
            return output ? shown(text(output.node().name())) + "." + shown(text(output.name())) : std::string("none");
        };
        if (!stored || !to || from.node().name() != to.node().name() || from.name() != to.name())
            return where + ": connected from " + (stored ? describe(from) : "none") + " but from " + describe(to) +
                   " in the copy";
        return std::string();
    }

    template <class M>
    static std::string mathValue(const M& a, const M& b, const kesto_sdk::Input& y, const std::string& where) {
        const double* pa = ::zr::math::components(a);
        const double* pb = ::zr::math::components(b);
        bool same = true, near = true;
        for (int i = 0; i < M::kComponents; ++i) {
            same = same && sameReal(pa[i], pb[i]);
            near = near && std::isfinite(pa[i]) && std::isfinite(pb[i]) && std::fabs(pa[i] - pb[i]) < 1e-12;
        }
        // Within 1e-12 of the default it is not written: the copy holds the default.
        if (same || (near && !y.defaultToString().isEmpty() && y.valueToString() == y.defaultToString()))
            return std::string();
        for (int i = 0; i < M::kComponents; ++i)
            if (!sameReal(pa[i], pb[i]))
                return where + ": component " + std::to_string(i) + " " + realText(pa[i]) + " but " +
                       realText(pb[i]) + " in the copy";
        return std::string();
    }

    static std::string buffer(const kesto_sdk::Input& x, const kesto_sdk::Input& y, const std::string& where) {
        if (x.bufferType() != y.bufferType())
            return where + ": buffer of " + dataTypeName(x.bufferType()) + " but of " + dataTypeName(y.bufferType()) +
                   " in the copy";
        const BufRef a = x.asBuffer();
        const BufRef b = y.asBuffer();
        if (a.count != b.count || (a.count && a.type != b.type))
            return where + ": " + std::to_string(a.count) + " " + dataTypeName(a.type) + " but " +
                   std::to_string(b.count) + " " + dataTypeName(b.type) + " in the copy";
        const DataType component = a.typeElemType();
        const uint64_t size = a.typeElemSize();
        for (uint64_t i = 0; i < a.count; ++i) {
            const auto* p = static_cast<const unsigned char*>(a.element(i));
            const auto* q = static_cast<const unsigned char*>(b.element(i));
            for (uint64_t c = 0; c < a.typeElemCount(); ++c, p += size, q += size) {
                bool same;
                if (component == DataType::Bool) {
                    same = (*p != 0) == (*q != 0);
                } else if (component == DataType::Float) {
                    float u, v;
                    std::memcpy(&u, p, 4);
                    std::memcpy(&v, q, 4);
                    same = sameFloat(u, v);
                } else if (component == DataType::Double) {
                    double u, v;
                    std::memcpy(&u, p, 8);
                    std::memcpy(&v, q, 8);
                    same = sameReal(u, v);
                } else {
                    same = std::memcmp(p, q, size) == 0;
                }
                if (!same)
                    return where + ": element " + std::to_string(i) + " component " + std::to_string(c) +
                           " differs in the copy";
            }
        }
        return std::string();
    }

    std::string value(const kesto_sdk::Input& x, const kesto_sdk::Input& y, const std::string& where) {
        const auto differ = [&](const std::string& a, const std::string& b) {
            return where + ": " + a + " but " + b + " in the copy";
        };
        switch (x.type()) {
            case kesto_sdk::AttrType::Bool:
                return x.asBool() == y.asBool() ? std::string() : differ(x.asBool() ? "true" : "false", y.asBool() ? "true" : "false");
            case kesto_sdk::AttrType::Int:
                return x.asInt() == y.asInt() ? std::string() : differ(std::to_string(x.asInt()), std::to_string(y.asInt()));
            case kesto_sdk::AttrType::UInt:
                return x.asUInt() == y.asUInt() ? std::string() : differ(std::to_string(x.asUInt()), std::to_string(y.asUInt()));
            case kesto_sdk::AttrType::Real:
                return sameReal(x.asReal(), y.asReal()) ? std::string() : differ(realText(x.asReal()), realText(y.asReal()));
            case kesto_sdk::AttrType::Vec2: return mathValue(x.asVec2(), y.asVec2(), y, where);
            case kesto_sdk::AttrType::Vec3: return mathValue(x.asVec3(), y.asVec3(), y, where);
            case kesto_sdk::AttrType::Vec4: return mathValue(x.asVec4(), y.asVec4(), y, where);
            case kesto_sdk::AttrType::Pos2: return mathValue(x.asPos2(), y.asPos2(), y, where);
            case kesto_sdk::AttrType::Pos3: return mathValue(x.asPos3(), y.asPos3(), y, where);
            case kesto_sdk::AttrType::Quat: return mathValue(x.asQuat(), y.asQuat(), y, where);
            case kesto_sdk::AttrType::Rgba: return mathValue(x.asRgba(), y.asRgba(), y, where);
            case kesto_sdk::AttrType::Mat3: return mathValue(x.asMat3(), y.asMat3(), y, where);
            case kesto_sdk::AttrType::Mat4: return mathValue(x.asMat4(), y.asMat4(), y, where);
            case kesto_sdk::AttrType::String: {
                const std::string a = text(x.asString()), b = text(y.asString());
                return a == b ? std::string() : differ("\"" + shown(a) + "\"", "\"" + shown(b) + "\"");
            }
            case kesto_sdk::AttrType::Node: {
                const kesto_sdk::Node a = x.asNode();
                const kesto_sdk::Node b = y.asNode();
                const std::string expected = a && !isUnstored(a) ? text(a.name()) : std::string();
                const std::string got = b ? text(b.name()) : std::string();
                return expected == got ? std::string() : differ("node '" + shown(expected) + "'", "'" + shown(got) + "'");
            }
            case kesto_sdk::AttrType::Buffer: return buffer(x, y, where);
            default: return std::string();
        }
    }

    const kesto_sdk::Scene& m_original;
    const kesto_sdk::Scene& m_copy;
    const CompareRules& m_rules;
    kesto_sdk::Node m_node{nullptr};  // the node being compared
};

}  // namespace detail

/// The first difference between what `original` holds and what `copy` (read from a file of
/// `original`) holds, as a message naming the node and input path; empty when they hold the
/// same: the same nodes in the same order with the same types, and below each node the same
/// inputs, members and elements (names, types, array element types, buffer element types),
/// connections and values.
inline std::string sceneDifference(const kesto_sdk::Scene& original, const kesto_sdk::Scene& copy,
                                   const CompareRules& rules = CompareRules()) {
    return detail::Comparer(original, copy, rules).run();
}

/// `text` without its "# time: ..." line, which says when it was written.
inline std::string withoutTimeLine(std::string text) {
    const size_t at = text.find("# time: ");
    if (at != std::string::npos) {
        const size_t end = text.find('\n', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return text;
}

}  // namespace zr::fuzz
