#pragma once

// The inputs of node type prototypes that the scene writers compare a node's inputs with: the
// prototype's input of the same name. A node holds its type's inputs in the type's order, so
// that input is usually the one at the same position; it is taken from there, without a lookup
// by name, whenever no two inputs of the prototype share a name (in any ASCII case), which is
// found out once per prototype.

#include <cstdint>
#include <unordered_map>

namespace zr::kesto_sdk::impl {

class Input;
class Node;

/// The described inputs of the nodes of one write (the prototypes must not change during it).
class DescribedInputs {
public:
    /// Starts the inputs of a node whose type's prototype is `prototype` (null for none).
    void startNode(const Node* prototype);
    /// The input of the prototype that `findInputNamed` gives for the name of `input`, the
    /// node's input at `position`; null without a prototype or when none has the name.
    const Input* find(uint64_t position, const Input* input) const;

private:
    std::unordered_map<const Node*, bool> m_distinctNames;
    const Node* m_prototype = nullptr;
    bool m_byPosition = false;
};

}  // namespace zr::kesto_sdk::impl
