// Binary crate layers: a small file of our own read field by field, every damage we can think
// of refused with one diagnostic (truncations, bad offsets, huge counts, loops, deep nesting,
// versions), and the routes that reach the reader (".usdc", ".usd" by its first bytes).

#include <fstream>

#include "CrateSample.h"
#include "UsdTestSupport.h"
#include "core/platform/ScratchDir.h"
#include "usd/crate/CrateCoding.h"

namespace zr::usd::test {
namespace {

// The view borrows `bytes`, so it must be used while that string is alive, as readCrate does
// within one call.
std::string_view asView(const std::string& bytes) { return bytes; }

// The layer of crate `bytes`, and what was posted while reading it.
struct CrateRead {
    std::shared_ptr<Layer> layer;
    std::vector<std::string> errors;
    // Warnings plus status messages. The flipped-byte test requires this to stay at zero.
    size_t others = 0;
};

// Reads bytes under the name "test.usdc"; every error text is expected to start with that name.
CrateRead readCrate(const std::string& bytes) {
    QuietDiagnostics quiet;
    CrateRead out;
    out.layer = Layer::readBytes(asView(bytes), String("test.usdc"), quiet.diagnostics);
    out.errors = quiet.sink.errors;
    out.others = quiet.sink.warnings.size() + quiet.sink.status.size();
    return out;
}

// Returns the value held as T. On a type mismatch it records a failure naming the held type and
// returns a static default T, so a test can go on reading without a null dereference.
template <class T>
const T& held(const Value& value) {
    static const T kNone{};
    const T* p = value.get<T>();
    EXPECT_NE(p, nullptr) << str(value.typeName());
    return p ? *p : kNone;
}

// The integer coding: the worked example of the format (common delta 1, one i8, one i32 and
// two i8 deltas), and round trips of the writer's coding for 32- and 64-bit lists whose deltas
// wrap around.
TEST(CrateReader, DecodesCompressedIntegers) {
    const unsigned char example[] = {1, 0, 0, 0, 0xC1, 0x11, 123, 0xA0, 0x86, 0x01, 0x00, 0, 0};
    // Decodes seven values from the example buffer above.
    uint32_t out[7];
    crate::decodeInts<uint32_t>(std::string_view(reinterpret_cast<const char*>(example), sizeof example), 7, out, "test");
    EXPECT_EQ(std::vector<uint32_t>(out, out + 7), (std::vector<uint32_t>{123, 124, 125, 100125, 100125, 100126, 100126}));
    // The same example cut to 9 bytes cannot hold all seven values, and decodeInts throws
    // CrateFailure rather than reading past the view.
    EXPECT_THROW(crate::decodeInts<uint32_t>(std::string_view(reinterpret_cast<const char*>(example), 9), 7, out, "test"),
                 crate::CrateFailure);

    // The extremes sit next to each other, so deltas such as INT32_MAX to INT32_MIN only fit if
    // the coding wraps.
    std::vector<int32_t> small{0, -5, INT32_MAX, INT32_MIN, 7, 7, 7, 300, -70000};
    std::vector<int64_t> wide{0, INT64_MIN, INT64_MAX, -1, 1 << 20, int64_t(1) << 40, 3, 3};
    // The three lists are written back to back, including an empty one. Reading them in order
    // through one cursor checks that each read takes exactly its own bytes, ending with left() at
    // 0.
    std::string bytes = CrateWriter::compressedInts(small) + CrateWriter::compressedInts(wide) +
                        CrateWriter::compressedInts(std::vector<uint32_t>{});
    crate::ByteCursor cursor(bytes, 0, bytes.size(), "test");
    std::vector<int32_t> small2(small.size());
    std::vector<int64_t> wide2(wide.size());
    crate::readCompressedInts<int32_t>(cursor, small.size(), small2.data());
    crate::readCompressedInts<int64_t>(cursor, wide.size(), wide2.data());
    // A count of 0 must consume the empty list's bytes without writing to the output.
    crate::readCompressedInts<int32_t>(cursor, 0, small2.data());
    EXPECT_EQ(small2, small);
    EXPECT_EQ(wide2, wide);
    EXPECT_EQ(cursor.left(), 0u);
    // A long list that compresses far below its decoded size (LZ4 at its best).
    std::vector<uint32_t> ramp(1 << 20);
    // Each value is i*4, plus 1 when i is a multiple of 3: 1, 4, 8, 13, 16. The deltas repeat 3,
    // 4, 5, which compresses well.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint32_t(i * 4 + (i % 3 == 0));
    std::string long_ = CrateWriter::compressedInts(ramp);
    // The compressed list must be under one sixteenth of the element count, i.e. below 65536 bytes
    // for 2^20 values.
    EXPECT_LT(long_.size(), ramp.size() / 16);
    crate::ByteCursor longCursor(long_, 0, long_.size(), "test");
    // This overload returns a vector of the decoded values.
    EXPECT_EQ(crate::readCompressedInts<uint32_t>(longCursor, ramp.size()), ramp);
    // A count the compressed bytes cannot hold is refused before anything is allocated.
    crate::ByteCursor again(bytes, 0, bytes.size(), "test");
    EXPECT_THROW(crate::readCompressedInts<int32_t>(again, uint64_t(1) << 40), crate::CrateFailure);
}

// Long lists decode four values at a time: every delta size, both signs and wrapping sums, in
// lists long enough for that and with tails of every length after it.
TEST(CrateReader, DecodesLongIntegerListsOfEveryDeltaSize) {
    // Steps cover zero, small, 16-bit, 32-bit and 40-bit deltas in both signs.
    const int64_t steps[] = {0, 1, -1, 100, -100, 30000, -30000, 2000000000, -2000000000, int64_t(1) << 40, -(int64_t(1) << 40)};
    // Lengths 64 to 67 leave tails of 0 to 3 values after the groups of four; 1001 gives a longer
    // run.
    for (size_t length : {64u, 65u, 66u, 67u, 1001u}) {
        std::vector<int32_t> narrow(length);
        std::vector<int64_t> wide(length);
        int64_t at = 0;
        for (size_t i = 0; i < length; ++i) {
            // The step index is (i*7 + i/5) mod 11. For example i=1 picks 2000000000, and i=5
            // picks (35+1) mod 11 = 3, which is 100.
            at += steps[(i * 7 + i / 5) % std::size(steps)];
            // The 32-bit list holds the low 32 bits of the running sum, so its deltas wrap when
            // the sum leaves the int32 range.
            narrow[i] = int32_t(uint32_t(uint64_t(at)));
            wide[i] = at;
        }
        const std::string bytes = CrateWriter::compressedInts(narrow) + CrateWriter::compressedInts(wide);
        crate::ByteCursor cursor(bytes, 0, bytes.size(), "test");
        std::vector<int32_t> narrow2(length);
        std::vector<int64_t> wide2(length);
        crate::readCompressedInts<int32_t>(cursor, length, narrow2.data());
        crate::readCompressedInts<int64_t>(cursor, length, wide2.data());
        EXPECT_EQ(narrow2, narrow) << length;
        EXPECT_EQ(wide2, wide) << length;
    }
}

TEST(CrateReader, ReadsEveryFieldOfASmallLayer) {
    CrateRead read = readCrate(sampleCrate().bytes());
    ASSERT_TRUE(read.layer) << (read.errors.empty() ? "" : read.errors[0]);
    EXPECT_TRUE(read.errors.empty());
    const Layer& layer = *read.layer;

    EXPECT_EQ(str(held<Token>(*layer.metadata.find("upAxis")).text), "Z");
    EXPECT_EQ(held<double>(*layer.metadata.find("metersPerUnit")), 0.01);
    const Dictionary& data = held<Dictionary>(*layer.metadata.find("customLayerData"));
    EXPECT_EQ(str(held<String>(*data.find("creator"))), "tests");

    const PrimSpec* world = prim(layer, "/World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->specifier, Specifier::Def);
    EXPECT_EQ(str(world->typeName), "Xform");
    EXPECT_EQ(str(held<Token>(*world->metadata.find("kind")).text), "component");
    ASSERT_EQ(world->apiSchemas.prepended.size(), 1u);
    EXPECT_EQ(str(world->apiSchemas.prepended[0]), "MaterialBindingAPI");
    // prims()[0] is the pseudo-root, whose only child is /World.
    ASSERT_EQ(layer.prims()[0].children.size(), 1u);

    std::vector<std::string> names;
    for (const PropertySpec& p : world->properties) names.push_back(str(p.name));
    // Properties must come back in the order they were written.
    EXPECT_EQ(names, (std::vector<std::string>{"size", "points", "ids", "widths", "orient", "mat"}));

    const PropertySpec* size = world->property("size");
    EXPECT_EQ(size->variability, Variability::Uniform);
    EXPECT_EQ(held<double>(size->defaultValue), 2.0);

    const PropertySpec* points = world->property("points");
    EXPECT_EQ(str(points->typeName), "point3f[]");
    // The point role comes from the point3f[] type name.
    EXPECT_EQ(points->defaultValue.role(), Role::Point);
    const auto& p = held<Array<Float3>>(points->defaultValue);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2].x, -1.0f);
    EXPECT_EQ(p[2].y, 0.5f);
    EXPECT_EQ(p[2].z, 8.0f);

    const auto& ids = held<Array<int32_t>>(world->property("ids")->defaultValue);
    ASSERT_EQ(ids.size(), 20u);
    // The ids are 0, 3, 6, up to 57.
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], int32_t(3 * i));

    const auto& widths = held<Array<float>>(world->property("widths")->defaultValue);
    ASSERT_EQ(widths.size(), 20u);
    // Odd indices hold 1.5 and even ones 0.5.
    for (size_t i = 0; i < widths.size(); ++i) EXPECT_EQ(widths[i], i % 2 ? 1.5f : 0.5f);

    const PropertySpec* orient = world->property("orient");
    EXPECT_EQ(held<Quatf>(orient->defaultValue).w, 1.0f);
    ASSERT_TRUE(orient->hasTimeSamples);
    ASSERT_EQ(orient->timeSamples.size(), 2u);
    EXPECT_EQ(orient->timeSamples[1].time, 10.0);
    EXPECT_EQ(held<Quatf>(orient->timeSamples[1].value).z, 1.0f);

    const PropertySpec* mat = world->property("mat");
    EXPECT_TRUE(mat->isRelationship);
    EXPECT_TRUE(mat->hasTargets);
    EXPECT_TRUE(mat->targets.isExplicit);
    ASSERT_EQ(mat->targets.explicitItems.size(), 1u);
    EXPECT_EQ(str(mat->targets.explicitItems[0].text()), "/World/Child");

    const PrimSpec* child = prim(layer, "/World/Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->specifier, Specifier::Over);
    ASSERT_TRUE(child->arcs);
    ASSERT_EQ(child->arcs->references.prepended.size(), 1u);
    EXPECT_EQ(str(child->arcs->references.prepended[0].assetPath), "./other.usda");
    EXPECT_EQ(str(child->arcs->references.prepended[0].primPath.text()), "/Root");
    // /Root appears only as a reference target, so the reader must not make a prim spec for it.
    EXPECT_EQ(prim(layer, "/Root"), nullptr);  // a path of the table, not a spec
}

// Paths that only values name are made from the path table as they are read: prims below a
// variant selection and below each other, a property of such a prim, the root, and the same
// prim named twice (in either order, and before its parent).
TEST(CrateReader, TargetsNamePathsThatHoldNoSpec) {
    using R = CrateWriter;
    CrateWriter w;
    // Paths: 0 /, 1 /A, 2 /A.r, 3 /A{v=x}, 4 /A{v=x}B, 5 /A{v=x}B/C, 6 /A{v=x}B/C.p.
    const uint32_t a = w.token("A");
    // A negative element marks a property name, as the "property below the root" row relies on.
    // Nodes 3 to 6 hang below the variant selection node.
    w.pathNodes = {{0, 0, -1},
                   {1, int32_t(a), -1},
                   {2, -int32_t(w.token("r")), 0},
                   {3, int32_t(w.token("{v=x}")), -1},
                   {4, int32_t(w.token("B")), -1},
                   {5, int32_t(w.token("C")), -1},
                   {6, -int32_t(w.token("p")), -2}};
    // Writes a one-item token vector (a u64 count, then the token index) into the data and returns
    // the count's offset for use in a rep.
    auto tokenVector = [&](const std::string& name) {
        uint64_t at = w.put(uint64_t(1));
        w.put(w.token(name));
        return at;
    };
    // The root names /A as its child, and /A names `r` as its property; nothing else gets a spec.
    const uint32_t rootSet = w.fieldSet({w.field("primChildren", R::rep(41, tokenVector("A")))});
    const uint32_t aSet = w.fieldSet({w.field("specifier", R::rep(42, 0, false, true)),
                                      w.field("properties", R::rep(41, tokenVector("r")))});
    // Slot 5 is named before its parent slot 4 and named twice, slot 0 is the root, and slot 3 is
    // the variant selection. Each must still give the full path in `expected` at the same
    // position.
    const std::vector<uint32_t> named = {5, 6, 4, 5, 0, 3};
    // The list op is laid out as a header byte, a u64 item count, and one u32 path slot per item.
    const uint64_t targets = w.put(uint8_t(0x03));
    w.put(uint64_t(named.size()));
    for (uint32_t slot : named) w.put(slot);
    const uint32_t rSet = w.fieldSet({w.field("targetPaths", R::rep(34, targets))});
    w.specs = {{0, rootSet, 7}, {1, aSet, 6}, {2, rSet, 8}};

    CrateRead read = readCrate(w.bytes());
    ASSERT_TRUE(read.layer) << (read.errors.empty() ? "" : read.errors[0]);
    const PropertySpec* r = prim(*read.layer, "/A")->property("r");
    ASSERT_NE(r, nullptr);
    const char* const expected[] = {"/A{v=x}B/C", "/A{v=x}B/C.p", "/A{v=x}B", "/A{v=x}B/C", "/", "/A{v=x}"};
    ASSERT_EQ(r->targets.explicitItems.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(str(r->targets.explicitItems[i].text()), expected[i]) << "target " << i;
    // The paths named only by targets add no prim specs.
    EXPECT_EQ(read.layer->prims().size(), 2u);  // the pseudo-root and /A
}

// Every prefix of a good file is refused with one error; no byte flipped anywhere crashes the
// reader or makes it post more than one error.
TEST(CrateReader, RefusesEveryTruncationAndSurvivesEveryFlippedByte) {
    std::string good = sampleCrate().bytes();
    // Prefixes run from 0 bytes up to one short of the whole file, and each must fail with exactly
    // one error.
    for (size_t n = 0; n < good.size(); ++n) {
        CrateRead read = readCrate(good.substr(0, n));
        EXPECT_FALSE(read.layer) << "prefix " << n;
        EXPECT_EQ(read.errors.size(), 1u) << "prefix " << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // Each byte is flipped in its lowest bit, its highest bit and all bits.
        for (unsigned char mask : {0x01, 0x80, 0xff}) {
            std::string bad = good;
            bad[i] = char(bad[i] ^ mask);
            CrateRead read = readCrate(bad);
            // Either the damaged file still reads with no errors, or it is refused with exactly
            // one error.
            EXPECT_EQ(read.errors.size(), read.layer ? 0u : 1u) << "byte " << i;
            // A flipped byte must not produce warnings or status messages either.
            EXPECT_EQ(read.others, 0u);
        }
    }
}

// Patches a u64 at `offset` of `bytes`.
void patch64(std::string& bytes, uint64_t offset, uint64_t value) { std::memcpy(bytes.data() + offset, &value, 8); }

// Reads the table of contents offset stored as a u64 at byte 16 of the file.
uint64_t tocOffset(const std::string& bytes) {
    uint64_t toc;
    std::memcpy(&toc, bytes.data() + 16, 8);
    return toc;
}

// The start of section `index` (0 TOKENS ... 5 SPECS) of a file the writer made.
uint64_t sectionStart(const std::string& bytes, int index) {
    uint64_t start;
    // Entries are 32 bytes each and follow an 8-byte count at the table's offset. The start is
    // read 16 bytes into entry `index`.
    std::memcpy(&start, bytes.data() + tocOffset(bytes) + 8 + 32 * index + 16, 8);
    return start;
}

TEST(CrateReader, RefusesDamagedFilesWithOneDiagnostic) {
    struct Row {
        const char* what;
        // Builds the damaged bytes only when the row is run.
        std::function<std::string()> make;
        const char* expected;  // part of the error text
    };
    using R = CrateWriter;
    const Row rows[] = {
        {"wrong magic (read as text)", [] { std::string b = sampleCrate().bytes(); b[0] = 'Q'; return b; }, "USDA"},
        {"table of contents past the end",
         [] { std::string b = sampleCrate().bytes(); patch64(b, 16, b.size()); return b; }, "table of contents"},
        {"huge section count",
         [] { std::string b = sampleCrate().bytes(); patch64(b, tocOffset(b), uint64_t(1) << 60); return b; }, "count"},
        {"section past the end",
         [] { std::string b = sampleCrate().bytes(); patch64(b, tocOffset(b) + 8 + 24, b.size()); return b; },
         "outside the file"},
        {"missing section",
         [] { std::string b = sampleCrate().bytes(); b[tocOffset(b) + 8 + 32 * 4] = 'X'; return b; }, "PATHS"},
        {"huge token count",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 0), uint64_t(1) << 62); return b; }, "token"},
        {"huge uncompressed token size",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 0) + 8, uint64_t(1) << 40); return b; },
         "compressed"},
        {"compressed size past the section",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 0) + 16, uint64_t(1) << 40); return b; },
         "TOKENS"},
        {"huge string count",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 1), uint64_t(1) << 61); return b; }, "count"},
        {"huge field count",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 2), uint64_t(1) << 62); return b; }, ""},
        {"huge path count",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 4), uint64_t(1) << 62); return b; }, "path"},
        {"huge spec count",
         [] { std::string b = sampleCrate().bytes(); patch64(b, sectionStart(b, 5), uint64_t(1) << 62); return b; }, ""},
        {"version 0.3.0", [] { std::string b = sampleCrate().bytes(); b[9] = 3; return b; },
         "unsupported crate version 0.3.0"},
        {"compressed sections read as plain ones", [] { std::string b = sampleCrate().bytes(); b[9] = 2; return b; }, ""},
        {"version after 0.11.0", [] { std::string b = sampleCrate().bytes(); b[9] = 12; return b; },
         "unsupported crate version 0.12.0"},
        {"path jump past the nodes", [] { auto w = sampleCrate(); w.pathNodes[1].jump = 100; return w.bytes(); }, "path tree"},
        {"path slot twice", [] { auto w = sampleCrate(); w.pathNodes[3].slot = 2; return w.bytes(); }, "twice"},
        // Faults are reported in tree order: the bad element comes before the bad jump.
        {"path element out of range before a bad jump",
         [] {
             auto w = sampleCrate();
             w.pathNodes[2].element = -100000;
             w.pathNodes[5].jump = 100;
             return w.bytes();
         },
         "token"},
        {"path element token out of range",
         [] { auto w = sampleCrate(); w.pathNodes[2].element = -100000; return w.bytes(); }, "token"},
        // One path element names one prim: a token holding a separator would name a deeper path.
        {"prim element holding a separator",
         [] { auto w = sampleCrate(); w.tokens[w.token("Root")] = "Root/Deep"; return w.bytes(); }, "malformed"},
        {"prim element holding a property",
         [] { auto w = sampleCrate(); w.tokens[w.token("Root")] = "Root.deep"; return w.bytes(); }, "malformed"},
        {"property below the root", [] { auto w = sampleCrate(); w.pathNodes[1].element = -w.pathNodes[1].element; return w.bytes(); }, ""},
        {"paths nested implausibly deep",
         [] {
             auto w = sampleCrate();
             int32_t name = int32_t(w.token("deep"));
             w.pathNodes.clear();
             // Makes 200000 nodes, each below the one before, so the path grows one element per
             // node. Only the first spec is kept, so no spec needs the deep paths.
             for (uint32_t k = 0; k < 200000; ++k) w.pathNodes.push_back({k, k ? name : 0, k + 1 < 200000 ? -1 : -2});
             w.specs.resize(1);
             return w.bytes();
         },
         "implausibly long"},
        {"prim spec on a property path", [] { auto w = sampleCrate(); w.specs[2].type = 6; return w.bytes(); }, "path"},
        {"field set index out of range", [] { auto w = sampleCrate(); w.specs[1].fieldSet = 100000; return w.bytes(); }, "field set"},
        {"field set inside a run", [] { auto w = sampleCrate(); w.specs[1].fieldSet += 1; return w.bytes(); }, "field set"},
        {"spec type out of range", [] { auto w = sampleCrate(); w.specs[1].type = 12; return w.bytes(); }, "type"},
        {"two specs on one path", [] { auto w = sampleCrate(); w.specs[3].path = 2; return w.bytes(); }, "share"},
        // Slot 9 made a second "/World", holding the child's prim entry.
        {"two specs on two slots of one path",
         [] {
             auto w = sampleCrate();
             w.pathNodes[9].element = int32_t(w.token("World"));
             w.specs[8].path = 9;
             return w.bytes();
         },
         "share"},
        {"field name out of range", [] { auto w = sampleCrate(); w.fields[0].first = 99999; return w.bytes(); }, "field name"},
        {"value offset past the end",
         [] { auto w = sampleCrate(); w.fields[0].second = R::rep(41, uint64_t(1) << 40); return w.bytes(); }, "outside"},
        {"value offset inside the bootstrap",
         [] { auto w = sampleCrate(); w.fields[0].second = R::rep(41, 8); return w.bytes(); }, "outside"},
        {"unknown value type", [] { auto w = sampleCrate(); w.fields[1].second = R::rep(77, 0); return w.bytes(); }, "unknown type"},
        {"array bit on a dictionary",
         [] { auto w = sampleCrate(); w.fields[3].second |= uint64_t(1) << 63; return w.bytes(); }, "array"},
        {"huge array count",
         [] {
             auto w = sampleCrate();
             // The second field of spec 3's field set holds an array value. Its rep keeps the
             // offset in the low 48 bits, and the eight bytes found from that offset in w.data are
             // replaced with a huge count.
             uint64_t at = w.fields[w.fieldSets[w.specs[3].fieldSet + 1]].second & 0xFFFFFFFFFFFFull;
             std::memcpy(w.data.data() + (at - 88), "\xff\xff\xff\xff\xff\xff\xff\x0f", 8);
             return w.bytes();
         },
         "count"},
        {"huge compressed array count",
         [] {
             auto w = sampleCrate();
             uint64_t at = w.fields[w.fieldSets[w.specs[4].fieldSet + 1]].second & 0xFFFFFFFFFFFFull;
             // As above, but for a compressed array of spec 4. The error text is not checked.
             std::memcpy(w.data.data() + (at - 88), "\xff\xff\xff\xff\xff\xff\x00\x00", 8);
             return w.bytes();
         },
         ""},
        {"table index past the table",
         [] {
             auto w = sampleCrate();
             // Writes a value with a count of 20, a two-entry table of 0.5 and 1.5, and 20
             // compressed indices that are all 2. Index 2 lies one past the end of the table.
             uint64_t widths = w.put(uint64_t(20));
             w.put('t');
             w.put(uint32_t(2));
             w.put(0.5f);
             w.put(1.5f);
             w.putBytes(CrateWriter::compressedInts(std::vector<uint32_t>(20, 2)));
             w.fields[w.fieldSets[w.specs[5].fieldSet + 1]].second = R::rep(8, widths, true, false, true);
             return w.bytes();
         },
         "table"},
        {"time samples without as many times as values",
         [] {
             auto w = sampleCrate();
             // The third field of spec 6 is its time samples. Writing 3 at 32 bytes past the
             // value's position makes the value count disagree with the number of times.
             uint64_t at = w.fields[w.fieldSets[w.specs[6].fieldSet + 2]].second & 0xFFFFFFFFFFFFull;
             uint64_t three = 3;
             std::memcpy(w.data.data() + (at - 88 + 32), &three, 8);
             return w.bytes();
         },
         "times"},
        {"time samples jumping backwards",
         [] {
             auto w = sampleCrate();
             uint64_t at = w.fields[w.fieldSets[w.specs[6].fieldSet + 2]].second & 0xFFFFFFFFFFFFull;
             // A negative jump would send the reader back before the value's own position.
             int64_t back = -64;
             std::memcpy(w.data.data() + (at - 88), &back, 8);
             return w.bytes();
         },
         "jump"},
        {"dictionary that contains itself",
         [] {
             auto w = sampleCrate();
             // Builds a one-entry dictionary whose only value is a rep pointing at the dictionary
             // itself. Reading it without a check would never end.
             uint64_t dict = w.put(uint64_t(1));
             w.put(w.string("self"));
             w.put(int64_t(8));
             w.put(R::rep(31, dict));
             w.fields[3].second = R::rep(31, dict);
             return w.bytes();
         },
         "contains itself"},
        {"values nested too deeply",
         [] {
             auto w = sampleCrate();
             uint64_t inner = R::rep(3, 7, false, true);
             // Wraps the inline value 7 in 100 levels of one-key dictionaries.
             // SharedValuesAreDecodedOnce reads 40 levels, so the refused depth lies between those
             // two counts.
             for (int i = 0; i < 100; ++i) {
                 uint64_t d = w.put(uint64_t(1));
                 w.put(w.string("k"));
                 w.put(int64_t(8));
                 w.put(inner);
                 inner = R::rep(31, d);
             }
             w.fields[3].second = inner;
             return w.bytes();
         },
         "nested"},
        {"list op with a huge item count",
         [] {
             auto w = sampleCrate();
             // A list op whose item count of 2^62 cannot be held by the bytes that follow.
             uint64_t op = w.put(uint8_t(0x03));
             w.put(uint64_t(1) << 62);
             w.fields[w.fieldSets[w.specs[7].fieldSet]].second = R::rep(34, op);
             return w.bytes();
         },
         "count"},
        {"target path index out of range",
         [] {
             auto w = sampleCrate();
             // One target whose slot, 5000, is past the end of the path table.
             uint64_t op = w.put(uint8_t(0x03));
             w.put(uint64_t(1));
             w.put(uint32_t(5000));
             w.fields[w.fieldSets[w.specs[7].fieldSet]].second = R::rep(34, op);
             return w.bytes();
         },
         "path index"},
        {"specifier out of range",
         [] { auto w = sampleCrate(); w.fields[w.fieldSets[w.specs[1].fieldSet]].second = R::rep(42, 9, false, true); return w.bytes(); },
         "Specifier"},
        {"prim child field of the wrong type",
         [] { auto w = sampleCrate(); w.fields[0].second = R::rep(11, 1, false, true); return w.bytes(); }, "TokenVector"},
    };
    for (const Row& row : rows) {
        CrateRead read = readCrate(row.make());
        EXPECT_FALSE(read.layer) << row.what;
        // Exactly one error, with no layer; ASSERT stops the test here so that errors[0] exists
        // below.
        ASSERT_EQ(read.errors.size(), 1u) << row.what;
        EXPECT_NE(read.errors[0].find(row.expected), std::string::npos) << row.what << ": " << read.errors[0];
        // rfind with position 0 tests that the error starts with the name the bytes were read
        // under.
        EXPECT_EQ(read.errors[0].rfind("test.usdc", 0), 0u) << read.errors[0];
    }
}

// A DAG of dictionaries each naming the next twice would take 2^depth steps to expand; shared
// values are decoded once, so it reads at once.
TEST(CrateReader, SharedValuesAreDecodedOnce) {
    auto w = sampleCrate();
    using R = CrateWriter;
    uint64_t inner = R::rep(3, 7, false, true);
    // Each level is a dictionary whose keys "a" and "b" both name the level below. Expanding the
    // 40 levels as a tree would take 2^40 visits.
    for (int i = 0; i < 40; ++i) {
        uint64_t d = w.put(uint64_t(2));
        for (const char* key : {"a", "b"}) {
            w.put(w.string(key));
            w.put(int64_t(8));
            w.put(inner);
        }
        inner = R::rep(31, d);
    }
    w.fields[3].second = inner;
    CrateRead read = readCrate(w.bytes());
    ASSERT_TRUE(read.layer) << (read.errors.empty() ? "" : read.errors[0]);
    const Value* v = read.layer->metadata.find("customLayerData");
    // Following "b" 40 times reaches the innermost value, 7.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(v && v->get<Dictionary>());
        v = v->get<Dictionary>()->find("b");
    }
    EXPECT_EQ(held<int32_t>(*v), 7);
}

TEST(CrateReader, OpensCrateFilesByExtensionAndByFirstBytes) {
    zr::test::ScratchDir dir;
    std::string crate = sampleCrate().bytes();
    // The same crate bytes are written under ".usdc" and ".usd" names, so the second open must
    // pick the reader from the first bytes.
    for (const char* name : {"a.usdc", "b.usd"}) {
        std::ofstream(dir / name, std::ios::binary) << crate;
        QuietDiagnostics quiet;
        auto layer = Layer::open(String((dir / name).c_str()), quiet.diagnostics);
        ASSERT_TRUE(layer) << name;
        EXPECT_NE(prim(*layer, "/World/Child"), nullptr);
    }
    // A ".usd" file holding text must open as text, and its prim must be found.
    std::ofstream(dir / "c.usd", std::ios::binary) << "#usda 1.0\ndef \"Text\" {}\n";
    QuietDiagnostics quiet;
    auto text = Layer::open(String((dir / "c.usd").c_str()), quiet.diagnostics);
    ASSERT_TRUE(text);
    EXPECT_NE(prim(*text, "/Text"), nullptr);
}

}  // namespace
}  // namespace zr::usd::test
