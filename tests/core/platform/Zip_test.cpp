/*
 * Tests the archive writer and readers: writeKsz and writeZip pack a scene and its resources, and
 * readKsz and readZip unpack them. Results are checked with libzip and with the zip/unzip
 * command-line tools. Hostile archives are built with buildArchive and then patched byte by byte
 * with markImploded, listOneEntryManyTimes and declareSize, to get headers that no normal writer
 * emits. Each test works in its own ScratchDir, captures the log where messages matter, and
 * collects progress callbacks through Recorder as (message, fraction) pairs. The tests cover
 * layout, name clashes, path escapes, links, corrupt data, size limits and never overwriting the
 * archive being read.
 */
#include "core/platform/Zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/LogCapture.h"
#include "core/platform/ScratchDir.h"

namespace zr {
namespace {

using test::ProcessLogCapture;
using test::ScratchDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Copies a StringVector into std::strings so gmock matchers can compare it with plain string
// expressions.
std::vector<std::string> toStd(const StringVector& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.emplace_back(s.buf());
    return out;
}

// What `command` prints on its standard output.
std::string run(const std::string& command) {
    // Reads in 4096-byte chunks until EOF. A command that cannot be started yields an empty
    // string, and the exit status is ignored.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The entry names of an archive, in order, as libzip reads them.
std::vector<std::string> entryNames(const std::string& archive) {
    // Returns the single marker "<cannot open>" when opening fails, so the failure shows in the
    // matcher's diff. zip_discard closes the archive without writing anything back.
    std::vector<std::string> names;
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!za) return {"<cannot open>"};
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.emplace_back(zip_get_name(za, i, 0));
    zip_discard(za);
    return names;
}

// Scene-sized text that compresses the way scene files do.
std::string sceneText(size_t lines) {
    // Lines differ only in their numbers, so deflate shrinks them well. For example, i = 3 gives
    // "node mesh3 { pos 0.5 1.25 3 }".
    std::string text;
    for (size_t i = 0; i < lines; ++i) text += "node mesh" + std::to_string(i) + " { pos 0.5 1.25 " + std::to_string(i) + " }\n";
    return text;
}

// ---- Building archives the library would never write ----------------------------------------

struct RawEntry {
    std::string name;
    std::string content;
    // Kind decides how buildArchive stores the entry. File is compressed by default and Dir is an
    // empty entry with a Unix directory mode. Symlink gets link mode, with content as the target.
    // Encrypted uses AES-256, LegacyEncrypted traditional PKWARE encryption, and Stored is
    // uncompressed.
    enum Kind { File, Dir, Symlink, Encrypted, LegacyEncrypted, Stored } kind = File;
};

// Writes `entries` into `archive` with libzip; false when libzip cannot make one of them.
bool buildArchive(const std::string& archive, const std::vector<RawEntry>& entries) {
    // ZIP_TRUNCATE drops any earlier contents at the path. libzip writes entries only in
    // zip_close, so a failure there also returns false.
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    for (const RawEntry& e : entries) {
        zip_int64_t index;
        if (e.kind == RawEntry::Dir) {
            // zip_dir_add insists on making the name its own; add the raw name as an empty file.
            zip_source_t* src = zip_source_buffer(za, nullptr, 0, 0);
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            // Unix mode bits go in the high 16 bits of the external attributes.
            if (index >= 0)
                zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, (S_IFDIR | 0755u) << 16);
        } else {
            // libzip takes over the copy (last argument 1) and frees it. The extra byte keeps the
            // malloc request non-zero for empty content.
            char* copy = static_cast<char*>(malloc(e.content.size() + 1));
            std::memcpy(copy, e.content.data(), e.content.size());
            zip_source_t* src = zip_source_buffer(za, copy, e.content.size(), 1);
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        }
        // On any failure the archive is discarded rather than closed, so no partial file is
        // written.
        if (index < 0) {
            zip_discard(za);
            return false;
        }
        // The content already added becomes the link target, e.g. "../../../etc".
        if (e.kind == RawEntry::Symlink)
            zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        // Only the two encrypted kinds get a method, with a fixed password.
        zip_uint16_t method = e.kind == RawEntry::Encrypted         ? ZIP_EM_AES_256
                              : e.kind == RawEntry::LegacyEncrypted ? ZIP_EM_TRAD_PKWARE
                                                                    : ZIP_EM_NONE;
        if (method != ZIP_EM_NONE && zip_file_set_encryption(za, index, method, "secret") != 0) {
            zip_discard(za);
            return false;
        }
        // odd.txt is stored uncompressed before markImploded rewrites its method byte.
        if (e.kind == RawEntry::Stored) zip_set_file_compression(za, index, ZIP_CM_STORE, 0);
    }
    return zip_close(za) == 0;
}

// Rewrites the compression method of the entry `name`, in its local and central headers, to
// one that no reader supports (6, implode).
void markImploded(const std::string& archive, const std::string& name) {
    // At every header signature, reads the 16-bit little-endian name length and patches the method
    // byte only when the name that follows equals name. Local headers hold the method at offset 8,
    // the name length at 26 and the name at 30; central entries hold them at 10, 28 and 46.
    std::string bytes = test::readFile(archive);
    auto patch = [&](const char* signature, size_t methodAt, size_t nameLengthAt, size_t nameAt) {
        // The search resumes four bytes past each match. The length == name.size() test rejects
        // names that merely start with name.
        for (size_t at = bytes.find(signature, 0, 4); at != std::string::npos; at = bytes.find(signature, at + 4, 4)) {
            size_t length = uint8_t(bytes[at + nameLengthAt]) | uint8_t(bytes[at + nameLengthAt + 1]) << 8;
            if (bytes.compare(at + nameAt, length, name) == 0 && length == name.size()) bytes[at + methodAt] = 6;
        }
    };
    patch("PK\x03\x04", 8, 26, 30);
    patch("PK\x01\x02", 10, 28, 46);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads four bytes as a little-endian value, starting from the most significant. The bytes 50 4b
// 05 06 give 0x06054b50.
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// Writes the low width bytes of value in little-endian order. For example, width 2 and value 40
// give 0x28 0x00.
void putLe(std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
}

// The archive `archive`, which holds one entry, rewritten so that its central directory lists
// that entry `copies` times under the names copy0000, copy0001 ... (as long as the original
// name): every one of them points at the same stored data.
void listOneEntryManyTimes(const std::string& archive, int copies) {
    std::string bytes = test::readFile(archive);
    // This assumes no archive comment, so the end-of-central-directory record is the last 22
    // bytes. Offset 16 of that record gives where the central directory starts.
    size_t end = bytes.size() - 22;
    ASSERT_EQ(le32(bytes, end), 0x06054b50u);
    size_t cd = le32(bytes, end + 16);
    ASSERT_EQ(le32(bytes, cd), 0x02014b50u);
    size_t nameLength = uint8_t(bytes[cd + 28]) | uint8_t(bytes[cd + 29]) << 8;
    // A central entry is 46 fixed bytes followed by the name, extra field and comment, whose
    // lengths sit at offsets 28, 30 and 32.
    size_t entryLength = 46 + nameLength + (uint8_t(bytes[cd + 30]) | uint8_t(bytes[cd + 31]) << 8) +
                         (uint8_t(bytes[cd + 32]) | uint8_t(bytes[cd + 33]) << 8);
    std::string entry = bytes.substr(cd, entryLength);
    std::string directory;
    for (int i = 0; i < copies; ++i) {
        // to_string(10000 + i).substr(1) gives four digits with leading zeros, e.g. i = 7 gives
        // "0007". The name is then padded with 'x' or cut to the original length; for "data.txt"
        // (8 bytes), "copy0007" fits exactly.
        std::string name = "copy" + std::to_string(10000 + i).substr(1);
        name.resize(nameLength, 'x');
        // Every copy keeps the original local header offset, so all of them point at the same
        // compressed data.
        directory += entry.substr(0, 46) + name + entry.substr(46 + nameLength);
    }
    std::string eocd = bytes.substr(end);
    // Writes both entry counts (offsets 8 and 10) and the directory size (offset 12). The start
    // offset at 16 stays valid because every byte before the directory is kept.
    putLe(eocd, 8, uint64_t(copies), 2);
    putLe(eocd, 10, uint64_t(copies), 2);
    putLe(eocd, 12, directory.size(), 4);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes.substr(0, cd) + directory + eocd;
}

// Sets the declared size of every entry of `archive`, in its local and central headers.
void declareSize(const std::string& archive, uint32_t size) {
    // The uncompressed size sits at offset 22 of each local header and at offset 24 of each
    // central entry. The compressed size and CRC are left as they were.
    std::string bytes = test::readFile(archive);
    for (size_t at = bytes.find("PK\x03\x04", 0, 4); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4, 4))
        putLe(bytes, at + 22, size, 4);
    for (size_t at = bytes.find("PK\x01\x02", 0, 4); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4, 4))
        putLe(bytes, at + 24, size, 4);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file and directory below `dir`, relative to it, sorted.
std::vector<std::string> tree(const std::string& dir) {
    // find prints each path as "./x", and each line drops those two characters. The directory is
    // quoted with single quotes in the shell command.
    std::string out = run("cd '" + dir + "' && find . -mindepth 1 | sort");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start + 2, nl - start - 2));
    return lines;
}

template <class Record>
struct Recorder {
    // One (message, fraction) pair per callback, in call order. The callback captures this, so the
    // recorder must outlive every call to it.
    std::vector<std::pair<std::string, double>> reports;
    std::function<void(Record)> callback() {
        return [this](Record r) { reports.emplace_back(r.message.buf(), r.fraction); };
    }
};

// ---- Writing ---------------------------------------------------------------------------------

TEST(Zip, KszHoldsTheSceneAtTheRootAndTheResourcesUnderRes) {
    ScratchDir dir;
    std::string scene = dir.write("tmp/SHOT.ksx", sceneText(200));
    std::string wood = dir.write("tex/wood.png", "wood pixels");
    std::string metal = dir.write("tex/more/metal.png", "metal pixels");
    std::string thumb = dir.write("tmp/shot.png", "same base name as the archive");
    dir.mkdir("out");
    std::string archive = dir / "out/shot.ksz";

    // Expected layout: the scene sits at the root under its own name, with case kept. Resources go
    // under res/ by base name, so tex/more/metal.png becomes res/metal.png. shot.png, whose base
    // name matches the archive's, sits at the root.
    ASSERT_TRUE(fs::writeKsz(archive.c_str(), {scene.c_str(), wood.c_str(), metal.c_str(), thumb.c_str()}, {}));

    EXPECT_THAT(entryNames(archive), ElementsAre("SHOT.ksx", "res/wood.png", "res/metal.png", "shot.png"));
    std::string listing = run("unzip -l '" + archive + "'");
    EXPECT_THAT(listing, HasSubstr(" SHOT.ksx\n"));
    EXPECT_THAT(listing, HasSubstr(" res/wood.png\n"));
    EXPECT_THAT(listing, HasSubstr(" res/metal.png\n"));
    EXPECT_THAT(listing, HasSubstr(" shot.png\n"));
    EXPECT_THAT(listing, HasSubstr("4 files"));
    // Deflated, and readable by another tool byte for byte.
    EXPECT_THAT(run("unzip -v '" + archive + "'"), HasSubstr("Defl:"));
    EXPECT_EQ(run("unzip -p '" + archive + "' SHOT.ksx"), sceneText(200));
    // The out listing holds only the archive, so nothing used while writing is left beside it.
    EXPECT_EQ(test::listing(dir / "out"), "shot.ksz") << "no temporary file is left beside the archive";
}

TEST(Zip, WriteReportsEachFileThenItsEntry) {
    ScratchDir dir;
    std::string scene = dir.write("shot.ksx", "scene");
    std::string wood = dir.write("tex/wood.png", "wood");
    Recorder<fs::KszProgress> recorder;

    // With two files, each fraction is index/count: 0 for the first and 0.5 for the second. Each
    // file reports "Zipping <base name>" and then its entry name.
    ASSERT_TRUE(fs::writeKsz((dir / "shot.ksz").c_str(), {scene.c_str(), wood.c_str()}, recorder.callback()));

    using Report = std::pair<std::string, double>;
    EXPECT_THAT(recorder.reports, ElementsAre(Report{"Zipping shot.ksx", 0.0}, Report{"shot.ksx", 0.0},
                                              Report{"Zipping wood.png", 0.5}, Report{"res/wood.png", 0.5}));
}

TEST(Zip, MissingInputsAreSkippedAndAnEmptyListMakesAnEmptyArchive) {
    ScratchDir dir;
    std::string real = dir.write("a.txt", "a");
    dir.mkdir("folder");
    ProcessLogCapture capture;

    // A missing path and a directory are each logged and skipped, and the write still succeeds.
    // writeZip also files plain files under res/.
    ASSERT_TRUE(fs::writeZip((dir / "some.zip").c_str(), {(dir / "gone.txt").c_str(), (dir / "folder").c_str(), real.c_str()},
                             {}));
    EXPECT_THAT(entryNames(dir / "some.zip"), ElementsAre("res/a.txt"));
    EXPECT_THAT(capture.texts(), ElementsAre("Cannot add non-existent file to archive: " + dir / "gone.txt",
                                             "Cannot add non-existent file to archive: " + dir / "folder"));

    ASSERT_TRUE(fs::writeZip((dir / "empty.zip").c_str(), {}, {}));
    EXPECT_THAT(entryNames(dir / "empty.zip"), IsEmpty());
    // 22 bytes is the end-of-central-directory record alone, so an empty list still gives a
    // readable archive.
    EXPECT_EQ(test::readFile(dir / "empty.zip").size(), 22u);
    // Replacing an earlier archive with an empty one is a write like any other.
    ASSERT_TRUE(fs::writeZip((dir / "some.zip").c_str(), {(dir / "gone.txt").c_str()}, {}));
    EXPECT_THAT(entryNames(dir / "some.zip"), IsEmpty());
}

TEST(Zip, TwoResourcesOfOneNameDoNotOverwriteEachOther) {
    ScratchDir dir;
    std::string first = dir.write("d1/wood.png", "first wood");
    std::string second = dir.write("d2/wood.png", "second wood");
    ProcessLogCapture capture;

    // Entries are keyed by name, so the first wood.png wins. Repeating the same path is silent,
    // while a different file of that name is dropped with one warning naming both paths.
    ASSERT_TRUE(fs::writeZip((dir / "shot.ksz").c_str(), {first.c_str(), second.c_str(), first.c_str()}, {}));

    EXPECT_THAT(entryNames(dir / "shot.ksz"), ElementsAre("res/wood.png"));
    EXPECT_EQ(run("unzip -p '" + dir / "shot.ksz" + "' res/wood.png"), "first wood");
    // The same file given twice loses nothing; a different file of that name is refused aloud.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].first, LogType::Warning);
    EXPECT_THAT(capture.messages()[0].second, HasSubstr(second));
    EXPECT_THAT(capture.messages()[0].second, HasSubstr(first));
}

TEST(Zip, AFailedWriteLeavesTheEarlierArchiveIntact) {
    ScratchDir dir;
    std::string archive = dir / "out/shot.ksz";
    dir.mkdir("out");
    std::string scene = dir.write("shot.ksx", "the saved scene");
    ASSERT_TRUE(fs::writeKsz(archive.c_str(), {scene.c_str()}, {}));
    std::string saved = test::readFile(archive);
    ProcessLogCapture capture;

    // A regular file that cannot be read: the failure comes while the archive is written.
    ASSERT_FALSE(fs::writeKsz(archive.c_str(), {scene.c_str(), "/proc/self/mem"}, {}));

    // The archive is replaced only on success, so its earlier bytes survive the failed write.
    EXPECT_EQ(test::readFile(archive), saved);
    EXPECT_EQ(test::listing(dir / "out"), "shot.ksz") << "no temporary file is left behind";
    EXPECT_THAT(capture.texts(), ElementsAre("Failed to finalize archive: " + archive));
}

TEST(Zip, AnArchiveThatCannotBeCreatedIsReported) {
    ScratchDir dir;
    std::string input = dir.write("a.txt");
    dir.mkdir("taken.zip");
    ProcessLogCapture capture;

    // Two ways creation fails: the parent directories are missing, and they are not created; or a
    // directory already holds the path, and it is left in place.
    EXPECT_FALSE(fs::writeZip((dir / "missing/dir/a.zip").c_str(), {input.c_str()}, {}));
    EXPECT_FALSE(fs::writeZip((dir / "taken.zip").c_str(), {input.c_str()}, {}));

    EXPECT_THAT(capture.texts(), ElementsAre("Failed to initialize archive: " + dir / "missing/dir/a.zip",
                                             "Failed to initialize archive: " + dir / "taken.zip"));
    EXPECT_TRUE(test::present(dir / "taken.zip"));
    EXPECT_FALSE(test::present(dir / "missing"));
}

// ---- Reading ---------------------------------------------------------------------------------

TEST(Zip, ReadKszPutsTheSceneAtTheArchivesNameAndTheResourcesBesideIt) {
    ScratchDir dir;
    std::string scene = dir.write("work/shot.ksx", sceneText(50));
    std::string wood = dir.write("work/tex/wood.png", "wood");
    std::string metal = dir.write("work/tex/metal.png", "metal");
    dir.mkdir("saved");
    ASSERT_TRUE(fs::writeKsz((dir / "saved/shot.ksz").c_str(), {scene.c_str(), wood.c_str(), metal.c_str()}, {}));
    Recorder<fs::KszProgress> recorder;

    // readKsz extracts beside the archive. The scene takes the archive's base name (shot.ksz gives
    // shot.ksx), and three entries report fractions 0, 1/3 and 2/3.
    ASSERT_TRUE(fs::readKsz((dir / "saved/shot.ksz").c_str(), recorder.callback()));

    EXPECT_EQ(test::readFile(dir / "saved/shot.ksx"), sceneText(50));
    EXPECT_EQ(test::readFile(dir / "saved/res/wood.png"), "wood");
    EXPECT_EQ(test::readFile(dir / "saved/res/metal.png"), "metal");
    EXPECT_EQ(test::listing(dir / "saved"), "res shot.ksx shot.ksz");
    using Report = std::pair<std::string, double>;
    EXPECT_THAT(recorder.reports, ElementsAre(Report{"Unzipping shot.ksx", 0.0}, Report{"Unzipping res/wood.png", 1.0 / 3},
                                              Report{"Unzipping res/metal.png", 2.0 / 3}));
    // An empty callback drops the reports.
    EXPECT_TRUE(fs::readKsz((dir / "saved/shot.ksz").c_str(), {}));
}

TEST(Zip, OnlyTheRootSceneIsRedirectedAndReadKszKeepsToTheSceneLayout) {
    ScratchDir dir;
    std::string archive = dir / "a/b.ksz";
    dir.mkdir("a");
    ASSERT_TRUE(buildArchive(archive, {{"scene.KSX", "the scene"},
                                       {"res/x.ksx", "resource scene"},
                                       {"RES\\y.png", "backslash resource"},
                                       {"other/x.ksx", "nested scene"},
                                       {"notes.txt", "stray root file"},
                                       {"b.png", "named like the archive"}}));
    std::string userNotes = dir.write("a/notes.txt", "the user's own notes");
    ProcessLogCapture capture;

    Recorder<fs::KszProgress> recorder;
    ASSERT_TRUE(fs::readKsz(archive.c_str(), recorder.callback()));

    EXPECT_EQ(test::readFile(dir / "a/b.ksx"), "the scene");
    EXPECT_EQ(test::readFile(dir / "a/res/x.ksx"), "resource scene");
    EXPECT_EQ(test::readFile(dir / "a/RES/y.png"), "backslash resource");
    EXPECT_EQ(test::readFile(dir / "a/b.png"), "named like the archive");
    EXPECT_EQ(test::readFile(userNotes), "the user's own notes");
    EXPECT_FALSE(test::present(dir / "a/other"));
    EXPECT_FALSE(test::present(dir / "a/scene.KSX"));
    EXPECT_THAT(capture.texts(), ElementsAre("Skipped archive entry outside the zipped scene: other/x.ksx",
                                             "Skipped archive entry outside the zipped scene: notes.txt"));
    // Every entry reports progress, skipped ones included, so six entries give i/6 for i = 0 to 5.
    ASSERT_EQ(recorder.reports.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(recorder.reports[i].second, double(i) / 6) << i;

    // readZip extracts everything into a directory of the caller's choice, the scene under the
    // archive's name there, never beside the archive.
    StringVector all = fs::readZip(archive.c_str(), (dir / "unpacked").c_str(), {});
    // Paths follow archive order. "RES\\y.png" is written as RES/y.png, so a backslash acts as a
    // separator.
    EXPECT_THAT(toStd(all), ElementsAre(dir / "unpacked/b.ksx", dir / "unpacked/res/x.ksx", dir / "unpacked/RES/y.png",
                                        dir / "unpacked/other/x.ksx", dir / "unpacked/notes.txt",
                                        dir / "unpacked/b.png"));
}

TEST(Zip, TheSceneNamedLikeTheArchiveWinsOverAnEarlierRootScene) {
    ScratchDir dir;
    std::string archive = dir / "shot.zip";
    // The second root scene matches the archive name shot.zip case-insensitively. It goes to
    // shot.ksx, while first.ksx keeps its own name.
    ASSERT_TRUE(buildArchive(archive, {{"first.ksx", "first"}, {"SHOT.ksx", "named"}}));

    StringVector written = fs::readZip(archive.c_str(), (dir / "out").c_str(), {});

    EXPECT_THAT(toStd(written), ElementsAre(dir / "out/first.ksx", dir / "out/shot.ksx"));
    EXPECT_EQ(test::readFile(dir / "out/shot.ksx"), "named");
    EXPECT_EQ(test::readFile(dir / "out/first.ksx"), "first");
}

TEST(Zip, HostileEntriesAreRefusedOneByOneAndNothingLandsOutside) {
    ScratchDir dir;
    // The path carries the process id, so each run has its own, and the test can check afterwards
    // that nothing was made there.
    std::string absolute = "/zr-zip-test-" + std::to_string(getpid());
    std::string archive = dir / "in/hostile.zip";
    dir.mkdir("in");
    std::vector<RawEntry> entries = {
        {"a/b.txt", "slash"},
        {"../evil", "climbs out"},
        {absolute + "/abs", "absolute"},
        {"res/../../x", "climbs out of res"},
        {"C:\\x", "drive"},
        {"a\\c.txt", "backslash"},
        {"sub/", "", RawEntry::Dir},
        {"../up/", "", RawEntry::Dir},
        {"link", "../../../etc", RawEntry::Symlink},
        {"./", "", RawEntry::Dir},
        {"odd.txt", "an unknown method", RawEntry::Stored},
        {"./res/./ok.txt", "dots"},
    };
    // Encrypted entries, in the forms this libzip can write.
    std::vector<RawEntry> encrypted;
    // Encrypted kinds are added only when this libzip can write them. The expected messages at 747
    // come from the same list.
    if (zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        encrypted.push_back({"secret.txt", "encrypted", RawEntry::Encrypted});
    if (zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1))
        encrypted.push_back({"legacy.txt", "encrypted the old way", RawEntry::LegacyEncrypted});
    entries.insert(entries.end(), encrypted.begin(), encrypted.end());
    ASSERT_TRUE(buildArchive(archive, entries));
    markImploded(archive, "odd.txt");
    std::string out = dir / "work/out";
    ProcessLogCapture capture;
    Recorder<fs::ZipProgress> recorder;

    StringVector written = fs::readZip(archive.c_str(), out.c_str(), recorder.callback());

    // Three regular files survive: a plain nested name, a backslash name and "./res/./ok.txt" with
    // its dot parts removed. "sub/" only makes an empty directory, as the tree check shows.
    EXPECT_THAT(toStd(written), ElementsAre(out + "/a/b.txt", out + "/a/c.txt", out + "/res/ok.txt"));
    std::vector<std::string> expected = {
        "Refused archive entry outside the output dir: ../evil",
        "Refused archive entry outside the output dir: " + absolute + "/abs",
        "Refused archive entry outside the output dir: res/../../x",
        "Refused archive entry outside the output dir: C:\\x",
        "Refused archive entry outside the output dir: ../up/",
        "Refused link or special file in archive: link",
        "Refused archive entry outside the output dir: ./",
        "Unaupported file in archive: odd.txt",
    };
    for (const RawEntry& e : encrypted) expected.push_back("Unaupported file in archive: " + e.name);
    EXPECT_EQ(capture.texts(), expected);
    for (const auto& m : capture.messages()) EXPECT_EQ(m.first, LogType::Warning) << m.second;
    EXPECT_THAT(tree(dir.path()), ElementsAre("in", "in/hostile.zip", "work", "work/out", "work/out/a", "work/out/a/b.txt",
                                              "work/out/a/c.txt", "work/out/res", "work/out/res/ok.txt",
                                              "work/out/sub"));
    EXPECT_FALSE(test::present(absolute));
    // One progress report per entry, whether it is written or refused.
    EXPECT_EQ(recorder.reports.size(), entries.size()) << "refused entries are reported too";
}

// A symlink already at the target is replaced by a regular file, and the file it pointed to keeps
// its content.
TEST(Zip, ALinkAlreadyAtATargetIsReplacedNotFollowed) {
    ScratchDir dir;
    std::string outside = dir.write("outside.txt", "must stay");
    dir.mkdir("out");
    ASSERT_EQ(symlink(outside.c_str(), (dir / "out/a.txt").c_str()), 0);
    std::string archive = dir / "a.zip";
    ASSERT_TRUE(buildArchive(archive, {{"a.txt", "from the archive"}}));

    StringVector written = fs::readZip(archive.c_str(), (dir / "out").c_str(), {});

    EXPECT_THAT(toStd(written), ElementsAre(dir / "out/a.txt"));
    EXPECT_EQ(test::readFile(outside), "must stay");
    struct stat st;
    ASSERT_EQ(lstat((dir / "out/a.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(test::readFile(dir / "out/a.txt"), "from the archive");
}

// out/res is a symlink to a sibling directory. Every entry through it is refused as outside the
// output dir, and nothing lands in elsewhere.
TEST(Zip, AFolderLinkedElsewhereInTheOutputDirLeadsNothingOutOfIt) {
    ScratchDir dir;
    dir.mkdir("elsewhere");
    dir.mkdir("out");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "out/res").c_str()), 0);
    std::string archive = dir / "a.zip";
    ASSERT_TRUE(buildArchive(archive, {{"res/tex.png", "texture"},
                                       {"res/deeper/more.png", "more"},
                                       {"res/sub/", "", RawEntry::Dir},
                                       {"fine.txt", "fine"}}));
    ProcessLogCapture capture;

    StringVector written = fs::readZip(archive.c_str(), (dir / "out").c_str(), {});

    EXPECT_THAT(toStd(written), ElementsAre(dir / "out/fine.txt"));
    EXPECT_EQ(test::listing(dir / "elsewhere"), "");
    EXPECT_THAT(capture.texts(), ElementsAre("Refused archive entry outside the output dir: res/tex.png",
                                             "Refused archive entry outside the output dir: res/deeper/more.png",
                                             "Refused archive entry outside the output dir: res/sub/"));
}

TEST(Zip, ACorruptEntryFailsAloneAndKeepsTheFileItWouldReplace) {
    ScratchDir dir;
    std::string archive = dir / "damaged.zip";
    ASSERT_TRUE(buildArchive(archive, {{"data.txt", sceneText(400)}, {"fine.txt", "fine"}}));
    // Flip bytes inside the first entry's deflated data: its check sum no longer matches.
    std::string bytes = test::readFile(archive);
    for (size_t i = 200; i < 240; ++i) bytes[i] = char(bytes[i] ^ 0x5a);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    std::string previous = dir.write("out/data.txt", "the file that was there");
    ProcessLogCapture capture;

    // The damaged entry fails alone: fine.txt is still written, the existing data.txt keeps its
    // content and no partial file stays in out.
    StringVector written = fs::readZip(archive.c_str(), (dir / "out").c_str(), {});

    EXPECT_THAT(toStd(written), ElementsAre(dir / "out/fine.txt"));
    EXPECT_THAT(capture.texts(), ElementsAre("Failed to extract file " + dir / "out/data.txt" + " from archive."));
    EXPECT_EQ(test::readFile(previous), "the file that was there");
    EXPECT_EQ(test::listing(dir / "out"), "data.txt fine.txt") << "no partial file is left behind";
}

TEST(Zip, ArchivesThatCannotBeReadAreReported) {
    ScratchDir dir;
    std::string whole = dir / "whole.zip";
    ASSERT_TRUE(buildArchive(whole, {{"a.txt", sceneText(100)}, {"b.txt", "b"}}));
    std::string bytes = test::readFile(whole);
    // The first half of the file has no central directory, and plain text has none either, so
    // neither can be opened. A missing path gets its own message from both readers.
    std::ofstream(dir / "cut.zip", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    dir.write("text.zip", "not an archive at all");
    ProcessLogCapture capture;

    EXPECT_THAT(toStd(fs::readZip((dir / "cut.zip").c_str(), (dir / "out").c_str(), {})), IsEmpty());
    EXPECT_THAT(toStd(fs::readZip((dir / "text.zip").c_str(), (dir / "out").c_str(), {})), IsEmpty());
    EXPECT_THAT(toStd(fs::readZip((dir / "none.zip").c_str(), (dir / "out").c_str(), {})), IsEmpty());
    EXPECT_FALSE(fs::readKsz((dir / "none.ksz").c_str(), {}));

    EXPECT_THAT(capture.texts(), ElementsAre("Failed to initialize archive: " + dir / "cut.zip",
                                             "Failed to initialize archive: " + dir / "text.zip",
                                             "Cannot expand non-existent archive: " + dir / "none.zip",
                                             "Cannot expand non-existent archive: " + dir / "none.ksz"));
    EXPECT_EQ(test::listing(dir / "out"), "");
}

// readKsz returns true when at least one entry is written. Refused paths and a lone symlink give
// false.
TEST(Zip, ReadKszIsFalseExactlyWhenNothingWasExtracted) {
    ScratchDir dir;
    std::string none = dir / "none.ksz";
    std::string one = dir / "one.ksz";
    ASSERT_TRUE(buildArchive(none, {{"../x.png", "x"}, {"link", "y", RawEntry::Symlink}}));
    ASSERT_TRUE(buildArchive(one, {{"../x.png", "x"}, {"res/y.png", "y"}}));
    ProcessLogCapture capture;

    EXPECT_FALSE(fs::readKsz(none.c_str(), {}));
    EXPECT_TRUE(fs::readKsz(one.c_str(), {}));
    EXPECT_EQ(test::readFile(dir / "res/y.png"), "y");
}

TEST(Zip, AnArchiveWithoutDirectoryPartNeedsAnOutputDir) {
    ScratchDir dir;
    ASSERT_TRUE(buildArchive(dir / "b.zip", {{"a.txt", "a"}}));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ProcessLogCapture capture;

    // An empty output dir means the archive's directory, and "b.zip" has none, so this call fails
    // with an empty path in the message. A relative output dir works and yields relative paths.
    StringVector written = fs::readZip("b.zip", "", {});
    StringVector elsewhere = fs::readZip("b.zip", "out", {});

    ASSERT_EQ(chdir(previous), 0);
    EXPECT_THAT(toStd(written), IsEmpty());
    EXPECT_THAT(capture.texts(), ::testing::Contains("Failed to create archive output dir: "));
    EXPECT_THAT(toStd(elsewhere), ElementsAre("out/a.txt"));
}

// ---- Archives that would write without bound ----------------------------------------------

TEST(Zip, AnArchiveWhoseEntriesShareTheirDataIsRefusedWhole) {
    // Forty central entries point at one data block. Both readers refuse the whole archive before
    // writing any file.
    ScratchDir dir;
    std::string archive = dir / "bomb.zip";
    ASSERT_TRUE(buildArchive(archive, {{"data.txt", sceneText(400)}}));
    listOneEntryManyTimes(archive, 40);
    ASSERT_THAT(entryNames(archive), ::testing::SizeIs(40)) << "libzip reads every name";
    ProcessLogCapture capture;

    EXPECT_THAT(toStd(fs::readZip(archive.c_str(), (dir / "out").c_str(), {})), IsEmpty());
    EXPECT_FALSE(fs::readKsz(archive.c_str(), {}));

    EXPECT_EQ(test::listing(dir / "out"), "") << "nothing is written, not even the first copy";
    EXPECT_EQ(test::listing(dir.path()), "bomb.zip out");
    // The second refusal repeats the first message, which the log folds into it.
    EXPECT_THAT(capture.texts(), ElementsAre("Refused archive whose entries share their data: " + archive));
    EXPECT_EQ(capture.messages()[0].first, LogType::Warning);
}

// Two entries each declare 0x7fffffff, giving 2 * 0x7fffffff = 4294967294 bytes in all. The
// archive is refused whole, and the message gives both its own size and that total.
TEST(Zip, AnArchiveDeclaringMoreThanDeflateReachesIsRefused) {
    ScratchDir dir;
    std::string archive = dir / "big.zip";
    ASSERT_TRUE(buildArchive(archive, {{"a.txt", std::string(4096, 'a')}, {"b.txt", "b"}}));
    declareSize(archive, 0x7fffffff);
    std::string size = std::to_string(test::readFile(archive).size());
    ProcessLogCapture capture;

    EXPECT_THAT(toStd(fs::readZip(archive.c_str(), (dir / "out").c_str(), {})), IsEmpty());

    EXPECT_EQ(test::listing(dir / "out"), "");
    EXPECT_THAT(capture.texts(), ElementsAre("Refused archive that would expand " + size + " bytes to " +
                                             std::to_string(2 * uint64_t(0x7fffffff)) + ": " + archive));
}

// The entry declares 10 bytes but inflates to more, so its extraction fails and the earlier file
// is kept.
TEST(Zip, AnEntryLongerThanItsDeclaredSizeFailsAlone) {
    ScratchDir dir;
    std::string archive = dir / "short.zip";
    ASSERT_TRUE(buildArchive(archive, {{"a.txt", sceneText(100)}}));
    declareSize(archive, 10);
    std::string previous = dir.write("out/a.txt", "the file that was there");
    ProcessLogCapture capture;

    EXPECT_THAT(toStd(fs::readZip(archive.c_str(), (dir / "out").c_str(), {})), IsEmpty());

    EXPECT_THAT(capture.texts(), ElementsAre("Failed to extract file " + dir / "out/a.txt" + " from archive."));
    EXPECT_EQ(test::readFile(previous), "the file that was there");
    EXPECT_EQ(test::listing(dir / "out"), "a.txt");
}

TEST(Zip, HighlyCompressedArchivesOfCommonToolsStillExtract) {
    ScratchDir dir;
    // 8 << 20 is 8388608 zero bytes, which compress to a tiny fraction of their size.
    std::string zeros(8 << 20, '\0');
    std::string input = dir.write("in/zeros.bin", zeros);
    std::string text = dir.write("in/shot.ksx", sceneText(2000));
    // Info-ZIP at its best level comes close to deflate's limit, also with zip64 records and
    // with a streamed entry (sizes after the data); libzip at level 1 as written here.
    std::string in = "cd '" + dir / "in" + "' && ";
    ASSERT_EQ(std::system((in + "zip -q -9 ../tool.zip zeros.bin shot.ksx").c_str()), 0);
    ASSERT_EQ(std::system((in + "zip -q -9 -fz ../tool64.zip zeros.bin shot.ksx").c_str()), 0);
    ASSERT_EQ(std::system((in + "zip -q -9 ../stream.zip - < zeros.bin").c_str()), 0);
    ASSERT_TRUE(fs::writeKsz((dir / "shot.ksz").c_str(), {text.c_str(), input.c_str()}, {}));
    ProcessLogCapture capture;

    // In each tool archive the scene is renamed after the archive, so it comes out as tool.ksx and
    // tool64.ksx.
    for (const char* name : {"tool", "tool64"}) {
        std::string out = dir / name;
        EXPECT_THAT(toStd(fs::readZip((dir / name + ".zip").c_str(), out.c_str(), {})),
                    ElementsAre(out + "/zeros.bin", out + "/" + name + ".ksx"));
        // The comparison uses == so a mismatch does not print 8 MiB of data.
        EXPECT_TRUE(test::readFile(out + "/zeros.bin") == zeros) << name;
        EXPECT_EQ(test::readFile(out + "/" + name + ".ksx"), sceneText(2000));
    }
    // Info-ZIP names an entry read from standard input "-".
    EXPECT_THAT(toStd(fs::readZip((dir / "stream.zip").c_str(), (dir / "stream").c_str(), {})),
                ElementsAre(dir / "stream/-"));
    EXPECT_TRUE(test::readFile(dir / "stream/-") == zeros);
    EXPECT_TRUE(fs::readKsz((dir / "shot.ksz").c_str(), {}));
    EXPECT_TRUE(test::readFile(dir / "res/zeros.bin") == zeros);
    EXPECT_THAT(capture.texts(), IsEmpty());
}

// ---- The archive being read is never written ---------------------------------------------------

TEST(Zip, AnEntryNamedLikeTheArchiveNeverReplacesIt) {
    // Entries that resolve to the archive's own path are skipped. The comparison is exact, so
    // SCENE.KSZ is a different file and is extracted.
    ScratchDir dir;
    std::string ksz = dir / "dir/scene.ksz";
    dir.mkdir("dir");
    ASSERT_TRUE(buildArchive(ksz, {{"scene.ksx", "the scene"}, {"scene.ksz", "not the archive"}, {"SCENE.KSZ", "nor this"}}));
    std::string zip = dir / "other/a.zip";
    dir.mkdir("other");
    ASSERT_TRUE(buildArchive(zip, {{"a.zip", "not the archive"}, {"b.txt", "b"}}));
    std::string kszBytes = test::readFile(ksz), zipBytes = test::readFile(zip);
    ProcessLogCapture capture;

    EXPECT_TRUE(fs::readKsz(ksz.c_str(), {}));
    // With an empty output dir the files go beside the archive, where the entry a.zip would be the
    // archive itself.
    EXPECT_THAT(toStd(fs::readZip(zip.c_str(), "", {})), ElementsAre(dir / "other/b.txt"));

    EXPECT_TRUE(test::readFile(ksz) == kszBytes);
    EXPECT_TRUE(test::readFile(zip) == zipBytes);
    EXPECT_EQ(test::readFile(dir / "dir/scene.ksx"), "the scene");
    EXPECT_EQ(test::listing(dir / "dir"), "SCENE.KSZ scene.ksx scene.ksz") << "a name of another case is another file";
    EXPECT_EQ(test::readFile(dir / "dir/SCENE.KSZ"), "nor this");
    EXPECT_THAT(capture.texts(), ElementsAre("Skipped archive entry that would replace the archive: scene.ksz",
                                             "Skipped archive entry that would replace the archive: a.zip"));
    EXPECT_EQ(capture.messages()[0].first, LogType::Warning);
}

TEST(Zip, NeitherTheSceneTargetNorAnotherNameOfTheArchiveReplacesIt) {
    ScratchDir dir;
    // An archive that carries the scene extension: its scene would land on the archive itself.
    std::string sceneNamed = dir / "shot.ksx";
    ASSERT_TRUE(buildArchive(sceneNamed, {{"inner.ksx", "scene"}, {"res/t.png", "t"}}));
    // A hard link to the archive inside the output directory is the same file.
    std::string linked = dir / "a.zip";
    ASSERT_TRUE(buildArchive(linked, {{"copy.zip", "replacement"}, {"b.txt", "b"}}));
    dir.mkdir("out");
    ASSERT_EQ(link(linked.c_str(), (dir / "out/copy.zip").c_str()), 0);
    std::string sceneBytes = test::readFile(sceneNamed), linkedBytes = test::readFile(linked);
    ProcessLogCapture capture;

    EXPECT_THAT(toStd(fs::readZip(sceneNamed.c_str(), "", {})), ElementsAre(dir / "res/t.png"));
    EXPECT_THAT(toStd(fs::readZip(linked.c_str(), (dir / "out").c_str(), {})), ElementsAre(dir / "out/b.txt"));

    EXPECT_TRUE(test::readFile(sceneNamed) == sceneBytes);
    EXPECT_TRUE(test::readFile(linked) == linkedBytes);
    EXPECT_TRUE(test::readFile(dir / "out/copy.zip") == linkedBytes);
    EXPECT_THAT(capture.texts(), ElementsAre("Skipped archive entry that would replace the archive: inner.ksx",
                                             "Skipped archive entry that would replace the archive: copy.zip"));
}

// A default record has empty text and a zero fraction. Copies and moves share the message's impl,
// and moving leaves the source message as it was.
TEST(Zip, ProgressRecordsShareTheirText) {
    fs::ZipProgress empty;
    EXPECT_TRUE(empty.message.isEmpty());
    EXPECT_EQ(empty.fraction, 0.0);
    fs::KszProgress a{"Zipping a", 0.25};
    fs::KszProgress b = std::move(a);
    EXPECT_EQ(b.message, a.message) << "a move leaves the source as it was";
    EXPECT_EQ(b.message.impl(), a.message.impl());
    fs::KszProgress c;
    c = b;
    EXPECT_EQ(c.message.impl(), b.message.impl());
    EXPECT_EQ(c.fraction, 0.25);
}

}  // namespace
}  // namespace zr
