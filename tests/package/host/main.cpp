// Builds a small scene through kesto_sdk/api/Scene.h alone.
#include <kesto_sdk/api/Scene.h>

#include <cstdio>

int main() {
    using namespace zr::kesto_sdk;
    int failures = 0;
    {
        Scene scene;
        if (!scene.loadDefs("load-core-nodes-only")) {
            std::puts("loadDefs failed");
            ++failures;
        }
        Node lamp = scene.createNode("pointLight", "lamp");
        lamp["intensity"].set(12.5);
        Input missing = lamp.findInput("noSuchInput");
        std::printf("lamp.intensity = %g, findInput of a missing input is %s, %llu nodes\n",
                    lamp["intensity"].asReal(), missing ? "an input" : "null",
                    static_cast<unsigned long long>(scene.nodeCount()));
        // A missing input converts to false, so a truthy result from findInput of "noSuchInput"
        // counts as a failure, just as a changed intensity does.
        if (lamp["intensity"].asReal() != 12.5 || missing) ++failures;
    }
    std::printf("live scenes %lld, nodes %lld\n", static_cast<long long>(Scene::instanceCount()),
                static_cast<long long>(Node::instanceCount()));
    if (Scene::instanceCount() != 0 || Node::instanceCount() != 0) ++failures;
    std::puts(failures ? "one-header host failed" : "one-header host done");
    // The exit status is the number of failed checks: 0 when all pass, at most 3.
    return failures;
}
