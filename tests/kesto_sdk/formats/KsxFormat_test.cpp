// The ".ksx" byte layout: a file built by hand from the layout reads as it says, the writer's
// bytes follow the layout field by field, and every field of the codec reports its label and
// offset when it cannot be read.

#include "core/platform/Compression.h"
#include "kesto_sdk/formats/KsxRecords.h"
#include "kesto_sdk/formats/KsxTestSupport.h"

namespace zr::kesto_sdk::ksxtest {
namespace {

using FormatTest = KsxSceneTest;

const char* kTime = "2026-04-24T10:00:00+0000";  // 24 bytes, as "%FT%T%z" gives
const unsigned char kRgba[8] = {1, 2, 3, 4, 250, 251, 252, 253};

/// A small scene written by hand: every value kind, a plain and a compressed buffer, a forward
/// node reference, a connection to a node created later, and an end record with records after it.
KsxBytes goldenFile() {
    KsxBytes b;
    b.header(kTime);
    EXPECT_EQ(b.size(), 299u);  // the first record of a file with a 24-byte time
    b.create("ksxAll", "a");
    b.assign(1, "a.b").u8(0);
    b.assign(2, "a.i").i64(-7);
    b.assign(3, "a.u").u64(9);
    b.assign(4, "a.r").f64(2.25);
    b.assign(5, "a.v2").f64(7).f64(8);
    b.assign(6, "a.v3").f64(4).f64(5).f64(6);
    b.assign(7, "a.v4").f64(1).f64(2).f64(3).f64(4);
    b.assign(8, "a.p2").f64(-1).f64(-2);
    b.assign(9, "a.p3").f64(0.25).f64(0.5).f64(0.75);
    b.assign(10, "a.q").f64(0).f64(0).f64(0.6).f64(0.8);
    b.assign(11, "a.c").f64(1).f64(0).f64(0).f64(1);
    b.assign(12, "a.m3");
    for (int k = 0; k < 9; ++k) b.f64(k);
    b.assign(13, "a.m4");
    for (int k = 0; k < 16; ++k) b.f64(k + 100);
    b.assign(14, "a.s").str("hello");
    b.assign(15, "a.n").str("z");  // created further down
    // Vec3f buffer: type 17, count 2, stride 12, offset 0, components little-endian.
    b.assign(16, "a.pts").u32(17).u64(2).u32(12).u32(0);
    for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) b.f32(f);
    // Rgba8 buffer: a compressed block of the 8 packed bytes.
    ds::Vector<unsigned char> packed = compress(kRgba, 8, false, Compression::Zlib);
    b.assign(16, "a.colors").u32(38).u64(2).u32(4).u32(0);
    b.u8('.').u8('1').u8('.').u64(8).u8('.').u64(packed.size).u8('.').raw(packed.data, packed.size);
    b.assign(15, "a.refs[*]").str("z");
    b.assign(15, "a.refs[*]").str("");  // an empty name: a null element
    b.connect("a.r", "z.outReal");
    b.end();
    b.create("ksxAll", "z");  // read although an end record came first
    b.assign(17, "z.reals");  // arrays carry no value
    return b;
}

TEST_F(FormatTest, GoldenFileReadsAsItsLayoutSays) {
    ASSERT_TRUE(readBytesIntoScene(goldenFile(), "golden.ksx"));
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(scene.fileVersion(), 20260424u);
    EXPECT_EQ(std::string(scene.fileTime().buf()), kTime);

    Node a = scene.findNode("a");
    Node z = scene.findNode("z");
    ASSERT_TRUE(a);
    ASSERT_TRUE(z);
    EXPECT_FALSE(a["b"].asBool());
    EXPECT_EQ(a["i"].asInt(), -7);
    EXPECT_EQ(a["u"].asUInt(), 9u);
    EXPECT_EQ(a["v2"].asVec2(), (math::Vec2{7, 8}));
    EXPECT_EQ(a["v3"].asVec3(), (math::Vec3{4, 5, 6}));
    EXPECT_EQ(a["v4"].asVec4(), (math::Vec4{1, 2, 3, 4}));
    EXPECT_EQ(a["p2"].asPos2(), (math::Pos2{-1, -2}));
    EXPECT_EQ(a["p3"].asPos3(), (math::Pos3{0.25, 0.5, 0.75}));
    const math::Quat q = a["q"].asQuat();
    EXPECT_EQ(q.z, 0.6);
    EXPECT_EQ(q.w, 0.8);
    EXPECT_EQ(a["c"].asRgba().r, 1.0);
    EXPECT_EQ(a["m3"].asMat3().m[2][2], 8.0);
    EXPECT_EQ(a["m4"].asMat4().m[3][3], 115.0);
    EXPECT_EQ(std::string(a["s"].asString().buf()), "hello");
    EXPECT_EQ(a["n"].asNode(), z);

    const BufRef pts = a["pts"].asBuffer();
    ASSERT_EQ(pts.type, DataType::Vec3f);
    ASSERT_EQ(pts.count, 2u);
    EXPECT_EQ(static_cast<const float*>(pts.element(1))[2], 6.f);
    const BufRef colors = a["colors"].asBuffer();  // an ad hoc buffer input
    ASSERT_EQ(colors.type, DataType::Rgba8);
    ASSERT_EQ(colors.count, 2u);
    EXPECT_EQ(std::memcmp(colors.element(0), kRgba, 8), 0);

    ASSERT_EQ(a["refs"].inputCount(), 2u);
    EXPECT_EQ(a["refs"][uint64_t(0)].asNode(), z);
    EXPECT_FALSE(a["refs"][uint64_t(1)].asNode());
    ASSERT_TRUE(a["r"].connected());
    EXPECT_EQ(std::string(a["r"].output().path().buf()), "z.outReal");
}

// The file written for one node follows the layout field by field; only the time text, which
// says when the file was written, is taken from the file itself.
TEST_F(FormatTest, WriterBytesFollowTheLayout) {
    Node a = scene.createNode("ksxAll", "a", "");
    a["i"] = int64_t(7);
    const std::string path = scratchPath("writer_layout.ksx");
    ASSERT_TRUE(writeScene(scene, path));
    const Bytes written = readBytes(path);
    ASSERT_GT(written.size(), 19u);
    uint64_t timeLength = 0;
    std::memcpy(&timeLength, &written[11], 8);
    ASSERT_EQ(timeLength, 24u);  // "%FT%T%z": yyyy-mm-ddThh:mm:ss+hhmm
    const std::string time(written.begin() + 19, written.begin() + 43);

    KsxBytes expected;
    expected.header(time, impl::kKsxWholeArrays);
    expected.create("ksxAll", "a");
    expected.assign(2, "a.i").i64(7);
    // Arrays and objects always get a record, and so does every element of an array; members
    // that hold their defaults do not. The inputs come in the node's order; an array's record
    // names its element type.
    expected.assignArray("a.items", 18);
    expected.assign(18, "a.items[0]");
    expected.assignArray("a.names", 14);
    expected.assign(18, "a.obj");
    expected.assignArray("a.reals", 4);
    expected.assignArray("a.refs", 15);
    EXPECT_EQ(firstDifference(written, expected.bytes), std::string());
}

TEST_F(FormatTest, MagicAndRecordCodec) {
    KsxBytes b;
    b.u8('K').u8('S').u8('X');
    const std::string path = scratchPath("magic.ksx");
    writeBytes(path, b.bytes);
    File file;
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    EXPECT_TRUE(impl::readKsxMagic(file));

    writeBytes(path, KsxBytes().u8('K').u8('S').u8('A').bytes);
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    EXPECT_FALSE(impl::readKsxMagic(file));
    EXPECT_TRUE(log.messages().empty());  // other bytes are no error

    writeBytes(path, KsxBytes().u8('K').u8('S').bytes);
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    EXPECT_FALSE(impl::readKsxMagic(file));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Failed to read value: 'X' id (pos: 2, err: Attempted to read beyond file size.)."});
}

// Reserved bytes of a read file may hold anything; a record's fields are read up to its block.
TEST_F(FormatTest, ReservedBytesAreIgnored) {
    KsxBytes b;
    b.u8('K').u8('S').u8('X').u64(20200101).str("t").reserved(256, 0x00);
    b.u32(1).str("ksxAll").str("a").reserved(32, 0x5A);
    b.u32(2).u32(2).str("a.i").reserved(32, 0x00).i64(11);
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_EQ(scene.fileVersion(), 20200101u);
    EXPECT_EQ(scene.findNode("a")["i"].asInt(), 11);
}

// Element paths of node-reference arrays are written with "[*]" whatever the index; an empty
// name or type is the count 0 alone.
TEST_F(FormatTest, RecordsFilledFromNodesAndInputs) {
    Node a = scene.createNode("ksxAll", "a", "");
    a["refs"].appendElement();
    a["refs"].appendElement();
    a["refs"].appendElement();
    auto* element = static_cast<impl::Input*>(a["refs"][uint64_t(2)].impl());
    EXPECT_EQ(std::string(impl::KsxAssignRecord(element).path.buf()), "a.refs[*]");
    auto* real = static_cast<impl::Input*>(a["r"].impl());
    const impl::KsxAssignRecord record(real);
    EXPECT_EQ(record.type, 4u);
    EXPECT_EQ(std::string(record.path.buf()), "a.r");
    EXPECT_EQ(impl::KsxAssignRecord(nullptr).type, 0u);

    const std::string path = scratchPath("empty_create.ksx");
    File file;
    ASSERT_TRUE(file.open(String(path.c_str()), File::Write, File::Binary));
    ASSERT_TRUE(impl::KsxCreateRecord(nullptr).write(file));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readBytes(path), KsxBytes().create("", "").bytes);
}

// Every field that cannot be read names its label and the offset where it stands.
TEST_F(FormatTest, ShortFilesReportTheFieldAndItsOffset) {
    struct Row {
        const char* what;
        KsxBytes bytes;
        std::string message;
    };
    const std::string beyond = "err: Attempted to read beyond file size.).";
    std::vector<Row> rows;
    rows.push_back({"version", KsxBytes().u8('K').u8('S').u8('X').u32(1),
                    "Failed to read value: file.version (pos: 3, " + beyond});
    rows.push_back({"time", KsxBytes().u8('K').u8('S').u8('X').u64(1).u64(50).raw("ab", 2),
                    "Failed to read value: file.time (pos: 11, " + beyond});
    rows.push_back({"header block", KsxBytes().u8('K').u8('S').u8('X').u64(1).str("t").reserved(255),
                    "Failed to read buffer: file.reserved (pos: 20, " + beyond});
    rows.push_back({"command", KsxBytes().header("t").u8(1).u8(0),
                    "Failed to read value: KSX command (pos: 276, " + beyond});
    rows.push_back({"create.type", KsxBytes().header("t").u32(1).u32(0),
                    "Failed to read value: create.type (pos: 280, " + beyond});
    rows.push_back({"create.name", KsxBytes().header("t").u32(1).str("x"),
                    "Failed to read value: create.name (pos: 289, " + beyond});
    rows.push_back({"create.reserved", KsxBytes().header("t").u32(1).str("x").str("y").reserved(31),
                    "Failed to read buffer: create.reserved (pos: 298, " + beyond});
    rows.push_back({"assign.type", KsxBytes().header("t").u32(2).u8(1),
                    "Failed to read value: assign.type (pos: 280, " + beyond});
    rows.push_back({"assign.path", KsxBytes().header("t").u32(2).u32(4),
                    "Failed to read value: assign.path (pos: 284, " + beyond});
    rows.push_back({"assign.reserved", KsxBytes().header("t").u32(2).u32(4).str("a.r"),
                    "Failed to read buffer: assign.reserved (pos: 295, " + beyond});
    rows.push_back({"connect.input", KsxBytes().header("t").u32(3),
                    "Failed to read value: connect.input (pos: 280, " + beyond});
    rows.push_back({"connect.output", KsxBytes().header("t").u32(3).str("a.r"),
                    "Failed to read value: connect.output (pos: 291, " + beyond});
    rows.push_back({"connect.reserved", KsxBytes().header("t").u32(3).str("a.r").str("b.o"),
                    "Failed to read buffer: connect.reserved (pos: 302, " + beyond});
    rows.push_back({"remove.name", KsxBytes().header("t").u32(4).u8(3),
                    "Failed to read value: remove.name (pos: 280, " + beyond});
    rows.push_back({"remove.reserved", KsxBytes().header("t").u32(4).str("a"),
                    "Failed to read buffer: remove.reserved (pos: 289, " + beyond});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        EXPECT_FALSE(readBytesIntoScene(row.bytes));
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().front(), row.message);
        // A record's field failure is followed by the record's own message.
        const std::string what = row.what;
        const std::string kind = what.substr(0, what.find('.'));
        const char* then = kind == "create"    ? "Failed to parse KSX create node command."
                           : kind == "assign"  ? "Failed to parse KSX assign command."
                           : kind == "connect" ? "Failed to parse KSX connect command."
                           : kind == "remove"  ? "Failed to parse KSX remove node command."
                                               : nullptr;
        EXPECT_EQ(errors().size(), then ? 2u : 1u);
        if (then && errors().size() == 2) {
            EXPECT_EQ(errors()[1], then);
        }
    }
}

// A write that fails names its field and offset: a File opened for reading refuses writes.
TEST_F(FormatTest, FailedWritesReportTheFieldAndItsOffset) {
    const std::string path = scratchPath("readonly.ksx");
    writeBytes(path, KsxBytes().header("t").bytes);
    File file;
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    EXPECT_FALSE(impl::writeKsxMagic(file));
    EXPECT_FALSE(impl::KsxFileHeader().write(file));
    EXPECT_FALSE(impl::writeKsxReserved(file, 32, "create.reserved"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Failed to write value: 'K' id (file offset 0).",
                                                  "Failed to write value: file.version (file offset 0).",
                                                  "Failed to write buffer: create.reserved (file offset 0)."}));
}

}  // namespace
}  // namespace zr::kesto_sdk::ksxtest
