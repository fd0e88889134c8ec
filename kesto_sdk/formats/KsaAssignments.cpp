// The assignment and connection statements of the text scene reader: the input path, the value
// literal, and the walk that finds or creates the input and stores the value.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/Log.h"
#include "core/values/ByteEscapes.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/formats/BufferText.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/NumberPieces.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

struct ConstructorWord {
    const char* word;
    AttrType type;
    int components;
};

constexpr ConstructorWord kConstructors[] = {
    {"vec2", AttrType::Vec2, 2}, {"vec3", AttrType::Vec3, 3}, {"vec4", AttrType::Vec4, 4},
    {"pos2", AttrType::Pos2, 2}, {"pos3", AttrType::Pos3, 3}, {"quat", AttrType::Quat, 4},
    {"rgba", AttrType::Rgba, 4}, {"mat3", AttrType::Mat3, 9}, {"mat4", AttrType::Mat4, 16},
};

const ConstructorWord* constructorWord(std::string_view text) {
    // Every word is four letters long.
    if (text.size() != 4) return nullptr;
    for (const ConstructorWord& c : kConstructors)
        if (isWordNoCase(text, c.word)) return &c;
    return nullptr;
}

bool isIndexToken(const KsaTokenView* token) { return token->kind == KsaTokenKind::BracketList; }

// "[]", blanks inside allowed.
bool isEmptyIndex(const KsaTokenView& token) {
    return token.kind == KsaTokenKind::BracketList && token.text.find_first_not_of("[] \t\r\n") == std::string_view::npos;
}

// The attribute type a word names in an array literal ("real[]"); Null for none.
AttrType elementTypeWord(std::string_view word) {
    for (uint32_t t = 1; t <= static_cast<uint32_t>(AttrType::Object); ++t)
        if (isWordNoCase(word, attrTypeName(static_cast<AttrType>(t))))
            return static_cast<AttrType>(t);
    return AttrType::Null;
}

/// The element an index step names in its usual forms, "[*]" (`star`) and "[12]", read without
/// making texts; false for any other form (blanks, leading zeros, long numbers...), which the
/// caller reads the general way.
bool usualIndex(std::string_view text, bool& star, uint64_t& index) {
    const char* p = text.data();
    const uint64_t len = text.size();
    if (len < 3 || p[0] != '[' || p[len - 1] != ']') return false;
    star = len == 3 && p[1] == '*';
    if (star) return true;
    if (len - 2 > 18 || (p[1] == '0' && len > 3)) return false;
    index = 0;
    for (uint64_t i = 1; i + 1 < len; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        index = index * 10 + uint64_t(p[i] - '0');
    }
    return true;
}

template <class M>
AttrValue fromComponents(const double* components) {
    M value{};
    std::memcpy(math::components(value), components, sizeof(double) * M::kComponents);
    return AttrValue(value);
}

AttrValue mathValue(AttrType type, const double* components) {
    switch (type) {
        case AttrType::Vec2: return fromComponents<math::Vec2>(components);
        case AttrType::Vec3: return fromComponents<math::Vec3>(components);
        case AttrType::Vec4: return fromComponents<math::Vec4>(components);
        case AttrType::Pos2: return fromComponents<math::Pos2>(components);
        case AttrType::Pos3: return fromComponents<math::Pos3>(components);
        case AttrType::Quat: return fromComponents<math::Quat>(components);
        case AttrType::Rgba: return fromComponents<math::Rgba>(components);
        case AttrType::Mat3: return fromComponents<math::Mat3>(components);
        default: return fromComponents<math::Mat4>(components);
    }
}

/// The count of a buffer literal ("[12]", blanks inside allowed); false when it is no count.
bool bufferCount(std::string_view text, uint64_t& count) {
    bool star = false;
    if (usualIndex(text, star, count) && !star) return true;
    return String::parse(::zr::impl::textOf(text).trimChars(String("[]")), count, String::Dec);
}

/// Points `token` at a text of its own.
void storeText(KsaTokenView& token, std::string text) {
    auto storage = std::make_shared<const std::string>(std::move(text));
    token.text = *storage;
    token.storage = std::move(storage);
}

// Takes the malloc storage out of `bytes` for a value to adopt.
void* takeStorage(ds::Vector<unsigned char>& bytes) {
    void* data = bytes.data;
    bytes.data = nullptr;
    bytes.size = bytes.capacity = 0;
    return data;
}

}  // namespace

// ---- Parsing the statement ----

void KsaStatement::clear() {
    pathTokens.clear();
    sourceTokens.clear();
    valueToken = countToken = elementsToken = listToken = KsaTokenView();
    isScalar = isBuffer = isConnection = isReference = isEmptyArray = isUntypedArray = false;
    // Most statements store their value, which leaves it empty of the type it had.
    if (value.type() != AttrType::Null) value.reset(AttrType::Null);
}

bool KsaParser::parseStatement() {
    KsaStatement& statement = m_statement;
    statement.clear();
    if (!parsePath(statement.pathTokens)) return false;
    if (!parseConnection(statement) && !parseAssignment(statement)) return false;
    store(statement);
    return true;
}

bool KsaParser::parsePath(std::vector<KsaTokenView>& tokens) {
    if (isName(1) && peekKind(2) == KsaTokenKind::Dot && isName(3)) {
        takeName(tokens.emplace_back());
    } else if (peekKind(1) != KsaTokenKind::Dot || !isName(2)) {
        return false;
    }
    take(tokens.emplace_back());
    takeName(tokens.emplace_back());
    for (size_t steps = 1;; ++steps) {
        const bool index = peekKind(1) == KsaTokenKind::BracketList;
        const bool member = !index && peekKind(1) == KsaTokenKind::Dot && isName(2);
        if (!index && !member) return true;
        // Every step may make an input: a bound keeps a hostile path from costing without end.
        if (steps >= kMaxInputPathSteps)
            raise("PARSE ERROR", String::format("input path longer than %llu steps",
                                                static_cast<unsigned long long>(kMaxInputPathSteps)));
        take(tokens.emplace_back());
        if (member) takeName(tokens.emplace_back());
    }
}

bool KsaParser::parseConnection(KsaStatement& statement) {
    if (!accept(KsaTokenKind::Pipe)) return false;
    expect(KsaTokenKind::Equals, "=");
    if (peekKind(1) == KsaTokenKind::Null && peekKind(2) == KsaTokenKind::Semicolon) {
        take(statement.valueToken);
        statement.sourceTokens.push_back(statement.valueToken);
    } else {
        statement.sourceTokens.reserve(4);
        if (!parsePath(statement.sourceTokens)) raiseBadToken("(null|path)");
    }
    expect(KsaTokenKind::Semicolon, ";");
    statement.isConnection = true;
    return true;
}

bool KsaParser::parseAssignment(KsaStatement& statement) {
    if (!accept(KsaTokenKind::Equals)) return false;
    if (parseLiteral(statement)) {
        statement.isScalar = true;
    } else if (parseBufferLiteral(statement)) {
        statement.isBuffer = true;
    } else if (!parseReference(statement)) {
        raiseBadToken("(scalar|buffer|reference)");
    }
    expect(KsaTokenKind::Semicolon, ";");
    return true;
}

bool KsaParser::parseLiteral(KsaStatement& statement) {
    // A literal whose text does not convert ends the statement at the token after it.
    const auto unreadable = [this]() -> bool { raiseBadToken("(scalar|buffer|reference)"); };
    const KsaTokenKind kind = peekKind(1);
    switch (kind) {
        case KsaTokenKind::True:
        case KsaTokenKind::False:
            take(statement.valueToken);
            statement.value = AttrValue(kind == KsaTokenKind::True);
            return true;
        case KsaTokenKind::Integer: {
            take(statement.valueToken);
            const String text = ::zr::impl::textOf(statement.valueToken.text);
            if (text.len() > 0 && text.buf()[text.len() - 1] == 'u') {
                uint64_t value = 0;
                if (!String::parse(text, value, String::Dec)) return unreadable();
                statement.value = AttrValue(value);
            } else {
                int64_t value = 0;
                if (!String::parse(text, value, String::Dec)) return unreadable();
                statement.value = AttrValue(value);
            }
            return true;
        }
        case KsaTokenKind::Real: {
            take(statement.valueToken);
            const std::string_view text = statement.valueToken.text;
            double value = 0.0;
            if (!parseRealPiece(text.data(), text.size(), value)) return unreadable();
            statement.value = AttrValue(value);
            return true;
        }
        case KsaTokenKind::Plus: {
            // "+inf" and "+nan": the writer's form of the positive non-finite reals, which no
            // number token can start with.
            if (peekKind(2) != KsaTokenKind::Identifier) return false;
            const std::string_view word = peek(2).text;
            if (!isWordNoCase(word, "inf") && !isWordNoCase(word, "nan")) return false;
            take(statement.valueToken);
            std::string signedWord(1, '+');
            signedWord.append(word);
            storeText(statement.valueToken, std::move(signedWord));
            advance();
            double value = 0.0;
            String::parse(::zr::impl::textOf(statement.valueToken.text), value);
            statement.value = AttrValue(value);
            return true;
        }
        case KsaTokenKind::String: {
            take(statement.valueToken);
            const String text = ::zr::impl::textOf(statement.valueToken.text);
            statement.value = AttrValue(unescapeBytes(text.substring(1, text.len() - 2)));
            return true;
        }
        case KsaTokenKind::BraceList:
            take(statement.valueToken);
            statement.value = AttrValue(AttrType::Object);
            return true;
        case KsaTokenKind::Null:
            // "null[]": an empty array whose elements may take any type.
            if (!isEmptyIndex(peek(2)) || peekKind(3) != KsaTokenKind::Semicolon) return false;
            statement.valueToken = advance();
            statement.listToken = advance();
            statement.isEmptyArray = true;
            statement.isUntypedArray = true;
            statement.value = AttrValue(AttrType::Array);
            return true;
        case KsaTokenKind::BracketList:
            statement.isEmptyArray = isEmptyIndex(peek(1));
            take(statement.valueToken);
            statement.value = AttrValue(AttrType::Array);
            return true;
        case KsaTokenKind::Identifier: {
            // An empty array that names its element type: "mat3[]".
            if (peekKind(3) == KsaTokenKind::Semicolon && isEmptyIndex(peek(2))) {
                if (const AttrType element = elementTypeWord(peek(1).text); element != AttrType::Null) {
                    take(statement.valueToken);
                    take(statement.listToken);
                    statement.isEmptyArray = true;
                    statement.value = AttrValue(AttrType::Array);
                    statement.value.setArrayType(element);
                    return true;
                }
            }
            const ConstructorWord* word = constructorWord(peek(1).text);
            if (!word || peekKind(2) != KsaTokenKind::ParenList) return false;
            take(statement.valueToken);
            take(statement.listToken);
            // The numbers inside the parentheses.
            const std::string_view list = statement.listToken.text;
            const char* first = list.data();
            const char* last = first + list.size();
            const auto isParen = [](char c) { return c == '(' || c == ')'; };
            while (first < last && isParen(*first)) ++first;
            while (last > first && isParen(last[-1])) --last;
            // Read in place, in order, until one does not convert.
            double components[16] = {};
            const int read = readReals(first, last, components, word->components);
            bool ok = read == word->components;
            // A colour of three numbers is opaque.
            if (!ok && word->type == AttrType::Rgba && read >= 3) {
                components[3] = 1.0;
                ok = true;
            }
            if (!ok) return unreadable();
            statement.value = mathValue(word->type, components);
            return true;
        }
        default: return false;
    }
}

bool KsaParser::parseBufferLiteral(KsaStatement& statement) {
    // "null[0]{}" is a buffer input that holds no buffer at all.
    const bool untyped = peekKind(1) == KsaTokenKind::Null;
    if ((peekKind(1) != KsaTokenKind::Identifier && !untyped) || peekKind(2) != KsaTokenKind::BracketList ||
        peekKind(3) != KsaTokenKind::BraceList)
        return false;
    const DataType type = untyped ? DataType::Null : bufferElementType(peek(1).text);
    if (type == DataType::Null && !untyped) return false;
    take(statement.valueToken);
    take(statement.countToken);
    take(statement.elementsToken);
    const String word = ::zr::impl::textOf(statement.valueToken.text);
    const String countText = ::zr::impl::textOf(statement.countToken.text);

    uint64_t count = 0;
    if (!bufferCount(statement.countToken.text, count) || (untyped && count))
        raise("PARSE ERROR", String::format("invalid buffer element count: %s", countText.buf()));
    if (untyped) {
        statement.value = AttrValue(AttrType::Buffer);
        return true;
    }
    BufferTextRead read = readBufferText(statement.elementsToken.text, type, count);
    switch (read.status) {
        case BufferTextRead::TooLarge:
            raise("PARSE ERROR", String::format("invalid buffer element count: %s", countText.buf()));
        case BufferTextRead::BadBlock: raise("PARSE ERROR", read.error);
        case BufferTextRead::TooMany:
            raise("BUFFER ERROR", String::format("Cannot add %s @ index %d of %s[%d].", read.piece.buf(),
                                                 int(read.index), word.buf(), int(count)));
        default: break;
    }
    const uint64_t bytes = count * dataTypeSize(type);
    if (read.filledBytes < bytes)
        logWarning("Too few elements (%d) for %s[%d] buffer, remainder set to zero.", int(read.filledElements),
                   word.buf(), int(count));
    if (read.status == BufferTextRead::BadPiece)
        raise("PARSE ERROR", String::format("Failed to read '%s' buffer.", word.buf()));
    statement.value = AttrValue(AttrType::Buffer);
    if (count > 0) {
        if (!statement.value.adoptBuffer(takeStorage(read.bytes), count, type)) std::abort();
    } else {
        statement.value.setBuffer(BufRef{nullptr, type, 0});
    }
    return true;
}

bool KsaParser::parseReference(KsaStatement& statement) {
    if (peekKind(1) != KsaTokenKind::Identifier && peekKind(1) != KsaTokenKind::Null) return false;
    take(statement.valueToken);
    statement.isReference = true;
    return true;
}

// ---- Messages ----

void KsaParser::raiseTypeError(const String& typeName, const char* brackets, Input* input) const {
    raise("TYPE ERROR", String::format("cannot assign %s%s to %s @ %s", typeName.buf(), brackets,
                                       input->typeString().buf(), input->path().buf()));
}

void KsaParser::logTypeMismatch(const String& expected, Input* input, const String& found) const {
    logError("TYPE ERROR (%d,%d): %s.", current().line, current().column,
             String::format("expected %s @ %s but found %s", expected.buf(), input->path().buf(), found.buf()).buf());
}

String KsaParser::valueDescription(const KsaStatement& statement) const {
    String text = ::zr::impl::textOf(statement.valueToken.text);
    if (statement.isBuffer) text = text + "[]";
    if (text.len() > 20) text = text.substring(0, 20) + "...";
    return text;
}

// ---- Walking the path and storing ----

void KsaParser::store(KsaStatement& statement) {
    const KsaTokenView& first = statement.pathTokens.front();
    INode* nodeHandle = nullptr;
    // The path as written, after the "with" node's name when it starts with a dot: for messages.
    const auto pathText = [&statement, &nodeHandle, &first]() {
        std::string text;
        if (first.kind != KsaTokenKind::Identifier && nodeHandle) text = nodeHandle->name().buf();
        for (const KsaTokenView& token : statement.pathTokens) text.append(token.text);
        return String(text.data(), text.size());
    };
    if (first.kind == KsaTokenKind::Identifier) {
        nodeHandle = m_scene->findNode(::zr::impl::textOf(first.text));
        if (!nodeHandle) raise("PARSE ERROR", String::format("node '%s' not found ", pathText().buf()));
    } else {
        nodeHandle = m_withNode;
        if (!nodeHandle) raise("PARSE ERROR", String::format("'with' node not set (input: %s)", pathText().buf()));
    }
    Node* node = Node::fromInterface(nodeHandle);
    if (!node) raise("PARSE ERROR", String::format("input '%s' not found.", pathText().buf()));

    // The names and indices after the node, dots dropped (the list's storage serves every statement).
    std::vector<const KsaTokenView*>& elements = m_pathSteps;
    elements.clear();
    for (size_t i = 1; i < statement.pathTokens.size(); ++i)
        if (statement.pathTokens[i].kind != KsaTokenKind::Dot) elements.push_back(&statement.pathTokens[i]);

    const AttrType valueType = statement.value.type();
    // A node whose name reads as a keyword is referred to by its name in quotes.
    const bool quotedName = statement.isScalar && valueType == AttrType::String;
    Input* container = nullptr;  // null: the node itself
    Input* target = nullptr;
    bool targetIsNew = false;
    uint64_t targetIndex = 0;  // when the last step is an index
    uint64_t appendBudget = Node::kMaxAppendPerLookup;
    for (size_t k = 0; k < elements.size(); ++k) {
        const KsaTokenView* element = elements[k];
        const bool last = k + 1 == elements.size();
        AttrType expected = valueType;
        AttrType elementType =
            last && valueType == AttrType::Array ? statement.value.arrayType() : AttrType::Null;
        if (!last) {
            if (isIndexToken(elements[k + 1])) {
                expected = AttrType::Array;
                elementType = k + 2 < elements.size()
                                  ? (isIndexToken(elements[k + 2]) ? AttrType::Array : AttrType::Object)
                                  : valueType;
            } else {
                expected = AttrType::Object;
            }
        }

        Input* found = nullptr;
        bool isNew = false;
        if (container && container->type() == AttrType::Null) {
            // An untyped input becomes the container the path needs.
            AttrValue kind(isIndexToken(element) ? AttrType::Array : AttrType::Object);
            if (kind.type() == AttrType::Array) kind.setArrayType(expected);
            container->setValue(kind);
            // An element of an array of arrays may so wait for its element type again.
            m_typedElements.forget();
        }
        if (!container) {
            KsaName& inputNamed = repeatedName(element->text);
            const String& name = inputNamed.text;
            found = findInputNamed(node, inputNamed);
            if (!found) {
                isNew = true;
                found = static_cast<Input*>(expected == AttrType::Array ? node->createArray(name, elementType)
                                                                        : node->createInput(name, expected));
            }
        } else if (container->type() == AttrType::Array) {
            // An array made on the way takes the type of the first element a line reaches.
            const bool untyped = m_untypedArrays.contains(container);
            if (container->arrayType() == AttrType::Null && !untyped) container->value()->setArrayType(expected);
            if (last && quotedName && container->arrayType() == AttrType::Node) expected = AttrType::Node;
            if (expected != AttrType::Null && expected != container->arrayType() && !untyped)
                raiseTypeError(String(attrTypeName(expected)), "", container);
            const uint64_t count = container->inputCount();
            bool star = false;
            uint64_t index = 0;
            if (!usualIndex(element->text, star, index)) {
                const String inner = ::zr::impl::textOf(element->text).trimChars(String("[]"));
                star = inner == "*";
                if (!star && !String::parse(inner, index, String::Dec))
                    raise("PARSE ERROR", String::format("invalid input array index: %s", ::zr::impl::textOf(element->text).buf()));
            }
            if (star) index = count;
            // A far index would append elements without end: each lookup appends a bounded number.
            if (index >= count && index - count >= appendBudget)
                raise("PARSE ERROR", String::format("invalid input array index: %s", ::zr::impl::textOf(element->text).buf()));
            isNew = index >= count;
            if (isNew) appendBudget -= index - count + 1;
            while (container->inputCount() <= index)
                if (!container->appendElement()) break;
            found = container->child(index);
            targetIndex = index;
        } else if (!isIndexToken(element)) {
            const String& name = repeatedName(element->text).text;
            found = container->findChild(name);
            if (!found) {
                isNew = true;
                found = static_cast<Input*>(expected == AttrType::Array ? container->createArray(name, elementType)
                                                                        : container->createInput(name, expected));
            }
        }
        if (!found) raise("PARSE ERROR", String::format("input '%s' not found.", pathText().buf()));

        if (!last && !isNew && found->type() != AttrType::Null) {
            if (found->type() == AttrType::Buffer) {
                raiseTypeError(String(attrTypeName(expected)), "", found);
            } else if (found->type() == AttrType::Array) {
                if (expected != AttrType::Array) raiseTypeError(String(attrTypeName(expected)), "", found);
                const bool namesNode =
                    quotedName && found->arrayType() == AttrType::Node && k + 2 == elements.size();
                if (elementType != AttrType::Null && elementType != found->arrayType() && !namesNode &&
                    !m_untypedArrays.contains(found))
                    raiseTypeError(String(attrTypeName(elementType)), "[]", found);
            } else if (expected != AttrType::Null && expected != found->type()) {
                raiseTypeError(String(attrTypeName(expected)), "", found);
            }
        }
        container = found;
        target = found;
        targetIsNew = isNew;
    }
    if (!target) raise("PARSE ERROR", String::format("input '%s' not found.", pathText().buf()));

    if (statement.isConnection) {
        // A source path holds a dot: only the null word reads as "null".
        const bool null = statement.sourceTokens.size() == 1 && statement.sourceTokens[0].kind == KsaTokenKind::Null;
        m_sourcePath.clear();
        for (const KsaTokenView& token : statement.sourceTokens) m_sourcePath.append(token.text);
        return addPending(true, target, m_sourcePath, null);
    }
    // A node named in quotes (a literal, never a connection) is a reference by that name.
    if (quotedName && target->type() == AttrType::Node)
        return addPending(false, target, statement.value.text(), false);
    if (statement.isReference) {
        const KsaTokenView& token = statement.valueToken;
        // The null reference makes an untyped input a node reference at once, as it would at the
        // end: a node named like a keyword, which a later line names in quotes, is then read as
        // a reference there too.
        if (token.kind == KsaTokenKind::Null && target->type() == AttrType::Null)
            target->setValue(AttrValue(AttrType::Node));
        return addPending(false, target, token.text, token.kind == KsaTokenKind::Null);
    }

    AttrValue& value = statement.value;
    if (target->isArray(AttrType::Null) || target->isObject()) {
        const bool array = target->isArray(AttrType::Null) && value.type() == AttrType::Array;
        const bool sameElements =
            array && (value.arrayType() == AttrType::Null || target->arrayType() == AttrType::Null ||
                      value.arrayType() == target->arrayType());
        // An empty literal makes its input; an empty object element may also have been made by
        // the line of its array's last element, which comes first.
        const bool made = targetIsNew ? target->type() == value.type()
                                      : value.type() == AttrType::Object && target->isObject() &&
                                            target->isArrayElement(AttrType::Null);
        if (!targetIsNew && statement.isEmptyArray && sameElements) {
            // On an array that was there it removes the elements: the file's way of telling
            // that the elements its node type gives it are gone.
            while (target->inputCount() > 0)
                if (!target->removeLastInput()) break;
            m_typedElements.forget();
        } else if (!made) {
            return logTypeMismatch(target->typeString(), target, valueDescription(statement));
        }
        // Nothing more to store but the element type an array literal names.
        if (sameElements && target->arrayType() == AttrType::Null && value.arrayType() != AttrType::Null)
            target->value()->setArrayType(value.arrayType());
        if (statement.isUntypedArray && array && target->arrayType() == AttrType::Null) m_untypedArrays.add(target);
        return;
    }
    if (target->type() == AttrType::Buffer) {
        if (value.type() != AttrType::Buffer)
            return logTypeMismatch(target->typeString(), target, String(attrTypeName(value.type())));
        const DataType want = target->bufferType();
        const DataType have = value.bufferType();
        if (want != DataType::Null && want != have) {
            const String expected = String::format("expected %s @ %s but found %s", target->typeString().buf(),
                                                   target->path().buf(), dataTypeName(have));
            const bool positions = areVectorAndPoint(want, have);
            if (positions)
                logInfo("TYPE INFO (%d,%d): %s.", current().line, current().column, expected.buf());
            else
                logWarning("TYPE WARNING (%d,%d): %s.", current().line, current().column, expected.buf());
            // Any other element type is kept, as a host's write keeps it: dropped, a buffer the
            // library saved would not come back. An empty buffer has no elements to keep and
            // takes the type its input declares, as a host's empty buffer does: the type every
            // form gives back.
            const DataType declared = target->declaredBufferType();
            const DataType kept = positions                                                  ? want
                                  : value.buffer().count == 0 && declared != DataType::Null ? declared
                                                                                             : have;
            if (kept != have) {
                AttrValue::Buffer data = value.releaseBuffer();
                value.adoptBuffer(data.data, data.count, kept);
            }
        }
    } else if (target->type() != AttrType::Null && target->type() != value.type()) {
        AttrValue converted(target->type());
        bool narrowing = false;
        if (!value.convertTo(converted, &narrowing))
            return logTypeMismatch(target->typeString(), target, String(attrTypeName(value.type())));
        if (narrowing) {
            logWarning("TYPE WARNING (%d,%d): %s.", current().line, current().column,
                       String::format("narrowing %s to %s @ %s", attrTypeName(value.type()),
                                      target->typeString().buf(), target->path().buf())
                           .buf());
        }
        value = std::move(converted);
    }

    // Elements appended on the way get the element type the value shows.
    Input* array = target->parentImpl();
    const bool typesElements = array && array->isArray(AttrType::Null) &&
                               (array->arrayType() == AttrType::Buffer || array->arrayType() == AttrType::Array);
    if (typesElements) giveElementTypes(array, value);

    // A text is checked against the input's enumeration once it is stored.
    std::optional<String> text;
    if (value.type() == AttrType::String) text.emplace(value.text());
    target->assignValue(std::move(value));
    if (typesElements && awaitsElementType(array, target)) m_typedElements.untyped(array, targetIndex);
    if (text) warnOfMissingEnumItem(target, *text);
}

void KsaParser::giveElementTypes(Input* array, const AttrValue& value) {
    const uint64_t count = array->inputCount();
    uint64_t typed = count;
    // The elements before the count noted last time have theirs.
    for (uint64_t i = m_typedElements.typedBefore(array); i < count; ++i) {
        Input* element = array->child(i);
        if (!element || !awaitsElementType(array, element)) continue;
        if (element->type() == AttrType::Buffer) {
            AttrValue typedBuffer(AttrType::Buffer);
            typedBuffer.setBuffer(BufRef{nullptr, value.bufferType(), 0});
            element->setValue(typedBuffer);
        } else {
            element->value()->setArrayType(value.arrayType());
        }
        // A value without an element type gives none.
        if (awaitsElementType(array, element)) typed = std::min(typed, i);
    }
    m_typedElements.note(array, typed);
}

void KsaParser::warnOfMissingEnumItem(Input* target, const String& text) const {
    interfaces::IAttrInfo* info = target->attrInfo();
    if (!info || !info->isEnum() || info->findEnumItem(text)) return;
    if (target->name() == "colorSpace") return;
    if (text.isEmpty() && target->type() == AttrType::String && target->name() == "ext") return;
    logWarning("ENUM WARNING (%d,%d): %s.", current().line, current().column,
               String::format("setting non-existent enum value '%s' @ %s", text.buf(), target->path().buf()).buf());
}

}  // namespace zr::kesto_sdk::impl
