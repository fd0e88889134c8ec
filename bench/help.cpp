// Help pages: the section of each built-in node type (Node::htmlHelp) and the scene's whole page
// (Scene::htmlHelp) with its size, then whole pages of scenes with 100 to 1,600 types of their
// own, whose time per type shows whether the page grows linearly with the types it lists.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::Node;
using zr::kesto_sdk::Scene;

/// The definitions the page lists: neither abstract nor internal, in category order.
std::vector<Node> listedTypes(Scene& scene) {
    std::vector<Node> types;
    const StringVector categories = scene.defCategories();
    for (uint64_t c = 0; c < categories.size(); ++c)
        for (const Node& def : scene.defs(categories[c]))
            if (!def.isAbstract() && !def.isInternal()) types.push_back(def);
    return types;
}

void BM_SectionPerBuiltInType(benchmark::State& state) {
    Scene scene;
    if (!kesto_bench::check(state, scene.loadDefs("load-core-nodes-only"), "no built-in definitions")) return;
    const std::vector<Node> types = listedTypes(scene);
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        bool everySection = true;
        for (const Node& def : types) {
            const String section = def.htmlHelp(false, "auto");
            everySection = everySection && !section.isEmpty();
            bytes += section.len();
        }
        benchmark::DoNotOptimize(bytes);
        if (!kesto_bench::check(state, everySection, "a type gave no section")) break;
    }
    state.SetItemsProcessed(int64_t(state.iterations() * types.size()));
    state.counters["types"] = double(types.size());
    state.counters["section_bytes"] = double(bytes);
    state.counters["per_type"] =
        benchmark::Counter(double(types.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SectionPerBuiltInType)->Unit(benchmark::kMillisecond);

/// Times the whole page of `scene`, which must hold the type `mustShow`, with its size and the
/// time per listed type.
void timeWholePage(benchmark::State& state, Scene& scene, const char* mustShow) {
    const uint64_t types = listedTypes(scene).size();
    const String shown = String("id=") + mustShow + ">";
    uint64_t bytes = 0;
    for (auto _ : state) {
        const String page = scene.htmlHelp("auto");
        const bool whole = page.contains(shown) && page.endsWith(String("</body></html>\n"));
        if (!kesto_bench::check(state, whole, "the page is incomplete")) break;
        bytes = page.len();
        benchmark::DoNotOptimize(page.buf());
    }
    state.counters["types"] = double(types);
    state.counters["page_bytes"] = double(bytes);
    state.counters["per_type"] =
        benchmark::Counter(double(types), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WholePageOfBuiltInTypes(benchmark::State& state) {
    Scene scene;
    if (!kesto_bench::check(state, scene.loadDefs("load-core-nodes-only"), "no built-in definitions")) return;
    timeWholePage(state, scene, "areaLight");
}
BENCHMARK(BM_WholePageOfBuiltInTypes)->Unit(benchmark::kMillisecond);

/// Definition text of `count` material types with six inputs each, one of them an enumeration.
std::string manyTypes(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += std::string(i ? "," : "") + "\"gen" + std::to_string(i) +
                "\": {\"bases\": [\"material\"], \"help\": {\"en\": \"Generated type.\"}, \"inputs\": {"
                "\"a\": {\"type\": \"real\", \"value\": 1, \"help\": {\"en\": \"A < B\"}},"
                "\"b\": {\"type\": \"int\", \"value\": 2}, \"c\": {\"type\": \"rgba\"}, \"d\": {\"type\": \"bool\"},"
                "\"e\": {\"type\": \"string\", \"value\": \"x\"},"
                "\"f\": {\"type\": \"string\", \"value\": \"p\", \"enum\": {\"values\": [\"p\", \"q\"],"
                " \"help\": {\"en\": [\"P.\", \"Q.\"]}}}}}";
    }
    return text + "}";
}

void BM_WholePageByTypeCount(benchmark::State& state) {
    Scene scene;
    const bool loaded =
        scene.loadDefs("load-core-nodes-only") && scene.parseDefs(manyTypes(int(state.range(0))).c_str());
    if (!kesto_bench::check(state, loaded, "the generated definitions did not load")) return;
    timeWholePage(state, scene, "gen0");
}
BENCHMARK(BM_WholePageByTypeCount)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

}  // namespace
