// The services that hand a node to the icon renderer, the help pages, the text scene writer and
// the scene's cloning. The help pages and the text writer stand above the node floor: a node
// reaches them, and the scene's cloning, through its seam (nodes/SceneSeam.h).

#include "core/platform/Log.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Svg.h"
#include "kesto_sdk/icons/FallbackNodeSvg.h"
#include "kesto_sdk/icons/NodeIcons.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

String Node::svgIcon(bool ownOnly) const {
    String own = m_typeData->icon.removeUtf8Bom();
    if (!own.isEmpty() || ownOnly) return own;
    const StringVector& bases = m_typeData->bases;
    for (uint64_t i = 0; i < bases.size(); ++i) {
        String icon = findSvg(bases[i]).removeUtf8Bom();
        if (!icon.isEmpty()) return icon;
    }
    return fallbackNodeSvg().removeUtf8Bom();
}

String Node::htmlHelp(bool fullPage, String) const { return nodeHtmlHelp(this, fullPage); }

interfaces::ISvg* Node::renderSvg(int width, int height, unsigned int background, bool bgr) const {
    interfaces::ISvg* svg = impl_createSvg();
    if (svg) svg->render(width, height, svgIcon(false), background, bgr);
    return svg;
}

String Node::serialize(bool withDependencies, bool writeDefaults) const {
    // Writing reads the node only; the flag tells its callbacks that it is being written.
    auto* self = const_cast<Node*>(this);
    const bool was = m_serializing;
    self->setSerializing(true);
    StringIO text;
    try {
        nodeToKsa(this, text, writeDefaults, withDependencies);
    } catch (...) {
        logError("Cannot write node '%s'.", m_name.buf());
    }
    self->setSerializing(was);
    return text.str();
}

INode* Node::clone(bool withDependencies) {
    interfaces::IScene* owner = scene(false);
    return owner ? owner->cloneNode(this, withDependencies, true) : nullptr;
}

}  // namespace zr::kesto_sdk::impl
