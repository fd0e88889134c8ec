/*
 * Reads scene text into a Scene. A lexer fills a four-slot token ring, and the statement loop
 * picks a parser for each statement from its first tokens: header comments, the keywords remove,
 * define and with, node declarations, and otherwise assignments and connections. Connections and
 * node references are not applied as they are read. Each is kept per input in a pending list that
 * holds a reference on its input, and all are resolved after the loop, once every node of the text
 * exists. The first error is thrown as KsaParseError, which ends the read, is logged and releases
 * the pending inputs; finish() then fills in the file time and version.
 */
#include "kesto_sdk/formats/KsaReader.h"

#include <algorithm>
#include <cstring>

#include "core/platform/Log.h"
#include "core/values/Time.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/formats/KsxInputWalk.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneUpgrade.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

/// The first error of a read: it ends the statement loop, which logs it.
struct KsaParseError {
    String message;
};

// The file versions the header rules give: the oldest stored form, the first dated legacy
// header, and the current form.
constexpr uint64_t kOldestVersion = 20181004;
constexpr uint64_t kFirstDatedVersion = 20191122;

// Progress is reported once per `size / kProgressBytes` statements, so files below this size
// report no fractions.
constexpr uint64_t kProgressBytes = 20000000;

bool parseDecimal(const String& text, uint64_t& value) { return String::parse(text, value, String::Dec); }

/// Splits a connection's source "node.output" at its dots, empty names skipped; false unless
/// exactly two names remain.
bool splitOutputPath(std::string_view source, std::string_view& node, std::string_view& output) {
    // Empty names are skipped, so "a..b" gives node a and output b (true), while "a.b.c" fails at
    // its third name and "a" fails for having only one.
    int names = 0;
    for (size_t i = 0; i < source.size();) {
        const size_t dot = std::min(source.find('.', i), source.size());
        if (dot > i) {
            if (++names > 2) return false;
            (names == 1 ? node : output) = source.substr(i, dot - i);
        }
        // When no dot is left, dot is the size, so i passes the end and the loop stops.
        i = dot + 1;
    }
    return names == 2;
}

}  // namespace

// ---- Entry points ----

bool readKsa(Scene* scene, File file, SceneProgress* progress) {
    // Both entry points call finish() even when parsing fails, so a scene that was partly read
    // still gets a file time and version.
    if (!scene) return false;
    KsaParser parser;
    const bool ok = parser.parseFile(scene, std::move(file), progress);
    parser.finish(scene);
    return ok;
}

bool parseKsa(Scene* scene, String text) {
    if (!scene) return false;
    KsaParser parser;
    StringLexer lexer(std::move(text));
    const bool ok = parser.parse(scene, lexer, nullptr);
    parser.finish(scene);
    return ok;
}

KsaParser::~KsaParser() { releasePending(); }

bool KsaParser::parseFile(Scene* scene, File file, SceneProgress* progress) {
    FileLexer lexer(std::move(file));
    return parse(scene, lexer, progress);
}

// ---- Token stream ----

const KsaTokenView& KsaParser::advance() {
    // The next token is read into the slot at m_current, and the masked increment wraps the index
    // over the four slots. An Error token never enters the lookahead: its message is thrown at
    // once.
    KsaTokenView& slot = m_ring[m_current];
    m_lexer->next(slot);
    if (slot.kind == KsaTokenKind::Error) throw KsaParseError{::zr::impl::textOf(slot.text)};
    m_current = (m_current + 1) & 3;
    return m_ring[m_current];
}

void KsaParser::take(KsaTokenView& out) {
    advance();
    // The current token keeps its kind and place for messages.
    out = current();
}

bool KsaParser::accept(KsaTokenKind kind, KsaTokenView& out) {
    if (peekKind(1) != kind) return false;
    take(out);
    return true;
}

bool KsaParser::accept(KsaTokenKind kind) {
    if (peekKind(1) != kind) return false;
    advance();
    return true;
}

// The lexer turns true, false and null into their own kinds, but they can still be names of nodes
// or inputs.
bool KsaParser::isName(int offset) const {
    switch (peekKind(offset)) {
        case KsaTokenKind::Identifier:
        case KsaTokenKind::True:
        case KsaTokenKind::False:
        case KsaTokenKind::Null:
            return true;
        default:
            return false;
    }
}

// For a True, False or Null token the text is the normalised word, while word holds it as written,
// so a node named "TRUE" keeps its spelling.
void KsaParser::takeName(KsaTokenView& out) {
    take(out);
    if (out.kind != KsaTokenKind::Identifier) {
        out.kind = KsaTokenKind::Identifier;
        out.text = out.word;
    }
}

String KsaParser::takeName() {
    KsaTokenView name;
    takeName(name);
    return ::zr::impl::textOf(name.text);
}

// Keys are views of the stored KsaName's own text, not of the caller's text, which may point into
// a token slot that the next advance overwrites.
KsaName& KsaParser::name(std::string_view text) {
    if (const auto found = m_names.find(text); found != m_names.end()) return found->second;
    // Node names are many and used once: past a few hundred distinct names the rest are made
    // each time, so the table stays small.
    constexpr size_t kMaxNames = 512;
    // Past 512 names, m_unlistedName is overwritten on every call, so a reference returned for an
    // unlisted name holds only until the next call.
    if (m_names.size() >= kMaxNames) {
        m_unlistedName = KsaName();
        m_unlistedName.text = ::zr::impl::textOf(text);
        return m_unlistedName;
    }
    KsaName made;
    made.text = ::zr::impl::textOf(text);
    const std::string_view key(made.text.buf(), made.text.len());
    return m_names.emplace(key, std::move(made)).first->second;
}

// Each name remembers which name followed it last time. When the same sequence repeats, for
// example the outputs of connections in the same order, the linked prediction is compared byte for
// byte and the table lookup is skipped.
KsaName& KsaParser::repeatedName(std::string_view text) {
    KsaName* predicted = m_previousName ? m_previousName->next : nullptr;
    const bool same = predicted && predicted->text.len() == text.size() &&
                      std::memcmp(predicted->text.buf(), text.data(), text.size()) == 0;
    KsaName& found = same ? *predicted : name(text);
    if (m_previousName) m_previousName->next = &found;
    m_previousName = &found;
    return found;
}

Input* KsaParser::findInputNamed(Node* node, KsaName& name) {
    // A hint is taken only where a lookup by the name would answer the same input.
    return findInputNamedAt(node, name.text, name.hints.forType(node->typeRef(), 1)[0]);
}

void KsaParser::expect(KsaTokenKind kind, const char* expected) {
    if (!accept(kind)) raiseBadToken(expected);
}

void KsaParser::raise(const char* prefix, const String& message) const {
    throw KsaParseError{String::format("%s (%d,%d): %s.", prefix, current().line, current().column, message.buf())};
}

// The position is that of the token that was not accepted, peek(1). raise() instead uses the
// current token, the last one taken.
void KsaParser::raiseBadToken(const char* expected) const {
    const KsaTokenView& found = peek(1);
    throw KsaParseError{String::format("BAD TOKEN (%d,%d): expected '%s', found '%s'.", found.line, found.column,
                                       expected, ::zr::impl::textOf(found.text).buf())};
}

// ---- The statement loop ----

bool KsaParser::parse(Scene* scene, Lexer& lexer, SceneProgress* progress) {
    m_scene = scene;
    m_lexer = &lexer;
    m_progress = progress;
    try {
        // Three advances fill the lookahead before the first statement, because statement tests
        // look as far as peekKind(3).
        for (int i = 0; i < 3; ++i) advance();
        const uint64_t size = lexer.size();
        // A step of zero (files under 20,000,000 bytes) gives a single report of -1.0 and no
        // fractions. A 50,000,000-byte file has a step of 2, so progress is reported on every
        // second statement.
        const uint64_t step = size / kProgressBytes;
        if (progress) progress->onProgress(String("Reading KSA"), step ? 0.0 : -1.0);
        uint64_t statements = 0;
        while (peekKind(1) != KsaTokenKind::End && peekKind(1) != KsaTokenKind::Error) {
            if (progress && size && step) {
                if (statements % step == 0)
                    progress->onProgress(String("Reading KSA"), double(lexer.pos()) / double(size));
                ++statements;
            }
            // Keyword statements come before declarations: "with a;" is never a node of type "with".
            // Only a comment or a name starts any but an assignment or connection.
            const KsaTokenKind first = peekKind(1);
            const bool recognised =
                first == KsaTokenKind::Comment      ? parseHeaderComment()
                : first == KsaTokenKind::Identifier ? parseRemove() || parseDefine() || parseWith() ||
                                                          parseDeclaration() || parseStatement()
                                                    : parseStatement();
            if (!recognised)
                raise("PARSE ERROR", String::format("unrecognized token '%s'.", ::zr::impl::textOf(peek(1).text).buf()));
            // Set after every statement, so only the first statement sees it false;
            // parseHeaderComment uses this to read a bare date on the first line only.
            m_firstLineSeen = true;
        }
        if (progress) progress->onProgress(String("Resolving connections"), -1.0);
        resolveConnections();
        if (progress) progress->onProgress(String("Resolving references"), -1.0);
        resolveReferences();
        m_lexer = nullptr;
        return true;
    } catch (const KsaParseError& error) {
        logError("%s", error.message.buf());
    } catch (const std::exception& error) {
        logError("Failed to read scene text: %s", error.what());
    } catch (...) {
        logError("Failed to read scene text.");
    }
    releasePending();
    m_lexer = nullptr;
    return false;
}

// ---- Header comments ----

bool KsaParser::parseHeaderComment() {
    KsaTokenView token;
    if (!accept(KsaTokenKind::Comment, token)) return false;
    const String text = ::zr::impl::textOf(token.text).trim(true, true);
    if (text.startsWith(String("# version:"), true)) {
        uint64_t value = 0;
        if (parseDecimal(text.fromFirst(':').trim(true, true), value)) {
            m_version = int64_t(value);
            m_scene->setFileVersion(value);
        } else {
            logWarning("Failed to parse KSA version comment: %s", text.buf());
        }
    } else if (text.startsWith(String("# time:"), true)) {
        const String value = text.fromFirst(':').trim(true, true);
        if (!value.isEmpty()) {
            m_timeText = value;
            m_scene->setFileTime(value);
        }
    } else if (text.startsWith(String("# kesto scene - "), true)) {
        // For example, date pieces 2019, 11 and 22 are passed reversed as "22-11-2019", which
        // parseLegacyDate turns into 20191122.
        m_headerText = text.toFirst('-').trim(true, true);
        const StringVector date = text.fromFirst('-').toFirst('T').trim(true, true).split('-', true);
        if (date.size() == 3) parseLegacyDate(date[2] + "-" + date[1] + "-" + date[0]);
    } else if (text.startsWith(String("# kesto scene"), true)) {
        m_headerText = text;
    } else if (text.startsWith(String("# sketchup 2017"), true)) {
        m_sketchupText = text;
    } else if (text.startsWith(String("# "), true) && !m_firstLineSeen) {
        // A date as the first of two words dates a file, on its first line only: later
        // comments of two words are the user's own.
        const StringVector words = text.fromFirst('#').trim(true, true).split(' ', true);
        if (words.size() == 2) parseLegacyDate(words[0]);
    }
    // Every comment is kept in the scene, whether it was recognised as a header or not.
    m_scene->addFileComment(text);
    return true;
}

// "D-M-Y" to yyyymmdd, month and day zero-padded.
void KsaParser::parseLegacyDate(const String& text) {
    const StringVector pieces = text.split('-', true);
    if (pieces.size() != 3) return;
    uint64_t day = 0, month = 0, year = 0;
    if (!parseDecimal(pieces[0], day) || !parseDecimal(pieces[1], month) || !parseDecimal(pieces[2], year)) return;
    // These bounds keep year * 10000 + month * 100 + day far below the uint64 limit. "22-11-2019"
    // gives 2019 * 10000 + 11 * 100 + 22 = 20191122.
    if (day > 99 || month > 99 || year > 99999999) return;
    m_legacyDate = year * 10000 + month * 100 + day;
}

// ---- Node statements ----

bool KsaParser::isKeywordStatement(const char* keyword) const {
    // Declarations end in a colon: the cheap tests go first.
    return peekKind(3) == KsaTokenKind::Semicolon && peekKind(1) == KsaTokenKind::Identifier && isName(2) &&
           isWordNoCase(peek(1).text, keyword);
}

// Statement "remove name;": the first advance consumes the keyword and the second the semicolon.
bool KsaParser::parseRemove() {
    if (!isKeywordStatement("remove")) return false;
    advance();
    const String name = takeName();
    advance();
    if (INode* node = m_scene->findNode(name)) {
        // Nothing of the read may reach the node once it has gone.
        dropPendingOf(Node::fromInterface(node));
        if (m_withNode == node) m_withNode = nullptr;
    }
    m_scene->removeNode(name);
    return true;
}

// A node that already exists is reused. Every node found or defined is recorded for parseWith,
// which looks there by type when no node has the given name.
bool KsaParser::parseDefine() {
    if (!isKeywordStatement("define")) return false;
    advance();
    const String name = takeName();
    advance();
    INode* node = m_scene->findNode(name);
    if (!node) node = m_scene->defineNode(name);
    if (node) m_definedNodes.push_back(node);
    return true;
}

// Statement "type name;" or "type name:". If a node of that name already exists it is kept as it
// is, and the type read is ignored; only the colon form makes the node the target of the
// statements that follow.
bool KsaParser::parseDeclaration() {
    if (peekKind(1) != KsaTokenKind::Identifier || !isName(2)) return false;
    const KsaTokenKind end = peekKind(3);
    if (end != KsaTokenKind::Semicolon && end != KsaTokenKind::Colon) return false;
    const String& type = nameString(advance().text);
    const String name = takeName();
    advance();
    INode* node = m_scene->findNode(name);
    if (!node) node = m_scene->createNode(type, name, m_noText);
    if (end == KsaTokenKind::Colon) m_withNode = node;
    return true;
}

bool KsaParser::parseWith() {
    if (!isKeywordStatement("with")) return false;
    advance();
    const String name = takeName();
    advance();
    // Failing a node of that name, the most recently defined node whose type equals the name is
    // used; if neither exists, the with-node is null.
    m_withNode = m_scene->findNode(name);
    if (!m_withNode) {
        for (auto it = m_definedNodes.rbegin(); it != m_definedNodes.rend(); ++it) {
            if ((*it)->type() == name) {
                m_withNode = *it;
                break;
            }
        }
    }
    return true;
}

// ---- Deferred connections and references ----

void KsaParser::addPending(bool connection, Input* input, std::string_view source, bool null) {
    // Sources are appended to one text buffer and entries keep offset and length, not views, so
    // later appends cannot leave them pointing at moved text.
    PendingList& list = connection ? m_connections : m_references;
    const uint64_t at = list.sources.size();
    list.sources.append(source);
    const auto [found, added] = list.index.insert(input, list.entries.size());
    // A later statement for the same input replaces the earlier one. The old source text stays in
    // the buffer, unused, and no second reference is taken, so each input is held once.
    if (!added) {
        Pending& entry = list.entries[*found];
        entry.sourceAt = at;
        entry.sourceLength = source.size();
        entry.null = null;
        return;
    }
    input->incRef();
    list.entries.push_back(Pending{input, at, source.size(), null});
}

void KsaParser::dropPendingOf(Node* node) {
    if (!node) return;
    // The entries stay in the vector with a null input, which the resolve loops skip; erasing them
    // from the index lets a later statement add a fresh entry for the same input.
    for (PendingList* list : {&m_connections, &m_references}) {
        for (Pending& entry : list->entries) {
            if (!entry.input || entry.input->nodeImpl() != node) continue;
            list->index.erase(entry.input);
            entry.input->decRef();
            entry.input = nullptr;
        }
    }
}

// Called by the destructor and after a failed parse. After a successful parse both resolve steps
// have already emptied the lists, so it releases nothing more.
void KsaParser::releasePending() {
    for (PendingList* list : {&m_connections, &m_references}) {
        for (Pending& entry : list->entries)
            if (entry.input) entry.input->decRef();
        list->entries.clear();
        list->index.clear();
        list->sources.clear();
    }
}

void KsaParser::resolveConnections() {
    for (Pending& entry : m_connections.entries) {
        Input* input = entry.input;
        if (!input) continue;
        const std::string_view source = m_connections.sourceOf(entry);
        // An explicit null disconnects the input instead of connecting it; a source that cannot be
        // resolved only logs a warning, so one bad connection does not fail the read.
        if (entry.null) {
            input->disconnect();
        } else {
            std::string_view nodeText, outputText;
            String nodeName;
            if (!splitOutputPath(source, nodeText, outputText)) {
                logWarning("Invalid output: %s.", ::zr::impl::textOf(source).buf());
            } else if (INode* node = m_scene->findNode(nodeName = ::zr::impl::textOf(nodeText)); !node) {
                logWarning("Cannot connect nonexistent node %s to %s.", nodeName.buf(), input->path().buf());
            } else if (interfaces::IOutput* output = node->output(repeatedName(outputText).text); !output) {
                logWarning("Cannot connect nonexistent output %s to %s.", ::zr::impl::textOf(source).buf(),
                           input->path().buf());
            } else {
                input->connect(output);
            }
        }
        // The entry is cleared before the reference is dropped, so no entry is left pointing at an
        // input that decRef may release.
        entry.input = nullptr;
        input->decRef();
    }
    m_connections.entries.clear();
    m_connections.index.clear();
    m_connections.sources.clear();
}

void KsaParser::resolveReferences() {
    for (Pending& entry : m_references.entries) {
        Input* input = entry.input;
        if (!input) continue;
        const String source = ::zr::impl::textOf(m_references.sourceOf(entry));
        if (entry.null) {
            // A null reference is set explicitly, clearing whatever node the input held before.
            input->set(static_cast<INode*>(nullptr));
        } else if (INode* node = m_scene->findNode(source)) {
            input->set(node);
        } else {
            logWarning("Cannot assign nonexistent node %s to %s.", source.buf(), input->path().buf());
        }
        entry.input = nullptr;
        input->decRef();
    }
    m_references.entries.clear();
    m_references.index.clear();
    m_references.sources.clear();
}

// ---- After the read ----

void KsaParser::finish(Scene* scene) {
    if (m_timeText.isEmpty()) scene->setFileTime(::zr::sys::Time::strftime("%FT%T%z", true));
    // A version comment read from the text takes priority. Otherwise a legacy date on or after
    // 20191122 is used as the version, an earlier one (for example 20190101) maps to 20181004, a
    // sketchup header alone gives 20181004, and a text with none of these gets the current
    // version.
    if (m_version != -1) return;
    if (m_legacyDate != ~uint64_t(0))
        scene->setFileVersion(m_legacyDate >= kFirstDatedVersion ? m_legacyDate : kOldestVersion);
    else if (!m_sketchupText.isEmpty())
        scene->setFileVersion(kOldestVersion);
    else
        scene->setFileVersion(kCurrentFileVersion);
}

}  // namespace zr::kesto_sdk::impl
