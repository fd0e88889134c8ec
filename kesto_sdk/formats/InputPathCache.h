#pragma once

// The split forms of the input paths one reader meets, kept by the part after the node's name:
// the records of a scene name the same few inputs on node after node ("x7.steps[0].xform"), so
// each form is split once per read instead of once per record, and found mostly by following the
// order in which the tails came before.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/nodes/InputPath.h"

namespace zr::kesto_sdk::impl {

/// Where an input that one element of a split path names stood below the latest node of a
/// type, and its name there (sharing that name's text, so that the next node of the type, whose
/// inputs share it too, compares it at a glance). Empty while not known.
struct InputPathHint {
    static constexpr uint32_t kUnknown = UINT32_MAX;

    uint32_t position = kUnknown;
    String name;
};

/// The hints of one split path for the latest few node types: nodes of one type hold their
/// inputs in the same order, so a walk looks where the latest node of the type had them; it
/// takes an input found there only when a lookup by name would answer the same one.
class ZR_API InputPathHints {
public:
    /// The hints for nodes of `type`, one per element of a path of `steps` elements; a type
    /// not among the latest few takes the place of the oldest, with every hint empty.
    InputPathHint* forType(const String& type, uint64_t steps);

private:
    static constexpr size_t kTypes = 2;
    struct ForType {
        String type;
        std::vector<InputPathHint> hints;
    };
    ForType m_types[kTypes];
    size_t m_oldest = 0;
};

class ZR_API InputPathCache {
public:
    /// The elements of `path` after its first one, exactly as splitInputPath() gives them
    /// (with the same messages), and that first one, the node's name, in `nodeName` (empty for
    /// the empty path). Valid until the next call.
    const InputPathElements& split(const String& path, String& nodeName);
    /// The same, with the node's name as a view of `path` (or of a text kept here), valid
    /// until the next call: a reader that knows the node by that text makes no copy of it.
    const InputPathElements& split(const String& path, std::string_view& nodeName);
    /// The same for a path given as text (its bytes up to the end of the view).
    const InputPathElements& split(std::string_view path, std::string_view& nodeName);
    /// The same, with the hints kept for the path's split form in `hints` (null for a path whose
    /// split is not kept), valid while this cache lives.
    const InputPathElements& split(std::string_view path, std::string_view& nodeName, InputPathHints*& hints);
    /// The same for a path whose first `nameLength` bytes (at least one) are known to hold no
    /// '.', '[' or ']' and to be followed by '.': the node's name is not looked at again.
    const InputPathElements& splitAfterPlainName(std::string_view path, uint64_t nameLength, std::string_view& nodeName,
                                                 InputPathHints*& hints);

private:
    const InputPathElements& splitAt(std::string_view path, bool byTail, uint64_t dot, std::string_view& nodeName,
                                     InputPathHints*& hints);

    // Tails held at most: a file of ever new paths costs no more than this many entries.
    static constexpr size_t kMostTails = 4096;

    struct TailHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    // A split tail, and the tail that came after it last time: the records of one node type
    // name the same tails in the same order, so the next one is mostly known without hashing.
    struct Tail {
        InputPathElements elements;
        std::string_view text;
        Tail* next = nullptr;
        InputPathHints hints;
    };

    std::unordered_map<std::string, Tail, TailHash, std::equal_to<>> m_tails;
    Tail* m_previous = nullptr;
    InputPathElements m_uncached;
    String m_uncachedName;
};

}  // namespace zr::kesto_sdk::impl
