#include "kesto_sdk/scene/NodeOrder.h"

namespace zr::kesto_sdk::impl {

ds::Vector<interfaces::INode*> orderByDependencies(const ds::Vector<interfaces::INode*>& nodes, bool) {
    return nodes;
}

String definitionCategory(interfaces::INode*) { return "misc."; }

}  // namespace zr::kesto_sdk::impl
