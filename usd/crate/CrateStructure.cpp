#include "usd/crate/CrateStructure.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

#include "usd/Text.h"
#include "usd/crate/CrateCoding.h"

namespace zr::usd::crate {

std::string_view CrateStructure::string(uint64_t index) const {
    if (index >= strings.size()) fail("A string index is out of range");
    return tokens[strings[index]];
}

std::string_view CrateStructure::token(uint64_t index) const {
    if (index >= tokens.size()) fail("A token index is out of range");
    return tokens[index];
}

namespace {

// Names are short (a prim or property name): eight bytes at a time, mixed by multiplication,
// is enough to spread them and costs a fraction of a general string hash.
uint64_t slotHash(uint32_t parent, PathKind kind, std::string_view name) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = (uint64_t(parent) << 8 | uint64_t(kind)) ^ (uint64_t(name.size()) << 56);
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMul;
        h ^= h >> 29;
    }
    // The last bytes from whole loads (overlapping ones when fewer than 8 are left): a copy of
    // them byte by byte into one word stalls the load that reads the word back.
    uint64_t tail = 0;
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        tail = uint64_t(first) | uint64_t(last) << 32;
    } else if (n > 0) {
        tail = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 | uint64_t(uint8_t(p[n - 1])) << 16;
    }
    h = (h ^ tail) * kMul;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

}  // namespace

int64_t CrateStructure::childSlot(uint32_t parent, PathKind kind, std::string_view name) const {
    if (slotTable.empty()) return -1;
    const size_t mask = slotTable.size() - 1;
    const uint64_t hash = slotHash(parent, kind, name);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t entry = slotTable[i];
        if (!entry) return -1;
        if (!sameSlotTag(entry, hash)) continue;
        const CratePath& p = paths[slotOfEntry(entry)];
        if (p.kind == kind && p.name == name && paths[p.parent].canonical == parent) return slotOfEntry(entry);
    }
}

Path CrateStructure::pathAt(uint32_t index) const {
    const CratePath& p = paths[index];
    return p.kind == PathKind::Property ? pathOf(p.parent).property(toString(p.name)) : pathOf(index);
}

const Path& CrateStructure::pathOf(uint32_t index) const {
    const PathKind kind = paths[index].kind;
    if (kind != PathKind::Root && kind != PathKind::Prim && kind != PathKind::Variant) return noText;
    // Root and variant paths are made as the tree is read; a prim's from the nearest path made
    // above it, with those of the prims between (a loop: a file may nest prims deeply).
    std::vector<uint32_t> up;
    auto made = texts.end();
    for (uint32_t at = index; (made = texts.find(at)) == texts.end(); at = paths[at].parent) up.push_back(at);
    const Path* path = &made->second;
    for (size_t i = up.size(); i-- > 0;) path = &texts.emplace(up[i], path->childNamed(paths[up[i]].name)).first->second;
    return *path;
}

std::string CrateStructure::versionText() const {
    return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) + "." +
           std::to_string(version & 0xff);
}

namespace {

constexpr std::string_view kMagic = "PXR-USDC";
constexpr std::array<const char*, 6> kSectionNames = {"TOKENS", "STRINGS", "FIELDS", "FIELDSETS", "PATHS", "SPECS"};
enum SectionId { Tokens, Strings, Fields, FieldSets, Paths, Specs };

struct Section {
    uint64_t start = 0, size = 0;
    bool found = false;
};

class StructureReader {
public:
    StructureReader(std::string_view file, CrateStructure& out) : out_(out) { out_.file = file; }

    void read() {
        bootstrap();
        if (out_.version < version(0, 4, 0)) {
            // Before 0.4.0 the structural sections are stored plain.
            plainTokens();
            strings();
            plainFields();
            plainFieldSets();
            plainPaths();
            plainSpecs();
            return;
        }
        tokens();
        strings();
        fields();
        fieldSets();
        paths();
        specs();
    }

private:
    ByteCursor section(SectionId id) {
        static const char* const kWhat[] = {"the TOKENS section", "the STRINGS section", "the FIELDS section",
                                            "the FIELDSETS section", "the PATHS section", "the SPECS section"};
        return ByteCursor(out_.file, sections_[id].start, sections_[id].start + sections_[id].size, kWhat[id]);
    }

    void bootstrap() {
        std::string_view file = out_.file;
        if (file.size() < kBootstrapSize || file.substr(0, kMagic.size()) != kMagic) fail("Not a crate file");
        uint32_t major = uint8_t(file[8]), minor = uint8_t(file[9]), patch = uint8_t(file[10]);
        out_.version = version(major, minor, patch);
        // 0.3.0 was never written by a released writer: a file claiming it is refused.
        if (major != 0 || minor > 11 || minor == 3) fail("unsupported crate version " + out_.versionText());
        ByteCursor head(file, 16, kBootstrapSize, "the bootstrap");
        int64_t toc = head.read<int64_t>();
        if (toc < int64_t(kBootstrapSize) || uint64_t(toc) > file.size() - 8) fail("The table of contents lies outside the file");
        ByteCursor cursor(file, uint64_t(toc), file.size(), "the table of contents");
        uint64_t count = cursor.read<uint64_t>();
        cursor.require(count, 32);
        for (uint64_t i = 0; i < count; ++i) {
            std::string_view rawName = cursor.bytes(16);
            size_t nul = rawName.find('\0');
            if (nul == std::string_view::npos) fail("A section name in the table of contents is not terminated");
            std::string_view name = rawName.substr(0, nul);
            int64_t start = cursor.read<int64_t>(), size = cursor.read<int64_t>();
            if (start < 0 || size < 0 || uint64_t(start) > file.size() || uint64_t(size) > file.size() - uint64_t(start))
                fail("Section " + std::string(name) + " lies outside the file");
            for (size_t id = 0; id < kSectionNames.size(); ++id) {
                if (name != kSectionNames[id]) continue;
                if (sections_[id].found) fail("Section " + std::string(name) + " appears twice");
                sections_[id] = {uint64_t(start), uint64_t(size), true};
            }
        }
        for (size_t id = 0; id < kSectionNames.size(); ++id)
            if (!sections_[id].found) fail(std::string("Section ") + kSectionNames[id] + " is missing");
    }

    void tokens() {
        ByteCursor cursor = section(Tokens);
        uint64_t count = cursor.read<uint64_t>();
        uint64_t size = cursor.read<uint64_t>();
        uint64_t compressedSize = cursor.read<uint64_t>();
        std::string_view compressed = cursor.bytes(compressedSize);
        if (count > size) fail("The token count is larger than the token text");
        if (size == 0) return;
        out_.tokenBytes = decompress(compressed, size, true, cursor.what());
        splitTokens(count);
    }

    void splitTokens(uint64_t count) {
        if (out_.tokenBytes.empty()) {
            if (count) fail("The token count is larger than the token text");
            return;
        }
        if (out_.tokenBytes.back() != '\0') fail("The token text is not terminated");
        out_.tokens.reserve(count);
        std::string_view text = out_.tokenBytes;
        while (!text.empty()) {
            size_t nul = text.find('\0');
            if (out_.tokens.size() == count) fail("The token text holds more tokens than its count");
            out_.tokens.push_back(text.substr(0, nul));
            text.remove_prefix(nul + 1);
        }
        if (out_.tokens.size() != count) fail("The token text holds fewer tokens than its count");
    }

    void strings() {
        ByteCursor cursor = section(Strings);
        uint64_t count = cursor.read<uint64_t>();
        cursor.require(count, 4);
        out_.strings.resize(count);
        for (uint32_t& s : out_.strings) {
            s = cursor.read<uint32_t>();
            if (s >= out_.tokens.size()) fail("A string names a token out of range");
        }
    }

    void fields() {
        ByteCursor cursor = section(Fields);
        uint64_t count = cursor.read<uint64_t>();
        if (count == 0) return;
        IntList<uint32_t> names = readIntList<uint32_t>(cursor, count);
        uint64_t compressedSize = cursor.read<uint64_t>();
        std::string_view compressed = cursor.bytes(compressedSize);
        if (count > (uint64_t(1) << 40)) fail("The field count is too large");
        std::string reps = decompress(compressed, count * 8, true, cursor.what());
        out_.fields.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            if (names[i] >= out_.tokens.size()) fail("A field name is out of range");
            out_.fields[i].name = names[i];
            std::memcpy(&out_.fields[i].rep, reps.data() + i * 8, 8);
        }
    }

    void fieldSets() {
        ByteCursor cursor = section(FieldSets);
        uint64_t count = cursor.read<uint64_t>();
        out_.fieldSets = readIntList<uint32_t>(cursor, count);
        checkFieldSets();
    }

    void checkFieldSets() {
        for (uint32_t entry : out_.fieldSets)
            if (entry != CrateStructure::kFieldSetEnd && entry >= out_.fields.size()) fail("A field set names a field out of range");
        if (!out_.fieldSets.empty() && out_.fieldSets.back() != CrateStructure::kFieldSetEnd) fail("The last field set is not terminated");
    }

    // The element below slot `parentSlot`, into slot `slot` (empty so far): its kind, its name and
    // its text's length; the text itself for a variant selection, which is checked whole. Target,
    // mapper and expression paths are exotic.
    void element(uint32_t parentSlot, uint64_t index, bool isProperty, uint32_t slot) {
        const CratePath& parent = out_.paths[parentSlot];
        CratePath& out = out_.paths[slot];
        if (index >= out_.tokens.size()) fail("A path element names a token out of range");
        std::string_view text = out_.tokens[size_t(index)];
        if (text.empty()) fail("A path element is empty");
        if (parent.kind == PathKind::Exotic) {
            out.kind = PathKind::Exotic;
            return;
        }
        if (parent.kind == PathKind::Unused) fail("A path element lies below an empty path");
        const bool parentIsPrim = parent.kind == PathKind::Prim || parent.kind == PathKind::Variant;
        const bool parentIsProperty = parent.kind == PathKind::Property;
        if (isProperty) {
            if (!parentIsPrim) fail("A property path lies below a path that is not a prim");
            property(text, out, index);
            out.nameToken = uint32_t(index);
            return;
        } else if (text[0] == '{') {
            if (text.back() != '}' || !parentIsPrim) fail("A variant selection path is malformed");
            std::string_view inside = text.substr(1, text.size() - 2);
            size_t eq = inside.find('=');
            if (eq == std::string_view::npos || inside.find('=', eq + 1) != std::string_view::npos)
                fail("A variant selection path is malformed");
            const Path& text = out_.texts
                                   .emplace(slot, out_.pathOf(parentSlot).variantSelection(toString(inside.substr(0, eq)),
                                                                                           toString(inside.substr(eq + 1))))
                                   .first->second;
            if (!Path::isValidText(view(text.text()))) fail("A path of the file is malformed");
            out.kind = PathKind::Variant;
            out.textLength = text.text().len();
        } else if (text[0] == '[') {
            if (!parentIsProperty) fail("A target path lies below a path that is not a property");
            out.kind = PathKind::Exotic;
            return;
        } else if (text[0] == '.') {
            if (parentIsProperty) {
                out.kind = PathKind::Exotic;  // expressions, mappers and their arguments
                return;
            }
            if (!parentIsPrim) fail("A property path lies below a path that is not a prim");
            property(text.substr(1), out);
            return;
        } else {
            if (parentIsProperty) fail("A prim path lies below a property");
            // One identifier: a token holding '/' or '.' would make one element of several.
            if (!validName(index, NameUse::Prim)) fail("A path of the file is malformed");
            // "/" + name below the root, name right after a variant selection, else "/" + name.
            out.textLength = parent.textLength + (parent.kind == PathKind::Prim ? 1 : 0) + text.size();
            out.kind = PathKind::Prim;
            out.nameToken = uint32_t(index);
        }
        out.name = text;
    }

    // A property element named `name`, into `out`; `token` is its token's index when the whole
    // token is the name (its check is then made once per token, not once per property).
    void property(std::string_view name, CratePath& out, uint64_t token = kNoToken) {
        const bool valid = token == kNoToken ? Path::isValidPropertyName(name) : validName(token, NameUse::Property);
        if (!valid) fail("A path of the file is malformed");
        out.kind = PathKind::Property;
        out.name = name;
    }

    // Whether token `token` is a valid name of that use: checked once per token and use, since
    // files name many prims and properties alike ("cube", "points").
    enum class NameUse : uint8_t { Prim = 0, Property = 2 };
    bool validName(uint64_t token, NameUse use) {
        if (nameChecks_.empty()) nameChecks_.assign(out_.tokens.size(), 0);
        uint8_t& checks = nameChecks_[size_t(token)];
        const unsigned checked = 1u << unsigned(use), valid = checked << 1;
        if (!(checks & checked)) {
            const std::string_view name = out_.tokens[size_t(token)];
            const bool ok = use == NameUse::Prim ? Path::isValidPrimName(name) : Path::isValidPropertyName(name);
            checks = uint8_t(checks | checked | (ok ? valid : 0u));
        }
        return checks & valid;
    }

    // The path tables are filled in tree order: parents come before their children.
    void startPaths(uint64_t numPaths, uint64_t numNodes) {
        out_.paths.resize(numPaths);
        size_t size = 16;
        while (size < numNodes + numNodes / 4) size *= 2;
        out_.slotTable.assign(size, 0);
        textBytes_ = 0;
        textBudget_ = uint64_t(out_.file.size()) * 64 + (uint64_t(1) << 24);
    }

    // Fills `slot` as the element `token` (property or not) below `parentSlot`, or as the root
    // when `parentSlot` is -1, and finds the first slot of the same path.
    void place(uint32_t slot, int64_t parentSlot, uint64_t token, bool isProperty) {
        CratePath& out = out_.paths[slot];
        if (parentSlot < 0) {
            out_.texts.emplace(slot, Path::root());
            out.kind = PathKind::Root;
            out.textLength = 1;
        } else {
            element(uint32_t(parentSlot), token, isProperty, slot);
        }
        out.canonical = slot;
        if (parentSlot < 0) {
            out.parent = slot;
            if (out_.rootSlot < 0) out_.rootSlot = slot;
            out.canonical = uint32_t(out_.rootSlot);
        } else {
            out.parent = uint32_t(parentSlot);
        }
        // Deep trees compress well but their path texts grow with the square of the depth.
        textBytes_ += out.kind == PathKind::Property ? out_.paths[out.parent].textLength + 1 + out.name.size()
                      : out.kind == PathKind::Exotic   ? 0
                                                       : out.textLength;
        if (textBytes_ > textBudget_) fail("The paths of the file are implausibly long");
        if (out.kind == PathKind::Root || out.kind == PathKind::Exotic) return;
        const uint32_t parent = out_.paths[out.parent].canonical;
        const size_t mask = out_.slotTable.size() - 1;
        const uint64_t hash = slotHash(parent, out.kind, out.name);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            uint64_t& entry = out_.slotTable[i];
            if (!entry) {
                entry = CrateStructure::slotEntry(slot, hash);
                return;
            }
            if (!CrateStructure::sameSlotTag(entry, hash)) continue;
            const CratePath& other = out_.paths[CrateStructure::slotOfEntry(entry)];
            if (other.kind == out.kind && other.name == out.name && out_.paths[other.parent].canonical == parent) {
                out.canonical = CrateStructure::slotOfEntry(entry);
                return;
            }
        }
    }

    void paths() {
        ByteCursor cursor = section(Paths);
        uint64_t numPaths = cursor.read<uint64_t>();
        uint64_t numEncoded = cursor.read<uint64_t>();
        if (numEncoded > numPaths || numPaths > numEncoded + 1) fail("The path counts disagree");
        IntList<uint32_t> slots = readIntList<uint32_t>(cursor, numEncoded);
        IntList<int32_t> elements = readIntList<int32_t>(cursor, numEncoded);
        IntList<int32_t> jumps = readIntList<int32_t>(cursor, numEncoded);
        startPaths(numPaths, numEncoded);
        if (numEncoded == 0) return;
        // The tree is walked first, for the parent of each node, and the nodes are placed after:
        // on a large file the slot table is far larger than the caches, and knowing the nodes
        // ahead lets their table entries load while a node is placed. A fault of the walk is
        // reported once the nodes before it are placed, where a single walk would have met it.
        std::vector<uint32_t> order, parents;  // the nodes in the order visited, and their parent slots
        const char* failure = walkPaths(numPaths, slots, jumps, order, parents);
        // Small tables stay in the caches: nothing to fetch ahead.
        const size_t ahead = out_.slotTable.size() > kCachedSlots ? kFetchAhead : order.size();
        for (size_t i = 0; i < order.size(); ++i) {
            if (i + ahead < order.size()) fetchSlot(elements[order[i + ahead]], parents[i + ahead]);
            const uint32_t node = order[i];
            place(slots[node], parents[i] == kNoParent ? -1 : int64_t(parents[i]),
                  uint64_t(std::llabs(int64_t(elements[node]))), elements[node] < 0);
        }
        if (failure) fail(failure);
    }

    static constexpr uint32_t kNoParent = 0xFFFFFFFFu;  // a slot is below numPaths, which fits in memory
    static constexpr size_t kCachedSlots = size_t(1) << 15;
    static constexpr size_t kFetchAhead = 8;

    // The encoded path tree (depth first; a jump says whether a node has a child, a sibling,
    // and where that sibling is) as the visiting order of its nodes and each one's parent slot.
    // Answers the fault that ends the walk, or null; the nodes before it are in `order`.
    const char* walkPaths(uint64_t numPaths, std::span<const uint32_t> slots, std::span<const int32_t> jumps,
                          std::vector<uint32_t>& order, std::vector<uint32_t>& parents) {
        const uint64_t numEncoded = slots.size();
        order.reserve(numEncoded);
        parents.reserve(numEncoded);
        std::vector<bool> visited(numEncoded), assigned(numPaths);
        struct Pending {
            uint64_t node;
            uint32_t parentSlot;
        };
        std::vector<Pending> pending;
        uint64_t k = 0;
        uint32_t parentSlot = kNoParent;
        for (;;) {
            if (k >= numEncoded || visited[k]) return "The path tree is malformed";
            visited[k] = true;
            uint32_t slot = slots[k];
            if (slot >= numPaths || assigned[slot]) return "The path tree assigns a path slot out of range or twice";
            assigned[slot] = true;
            order.push_back(uint32_t(k));
            parents.push_back(parentSlot);
            int32_t jump = jumps[k];
            if (jump < -2) return "The path tree is malformed";
            bool hasChild = jump > 0 || jump == -1, hasSibling = jump >= 0;
            if (hasChild && hasSibling) {
                if (uint64_t(jump) >= numEncoded - k) return "The path tree is malformed";
                pending.push_back({k + uint64_t(jump), parentSlot});
            }
            if (hasChild) {
                parentSlot = slot;
                ++k;
            } else if (hasSibling) {
                ++k;
            } else if (!pending.empty()) {
                k = pending.back().node;
                parentSlot = pending.back().parentSlot;
                pending.pop_back();
            } else {
                break;
            }
        }
        if (order.size() != numEncoded) return "The path tree leaves nodes unreached";
        return nullptr;
    }

    // Starts loading the slot table entry that the node of path element `element` below `parent`
    // will probe first, as place() finds it in a file whose paths are all distinct.
    void fetchSlot(int32_t element, uint32_t parent) {
        const uint64_t token = uint64_t(std::llabs(int64_t(element)));
        if (parent == kNoParent || token >= out_.tokens.size()) return;
        const std::string_view text = out_.tokens[token];
        if (text.empty() || text[0] == '[' || text[0] == '.') return;
        const PathKind kind = element < 0 ? PathKind::Property : text[0] == '{' ? PathKind::Variant : PathKind::Prim;
        __builtin_prefetch(&out_.slotTable[slotHash(parent, kind, text) & (out_.slotTable.size() - 1)]);
    }

    void specs() {
        ByteCursor cursor = section(Specs);
        uint64_t count = cursor.read<uint64_t>();
        IntList<uint32_t> paths = readIntList<uint32_t>(cursor, count);
        IntList<uint32_t> sets = readIntList<uint32_t>(cursor, count);
        IntList<uint32_t> types = readIntList<uint32_t>(cursor, count);
        checkSpecs(paths, sets, types);
    }

    void checkSpecs(std::span<const uint32_t> paths, std::span<const uint32_t> sets, std::span<const uint32_t> types) {
        uint64_t count = paths.size();
        out_.specs.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            if (paths[i] >= out_.paths.size()) fail("A spec names a path out of range");
            const CratePath& path = out_.paths[paths[i]];
            if (path.kind == PathKind::Unused) fail("A spec has an empty path");
            uint32_t set = sets[i];
            if (set >= out_.fieldSets.size() || (set > 0 && out_.fieldSets[set - 1] != CrateStructure::kFieldSetEnd))
                fail("A spec names a field set out of range");
            if (types[i] == 0 || types[i] > 11) fail("A spec has an invalid type");
            out_.specs[i] = {paths[i], set, SpecType(types[i])};
        }
    }

    // ---- Before 0.4.0 -------------------------------------------------------------------

    void plainTokens() {
        ByteCursor cursor = section(Tokens);
        uint64_t count = cursor.read<uint64_t>();
        uint64_t size = cursor.read<uint64_t>();
        std::string_view text = cursor.bytes(size);
        if (count > size) fail("The token count is larger than the token text");
        out_.tokenBytes.assign(text);
        splitTokens(count);
    }

    void plainFields() {
        ByteCursor cursor = section(Fields);
        uint64_t count = cursor.read<uint64_t>();
        cursor.require(count, 16);
        out_.fields.resize(count);
        for (CrateField& field : out_.fields) {
            cursor.skip(4);
            field.name = cursor.read<uint32_t>();
            field.rep = cursor.read<uint64_t>();
            if (field.name >= out_.tokens.size()) fail("A field name is out of range");
        }
    }

    void plainFieldSets() {
        ByteCursor cursor = section(FieldSets);
        uint64_t count = cursor.read<uint64_t>();
        cursor.require(count, 4);
        out_.fieldSets.resize(count);
        for (uint32_t& entry : out_.fieldSets) entry = cursor.read<uint32_t>();
        checkFieldSets();
    }

    // A tree of records in depth-first order; a record with both a child and a sibling is
    // followed by the file offset of its sibling's record, which must lie further on.
    void plainPaths() {
        ByteCursor cursor = section(Paths);
        bool padded = out_.version < version(0, 1, 0);
        uint64_t numPaths = cursor.read<uint64_t>();
        cursor.require(numPaths, padded ? 16 : 12);
        startPaths(numPaths, numPaths);
        if (numPaths == 0) return;
        std::vector<bool> assigned(numPaths);
        std::vector<std::pair<uint64_t, int64_t>> pending;  // sibling record offset, parent slot
        int64_t parentSlot = -1;
        for (;;) {
            if (padded) cursor.skip(4);
            uint32_t slot = cursor.read<uint32_t>();
            uint32_t token = cursor.read<uint32_t>();
            uint8_t bits = cursor.read<uint8_t>();
            cursor.skip(3);
            if (slot >= numPaths || assigned[slot]) fail("The path tree assigns a path slot out of range or twice");
            assigned[slot] = true;
            place(slot, parentSlot, token, bits & 0x04);
            bool hasChild = bits & 0x01, hasSibling = bits & 0x02;
            if (hasChild && hasSibling) {
                int64_t sibling = cursor.read<int64_t>();
                if (sibling < 0 || uint64_t(sibling) <= cursor.pos() || uint64_t(sibling) >= cursor.end())
                    fail("The path tree is malformed");
                pending.emplace_back(uint64_t(sibling), parentSlot);
            }
            if (hasChild) {
                parentSlot = slot;
            } else if (!hasSibling) {
                if (pending.empty()) break;
                // Siblings are read in file order: a jump back would revisit records.
                if (pending.back().first < cursor.pos()) fail("The path tree is malformed");
                cursor.seek(pending.back().first);
                parentSlot = pending.back().second;
                pending.pop_back();
            }
        }
    }

    void plainSpecs() {
        ByteCursor cursor = section(Specs);
        bool padded = out_.version < version(0, 1, 0);
        uint64_t count = cursor.read<uint64_t>();
        cursor.require(count, padded ? 16 : 12);
        std::vector<uint32_t> paths(count), sets(count), types(count);
        for (uint64_t i = 0; i < count; ++i) {
            if (padded) cursor.skip(4);
            paths[i] = cursor.read<uint32_t>();
            sets[i] = cursor.read<uint32_t>();
            types[i] = cursor.read<uint32_t>();
        }
        checkSpecs(paths, sets, types);
    }

    CrateStructure& out_;
    Section sections_[6];
    uint64_t textBytes_ = 0, textBudget_ = 0;
    static constexpr uint64_t kNoToken = ~uint64_t(0);
    std::vector<uint8_t> nameChecks_;  ///< by token: per NameUse, a bit "checked" and the bit above it "valid"
};

}  // namespace

void readStructure(std::string_view file, CrateStructure& out) { StructureReader(file, out).read(); }

}  // namespace zr::usd::crate
