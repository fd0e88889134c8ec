// A host that makes one scene with the built-in node types and returns: what a host pays to
// start when it uses the library for scenes only.
#include <kesto_sdk/api/Scene.h>

int main() {
    zr::kesto_sdk::Scene scene;
    return scene.loadDefs("load-core-nodes-only") && scene.defCount() > 0 ? 0 : 1;
}
