#pragma once

#include "usd/Value.h"
#include "usd/text/TextCursor.h"

// Values in USDA text, read by their declared type: scalars, tuples (vectors, quaternions with
// the real part first), matrices as tuples of rows, arrays in brackets, dictionaries in braces,
// and `None` (a value block). Nesting (dictionaries in dictionaries) is bounded by the depth
// the reader shares with the layer reader.

namespace zr::usd::text {

/// The deepest nesting of prims, variants and dictionaries a layer may have.
constexpr int kMaxNesting = 128;

/// Counts one level of nesting for its lifetime; fails past kMaxNesting.
class NestingGuard {
public:
    /// One more level for what starts at the cursor.
    NestingGuard(TextCursor& cursor, int& depth) : NestingGuard(cursor, depth, cursor.pos()) {}
    /// One more level for what starts at `pos`.
    NestingGuard(TextCursor& cursor, int& depth, size_t pos) : depth_(depth) {
        if (++depth_ > kMaxNesting) {
            --depth_;
            cursor.fail(pos, "Nesting deeper than " + std::to_string(kMaxNesting) + " levels");
        }
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth_;
};

class ValueReader {
public:
    ValueReader(TextCursor& cursor, int& depth) : c_(cursor), depth_(depth) {}

    /// A value of `type` or `None` (after skipSpace()).
    Value value(const ValueType& type);
    /// A dictionary literal `{ type key = value ... }` (after skipSpace()).
    Dictionary dictionary();
    /// A double (integers accepted).
    double real();
    /// A bool: true, false, or an integer (non-zero is true).
    bool boolean();
    /// A signed integer that fits 64 bits.
    int64_t integer();

    /// True, consuming it, when the identifier `None` is next.
    bool acceptNone();

private:
    template <class T>
    void read(T& out);
    template <class T>
    Value scalar(Role role);
    template <class T>
    Value array(Role role);
    template <class C, int N>
    void tuple(C* out);
    uint64_t unsignedInteger(uint64_t max);
    int64_t signedInteger(int64_t min, int64_t max);

    TextCursor& c_;
    int& depth_;
};

}  // namespace zr::usd::text
