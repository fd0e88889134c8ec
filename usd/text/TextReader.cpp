// The grammar of USDA layers: the header, layer metadata, prim specs with their metadata,
// properties, nested prims, variant sets and reorder statements. Values are read by
// ValueReader. Every error throws a TextFailure at its position; the first one ends the read.

#include "usd/text/TextReader.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <unordered_map>

#include "usd/Text.h"
#include "usd/text/MetadataFields.h"
#include "usd/text/ValueReader.h"

namespace zr::usd::text {

namespace {

// The five list-edit keywords map to their kind. Any other word answers false and leaves kind as
// the caller set it, Explicit in every caller here.
bool isListOpWord(std::string_view word, ListOpKind& kind) {
    if (word == "prepend") kind = ListOpKind::Prepend;
    else if (word == "append") kind = ListOpKind::Append;
    else if (word == "delete") kind = ListOpKind::Delete;
    else if (word == "add") kind = ListOpKind::Add;
    else if (word == "reorder") kind = ListOpKind::Reorder;
    else return false;
    return true;
}

// This is a recursive-descent reader that fills one Layer in a single pass over the text. Grammar
// is read here and typed values are read by values_, with both working on the same cursor. The
// layer's entry 0 is the parent of root prims, and nested prim statements pass their own entry
// index down. Property lists are gathered in per-depth scratch lists and handed to each entry when
// its body closes.
class LayerReader {
public:
    // Members are built in declaration order, and c_ and depth_ are declared before values_, so
    // both exist when values_ binds to them.
    LayerReader(std::string_view text, Layer& layer) : c_(text), values_(c_, depth_), layer_(layer) {}

    void read() {
        header();
        c_.skipSpace();
        // Layer metadata is looked for only here, before the first statement; a '(' anywhere later
        // fails as a missing prim statement.
        if (c_.peek() == '(') layerMetadata();
        for (;;) {
            c_.skipSpace();
            if (c_.atEnd()) return;
            if (c_.accept(';')) continue;
            size_t at = c_.pos();
            std::string_view word = c_.identifier();
            if (word == "def" || word == "over" || word == "class") {
                primStatement(0, word, at);
            } else if (word == "reorder") {
                c_.skipSpace();
                size_t listPos = c_.pos();
                if (c_.identifier() != "rootPrims") c_.fail(listPos, "Expected 'rootPrims'");
                // reorderList replaces the list, so a second 'reorder rootPrims' replaces the
                // first.
                reorderList(layer_.prim(0).nameChildrenOrder);
                layer_.prim(0).hasNameChildrenOrder = true;
            } else {
                c_.fail(at, "Expected a prim statement ('def', 'over' or 'class')");
            }
        }
    }

private:
    // ---- Header and layer metadata ------------------------------------------------------

    void header() {
        // The first line is read straight from the text, not through the cursor. It must be '#usda
        // ' or '#sdf ' followed by a version of digits and dots that does not start with '.'.
        std::string_view text = c_.text();
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A CRLF file's '\r' is dropped so that it does not spoil the version.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto versionOk = [](std::string_view v) {
            if (v.empty()) return false;
            for (char ch : v)
                if (!(ch >= '0' && ch <= '9') && ch != '.') return false;
            return v.front() != '.';
        };
        bool ok = false;
        // When no blank follows the version, npos - 6 is a huge count that substr clamps to the
        // line's end.
        if (line.substr(0, 6) == "#usda ") ok = versionOk(line.substr(6, line.find_first_of(" \t", 6) - 6));
        else if (line.substr(0, 5) == "#sdf ") ok = versionOk(line.substr(5, line.find_first_of(" \t", 5) - 5));
        if (!ok) c_.fail(0, "Not a USDA layer: the text must begin with '#usda 1.0'");
        // Reading resumes at the line's '\n' or at the end, so anything after the version on that
        // line is ignored.
        c_.setPos(eol == std::string_view::npos ? text.size() : eol);
    }

    // `( ... )`: a bare string is the doc; each `[list edit] key = value` goes to `onField`
    // with the cursor on its value. `listEditsRefused` (when set) is the error a list edit gets.
    template <class OnField>
    void metadataBlock(Dictionary& metadata, const char* listEditsRefused, OnField onField) {
        c_.expect('(', "'('");
        for (;;) {
            c_.skipSpace();
            if (c_.accept(')')) return;
            if (c_.accept(';')) continue;
            // A bare string in the block is stored under the key doc.
            if (c_.atString()) {
                metadata.set("doc", Value(toString(c_.string())));
                continue;
            }
            size_t keyPos = c_.pos();
            std::string_view key = c_.identifier();
            if (key.empty()) c_.fail("Expected a metadata field or ')'");
            ListOpKind op = ListOpKind::Explicit;
            // When list edits are refused, the error points at the list-edit word itself.
            if (isListOpWord(key, op)) {
                if (listEditsRefused) c_.fail(keyPos, listEditsRefused);
                c_.skipSpace();
                keyPos = c_.pos();
                key = c_.identifier();
                if (key.empty()) c_.fail("Expected a metadata field");
            }
            c_.skipSpace();
            c_.expect('=', "'='");
            c_.skipSpace();
            // onField must consume the whole value, because the loop resumes right after it and
            // expects ')', ';', a string or the next key.
            onField(key, keyPos, op);
        }
    }

    // subLayers and relocates have grammars of their own. Relocates here are checked but stored
    // nowhere (their out pointer is null). A known key is read by its rule, and an unknown key
    // keeps its value's text.
    void layerMetadata() {
        metadataBlock(layer_.metadata, "List edits are not allowed in layer metadata",
                      [&](std::string_view key, size_t, ListOpKind) {
                          if (key == "subLayers") {
                              subLayers();
                          } else if (key == "relocates") {
                              relocates(nullptr);
                          } else if (const FieldInfo* info = findField(kLayerFields, key)) {
                              layer_.metadata.set(std::string(key), field(info->rule));
                          } else {
                              layer_.unregistered.push_back({toString(key), toString(skipValue())});
                          }
                      });
    }

    // Each entry is an asset path, optionally followed by a layer offset. A trailing comma before
    // ']' is accepted.
    void subLayers() {
        c_.expect('[', "'['");
        for (;;) {
            c_.skipSpace();
            if (c_.accept(']')) return;
            SubLayer sub;
            sub.assetPath = toString(c_.asset());
            c_.skipSpace();
            if (c_.peek() == '(') sub.offset = layerOffset(nullptr);
            layer_.subLayers.push_back(std::move(sub));
            c_.skipSpace();
            if (c_.accept(']')) return;
            c_.expect(',', "',' or ']'");
        }
    }

    // `( offset = 1; scale = 2 )`, with customData for references.
    LayerOffset layerOffset(Dictionary* customData) {
        // Keys may come in any order and may repeat, and each repeat overwrites. customData is
        // accepted only when the caller supplies a place for it, so in a sublayer offset it fails
        // as an unexpected key.
        c_.expect('(', "'('");
        LayerOffset out;
        for (;;) {
            c_.skipSpace();
            if (c_.accept(')')) return out;
            if (c_.accept(';')) continue;
            size_t keyPos = c_.pos();
            std::string_view key = c_.identifier();
            c_.skipSpace();
            c_.expect('=', "'='");
            c_.skipSpace();
            if (key == "offset") out.offset = values_.real();
            else if (key == "scale") out.scale = values_.real();
            else if (key == "customData" && customData) *customData = values_.dictionary();
            else c_.fail(keyPos, "Expected 'offset' or 'scale'");
        }
    }

    // A Token field accepts a quoted string or a bare identifier, so upAxis = "Y" and upAxis = Y
    // give the same token. Int fields are narrowed to 32 bits.
    Value field(FieldRule rule) {
        switch (rule) {
            case FieldRule::String: return Value(toString(c_.string()));
            case FieldRule::Token: {
                if (c_.atString()) return Value(Token{toString(c_.string())});
                std::string_view id = c_.identifier();
                if (id.empty()) c_.fail("Expected a string");
                return Value(Token{toString(id)});
            }
            case FieldRule::Bool: return Value(values_.boolean());
            case FieldRule::Real: return Value(values_.real());
            case FieldRule::Int: return Value(int32_t(values_.integer()));
            case FieldRule::Dictionary: return Value(values_.dictionary());
            case FieldRule::TokenList: return values_.value(ValueType{ValueKind::Token, Role::None, true});
            case FieldRule::Asset: return values_.value(ValueType{ValueKind::Asset, Role::None, false});
        }
        // This is reached only for a rule outside the enumeration; fail never returns, so no value
        // is needed.
        c_.fail("Unknown field");
    }

    // One value of any form, skipped: its text is kept for metadata the layer does not know.
    std::string_view skipValue() {
        size_t start = c_.pos();
        skipOne();
        return c_.text().substr(start, c_.pos() - start);
    }

    // The value's form is chosen by its first byte, and each form is consumed by its own token
    // reader, so brackets inside strings, asset paths or path literals do not disturb the nesting.
    // Inside brackets, ',', ';', ':' and '=' act as separators; a wrong closer, such as ')' inside
    // '[', fails as "Expected a value".
    void skipOne() {
        char ch = c_.peek();
        if (ch == '"' || ch == '\'') {
            c_.string();
        } else if (ch == '@') {
            c_.asset();
        } else if (ch == '<') {
            c_.pathText();
        } else if (c_.atNumber()) {
            c_.number();
        } else if (ch == '(' || ch == '[' || ch == '{') {
            NestingGuard guard(c_, depth_);
            char close = ch == '(' ? ')' : ch == '[' ? ']' : '}';
            c_.setPos(c_.pos() + 1);
            for (;;) {
                c_.skipSpace();
                if (c_.accept(close)) return;
                if (c_.atEnd()) c_.fail("Unexpected end of text");
                char sep = c_.peek();
                if (sep == ',' || sep == ';' || sep == ':' || sep == '=') {
                    c_.setPos(c_.pos() + 1);
                    continue;
                }
                skipOne();
            }
        } else if (isIdentStart(ch)) {
            // A bare word such as None, a token or a type name is consumed here, with an optional
            // "[]" directly after it.
            c_.dottedName();
            if (c_.peek() == '[' && c_.peekAt(1) == ']') c_.setPos(c_.pos() + 2);
        } else {
            c_.fail("Expected a value");
        }
    }

    // ---- Prims -------------------------------------------------------------------------

    void primStatement(uint32_t parent, std::string_view word, size_t at) {
        // Reads specifier, optional type, name, optional metadata and body. A type is present
        // exactly when the next token is not a quoted string: def "A" is untyped, while def Xform
        // "A" is typed.
        NestingGuard guard(c_, depth_, at);
        Specifier specifier = word == "def" ? Specifier::Def : word == "over" ? Specifier::Over : Specifier::Class;
        c_.skipSpace();
        std::string_view typeName;
        if (!c_.atString()) {
            size_t typePos = c_.pos();
            typeName = c_.dottedName();
            if (typeName.empty()) c_.fail(typePos, "Expected a prim type or name");
            c_.skipSpace();
        }
        size_t namePos = c_.pos();
        std::string_view plain;
        std::string decoded;
        // plainString answers a view into the text. Only names that need decoding are copied into
        // decoded, which lives until the end of this function, as long as name is used.
        const std::string_view name = c_.plainString(plain) ? plain : std::string_view(decoded = c_.string());
        if (!Path::isValidPrimName(name)) c_.fail(namePos, "Invalid prim name '" + std::string(name) + "'");
        // A negative answer from addPrim is reported as a duplicate prim. Untyped prims share the
        // empty type text.
        int64_t index = layer_.addPrim(parent, values_.internRare(name), specifier, typeNameText(typeName));
        if (index < 0) c_.fail(namePos, "Duplicate prim '" + std::string(name) + "'");
        c_.skipSpace();
        if (c_.peek() == '(') primMetadata(uint32_t(index));
        c_.skipSpace();
        c_.expect('{', "'{'");
        primBody(uint32_t(index));
    }

    void primMetadata(uint32_t prim) {
        metadataBlock(layer_.prim(prim).metadata, nullptr, [&](std::string_view key, size_t keyPos, ListOpKind op) {
            primField(prim, key, keyPos, op);
        });
    }

    void primField(uint32_t prim, std::string_view key, size_t keyPos, ListOpKind op) {
        bool listOp = op != ListOpKind::Explicit;
        // The arc and list keys accept every list-edit kind. Explicit assignment goes through the
        // same set() with ListOpKind::Explicit.
        if (key == "references" || key == "payload") {
            ListOp<Reference>& list = key == "references" ? layer_.prim(prim).editArcs().references
                                                          : layer_.prim(prim).editArcs().payloads;
            list.set(op, references());
        } else if (key == "inherits" || key == "specializes") {
            ListOp<Path>& list = key == "inherits" ? layer_.prim(prim).editArcs().inherits
                                                   : layer_.prim(prim).editArcs().specializes;
            list.set(op, pathList());
        } else if (key == "apiSchemas") {
            layer_.prim(prim).apiSchemas.set(op, stringList());
        } else if (key == "variantSets") {
            layer_.prim(prim).editArcs().variantSetNames.set(op, stringList());
        } else if (listOp) {
            c_.fail(keyPos, "'" + std::string(key) + "' cannot be edited as a list");
        } else if (key == "variants") {
            variantSelections(prim);
        } else if (key == "relocates") {
            relocates(&layer_.prim(prim).editArcs().relocates);
        } else if (const FieldInfo* info = findField(kPrimFields, key)) {
            layer_.prim(prim).metadata.set(std::string(key), field(info->rule));
        } else {
            layer_.prim(prim).unregistered.push_back({toString(key), toString(skipValue())});
        }
    }

    // The selections are read as a dictionary whose values must all be strings, and any error
    // points at the dictionary's start. The result replaces any earlier variants field of this
    // prim.
    void variantSelections(uint32_t prim) {
        size_t at = c_.pos();
        Dictionary selections = values_.dictionary();
        std::vector<std::pair<String, String>> out;
        for (const auto& [set, value] : selections.entries()) {
            const String* variant = value.get<String>();
            if (!variant) c_.fail(at, "Variant selections must be strings");
            out.emplace_back(toString(set), *variant);
        }
        layer_.prim(prim).editArcs().variantSelections = std::move(out);
    }

    // Reads from : to pairs, comma-separated, with a trailing comma allowed. The target may be
    // empty ("<>"), but the source may not. With a null out, the pairs are checked and dropped.
    void relocates(std::vector<std::pair<Path, Path>>* out) {
        NestingGuard guard(c_, depth_);
        c_.expect('{', "'{'");
        for (;;) {
            c_.skipSpace();
            if (c_.accept('}')) return;
            Path from = path(false);
            c_.skipSpace();
            c_.expect(':', "':'");
            c_.skipSpace();
            Path to = path(true);
            if (out) out->emplace_back(std::move(from), std::move(to));
            c_.skipSpace();
            if (c_.accept('}')) return;
            c_.expect(',', "',' or '}'");
        }
    }

    // An empty, unparsable or NUL-containing path text fails at its '<'; only allowEmpty lets "<>"
    // through, as the empty Path.
    Path path(bool allowEmpty) {
        size_t at = c_.pos();
        std::string_view text = c_.pathText();
        if (text.empty() && allowEmpty) return Path();
        Path out = Path::parse(toString(text));
        if (out.empty() || text.find('\0') != std::string_view::npos) c_.fail(at, "Invalid path <" + std::string(text) + ">");
        return out;
    }

    // `None`, one item, or `[item, ...]`.
    template <class Item>
    std::vector<Item> itemList(Item (LayerReader::*item)()) {
        // Accepts None as an empty list, one item without brackets, or a bracketed list with an
        // optional trailing comma. A member pointer selects the item reader, so one loop serves
        // references, paths and strings.
        std::vector<Item> out;
        if (values_.acceptNone()) return out;
        if (!c_.accept('[')) {
            out.push_back((this->*item)());
            return out;
        }
        for (;;) {
            c_.skipSpace();
            if (c_.accept(']')) return out;
            out.push_back((this->*item)());
            c_.skipSpace();
            if (c_.accept(']')) return out;
            c_.expect(',', "',' or ']'");
        }
    }

    // A reference has an asset path, a prim path, or both in that order, and an internal reference
    // has only the path. The path is looked for right after the closing '@' with no blank in
    // between. It may be "<>" only after an asset, and a non-empty path must be an absolute prim
    // path.
    Reference reference() {
        Reference out;
        if (c_.peek() == '@') {
            out.assetPath = toString(c_.asset());
            if (out.assetPath.isEmpty()) c_.fail("Empty asset path");
        } else if (c_.peek() != '<') {
            c_.fail("Expected an asset path or a path");
        }
        size_t pathPos = c_.pos();
        if (c_.peek() == '<') out.primPath = path(!out.assetPath.isEmpty());
        if (!out.primPath.empty() && (!out.primPath.isAbsolute() || !out.primPath.isPrimPath()))
            c_.fail(pathPos, "Reference paths must be absolute prim paths");
        // The skipped blanks are given back when no offset follows, leaving the cursor at the end
        // of the reference for the list reader.
        size_t save = c_.pos();
        c_.skipSpace();
        if (c_.peek() == '(')
            out.layerOffset = layerOffset(&out.customData);
        else
            c_.setPos(save);
        return out;
    }
    std::vector<Reference> references() { return itemList(&LayerReader::reference); }

    Path pathItem() { return path(false); }
    std::vector<Path> pathList() { return itemList(&LayerReader::pathItem); }

    String stringItem() { return toString(c_.string()); }
    std::vector<String> stringList() { return itemList(&LayerReader::stringItem); }

    // `= ["a", "b"]` after "reorder nameChildren" and the like.
    void reorderList(LeanVector<String>& out) {
        c_.skipSpace();
        c_.expect('=', "'='");
        c_.skipSpace();
        size_t at = c_.pos();
        // The list must be bracketed, so reorder refuses the None and single-item forms that
        // stringList would accept.
        if (c_.peek() != '[') c_.fail(at, "Expected '['");
        out = stringList();
    }

    // ---- Prim bodies -------------------------------------------------------------------

    // Reads statements until the closing '}' of entry `prim`.
    void primBody(uint32_t prim) {
        // The properties are gathered in a list kept for this nesting depth and moved into the
        // layer entry at the end, in one allocation of their final size: growing each entry's
        // own list a property at a time churns the heap, and the churn slows all later reads.
        if (bodyDepth_ == propertyLists_.size()) propertyLists_.emplace_back();
        // bodyDepth_ selects this depth's scratch list. A deque keeps references to lower depths
        // valid while nested bodies append new ones.
        PropertyIndex properties{{}, propertyLists_[bodyDepth_++]};
        PropertyList& authored = layer_.prim(prim).properties;
        // Properties already on the entry are moved in first, so a body that reopens an entry
        // extends them instead of replacing them.
        if (!authored.empty()) {
            std::vector<PropertySpec> earlier = authored.release();
            std::move(earlier.begin(), earlier.end(), std::back_inserter(properties.list));
        }
        for (;;) {
            c_.skipSpace();
            if (c_.accept('}')) {
                --bodyDepth_;
                // The list is cleared after the move, so the next body at this depth starts empty.
                authored.assign(std::move(properties.list));
                properties.list.clear();
                return;
            }
            if (c_.accept(';')) continue;
            if (c_.atEnd()) c_.fail("Expected '}'");
            size_t at = c_.pos();
            // The word is only peeked at, so that property() can read it again as part of its own
            // prefix.
            std::string_view word = c_.peekIdentifier();
            if (word == "def" || word == "over" || word == "class") {
                c_.identifier();
                primStatement(prim, word, at);
            } else if (word == "variantSet") {
                c_.identifier();
                variantSet(prim);
            } else if (word == "reorder" && reorderStatement(prim)) {
                continue;
            } else if (!word.empty()) {
                property(properties);
            } else {
                c_.fail("Expected a property, a prim or '}'");
            }
        }
    }

    // `reorder nameChildren = [...]` or `reorder properties = [...]`; false (nothing consumed)
    // when "reorder" starts a list edit of a property instead.
    bool reorderStatement(uint32_t prim) {
        size_t save = c_.pos();
        c_.identifier();
        c_.skipSpace();
        std::string_view what = c_.identifier();
        if (what == "nameChildren") {
            reorderList(layer_.prim(prim).nameChildrenOrder);
            layer_.prim(prim).hasNameChildrenOrder = true;
            return true;
        }
        if (what == "properties") {
            reorderList(layer_.prim(prim).propertyOrder);
            layer_.prim(prim).hasPropertyOrder = true;
            return true;
        }
        // Reading goes back to before 'reorder', so that property() sees it as a list-edit word.
        c_.setPos(save);
        return false;
    }

    // A set is found by name or appended, so a second variantSet statement with the same name adds
    // variants to it. Each variant's body is read into the prim spec from addVariantPrim, and a
    // repeated variant name is listed only once.
    void variantSet(uint32_t prim) {
        c_.skipSpace();
        size_t namePos = c_.pos();
        std::string setName = c_.string();
        if (!Path::isValidPrimName(setName)) c_.fail(namePos, "Invalid variant set name '" + setName + "'");
        c_.skipSpace();
        c_.expect('=', "'='");
        c_.skipSpace();
        c_.expect('{', "'{'");
        PrimArcs& arcs = layer_.prim(prim).editArcs();
        auto set = std::find_if(arcs.variantSets.begin(), arcs.variantSets.end(),
                                [&](const VariantSetSpec& s) { return view(s.name) == setName; });
        // The index is taken before push_back, which may move the vector, so later code goes
        // through setIndex rather than the iterator.
        size_t setIndex = size_t(set - arcs.variantSets.begin());
        if (set == arcs.variantSets.end()) arcs.variantSets.push_back({toString(setName), {}});
        for (;;) {
            c_.skipSpace();
            if (c_.accept('}')) return;
            size_t variantPos = c_.pos();
            std::string variant = c_.string();
            // Variant names may contain identifier bytes and also '-', '|' and '.'; any other byte
            // fails at the name's opening quote.
            for (char ch : variant)
                if (!isIdentChar(ch) && ch != '-' && ch != '|' && ch != '.')
                    c_.fail(variantPos, "Invalid variant name '" + variant + "'");
            NestingGuard guard(c_, depth_, variantPos);
            uint32_t spec = layer_.addVariantPrim(prim, toString(setName), toString(variant));
            // The variant list is looked up again after addVariantPrim instead of through arcs, so
            // it does not depend on that earlier reference.
            std::vector<VariantSpec>& variants = layer_.prim(prim).arcs->variantSets[setIndex].variants;
            if (std::none_of(variants.begin(), variants.end(), [&](const VariantSpec& v) { return view(v.name) == variant; }))
                variants.push_back({toString(variant), spec});
            c_.skipSpace();
            if (c_.peek() == '(') primMetadata(spec);
            c_.skipSpace();
            c_.expect('{', "'{'");
            primBody(spec);
        }
    }

    // ---- Properties --------------------------------------------------------------------

    // The properties of the prim being read, by name: a property may be stated more than once
    // (a default, then time samples, then connections). Small prims are searched in place; a
    // map is built once a prim has many properties.
    struct PropertyIndex {
        // Up to kLinear properties, names are found by a scan. Once the list is longer, the map is
        // built from the whole list on the next lookup and then kept up to date. For example, the
        // 17th property is added by scan, and the next lookup builds the map.
        static constexpr size_t kLinear = 16;
        std::unordered_map<std::string_view, size_t> byName;
        // This list is the current depth's scratch list from primBody, not the layer entry's own
        // list.
        std::vector<PropertySpec>& list;  ///< the prim's properties while its body is read
    };

    // A property met for the first time is made with `typeName` (as written; empty for a
    // relationship).
    PropertySpec& propertyNamed(std::string_view name, const String& typeName, PropertyIndex& index, bool& isNew) {
        std::vector<PropertySpec>& properties = index.list;
        isNew = false;
        if (properties.size() <= PropertyIndex::kLinear) {
            for (PropertySpec& property : properties)
                if (view(property.name) == name) return property;
        } else {
            if (index.byName.empty())
                for (size_t i = 0; i < properties.size(); ++i) index.byName.emplace(view(properties[i].name), i);
            auto found = index.byName.find(name);
            if (found != index.byName.end()) return properties[found->second];
        }
        isNew = true;
        properties.emplace_back(intern(name), typeName);
        // New names enter the map only once it exists; before that, the scan finds them.
        if (!index.byName.empty()) index.byName.emplace(view(properties.back().name), properties.size() - 1);
        return properties.back();
    }

    // The prefix order is fixed: list edit, then custom, then variability, then the type or rel.
    // config is stored as Uniform, like uniform.
    void property(PropertyIndex& index) {
        size_t start = c_.pos();
        ListOpKind op = ListOpKind::Explicit;
        std::string_view word = c_.identifier();
        if (isListOpWord(word, op)) {
            c_.skipSpace();
            word = c_.identifier();
        }
        bool custom = false;
        if (word == "custom") {
            custom = true;
            c_.skipSpace();
            word = c_.identifier();
        }
        Variability variability = Variability::Varying;
        if (word == "uniform" || word == "varying" || word == "config") {
            variability = word == "varying" ? Variability::Varying : Variability::Uniform;
            c_.skipSpace();
            word = c_.identifier();
        }
        if (word.empty()) c_.fail("Expected a property type");
        if (word == "rel") {
            relationship(index, op, custom, variability);
            return;
        }
        // An attribute: type, name, then what the statement authors.
        std::string_view typeName = word;
        // An array type has "[]" directly after its word, so the view is widened over those two
        // bytes of the text, as in "float[]".
        if (c_.peek() == '[') {
            if (c_.peekAt(1) != ']') c_.fail("Expected '[]'");
            c_.setPos(c_.pos() + 2);
            typeName = std::string_view(word.data(), word.size() + 2);  // "[]" follows the word
        }
        size_t typeEnd = c_.pos();
        const KnownType& known = knownType(typeName);
        const ValueType type = known.type;
        // A type name that fromName does not know, and dictionary, are refused as attribute types.
        // The error points at the type's first byte.
        if (type.kind == ValueKind::Empty || type.kind == ValueKind::Dictionary)
            c_.fail(typeEnd - typeName.size(), "Unknown value type '" + std::string(typeName) + "'");
        c_.skipSpace();
        size_t namePos = c_.pos();
        std::string_view name = c_.namespacedName();
        if (name.empty()) c_.fail("Expected an attribute name");
        std::string_view suffix;
        size_t suffixPos = c_.pos();
        if (c_.peek() == '.') {
            c_.setPos(c_.pos() + 1);
            suffix = c_.identifier();
            if (suffix != "timeSamples" && suffix != "connect" && suffix != "spline")
                c_.fail(suffixPos, "Unknown attribute field '." + std::string(suffix) + "'");
            // spline is recognised only so that it can be reported as unsupported.
            if (suffix == "spline") c_.fail(suffixPos, "Attribute splines are not supported");
        }
        // Only .connect takes a list edit: 'prepend float a.connect = </P>' reads, while 'prepend
        // float a = 1' fails at 'prepend'.
        if (op != ListOpKind::Explicit && suffix != "connect")
            c_.fail(start, "List edits apply only to connections and relationships");

        bool isNew = false;
        // A property may be stated several times, but each statement must repeat the exact type.
        // custom and variability come from the first statement only.
        PropertySpec& spec = propertyNamed(name, known.text, index, isNew);
        if (isNew) {
            spec.type = type;
            spec.custom = custom;
            spec.variability = variability;
        } else if (spec.isRelationship || !(spec.type == type)) {
            c_.fail(namePos, "Property '" + std::string(name) + "' is declared again with another type");
        }

        // With no field and no '=', the statement only declares the property, as in 'float a'.
        c_.skipSpace();
        if (suffix == "timeSamples") {
            c_.expect('=', "'='");
            c_.skipSpace();
            spec.timeSamples = timeSamples(type);
            spec.hasTimeSamples = true;
        } else if (suffix == "connect") {
            c_.expect('=', "'='");
            c_.skipSpace();
            spec.connections.set(op, pathList());
        } else if (c_.accept('=')) {
            c_.skipSpace();
            spec.defaultValue = values_.value(type);
            spec.hasDefault = true;
        }
        propertyMetadata(spec);
    }

    // A relationship name takes no field suffix. A bare 'rel r' only declares the property, while
    // a list-edit word requires '='.
    void relationship(PropertyIndex& index, ListOpKind op, bool custom, Variability variability) {
        c_.skipSpace();
        size_t namePos = c_.pos();
        std::string_view name = c_.namespacedName();
        if (name.empty()) c_.fail("Expected a relationship name");
        if (c_.peek() == '.') c_.fail(c_.pos(), "Unexpected '.' after a relationship name");
        bool isNew = false;
        PropertySpec& spec = propertyNamed(name, emptyString(), index, isNew);
        if (isNew) {
            spec.isRelationship = true;
            spec.custom = custom;
            spec.variability = variability;
        } else if (!spec.isRelationship) {
            c_.fail(namePos, "Property '" + std::string(name) + "' is declared again as a relationship");
        }
        c_.skipSpace();
        if (c_.accept('=')) {
            c_.skipSpace();
            spec.targets.set(op, pathList());
            // hasTargets marks an authored opinion even for an empty list, as in 'rel r = None'.
            spec.hasTargets = true;
        } else if (op != ListOpKind::Explicit) {
            c_.fail("Expected '='");
        }
        propertyMetadata(spec);
    }

    // Reads time-value pairs separated by ':', comma-separated, with a trailing comma allowed.
    std::vector<TimeSample> timeSamples(const ValueType& type) {
        NestingGuard guard(c_, depth_);
        c_.expect('{', "'{'");
        std::vector<TimeSample> samples;
        for (;;) {
            c_.skipSpace();
            if (c_.accept('}')) break;
            TimeSample sample;
            sample.time = values_.real();
            c_.skipSpace();
            c_.expect(':', "':'");
            c_.skipSpace();
            sample.value = values_.value(type);
            samples.push_back(std::move(sample));
            c_.skipSpace();
            if (c_.accept('}')) break;
            c_.expect(',', "',' or '}'");
        }
        // Sorted by time; a time stated twice keeps its last value.
        std::stable_sort(samples.begin(), samples.end(),
                         [](const TimeSample& a, const TimeSample& b) { return a.time < b.time; });
        // For example, {2: a, 1: b, 2: c} sorts stably to 1:b, 2:a, 2:c, and the loop then keeps
        // 1:b and 2:c.
        std::vector<TimeSample> unique;
        unique.reserve(samples.size());
        for (TimeSample& sample : samples) {
            if (!unique.empty() && unique.back().time == sample.time)
                unique.back() = std::move(sample);
            else
                unique.push_back(std::move(sample));
        }
        return unique;
    }

    void propertyMetadata(PropertySpec& spec) {
        // When no '(' follows on the line, reading goes back to before the skipped blanks, leaving
        // comments and the break for the body loop. A ';' also ends the statement first.
        size_t save = c_.pos();
        // Metadata must open on the statement's own line.
        if (!c_.skipSpaceOnLine() && c_.peek() == '(') {
            metadataBlock(spec.metadata, "List edits are not allowed in property metadata",
                          [&](std::string_view key, size_t, ListOpKind) {
                              if (const FieldInfo* info = findField(kPropertyFields, key))
                                  spec.metadata.set(std::string(key), field(info->rule));
                              else
                                  spec.unregistered.push_back({toString(key), toString(skipValue())});
                          });
            return;
        }
        c_.setPos(save);
    }

    // Names recur from prim to prim: the layer entries share one body per text.
    const String& intern(std::string_view text) { return values_.intern(text); }

    // Type names (of prims and attributes, as written) are few: each is kept for the whole
    // read with the value type it names, so that a spec takes its text at once, beside a name
    // that intern() just answered, and an attribute's type is looked up once per read.
    struct KnownType {
        String text;
        ValueType type;  ///< the value type the text names; kind Empty for other names
    };
    const KnownType& knownType(std::string_view text) {
        auto found = typeNames_.find(text);
        if (found != typeNames_.end()) return found->second;
        KnownType known{toString(text), ValueType::fromName(text)};
        const std::string_view key = view(known.text);  // views the kept body
        return typeNames_.emplace(key, std::move(known)).first->second;
    }
    // An untyped prim gets the shared empty string without a map entry.
    const String& typeNameText(std::string_view text) { return text.empty() ? emptyString() : knownType(text).text; }

    TextCursor c_;
    int depth_ = 0;
    ValueReader values_;
    Layer& layer_;
    std::unordered_map<std::string_view, KnownType> typeNames_;
    std::deque<std::vector<PropertySpec>> propertyLists_;  ///< by prim body depth; never shrinks
    // Counts the prim bodies currently open; it indexes propertyLists_.
    size_t bodyDepth_ = 0;
};

}  // namespace

// A fresh reader is used for each call, and the first TextFailure leaves this function uncaught.
void readLayerText(std::string_view text, Layer& layer) { LayerReader(text, layer).read(); }

}  // namespace zr::usd::text
