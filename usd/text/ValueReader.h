#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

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

    /// `text` as a String shared by the uses of that text nearby in the layer (names and
    /// tokens recur from prim to prim). The answer stays valid until the next call.
    const String& intern(std::string_view text);
    /// The same for a text that mostly occurs once (prim names): it takes a free slot but
    /// never replaces another text, whose body has long left the caches by then.
    const String& internRare(std::string_view text);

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

    // Arrays of plain elements (numbers, vectors, matrices) are parsed into one buffer kept
    // for the whole read, then stored at their exact size; an array whose elements equal
    // those of one read before (every cube's points) shares that one's storage.
    template <class T>
    static constexpr bool kPlainElements = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) ||
                                           math::MathValue<T> || std::is_same_v<T, Half> ||
                                           std::is_same_v<T, Matrix2d>;
    struct ArrayKey {
        ValueKind kind;
        std::string_view bytes;
        bool operator==(const ArrayKey& o) const { return kind == o.kind && bytes == o.bytes; }
    };
    struct ArrayKeyHash {
        size_t operator()(const ArrayKey& key) const {
            return std::hash<std::string_view>{}(key.bytes) ^ size_t(key.kind);
        }
    };

    TextCursor& c_;
    int& depth_;
    std::vector<unsigned char> scratch_;
    std::unordered_map<ArrayKey, Value, ArrayKeyHash> arrays_;  ///< keys view the values' own elements
    // Recent names by their hash, one per slot. Prim names mostly occur once: a table of every
    // name would grow with the layer and, past the caches, wait on memory at every lookup,
    // while this one stays small and still shares the names that repeat.
    struct InternSlot {
        size_t hash = 0;  // 0: empty
        std::optional<String> text;  // empty slots make no String
    };
    static constexpr size_t kInternSlots = 4096;
    std::vector<InternSlot> interned_;
    String unshared_;  ///< internRare's answer when the text's slot holds another text
    // The slot of `text` (hash `hash`, 0 never), the table made at the first call.
    InternSlot& internSlot(size_t hash);
};

}  // namespace zr::usd::text
