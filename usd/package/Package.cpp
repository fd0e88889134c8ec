/*
 * Tells layer and package files apart by extension, converts package member paths between their
 * bracketed text and parts, reads whole files up to kMaxFileBytes, and opens usdz packages as zip
 * views. The outer package keeps the file's bytes in a shared buffer. Nested packages share that
 * buffer and view their member's bytes inside it, each one level deeper, up to a fixed limit.
 * Members are looked up by name with leading "./" ignored, and only stored (uncompressed) members
 * can be read.
 */
#include "usd/package/Package.h"

#include "core/platform/Compression.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"
#include "core/values/Vector.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"

namespace zr::usd {

namespace {

// Only `text` is lowercased, so `suffix` must be given in lowercase; "A.USDZ" matches ".usdz".
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

std::string_view withoutDotSlash(std::string_view name) {
    while (name.substr(0, 2) == "./") name.remove_prefix(2);
    return name;
}

}  // namespace

bool isPackageFileName(std::string_view path) { return endsWithNoCase(path, ".usdz"); }

bool isLayerFileName(std::string_view path) {
    // ".usdz" does not end in ".usd", so package files never pass as layer files.
    return endsWithNoCase(path, ".usda") || endsWithNoCase(path, ".usdc") || endsWithNoCase(path, ".usd");
}

// ---- Package paths ----------------------------------------------------------------------

String PackagePath::text() const {
    // "p.usdz" with members ["a.usdz", "b.png"] gives "p.usdz[a.usdz[b.png]]": one "[" per member
    // and all closers at the end, the form split reads back.
    String out = outer;
    for (const String& member : members) out += String("[") + member;
    for (size_t i = 0; i < members.size(); ++i) out += "]";
    return out;
}

bool PackagePath::split(std::string_view text, PackagePath& out) {
    // `out` is set to the plain path first, so every false return leaves it holding `text` alone.
    out = PackagePath{};
    out.outer = toString(text);
    if (text.empty() || text.back() != ']') return false;
    size_t open = text.find('[');
    if (open == std::string_view::npos || open == 0) return false;
    // "a[b[c]]": each '[' opens one more member, all closed at the end.
    PackagePath parsed;
    parsed.outer = toString(text.substr(0, open));
    size_t at = open;
    size_t depth = 0;
    // "a[b[c]]": member "b" ends at the "[" at index 3 and member "c" at the "]" at 5, so depth is
    // 2 and exactly two "]" remain. "a[b][c]" stops at 3 with four characters left and fails.
    while (at < text.size() && text[at] == '[') {
        size_t next = text.find_first_of("[]", at + 1);
        if (next == std::string_view::npos) return false;
        std::string_view member = text.substr(at + 1, next - at - 1);
        if (member.empty()) return false;
        parsed.members.push_back(toString(member));
        ++depth;
        at = next;
    }
    if (text.size() - at != depth) return false;
    for (; at < text.size(); ++at)
        if (text[at] != ']') return false;
    // More members than kMaxPackageNesting (8) are refused.
    if (parsed.members.size() > size_t(kMaxPackageNesting)) return false;
    out = std::move(parsed);
    return true;
}

// ---- Files --------------------------------------------------------------------------------

bool readFileBytes(const String& path, std::vector<unsigned char>& out, Diagnostics& diagnostics) {
    out.clear();
    ds::Vector<unsigned char> bytes;
    // Reads into the core's vector, then copies; `out` was cleared first, so any failure leaves it
    // empty.
    if (!readFileBytes(path, bytes, diagnostics)) return false;
    out.assign(bytes.data, bytes.data + bytes.size);
    return true;
}

bool readFileBytes(const String& path, ds::Vector<unsigned char>& bytes, Diagnostics& diagnostics) {
    bytes.clear();
    // Read with the plain stream calls: a layer is read once, whole, and the buffered file
    // object's own megabyte of buffer would cost more than the read of a small layer.
    FILE* stream = fs::isFile(path) ? fs::Fopen(path, "rb") : nullptr;
    if (!stream) {
        diagnostics.error(String::format("Cannot open '%s'", path.buf()));
        return false;
    }
    // The length comes from seeking to the end; a failed seek or tell makes `ok` false. Sizes over
    // kMaxFileBytes (1 GiB) are refused before anything is allocated.
    const int64_t length = fs::Fseek(stream, 0, SEEK_END) == 0 ? fs::Ftell(stream) : -1;
    bool ok = length >= 0 && fs::Fseek(stream, 0, SEEK_SET) == 0;
    if (ok && uint64_t(length) > kMaxFileBytes) {
        fs::Fclose(stream);
        diagnostics.error(String::format("'%s' is larger than %llu bytes", path.buf(),
                                         (unsigned long long)kMaxFileBytes));
        return false;
    }
    // An empty file skips the read and succeeds with zero bytes. Otherwise the read must return
    // every byte.
    if (ok && length > 0) {
        bytes.resize(uint64_t(length), false, 0);
        ok = fs::Fread(bytes.data, 1, bytes.size, stream) == bytes.size;
    }
    fs::Fclose(stream);
    if (!ok) {
        bytes.clear();
        diagnostics.error(String::format("Cannot read '%s': %s", path.buf(), "Attempted to read beyond file size."));
        return false;
    }
    return true;
}

// ---- Packages -----------------------------------------------------------------------------

bool Package::load(const unsigned char* data, size_t size, Diagnostics& diagnostics) {
    // The view reads the archive where it lies, so `data` must live as long as the package; open
    // and nested keep it alive through bytes_.
    if (!view_.open(data, size)) {
        diagnostics.error(String::format("'%s' is not a readable usdz package", path_.text().buf()));
        return false;
    }
    return true;
}

std::shared_ptr<Package> Package::open(const String& path, Diagnostics& diagnostics) {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    if (!readFileBytes(path, *bytes, diagnostics)) return nullptr;
    // bytes_ is set before load, so the view points into storage that this package keeps alive.
    auto package = std::make_shared<Package>();
    package->bytes_ = bytes;
    package->path_.outer = path;
    if (!package->load(bytes->data(), bytes->size(), diagnostics)) return nullptr;
    return package;
}

std::shared_ptr<Package> Package::openPath(const PackagePath& path, Diagnostics& diagnostics) {
    std::shared_ptr<Package> package = open(path.outer, diagnostics);
    // Each member is opened as a package nested in the previous one; the first failure returns
    // null.
    for (const String& member : path.members) {
        if (!package) return nullptr;
        package = package->nested(view(member), diagnostics);
    }
    return package;
}

int64_t Package::indexOf(std::string_view name) const {
    name = withoutDotSlash(name);
    const std::vector<fs::ZipMember>& list = view_.members();
    // A linear scan with "./" stripped from both names; the first match wins, so a duplicated name
    // resolves to the earliest member.
    for (size_t i = 0; i < list.size(); ++i)
        if (withoutDotSlash(view(list[i].name)) == name) return int64_t(i);
    return -1;
}

String Package::rootLayer() const {
    const std::vector<fs::ZipMember>& list = view_.members();
    // Only the first member in archive order is considered.
    if (list.empty() || !isLayerFileName(view(list.front().name))) return String();
    return list.front().name;
}

bool Package::contains(std::string_view name) const { return indexOf(name) >= 0; }

bool Package::member(std::string_view name, std::string_view& bytes, Diagnostics& diagnostics) const {
    bytes = {};
    int64_t index = indexOf(name);
    if (index < 0) {
        diagnostics.error(String::format("'%s' holds no member '%s'", path_.text().buf(), toString(name).buf()));
        return false;
    }
    size_t size = 0;
    // storedBytes gives null for a compressed member, which is reported; otherwise `bytes` views
    // the memory it returns.
    const unsigned char* data = view_.storedBytes(size_t(index), size);
    if (!data) {
        diagnostics.error(String::format("Member '%s' of '%s' is compressed; package members must be stored",
                                         toString(name).buf(), path_.text().buf()));
        return false;
    }
    bytes = std::string_view(reinterpret_cast<const char*>(data), size);
    return true;
}

std::shared_ptr<Package> Package::nested(std::string_view name, Diagnostics& diagnostics) const {
    // The outer file is depth 0, and each nested package is one deeper. A new package may reach
    // depth 7, and one at depth 7 cannot open another.
    if (depth_ + 1 >= kMaxPackageNesting) {
        diagnostics.error(String::format("Packages nested deeper than %d levels in '%s'", kMaxPackageNesting,
                                         path_.text().buf()));
        return nullptr;
    }
    std::string_view bytes;
    if (!member(name, bytes, diagnostics)) return nullptr;
    // The nested package shares bytes_, so its view lies inside the same outermost buffer. Its
    // path gains the member name with "./" stripped.
    auto package = std::make_shared<Package>();
    package->bytes_ = bytes_;
    package->path_ = path_;
    package->path_.members.push_back(toString(withoutDotSlash(name)));
    package->depth_ = depth_ + 1;
    if (!package->load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), diagnostics)) return nullptr;
    return package;
}

}  // namespace zr::usd
