#pragma once

// The text scene reader: statements of a ".ksa" text build nodes, values and connections in a
// scene through the same operations a host uses. Reading adds to the scene; it never clears it.
// Connections and node references wait until every statement has been read, so a statement
// may name a node that a later one declares.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/formats/InputPathCache.h"
#include "kesto_sdk/formats/InputPathLimit.h"
#include "kesto_sdk/formats/KsaLexer.h"
#include "kesto_sdk/formats/TypedElements.h"
#include "kesto_sdk/formats/UntypedArrays.h"
#include "kesto_sdk/nodes/NodeTable.h"

namespace zr::kesto_sdk::impl {

class Input;
class Node;
class Scene;

/// Reads the open `file` (either format; the lexer takes raw bytes) into `scene`, reporting to
/// `progress` (may be null). True when every statement was read; false when an error, which is
/// logged, ended the read (what was built until then stays). The file stays open. The scene's
/// file time and version are set in both cases. False at once for a null scene.
ZR_API bool readKsa(Scene* scene, File file, SceneProgress* progress);
/// The same over a text; no progress.
ZR_API bool parseKsa(Scene* scene, String text);

/// A name the reader met, made once per read.
struct KsaName {
    String text;
    /// Where an input of this name stood on the latest nodes of a type.
    InputPathHints hints;
    /// The name the reader looked up after this one last time.
    KsaName* next = nullptr;
};

/// One assignment or connection statement as parsed; its texts point into the lexer's source.
struct KsaStatement {
    std::vector<KsaTokenView> pathTokens;
    std::vector<KsaTokenView> sourceTokens;
    KsaTokenView valueToken;
    KsaTokenView countToken;
    KsaTokenView elementsToken;
    KsaTokenView listToken;
    bool isScalar = false;
    bool isBuffer = false;
    bool isConnection = false;
    bool isReference = false;
    /// An array literal without elements ("[]" or "real[]"): on an existing array it removes
    /// every element.
    bool isEmptyArray = false;
    /// "null[]": the array keeps element type Null when its elements come.
    bool isUntypedArray = false;
    AttrValue value;

    /// Empties the statement for the next one; the lists keep their storage.
    void clear();
};

/// The state of one read: the token stream (three tokens of look-ahead), the current "with"
/// node, the defined node types and the pending connections and references.
class ZR_API KsaParser {
public:
    KsaParser() = default;
    KsaParser(const KsaParser&) = delete;
    KsaParser& operator=(const KsaParser&) = delete;
    /// Releases what is still pending.
    ~KsaParser();

    /// The statement loop over `lexer`; true when every statement was read.
    bool parse(Scene* scene, Lexer& lexer, SceneProgress* progress);
    /// parse() over a FileLexer of `file`.
    bool parseFile(Scene* scene, File file, SceneProgress* progress);
    /// Sets the scene's file time and version from the header lines read (or now and the
    /// current version).
    void finish(Scene* scene);

private:
    friend struct KsaPathWalk;

    // ---- Token stream ----
    // The current token and the three after it sit in a ring: consuming one only moves the
    // ring's start and reads the next token into the slot the old current token leaves.
    KsaTokenKind peekKind(int offset) const { return m_ring[(m_current + offset) & 3].kind; }
    const KsaTokenView& peek(int offset) const { return m_ring[(m_current + offset) & 3]; }
    /// The token consumed last: the place messages name.
    const KsaTokenView& current() const { return m_ring[m_current]; }
    /// Consumes the next token; the answer stays valid until the next call.
    const KsaTokenView& advance();
    /// Consumes the next token into `out`.
    void take(KsaTokenView& out);
    bool accept(KsaTokenKind kind, KsaTokenView& out);
    bool accept(KsaTokenKind kind);
    /// Whether the token at `offset` can be a name: an identifier, or a word of true, false or
    /// null (a node or input may be named so).
    bool isName(int offset) const;
    /// Consumes a name token into `out`, as an identifier with the name as written.
    void takeName(KsaTokenView& out);
    /// Consumes a name token; the name as written.
    String takeName();
    /// Consumes a token of `kind`, or raises BAD TOKEN naming `expected`.
    void expect(KsaTokenKind kind, const char* expected);
    /// An input name, output name or node type: the few names a scene repeats on every node
    /// are made once per read, with where the inputs of that name stood on the latest nodes of
    /// a type. The answer stays valid until the next call.
    KsaName& name(std::string_view text);
    /// The String of name(text).
    const String& nameString(std::string_view text) { return name(text).text; }
    /// name(text) for a name of a run that repeats in order (the inputs on the paths of a node's
    /// statements, the outputs that connections name): the name that followed the one asked
    /// for before it last time is tried first.
    KsaName& repeatedName(std::string_view text);
    /// The node's input of `name`, as Node::findInputNamed answers it.
    Input* findInputNamed(Node* node, KsaName& name);

    // ---- Raising errors (the first one ends the read) ----
    [[noreturn]] void raise(const char* prefix, const String& message) const;
    [[noreturn]] void raiseBadToken(const char* expected) const;
    [[noreturn]] void raiseTypeError(const String& typeName, const char* brackets, Input* input) const;
    /// Logs the TYPE ERROR "expected ... but found ..." without ending the read.
    void logTypeMismatch(const String& expected, Input* input, const String& found) const;

    // ---- Statements (KsaReader.cpp) ----
    bool parseHeaderComment();
    void parseLegacyDate(const String& text);
    bool parseRemove();
    bool parseDefine();
    bool parseDeclaration();
    bool parseWith();
    bool isKeywordStatement(const char* keyword) const;

    // ---- Assignments and connections (KsaAssignments.cpp) ----
    bool parseStatement();
    bool parsePath(std::vector<KsaTokenView>& tokens);
    bool parseConnection(KsaStatement& statement);
    bool parseAssignment(KsaStatement& statement);
    bool parseLiteral(KsaStatement& statement);
    bool parseBufferLiteral(KsaStatement& statement);
    bool parseReference(KsaStatement& statement);
    void store(KsaStatement& statement);
    /// Gives the elements of `array` that wait for an element type the one `value` shows.
    void giveElementTypes(Input* array, const AttrValue& value);
    /// Warns when `text`, just stored into `target`, is no item of its enumeration.
    void warnOfMissingEnumItem(Input* target, const String& text) const;
    String valueDescription(const KsaStatement& statement) const;

    // ---- Deferred work ----
    /// Keeps `source` (a connection's source path, or a reference's node name; `null` when the
    /// statement named null) for `input`, replacing what an earlier statement kept for it.
    void addPending(bool connection, Input* input, std::string_view source, bool null);
    /// Drops the pending entries of the inputs of `node`, which is about to be removed.
    void dropPendingOf(Node* node);
    void resolveConnections();
    void resolveReferences();
    void releasePending();

    // Only what resolving needs: a whole statement per entry would be copied at every growth.
    struct Pending {
        Input* input = nullptr;  // holds one reference; null once dropped
        // The source's text in the list's `sources`.
        uint64_t sourceAt = 0;
        uint64_t sourceLength = 0;
        bool null = false;
    };
    struct PendingList {
        std::vector<Pending> entries;
        // The place of each input's entry, by the input.
        NodeTable<size_t> index;
        // The texts of the entries' sources, one after the other: one String each would stay
        // on the heap until the read ends.
        std::string sources;

        std::string_view sourceOf(const Pending& entry) const {
            return std::string_view(sources).substr(entry.sourceAt, entry.sourceLength);
        }
    };

    // The statement being read and the steps of its path; their storage serves every statement.
    KsaStatement m_statement;
    std::vector<const KsaTokenView*> m_pathSteps;
    // A connection's source path as written; its storage serves every statement.
    std::string m_sourcePath;
    // Names made by name(), by their text (which the String holds); the table's nodes stay
    // where they are as it grows.
    std::unordered_map<std::string_view, KsaName> m_names;
    // The last name made past the table's bound.
    KsaName m_unlistedName;
    // The name repeatedName() answered last: statements name the same inputs in the same order
    // on node after node, so the next name is mostly the one that followed it last time.
    KsaName* m_previousName = nullptr;
    Lexer* m_lexer = nullptr;
    KsaTokenView m_ring[4];
    int m_current = 0;
    Scene* m_scene = nullptr;
    SceneProgress* m_progress = nullptr;
    interfaces::INode* m_withNode = nullptr;
    std::vector<interfaces::INode*> m_definedNodes;
    PendingList m_connections;
    PendingList m_references;
    // Arrays made by "null[]": they keep element type Null, whatever their elements hold.
    UntypedArrays m_untypedArrays;
    // How many first elements of the arrays stored into have their element type.
    TypedElementCounts m_typedElements;
    // The empty text, made once: a node's creation asks for one.
    const String m_noText;
    String m_timeText;
    int64_t m_version = -1;
    uint64_t m_legacyDate = ~uint64_t(0);
    String m_headerText;
    String m_sketchupText;
    // The header rules that look at the first line only need to know whether one came before.
    bool m_firstLineSeen = false;
};

}  // namespace zr::kesto_sdk::impl
