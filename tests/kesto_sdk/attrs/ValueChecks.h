#pragma once

// Comparing and describing attribute values in tests.

#include <cmath>
#include <cstring>
#include <string>

#include "TestText.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace zr::kesto_sdk::test {

/// The same double, NaN matching any NaN.
inline bool sameDouble(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

/// Same type and the same payload as far as the type goes (all sixteen doubles for numbers).
inline bool sameValue(const impl::AttrValue& a, const impl::AttrValue& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case AttrType::Bool: return a.boolValue() == b.boolValue();
        case AttrType::Int: return a.intValue() == b.intValue();
        case AttrType::UInt: return a.uintValue() == b.uintValue();
        case AttrType::String: return std::strcmp(a.text(), b.text()) == 0;
        case AttrType::Node: return a.node() == b.node();
        default:
            for (int i = 0; i < 16; ++i)
                if (!sameDouble(a.doubles()[i], b.doubles()[i])) return false;
            return true;
    }
}

/// "Vec3 vec3(1 2 3)": the type name and the literal, for failure messages.
inline std::string describe(const impl::AttrValue& v) {
    return std::string(attrTypeName(v.type())) + " " + zr::test::bytesOf(v.toLiteral());
}

}  // namespace zr::kesto_sdk::test
