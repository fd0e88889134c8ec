#pragma once

// The split forms of the input paths one reader meets, kept by the part after the node's name:
// the records of a scene name the same few inputs on node after node ("x7.steps[0].xform"), so
// each form is split once per read instead of once per record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/nodes/InputPath.h"

namespace zr::kesto_sdk::impl {

class ZR_API InputPathCache {
public:
    /// The elements of `path` after its first one, exactly as splitInputPath() gives them
    /// (with the same messages), and that first one, the node's name, in `nodeName` (empty for
    /// the empty path). Valid until the next call.
    const InputPathElements& split(const String& path, String& nodeName);
    /// The same, with the node's name as a view of `path` (or of a text kept here), valid
    /// until the next call: a reader that knows the node by that text makes no copy of it.
    const InputPathElements& split(const String& path, std::string_view& nodeName);

private:
    // Tails held at most: a file of ever new paths costs no more than this many entries.
    static constexpr size_t kMostTails = 4096;

    struct TailHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    std::unordered_map<std::string, InputPathElements, TailHash, std::equal_to<>> m_tails;
    InputPathElements m_uncached;
    String m_uncachedName;
};

}  // namespace zr::kesto_sdk::impl
