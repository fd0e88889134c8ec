#pragma once

// Node types that neither scene writer stores: their nodes are made by the renderer on demand,
// so a file holds neither them nor connections from their outputs.

#include <unordered_map>

#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

class Node;

/// The skipped types {"defaultUVs", "namedUV", "impactInfo"}, made once per process.
const StringVector& skippedNodeTypes();

/// Which nodes one write leaves out, asked once per node type (the nodes must stay alive
/// meanwhile: a type's text is known by its shared body).
class SkippedTypes {
public:
    /// True when the node's type is a skipped type or derives from one.
    bool skips(const interfaces::INode& node);
    /// The same for a node of this library, without a copy of its type.
    bool skips(const Node& node);
    /// The node as a file refers to it: null for none or a node of a skipped type, which no file
    /// holds (a name of it would dangle, or name another node once read).
    const interfaces::INode* stored(const interfaces::INode* node) { return node && !skips(*node) ? node : nullptr; }

private:
    bool skips(const interfaces::INode& node, const String& type);

    struct Known {
        const void* type;
        bool skips;
    };
    std::unordered_map<const void*, bool> m_byType;
    // The two types met last, asked before the map: a scene's nodes come in runs of a few types.
    Known m_recent[2] = {};
};

}  // namespace zr::kesto_sdk::impl
