#pragma once

#include <lz4.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A small writer of crate files for tests and fuzz seeds: the caller lays out tokens, fields,
// field sets, the path tree and specs by hand, and value data in the region after the
// bootstrap; bytes() packs the sections as a real writer would (compressed integer lists,
// LZ4 blocks) so that damaged variants of a known-good file are easy to make.

namespace zr::usd::test {

class CrateWriter {
public:
    struct PathNode {
        uint32_t slot;
        int32_t element;  ///< token index, negative for a prim property
        int32_t jump;     ///< -2 leaf, -1 child only, 0 sibling only, > 0 both
    };
    struct Spec {
        uint32_t path, fieldSet, type;
    };

    uint8_t minor = 8;
    std::vector<std::string> tokens{";-)"};
    std::vector<uint32_t> strings;
    std::vector<std::pair<uint32_t, uint64_t>> fields;
    std::vector<uint32_t> fieldSets;
    std::vector<PathNode> pathNodes;
    uint64_t numPaths = 0;  ///< 0: as many as nodes
    std::vector<Spec> specs;
    std::string data;  ///< value data, starting at file offset 88

    static uint64_t rep(uint8_t type, uint64_t payload, bool array = false, bool inlined = false,
                        bool compressed = false) {
        return (uint64_t(array) << 63) | (uint64_t(inlined) << 62) | (uint64_t(compressed) << 61) |
               (uint64_t(type) << 48) | (payload & 0xFFFFFFFFFFFFull);
    }

    uint32_t token(const std::string& text) {
        for (uint32_t i = 0; i < tokens.size(); ++i)
            if (tokens[i] == text) return i;
        tokens.push_back(text);
        return uint32_t(tokens.size() - 1);
    }
    uint32_t string(const std::string& text) {
        strings.push_back(token(text));
        return uint32_t(strings.size() - 1);
    }
    uint32_t field(const std::string& name, uint64_t value) {
        fields.emplace_back(token(name), value);
        return uint32_t(fields.size() - 1);
    }
    /// A field set of the given fields; its index.
    uint32_t fieldSet(const std::vector<uint32_t>& members) {
        uint32_t start = uint32_t(fieldSets.size());
        fieldSets.insert(fieldSets.end(), members.begin(), members.end());
        fieldSets.push_back(0xFFFFFFFFu);
        return start;
    }

    /// The file offset the next put() writes at.
    uint64_t offset() const { return 88 + data.size(); }
    template <class T>
    uint64_t put(const T& value) {
        uint64_t at = offset();
        data.append(reinterpret_cast<const char*>(&value), sizeof(T));
        return at;
    }
    uint64_t putBytes(const std::string& bytes) {
        uint64_t at = offset();
        data += bytes;
        return at;
    }

    /// A compressed buffer (chunk count 0, one LZ4 block) of `raw`.
    static std::string compress(const std::string& raw) {
        std::string out(1 + size_t(LZ4_compressBound(int(raw.size()))), '\0');
        int n = LZ4_compress_default(raw.data(), out.data() + 1, int(raw.size()), int(out.size() - 1));
        out.resize(size_t(1 + n));
        return out;
    }

    /// Integers in the compressed list form: the most common delta coded in two bits, every
    /// other delta in the fewest bytes that hold it.
    template <class T>
    static std::string compressedInts(const std::vector<T>& values) {
        using S = std::make_signed_t<T>;
        using U = std::make_unsigned_t<T>;
        constexpr size_t width = sizeof(T);
        std::vector<S> deltas;
        U previous = 0;
        for (T v : values) {
            deltas.push_back(S(U(U(v) - previous)));  // wraps, as the reader's sums do
            previous = U(v);
        }
        S common = 0;
        {
            std::vector<S> sorted = deltas;
            std::sort(sorted.begin(), sorted.end());
            size_t best = 0;
            for (size_t i = 0; i < sorted.size();) {
                size_t j = i;
                while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
                if (j - i > best) best = j - i, common = sorted[i];
                i = j;
            }
        }
        std::string encoded(reinterpret_cast<const char*>(&common), width);
        encoded.append((values.size() + 3) / 4, '\0');
        std::string rest;
        for (size_t k = 0; k < deltas.size(); ++k) {
            S d = deltas[k];
            int code;
            if (d == common) code = 0;
            else if (width == 4 ? (d >= INT8_MIN && d <= INT8_MAX) : (d >= INT16_MIN && d <= INT16_MAX)) code = 1;
            else if (width == 4 ? (d >= INT16_MIN && d <= INT16_MAX) : (d >= INT32_MIN && d <= INT32_MAX)) code = 2;
            else code = 3;
            encoded[width + k / 4] = char(encoded[width + k / 4] | (code << (2 * (k % 4))));
            if (code) {
                size_t size = width == 4 ? (size_t(1) << (code - 1)) : (size_t(1) << code);
                int64_t wide = int64_t(d);
                rest.append(reinterpret_cast<const char*>(&wide), size);  // little-endian low bytes
            }
        }
        std::string body = compress(encoded + rest);
        uint64_t size = body.size();
        return std::string(reinterpret_cast<const char*>(&size), 8) + body;
    }

    static std::string u64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

    std::string bytes() const {
        std::string file(88, '\0');
        std::memcpy(file.data(), "PXR-USDC", 8);
        file[9] = char(minor);
        file += data;
        std::vector<std::pair<std::string, std::string>> sections;
        {
            std::string text;
            for (const std::string& t : tokens) text += t + '\0';
            std::string body = compress(text);
            sections.emplace_back("TOKENS", u64(tokens.size()) + u64(text.size()) + u64(body.size()) + body);
        }
        {
            std::string s = u64(strings.size());
            for (uint32_t v : strings) s.append(reinterpret_cast<const char*>(&v), 4);
            sections.emplace_back("STRINGS", s);
        }
        {
            std::vector<uint32_t> names;
            std::string reps;
            for (const auto& [name, value] : fields) {
                names.push_back(name);
                reps.append(reinterpret_cast<const char*>(&value), 8);
            }
            std::string body = compress(reps);
            sections.emplace_back("FIELDS", u64(fields.size()) + compressedInts(names) + u64(body.size()) + body);
        }
        sections.emplace_back("FIELDSETS", u64(fieldSets.size()) + compressedInts(fieldSets));
        {
            std::vector<uint32_t> slots;
            std::vector<int32_t> elements, jumps;
            for (const PathNode& n : pathNodes) {
                slots.push_back(n.slot);
                elements.push_back(n.element);
                jumps.push_back(n.jump);
            }
            sections.emplace_back("PATHS", u64(numPaths ? numPaths : pathNodes.size()) + u64(pathNodes.size()) +
                                               compressedInts(slots) + compressedInts(elements) + compressedInts(jumps));
        }
        {
            std::vector<uint32_t> paths, sets, types;
            for (const Spec& s : specs) {
                paths.push_back(s.path);
                sets.push_back(s.fieldSet);
                types.push_back(s.type);
            }
            sections.emplace_back("SPECS", u64(specs.size()) + compressedInts(paths) + compressedInts(sets) +
                                               compressedInts(types));
        }
        std::string toc = u64(sections.size());
        for (const auto& [name, body] : sections) {
            char rawName[16] = {};
            std::memcpy(rawName, name.data(), name.size());
            toc.append(rawName, 16);
            toc += u64(file.size()) + u64(body.size());
            file += body;
        }
        uint64_t tocOffset = file.size();
        file += toc;
        std::memcpy(file.data() + 16, &tocOffset, 8);
        return file;
    }
};

}  // namespace zr::usd::test
