// What the readers share to stay lean: the path index behind layers and stages, numbers read
// without a general parser, and equal arrays and names kept once. Sharing never changes a value.

#include <charconv>
#include <cmath>
#include <cstring>

#include "CrateWriter.h"
#include "UsdTestSupport.h"
#include "core/values/Hash.h"
#include "usd/PathIndex.h"
#include "usd/crate/CrateValues.h"
#include "usd/layer/StableTable.h"

namespace zr::usd::test {
namespace {

// Many paths through the index: each is found (by path and by text), the first of a path
// filed twice wins, and paths never filed are not found.
TEST(PathIndex, FindsEveryPathFiledAcrossGrowth) {
    std::vector<Path> paths;
    for (int i = 0; i < 5000; ++i) paths.push_back(Path::parse(String::format("/World/xf%d/cube", i)));
    paths.push_back(paths[7]);  // filed again
    PathIndex index;
    auto pathOf = [&](uint32_t n) -> const Path& { return paths[n]; };
    for (const Path& path : paths) index.add(path, pathOf);
    ASSERT_EQ(index.size(), paths.size());
    for (uint32_t n = 0; n + 1 < paths.size(); ++n) {
        ASSERT_EQ(index.find(paths[n], pathOf), int64_t(n)) << str(paths[n].text());
        const std::string_view text = view(paths[n].text());
        ASSERT_EQ(index.findText(text, zr::hash(text.data(), text.size()), pathOf), int64_t(n));
    }
    EXPECT_EQ(index.find(Path::parse(String("/World/xf5000/cube")), pathOf), -1);
    EXPECT_EQ(index.find(Path::parse(String("/World")), pathOf), -1);
    EXPECT_EQ(PathIndex().find(Path::root(), pathOf), -1);
}

// Each number reads as the general parser reads its text, whether it takes the short way
// (few digits, no exponent) or not.
TEST(TextNumbers, ReadAsTheGeneralParserReadsThem) {
    const char* const texts[] = {"0",    "7",     "-0",     "0.1",   "-2.25",  ".5",       "1.5",
                                 "0.3",  "123456789012345",  "1234567.12345678",  "0.30000000000000004",
                                 "9007199254740993",  "1e3", "2.5E-3", "-0.000001", "3.14159265358979",
                                 "100000000000000000000000"};
    for (const char* text : texts) {
        auto layer = readLayer(std::string("def \"A\" { double d = ") + text + " }\n");
        ASSERT_TRUE(layer) << text;
        const double* read = property(*layer, "/A", "d")->defaultValue.get<double>();
        ASSERT_NE(read, nullptr) << text;
        const char* digits = text[0] == '-' ? text + 1 : text;
        double expected = 0.0;
        std::from_chars(digits, digits + std::strlen(digits), expected);
        if (text[0] == '-') expected = -expected;
        EXPECT_EQ(std::memcmp(read, &expected, sizeof(double)), 0) << text;
    }
}

// Integers of every width up to the limits, and one past them.
TEST(TextNumbers, IntegersKeepTheirRange) {
    struct Row {
        const char* type;
        const char* text;
        bool reads;
        int64_t value;
    };
    const Row rows[] = {{"int", "2147483647", true, 2147483647},
                        {"int", "-2147483648", true, -2147483648LL},
                        {"int", "2147483648", false, 0},
                        {"int", "+12", true, 12},
                        {"int64", "-9223372036854775807", true, -9223372036854775807LL},
                        {"int64", "999999999999999999", true, 999999999999999999LL},
                        {"int64", "9223372036854775808", false, 0}};
    for (const Row& row : rows) {
        auto layer = readLayer(std::string("def \"A\" { ") + row.type + " i = " + row.text + " }\n");
        EXPECT_EQ(bool(layer), row.reads) << row.text;
        if (!layer || !row.reads) continue;
        const Value& v = property(*layer, "/A", "i")->defaultValue;
        const int64_t read = v.get<int32_t>() ? *v.get<int32_t>() : *v.get<int64_t>();
        EXPECT_EQ(read, row.value) << row.text;
    }
}

// Equal arrays of one type share their elements; arrays that differ in a value, a sign of
// zero or their type do not; roles stay each value's own.
TEST(TextArrays, EqualArraysShareTheirElements) {
    auto layer = readLayer(
        "def \"A\" {\n"
        "  point3f[] p = [(0, 1, 2), (3, 4, 5)]\n"
        "  color3f[] c = [(0, 1, 2), (3, 4, 5)]\n"
        "  float3[] q = [(0, 1, 2), (3, 4, -5)]\n"
        "  float[] z = [0]\n  float[] nz = [-0.0]\n  int[] i = [0]\n  int[] e = []\n"
        "  uniform token[] t = [\"xformOp:translate\"]\n"
        "}\n"
        "def \"B\" { point3f[] p = [(0, 1, 2), (3, 4, 5)]\n  int[] i = [0]\n  int[] e = []\n"
        "  uniform token[] t = [\"xformOp:translate\"] }\n");
    ASSERT_TRUE(layer);
    auto array = [&](const char* prim, const char* name) -> const Value& {
        return property(*layer, prim, name)->defaultValue;
    };
    const Array<Float3>* ap = array("/A", "p").get<Array<Float3>>();
    const Array<Float3>* bp = array("/B", "p").get<Array<Float3>>();
    const Array<Float3>* ac = array("/A", "c").get<Array<Float3>>();
    const Array<Float3>* aq = array("/A", "q").get<Array<Float3>>();
    ASSERT_TRUE(ap && bp && ac && aq);
    EXPECT_EQ(ap->data(), bp->data());
    EXPECT_EQ(ap->data(), ac->data());
    EXPECT_NE(ap->data(), aq->data());
    EXPECT_EQ(array("/A", "p").role(), Role::Point);
    EXPECT_EQ(array("/A", "c").role(), Role::Color);
    EXPECT_EQ(str(array("/A", "c").typeName()), "color3f[]");
    EXPECT_EQ(aq->toVector()[1][2], -5.0f);
    EXPECT_NE(array("/A", "z").get<Array<float>>()->data(), array("/A", "nz").get<Array<float>>()->data());
    EXPECT_TRUE(std::signbit((*array("/A", "nz").get<Array<float>>())[0]));
    EXPECT_EQ(array("/A", "i").get<Array<int32_t>>()->data(), array("/B", "i").get<Array<int32_t>>()->data());
    EXPECT_EQ(array("/A", "i") == array("/B", "i"), true);
    EXPECT_TRUE(array("/B", "e").get<Array<int32_t>>()->empty());
    // Tokens and names: one text each.
    const Array<Token>* at = array("/A", "t").get<Array<Token>>();
    const Array<Token>* bt = array("/B", "t").get<Array<Token>>();
    ASSERT_TRUE(at && bt && at->size() == 1 && bt->size() == 1);
    EXPECT_EQ(str((*at)[0].text), "xformOp:translate");
    EXPECT_EQ((*at)[0].text.buf(), (*bt)[0].text.buf());
    EXPECT_EQ(property(*layer, "/A", "p")->name.buf(), property(*layer, "/B", "p")->name.buf());
}

// Entries keep their place as the table grows past its slices, with and without room made first.
TEST(StableTable, EntriesStayWhereTheyAreAsItGrows) {
    auto text = [](int i) { return "entry " + std::to_string(i) + std::string(40, '.'); };  // past small-string room
    for (size_t reserved : {size_t(0), size_t(1000)}) {
        StableTable<std::string> table;
        table.reserve(reserved);
        std::vector<const std::string*> places;
        for (int i = 0; i < 1000; ++i) {
            table.emplace_back() = text(i);
            places.push_back(&table[size_t(i)]);
        }
        ASSERT_EQ(table.size(), 1000u);
        size_t i = 0;
        for (const std::string& entry : table) {
            EXPECT_EQ(&entry, places[i]) << reserved;
            EXPECT_EQ(entry, text(int(i))) << reserved;
            ++i;
        }
        EXPECT_EQ(i, 1000u);
    }
}

// Properties move by exchanging their texts: a moved property (into a new one, over another,
// or into a list made of moved properties) says everything the original said, and a copy
// still shares nothing the original can change.
TEST(PropertySpec, MovesKeepEveryField) {
    auto full = [] {
        PropertySpec spec(String("inputs:file"), String("asset[]"));
        spec.custom = true;
        spec.variability = Variability::Uniform;
        spec.type = ValueType::fromName("asset[]");
        spec.hasDefault = spec.hasTimeSamples = true;
        spec.defaultValue = Value(Token{String("tok")});
        spec.timeSamples = std::vector<TimeSample>{{1.0, Value(2.5)}};
        spec.connections.set(ListOpKind::Prepend, {Path::parse(String("/A.b"))});
        spec.metadata.set("doc", Value(String("said")));
        spec.unregistered.push_back({String("future"), String("[1]")});
        return spec;
    };
    auto expectFull = [](const PropertySpec& spec, const char* how) {
        EXPECT_EQ(str(spec.name), "inputs:file") << how;
        EXPECT_EQ(str(spec.typeName), "asset[]") << how;
        EXPECT_TRUE(spec.custom && spec.hasDefault && spec.hasTimeSamples && !spec.isRelationship) << how;
        EXPECT_EQ(spec.variability, Variability::Uniform) << how;
        EXPECT_EQ(spec.type, ValueType::fromName("asset[]")) << how;
        EXPECT_EQ(spec.defaultValue, Value(Token{String("tok")})) << how;
        ASSERT_EQ(spec.timeSamples.size(), 1u) << how;
        EXPECT_EQ(spec.timeSamples[0].value, Value(2.5)) << how;
        ASSERT_EQ(spec.connections.prepended.size(), 1u) << how;
        EXPECT_EQ(str(spec.connections.prepended[0].text()), "/A.b") << how;
        EXPECT_EQ(*spec.metadata.find("doc"), Value(String("said"))) << how;
        ASSERT_EQ(spec.unregistered.size(), 1u) << how;
        EXPECT_EQ(str(spec.unregistered[0].text), "[1]") << how;
    };
    PropertySpec source = full();
    PropertySpec constructed(std::move(source));
    expectFull(constructed, "move-constructed");
    PropertySpec assigned(String("other"));
    assigned = std::move(constructed);
    expectFull(assigned, "move-assigned");
    PropertySpec copy = assigned;
    copy.name = String("changed");
    copy.metadata.set("doc", Value(String("changed")));
    expectFull(assigned, "copied from");

    std::vector<PropertySpec> items;
    for (int i = 0; i < 3; ++i) items.push_back(full());
    PropertyList list;
    list.assign(std::move(items));
    ASSERT_EQ(list.size(), 3u);
    for (const PropertySpec& spec : list) expectFull(spec, "listed");
    std::vector<PropertySpec> released = list.release();
    ASSERT_EQ(released.size(), 3u);
    EXPECT_TRUE(list.empty());
    for (const PropertySpec& spec : released) expectFull(spec, "released");
}

// A block made a property at a time: lists carved from it read the properties made for them,
// and the block outlives the list that made it; room not yet used is never destroyed.
TEST(PropertyList, BlockMadeInPlaceServesItsParts) {
    PropertyList first, second;
    {
        PropertyList block;
        block.reserveBlock(4);
        EXPECT_EQ(block.room(), 4u);
        first = block.part(block.size(), 2);
        block.emplaceBack(String("a"), String("int"));
        PropertySpec& b = block.emplaceBack(block[0]);
        b.name = String("b");
        second = block.part(block.size(), 1);
        block.emplaceBack(String("c")).hasDefault = true;
        EXPECT_EQ(block.room(), 1u);
        EXPECT_EQ(block.size(), 3u);
    }
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(str(first[0].name), "a");
    EXPECT_EQ(str(first[1].name), "b");
    EXPECT_EQ(str(first[1].typeName), "int");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(str(second[0].name), "c");
    EXPECT_TRUE(second[0].hasDefault);
    EXPECT_EQ(PropertyList().room(), 0u);
}

// A crate layer: prims whose attributes say the same, name for name, share one property list;
// a prim whose attribute says something else, or that holds a relationship too, keeps its own.
// Every prim reads its own values either way.
TEST(CrateLayer, PrimsWithTheSameAttributesShareOneList) {
    using crate::RepType;
    CrateWriter w;
    auto inlined = [](RepType type, uint64_t payload) { return CrateWriter::rep(uint8_t(type), payload, false, true); };
    const uint32_t def = w.field("specifier", inlined(RepType::Specifier, 0));
    const uint32_t intType = w.field("typeName", inlined(RepType::Token, w.token("int")));
    const uint32_t one = w.field("default", inlined(RepType::Int, 1)), two = w.field("default", inlined(RepType::Int, 2));
    struct Row {
        const char* prim;
        uint32_t value;      // the field of its attribute "a"
        bool relationship;  // also a relationship "r"
    };
    const Row rows[] = {{"P0", one, false}, {"P1", one, false}, {"P2", one, false}, {"P3", two, false}, {"P4", one, true}};
    enum : uint32_t { Attribute = 1, Prim = 6, PseudoRoot = 7, Relationship = 8 };
    auto node = [&](int32_t element, int32_t jump, uint32_t type, const std::vector<uint32_t>& fields) {
        const uint32_t slot = uint32_t(w.pathNodes.size());
        w.pathNodes.push_back({slot, element, jump});
        w.specs.push_back({slot, w.fieldSet(fields), type});
    };
    node(0, -1, PseudoRoot, {});
    for (const Row& row : rows) {
        const bool last = &row == &rows[std::size(rows) - 1];
        node(int32_t(w.token(row.prim)), last ? -1 : row.relationship ? 3 : 2, Prim, {def});
        node(-int32_t(w.token("a")), row.relationship ? 0 : -2, Attribute, {intType, row.value});
        if (row.relationship) node(-int32_t(w.token("r")), -2, Relationship, {});
    }
    Diagnostics quiet;
    quiet.setQuiet(true);
    std::shared_ptr<Layer> layer = Layer::readBytes(w.bytes(), String("shared.usdc"), quiet);
    ASSERT_TRUE(layer);
    auto list = [&](const char* prim) {
        return layer->primAt(Path::parse(String("/") + String(prim)))->properties.begin();
    };
    EXPECT_EQ(list("P1"), list("P2"));
    EXPECT_NE(list("P0"), list("P1"));
    EXPECT_NE(list("P3"), list("P1"));
    EXPECT_NE(list("P4"), list("P1"));
    for (const Row& row : rows) {
        const std::string path = std::string("/") + row.prim;
        const PropertySpec* a = property(*layer, path.c_str(), "a");
        ASSERT_NE(a, nullptr) << row.prim;
        ASSERT_NE(a->defaultValue.get<int32_t>(), nullptr) << row.prim;
        EXPECT_EQ(*a->defaultValue.get<int32_t>(), row.value == two ? 2 : 1) << row.prim;
        EXPECT_EQ(str(a->typeName), "int") << row.prim;
        const PropertySpec* r = property(*layer, path.c_str(), "r");
        EXPECT_EQ(r != nullptr && r->isRelationship, row.relationship) << row.prim;
        EXPECT_EQ(layer->primAt(Path::parse(String(path.c_str())))->properties.size(), row.relationship ? 2u : 1u);
    }
}

}  // namespace
}  // namespace zr::usd::test
