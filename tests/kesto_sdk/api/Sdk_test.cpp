// What the library says about itself, and film fits as text.

#include <gtest/gtest.h>

#include <ctime>

#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;

// The version must match its dotted text exactly, and the build stamp is compared with std::time,
// allowing 60 seconds of slack above the clock.
TEST(Sdk, VersionBuildTimeAndCoreNodes) {
    EXPECT_EQ(zr::kestoSdkVersion().toString(), "26.4.0.0");
    const uint64_t built = kestoSdkBuildDate();
    EXPECT_GT(built, uint64_t(1700000000));  // after 2023
    EXPECT_LE(built, uint64_t(std::time(nullptr)) + 60);
    EXPECT_FALSE(impl_kestoCoreNodesLinked());  // the core node implementations come separately
}

TEST(Sdk, FilmFitsAsText) {
    const struct {
        const char* text;
        ks::FilmFit fit;
    } rows[] = {
        {"vertical", ks::FilmFit::Vertical}, {"  Overscan \t", ks::FilmFit::Overscan}, {"FILL", ks::FilmFit::Fill},
        {"horizontal", ks::FilmFit::Horizontal}, {"", ks::FilmFit::Horizontal}, {"diagonal", ks::FilmFit::Horizontal},
    };
    // Parsing trims surrounding whitespace and ignores case, as "  Overscan \t" and "FILL" show;
    // empty or unknown text falls back to Horizontal. The text is streamed in quotes so a failing
    // row shows its whitespace.
    for (const auto& row : rows) EXPECT_EQ(ks::filmFitFromString(row.text), row.fit) << '"' << row.text << '"';
    EXPECT_EQ(ks::filmFitToString(ks::FilmFit::Vertical), "vertical");
    EXPECT_EQ(ks::filmFitToString(ks::FilmFit::Overscan), "overscan");
    // A value outside the four named fits prints as "horizontal", the same fallback the parser
    // uses.
    EXPECT_EQ(ks::filmFitToString(static_cast<ks::FilmFit>(7)), "horizontal");
    // Each named fit prints as text that parses back to the same fit.
    for (ks::FilmFit fit : {ks::FilmFit::Horizontal, ks::FilmFit::Vertical, ks::FilmFit::Fill, ks::FilmFit::Overscan})
        EXPECT_EQ(ks::filmFitFromString(ks::filmFitToString(fit)), fit);
}

}  // namespace
