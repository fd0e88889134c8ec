/*
 * Reports the library's version and build time, forwards the core-node link check, and converts
 * FilmFit to and from text through one shared table.
 */
#include "kesto_sdk/api/Sdk.h"

#include "kesto_sdk/scene/CoreNodes.h"
#include "KestoBuildInfo.h"

namespace zr {

Version kestoSdkVersion() { return Version(26, 4, 0, 0); }

}  // namespace zr

uint64_t kestoSdkBuildDate() { return uint64_t(KESTO_BUILD_TIME); }

bool impl_kestoCoreNodesLinked() { return zr::kesto_sdk::impl::coreNodesLinked(); }

namespace zr::kesto_sdk {

namespace {

struct FitWord {
    FilmFit fit;
    const char* word;
};

// Horizontal has no row: it is the fallback in both directions.
const FitWord kFitWords[] = {{FilmFit::Vertical, "vertical"}, {FilmFit::Fill, "fill"}, {FilmFit::Overscan, "overscan"}};

}  // namespace

// " FILL " trims to "FILL", which matches "fill" ignoring case, giving Fill; "horizontal", "" or
// any unknown word gives Horizontal.
FilmFit filmFitFromString(String text) {
    const String word = text.trim();
    for (const FitWord& w : kFitWords)
        if (word.compare(String(w.word), true) == 0) return w.fit;
    return FilmFit::Horizontal;
}

String filmFitToString(FilmFit fit) {
    for (const FitWord& w : kFitWords)
        if (w.fit == fit) return String(w.word);
    return String("horizontal");
}

}  // namespace zr::kesto_sdk
