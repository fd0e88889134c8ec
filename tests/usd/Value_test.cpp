// Values: strict typed access, type names with roles, halves, interpolation, and resolution of
// an attribute's opinions at a time.

#include <cmath>

#include "UsdTestSupport.h"
#include "usd/value/Resolve.h"

namespace zr::usd::test {
namespace {

// Checks that as() and get<T>() answer only for the exact stored kind, with no conversion: an
// int32 is not read as a float, and a token is not read as a String. A role rides on its base
// kind, so a color Float3 still answers get<Float3>() but not get<Double3>(), and a block has an
// empty type name.
TEST(UsdValue, AccessIsStrict) {
    Value i(int32_t(3));
    float f = 0;
    int32_t n = 0;
    EXPECT_FALSE(i.as(f));  // an int is not a float
    EXPECT_TRUE(i.as(n));
    EXPECT_EQ(n, 3);
    Value token(Token{String("a")});
    String s;
    EXPECT_FALSE(token.as(s));  // a token is not a string
    EXPECT_NE(token.get<Token>(), nullptr);
    Value color(Float3{1, 0.5f, 0}, Role::Color);
    EXPECT_NE(color.get<Float3>(), nullptr);  // roles share their base type
    EXPECT_EQ(str(color.typeName()), "color3f");
    EXPECT_EQ(color.get<Double3>(), nullptr);
    EXPECT_TRUE(Value::block().isBlock());
    EXPECT_TRUE(Value().isEmpty());
    EXPECT_EQ(str(Value::block().typeName()), "");
}

// Each row must round-trip both ways: fromName gives the kind, role and array flag, and name()
// rebuilds the same text. Role names such as point3f map to their base kind plus a role.
TEST(UsdValue, TypeNames) {
    const std::vector<std::pair<const char*, ValueType>> rows = {
        {"bool", {ValueKind::Bool, Role::None, false}},
        {"float3[]", {ValueKind::Float3, Role::None, true}},
        {"point3f[]", {ValueKind::Float3, Role::Point, true}},
        {"normal3d", {ValueKind::Double3, Role::Normal, false}},
        {"texCoord2h[]", {ValueKind::Half2, Role::TexCoord, true}},
        {"color4f", {ValueKind::Float4, Role::Color, false}},
        {"frame4d", {ValueKind::Matrix4d, Role::Frame, false}},
        {"matrix2d[]", {ValueKind::Matrix2d, Role::None, true}},
        {"quath", {ValueKind::Quath, Role::None, false}},
        {"asset[]", {ValueKind::Asset, Role::None, true}},
        {"dictionary", {ValueKind::Dictionary, Role::None, false}},
    };
    for (const auto& [name, type] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ValueType::fromName(name), type);
        EXPECT_EQ(str(type.name()), name);
    }
    // Names that are rejected come back with the Empty kind: an array of dictionaries, a name not
    // in the table, and empty text.
    EXPECT_EQ(ValueType::fromName("dictionary[]").kind, ValueKind::Empty);
    EXPECT_EQ(ValueType::fromName("Vec3f").kind, ValueKind::Empty);
    EXPECT_EQ(ValueType::fromName("").kind, ValueKind::Empty);
}

// The expected bits follow IEEE half precision. 65504 is the largest finite half, so 1e6 overflows
// to the infinity pattern 0x7c00. 5.96e-8 becomes the smallest subnormal, and 1e-9 falls below it
// and flushes to zero.
TEST(UsdValue, HalfConversion) {
    const std::vector<std::pair<float, uint16_t>> rows = {
        {0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3c00}, {0.5f, 0x3800},       {-2.0f, 0xc000},
        {65504.0f, 0x7bff}, {1e6f, 0x7c00}, {5.960464e-8f, 0x0001}, {0.333333f, 0x3555}, {1e-9f, 0x0000},
    };
    for (const auto& [value, bits] : rows) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Half::fromFloat(value).bits, bits);
    }
    // Patterns below 0x7c00 are the non-negative finite halves, subnormals included. ASSERT stops
    // at the first mismatch so that one bad rule does not print thousands of failures.
    for (uint32_t bits = 0; bits < 0x7c00; ++bits) {  // every finite half survives the round trip
        Half h{uint16_t(bits)};
        ASSERT_EQ(Half::fromFloat(h.toFloat()).bits, bits);
    }
    // Only NaN-ness is checked here, not the exact NaN bits.
    EXPECT_TRUE(std::isnan(Half::fromFloat(NAN).toFloat()));
}

// Copying an Array shares its storage, which shows as the same data pointer. Value equality
// compares contents and length, and it treats the role as part of the type, so a plain Float3 and
// a color Float3 differ.
TEST(UsdValue, ArraysShareUntilCopied) {
    Array<float> a(std::vector<float>{1, 2, 3});
    Array<float> b = a;
    EXPECT_EQ(a.data(), b.data());
    Array<bool> flags(std::vector<bool>{true, false, true});
    EXPECT_EQ(flags.size(), 3u);
    EXPECT_FALSE(flags[1]);
    EXPECT_TRUE(Value(a) == Value(Array<float>(std::vector<float>{1, 2, 3})));
    EXPECT_FALSE(Value(a) == Value(Array<float>(std::vector<float>{1, 2})));
    EXPECT_FALSE(Value(Float3{1, 2, 3}) == Value(Float3{1, 2, 3}, Role::Color));
}

TEST(UsdValue, Interpolation) {
    EXPECT_EQ(*interpolate(Value(1.0), Value(3.0), 0.25).get<double>(), 1.5);
    EXPECT_EQ(*interpolate(Value(2.0f), Value(4.0f), 0.5).get<float>(), 3.0f);
    EXPECT_EQ(interpolate(Value(Half::fromFloat(0)), Value(Half::fromFloat(1)), 0.5).get<Half>()->toFloat(), 0.5f);
    EXPECT_EQ(interpolate(Value(Double3{0, 0, 0}), Value(Double3{2, 4, 6}), 0.5).get<Double3>()->z, 3.0);
    // Integers and strings are held at the first value rather than blended. Blending would give 1
    // + 8 * 0.9 = 8.2 here, yet the result stays 1.
    EXPECT_EQ(*interpolate(Value(int32_t(1)), Value(int32_t(9)), 0.9).get<int32_t>(), 1);  // held
    EXPECT_EQ(str(*interpolate(Value(String("a")), Value(String("b")), 0.9).get<String>()), "a");
    // Arrays of equal length blend element by element: 10 + (20 - 10) * 0.5 = 15.
    Value arr = interpolate(Value(Array<float>(std::vector<float>{0, 10})), Value(Array<float>(std::vector<float>{2, 20})), 0.5);
    EXPECT_EQ(arr.get<Array<float>>()->operator[](1), 15.0f);
    // Arrays of other sizes are held.
    EXPECT_EQ(interpolate(Value(Array<float>(std::vector<float>{0})), Value(Array<float>(std::vector<float>{1, 2})), 0.5)
                  .get<Array<float>>()
                  ->size(),
              1u);
    // Quaternions turn along the sphere: halfway between no turn and a half turn about z.
    Quatd q = *interpolate(Value(Quatd{0, 0, 0, 1}), Value(Quatd{0, 0, 1, 0}), 0.5).get<Quatd>();
    // A quarter turn about z has z = w = sin 45° = cos 45° = sqrt(0.5), which is where the sphere
    // path is halfway.
    EXPECT_NEAR(q.z, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(q.w, std::sqrt(0.5), 1e-12);
    Matrix4d a = Matrix4d::identity(), b = Matrix4d::identity();
    b.m[3][0] = 10;
    // The translation entry moves from 0 to 10, so at 0.3 it reads 3.
    EXPECT_EQ(interpolate(Value(a), Value(b), 0.3).get<Matrix4d>()->m[3][0], 3.0);
}

// Builds a double attribute named "a". A nullopt default leaves hasDefault false, so the spec is
// only a declaration. An empty sample list leaves hasTimeSamples false. A block may be passed as
// the default.
PropertySpec attribute(std::optional<Value> def, std::vector<TimeSample> samples = {}) {
    PropertySpec spec;
    spec.name = String("a");
    spec.type = ValueType{ValueKind::Double, Role::None, false};
    if (def) {
        spec.hasDefault = true;
        spec.defaultValue = *def;
    }
    if (!samples.empty()) {
        spec.hasTimeSamples = true;
        spec.timeSamples = std::move(samples);
    }
    return spec;
}

// Returns -999 for anything that is not a double, such as empty or block. A wrong kind then fails
// as an odd number instead of a null dereference.
double number(const Value& v) { return v.get<double>() ? *v.get<double>() : -999.0; }

// The samples are 0.5 at time 1 and 1.5 at time 11, with a default of 10. At the earliest time the
// first sample answers, and at default time the default answers. At time 6 the value is halfway:
// 0.5 + (1.5 - 0.5) * 0.5 = 1.0. Times outside the samples clamp to the end samples.
TEST(UsdResolve, StrongestOpinionAtATime) {
    PropertySpec samples = attribute(Value(10.0), {{1, Value(0.5)}, {11, Value(1.5)}});
    PropertySpec plain = attribute(Value(7.0));
    PropertySpec blocked = attribute(Value::block());
    PropertySpec declared = attribute(std::nullopt);
    Value fallback(1.0);
    ValueSource source;

    // Sites are listed strongest first, each with its layer offset; {} means no offset.
    std::vector<PropertySite> one = {{&samples, {}}};
    EXPECT_EQ(number(resolveValue(one, Time::earliest(), nullptr, &source)), 0.5);  // the first sample
    EXPECT_EQ(source, ValueSource::TimeSamples);
    EXPECT_EQ(number(resolveValue(one, Time::defaultTime(), nullptr, &source)), 10.0);
    EXPECT_EQ(source, ValueSource::Default);
    EXPECT_EQ(number(resolveValue(one, Time::at(6))), 1.0);
    EXPECT_EQ(number(resolveValue(one, Time::at(-5))), 0.5);
    EXPECT_EQ(number(resolveValue(one, Time::at(50))), 1.5);

    // A layer offset maps stage times into the layer: stage 12 = layer 6 with scale 2.
    std::vector<PropertySite> scaled = {{&samples, LayerOffset{0, 2}}};
    // The layer time is (stage time - offset) / scale, so both 12 with scale 2 and 16 with offset
    // 10 land on layer time 6.
    EXPECT_EQ(number(resolveValue(scaled, Time::at(12))), 1.0);
    std::vector<PropertySite> shifted = {{&samples, LayerOffset{10, 1}}};
    EXPECT_EQ(number(resolveValue(shifted, Time::at(16))), 1.0);

    // The strongest opinion wins; a block stops resolution; fallbacks answer the rest.
    std::vector<PropertySite> plainOverSamples = {{&plain, {}}, {&samples, {}}};
    // The stronger site's default wins even at the earliest time, and the weaker site's samples
    // are never reached.
    EXPECT_EQ(number(resolveValue(plainOverSamples, Time::earliest())), 7.0);
    std::vector<PropertySite> samplesOverPlain = {{&samples, {}}, {&plain, {}}};
    EXPECT_EQ(number(resolveValue(samplesOverPlain, Time::earliest())), 0.5);
    std::vector<PropertySite> blockedOverPlain = {{&blocked, {}}, {&plain, {}}};
    // A block in the strongest site ends resolution even when a fallback is given.
    EXPECT_TRUE(resolveValue(blockedOverPlain, Time::earliest(), &fallback, &source).isEmpty());
    EXPECT_EQ(source, ValueSource::Block);
    std::vector<PropertySite> declaredOnly = {{&declared, {}}};
    EXPECT_EQ(number(resolveValue(declaredOnly, Time::earliest(), &fallback, &source)), 1.0);
    EXPECT_EQ(source, ValueSource::Fallback);
    EXPECT_TRUE(resolveValue(declaredOnly, Time::earliest()).isEmpty());
    // A bare declaration is not authored, and hasValue is true for it only when there is a
    // fallback. A block counts as authored, yet it has no value even with a fallback.
    EXPECT_FALSE(isAuthored(declaredOnly));
    EXPECT_TRUE(hasValue(declaredOnly, &fallback));
    EXPECT_FALSE(hasValue(declaredOnly, nullptr));
    EXPECT_TRUE(isAuthored(blockedOverPlain));
    EXPECT_FALSE(hasValue(blockedOverPlain, &fallback));
}

TEST(UsdResolve, BlocksAmongSamplesAreHeld) {
    PropertySpec spec = attribute(std::nullopt, {{0, Value(0.0)}, {10, Value::block()}, {20, Value(2.0)}});
    std::vector<PropertySite> sites = {{&spec, {}}};
    // A sample next to a block is not blended toward it: at 5 the value from time 0 is held.
    EXPECT_EQ(number(resolveValue(sites, Time::at(5))), 0.0);  // held next to a block
    // A blocked sample holds empty until the next sample, at 20.
    EXPECT_TRUE(resolveValue(sites, Time::at(10)).isEmpty());
    EXPECT_TRUE(resolveValue(sites, Time::at(15)).isEmpty());
    EXPECT_EQ(number(resolveValue(sites, Time::at(20))), 2.0);
    PropertySpec firstBlocked = attribute(Value(3.0), {{0, Value::block()}});
    std::vector<PropertySite> first = {{&firstBlocked, {}}};
    // The blocked sample outranks the default of 3.0, so the earliest time resolves to empty.
    EXPECT_TRUE(resolveValue(first, Time::earliest()).isEmpty());
}

TEST(UsdResolve, ConnectionsAndSamplesFromText) {
    auto layer = readLayer(
        "def \"A\" {\n  float f.timeSamples = { 0: 1, 10: 3 }\n  float g.connect = </B.outputs:x>\n}\n");
    ASSERT_NE(layer, nullptr);
    std::vector<PropertySite> f = {{property(*layer, "/A", "f"), {}}};
    // The parsed float samples blend like the others: 1 + (3 - 1) * 0.5 = 2.
    EXPECT_EQ(*resolveValue(f, Time::at(5)).get<float>(), 2.0f);
    std::vector<PropertySite> g = {{property(*layer, "/A", "g"), {}}};
    EXPECT_TRUE(hasAuthoredConnections(g));
    EXPECT_FALSE(hasAuthoredConnections(f));
    // A connection alone is no value opinion, so g is not authored.
    EXPECT_FALSE(isAuthored(g));
}

TEST(UsdListOp, AppliedOverWeakerLists) {
    auto ints = [](std::initializer_list<int> v) { return std::vector<int>(v); };
    ListOp<int> op;
    op.set(ListOpKind::Prepend, ints({3, 1}));
    op.set(ListOpKind::Append, ints({9}));
    op.set(ListOpKind::Delete, ints({2}));
    // Worked example: delete removes 2, giving {1,4,9,5}. Prepend moves 3 and 1 to the front as
    // {3,1,4,9,5}, and append moves 9 to the end, giving {3,1,4,5,9}.
    EXPECT_EQ(op.appliedTo(ints({1, 2, 4, 9, 5})), ints({3, 1, 4, 5, 9}));
    ListOp<int> add;
    add.set(ListOpKind::Add, ints({4, 7}));
    // Add appends only the items that are missing: 4 is already there, so only 7 is added.
    EXPECT_EQ(add.appliedTo(ints({4, 5})), ints({4, 5, 7}));
    ListOp<int> exp;
    exp.set(ListOpKind::Explicit, ints({8, 8, 6}));
    // Explicit replaces the weaker list and keeps only the first of any duplicate.
    EXPECT_EQ(exp.appliedTo(ints({1, 2})), ints({8, 6}));
    ListOp<int> order;
    order.set(ListOpKind::Reorder, ints({5, 1}));
    // Reorder moves the listed items that are present to the front in the given order, and the
    // rest keep their relative order.
    EXPECT_EQ(order.appliedTo(ints({1, 2, 5, 3})), ints({5, 1, 2, 3}));
    ListOp<int> none;
    EXPECT_FALSE(none.hasOpinion());
    ListOp<int> empty;
    empty.set(ListOpKind::Explicit, {});
    // An explicit empty list still counts as an opinion, and it clears the weaker list.
    EXPECT_TRUE(empty.hasOpinion());
    EXPECT_TRUE(empty.appliedTo(ints({1})).empty());
}

TEST(UsdPath, Forms) {
    const std::vector<std::pair<const char*, bool>> rows = {
        {"/", true},          {"/A", true},        {"/A/B_2", true},      {"/A.b:c", true},   {"/A{v=x}B", true},
        {"/A{v=}", true},     {"A/B", true},       {"../B.attr", true},   {"/A.outputs:rgb", true},
        {"", false},          {"//A", false},      {"/A/", false},        {"/1A", false},     {"/A.b.c", false},
        {"/A b", false},      {"/A{v}", false},    {"/A.", false},        {"/A:b", false},
    };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text);
        // The valid rows include relative paths, namespaced property names, variant selections
        // with or without a child, and empty selections. The rejected rows cover doubled or
        // trailing slashes, names starting with a digit, two property parts, spaces, selections
        // without '=', empty property names, and colons in prim names.
        EXPECT_EQ(Path::isValidText(text), valid);
    }
    Path p = Path::parse(String("/World/Cube.xformOp:translate"));
    EXPECT_TRUE(p.isPropertyPath());
    EXPECT_EQ(str(p.name()), "xformOp:translate");
    EXPECT_EQ(str(p.primPath().text()), "/World/Cube");
    // A property path's parent is its prim, and the parent of a top-level prim is the root "/".
    EXPECT_EQ(str(p.parent().text()), "/World/Cube");
    EXPECT_EQ(str(p.primPath().parent().text()), "/World");
    EXPECT_EQ(str(Path::parse(String("/World")).parent().text()), "/");
    Path v = Path::parse(String("/A")).variantSelection(String("s"), String("x"));
    EXPECT_EQ(str(v.text()), "/A{s=x}");
    // A child follows a variant selection with no slash. Its parent is the selection path, whose
    // own parent is the bare prim. Stripping selections turns it back into an ordinary slash path.
    EXPECT_EQ(str(v.child(String("B")).text()), "/A{s=x}B");
    EXPECT_EQ(str(v.child(String("B")).parent().text()), "/A{s=x}");
    EXPECT_EQ(str(v.parent().text()), "/A");
    EXPECT_EQ(str(v.child(String("B")).stripVariantSelections().text()), "/A/B");
    EXPECT_EQ(str(Path::root().child(String("A")).text()), "/A");
}

}  // namespace
}  // namespace zr::usd::test
