#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestText.h"
#include "core/platform/File.h"
#include "core/platform/ScratchDir.h"
#include "kesto_sdk/formats/KsaLexer.h"

namespace zr::kesto_sdk::impl {
namespace {

using K = KsaTokenKind;

struct Tok {
    K kind;
    std::string text;
    int line;
    int column;
};

std::vector<Tok> lex(Lexer& lexer) {
    std::vector<Tok> out;
    for (;;) {
        KsaToken t = lexer.nextToken();
        out.push_back({t.kind, test::bytesOf(t.text), t.line, t.column});
        if (t.kind == K::End || t.kind == K::Error) return out;
    }
}

std::vector<Tok> lex(const std::string& text) {
    StringLexer lexer(String(text.data(), text.size()));
    return lex(lexer);
}

std::string describe(const std::vector<Tok>& tokens) {
    std::string out;
    for (const Tok& t : tokens) out += std::to_string(int(t.kind)) + ":" + t.text + " ";
    return out;
}

// Kind and text of every token, the end token included.
TEST(KsaLexer, TokensOfEachKind) {
    struct Row {
        std::string input;
        std::string tokens;
    };
    const Row rows[] = {
        {"", "0:EOF "},
        {" \t\r\n ", "0:EOF "},
        {"TRUE False NULL", "35:true 36:false 37:null 0:EOF "},
        {"1e5 1.5e5 1.5f 0.5 -nan -inf 5u 12ab", "3:1e5 4:1.5e5 4:1.5f 4:0.5 4:-nan 4:-inf 3:5u 4:12ab 0:EOF "},
        {"x-y", "2:x 3:- 2:y 0:EOF "},
        {"_a1 b_2", "2:_a1 2:b_2 0:EOF "},
        {"{1,2, 3}", "6:{1 2 3} 0:EOF "},
        {"( 1 ,2 )", "7:(1 2) 0:EOF "},
        {"{{1,2},{3,4}}", "6:{1 2 3 4} 0:EOF "},
        {"((1,2),(3,4))", "7:(1 2 3 4) 0:EOF "},
        {"{{1}{2}}", "6:{12} 0:EOF "},
        {"{1, }", "6:{1 } 0:EOF "},
        {"{1,a}", "6:{1 a} 0:EOF "},
        {"[3] [*] [ 3 ] []", "8:[3] 8:[*] 8:[ 3 ] 8:[] 0:EOF "},
        {"' * + , . / : ; = \\ |", "19:' 32:* 30:+ 16:, 15:. 21:/ 17:: 18:; 29:= 22:\\ 33:| 0:EOF "},
        {"\"a\\\"b\"", "9:\"a\\\"b\" 0:EOF "},
        {"\"a\\\\\" x", "9:\"a\\\\\" 2:x 0:EOF "},
        {"\"two\nlines\"", "9:\"two\nlines\" 0:EOF "},
        {"\"\" x", "9:\"\" 2:x 0:EOF "},
        {"# note\nx", "5:# note 2:x 0:EOF "},
        {"# last line", "5:# last line 0:EOF "},
        {"a\xff b", "2:a 0:EOF "},
        {"a\x01\x7f\x80 b", "2:a 2:b 0:EOF "},
    };
    for (const Row& row : rows) EXPECT_EQ(describe(lex(row.input)), row.tokens) << row.input;
}

// Messages of the tokens that end or break the input, with their positions.
TEST(KsaLexer, ErrorAndEndMessages) {
    struct Row {
        std::string input;
        std::string last;
    };
    const Row rows[] = {
        {"{1,x}", "INVALID BRACE LIST TOKEN (1,3): 'x'"},
        {"(1 q)", "INVALID PAREN LIST TOKEN (1,3): 'q'"},
        {"[3a]", "INVALID BRACKET LIST TOKEN (1,2): 'a'"},
        {"a $", "INVALID TOKEN (1,2): '$'"},
        {"$", "INVALID TOKEN (1,0): '$'"},
        {"a ]", "INVALID TOKEN (1,2): ']'"},
        {"\"open", "UNEXPECTED EOF while parsing STRING"},
        {"{1 2", "UNEXPECTED EOF while parsing BRACES"},
        {"(1 2", "UNEXPECTED EOF while parsing PARENS"},
        {"[1 2", "UNEXPECTED EOF while parsing BRACKETS"},
    };
    for (const Row& row : rows) EXPECT_EQ(lex(row.input).back().text, row.last) << row.input;
}

// One-character tokens carry the position before their character; the others the position of
// their last character. Lines change on LF only.
TEST(KsaLexer, Positions) {
    const auto tokens = lex(";ab\n  = 12\n{1 2}");
    ASSERT_EQ(tokens.size(), 6u);  // the end token last
    EXPECT_EQ(tokens[0].line, 1);  // ';' at the very start: column 0
    EXPECT_EQ(tokens[0].column, 0);
    EXPECT_EQ(tokens[1].column, 3);  // "ab" ends at column 3
    EXPECT_EQ(tokens[2].line, 2);    // '=' after two blanks: the position of the second blank
    EXPECT_EQ(tokens[2].column, 2);
    EXPECT_EQ(tokens[3].line, 2);
    EXPECT_EQ(tokens[3].column, 6);
    EXPECT_EQ(tokens[4].line, 3);
    EXPECT_EQ(tokens[4].column, 5);

    // CR LF gives the positions of LF; CR alone never ends a line.
    const auto crlf = lex("a\r\nbb");
    const auto lf = lex("a\nbb");
    EXPECT_EQ(crlf[1].line, lf[1].line);
    EXPECT_EQ(crlf[1].column, lf[1].column);
    const auto cr = lex("a\rbb\rccc");
    EXPECT_EQ(cr[2].line, 1);
}

// Names and numbers are read in runs: a run right after a line break starts the new line, and
// each token ends where its last character stands.
TEST(KsaLexer, RunsOfCharactersKeepTheirPositions) {
    const auto tokens = lex("a\nbc_9\n12.5e3 x\n(1 22 -3.5)\n  long_name_of_an_input_42;");
    ASSERT_EQ(tokens.size(), 8u);
    const struct {
        const char* text;
        int line;
        int column;
    } expected[] = {{"a", 1, 1},       {"bc_9", 2, 4},       {"12.5e3", 3, 6},
                    {"x", 3, 8},       {"(1 22 -3.5)", 4, 11}, {"long_name_of_an_input_42", 5, 26},
                    {";", 5, 26},      {"EOF", 5, 27}};
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].text, expected[i].text) << "token " << i;
        EXPECT_EQ(tokens[i].line, expected[i].line) << "token " << i;
        EXPECT_EQ(tokens[i].column, expected[i].column) << "token " << i;
    }
    EXPECT_EQ(tokens[2].kind, K::Real);
}

// Positions next to line breaks: a one-character token right after a break stands on the
// break's line; breaks inside strings and lists move the tokens after them.
TEST(KsaLexer, PositionsAroundLineBreaks) {
    struct Row {
        std::string input;
        std::vector<std::pair<int, int>> positions;  // line and column of each token, the end last
    };
    const Row rows[] = {
        {"a\n;b", {{1, 1}, {1, 2}, {2, 2}, {2, 2}}},
        {"\n\n=", {{2, 1}, {3, 1}}},
        {"\"x\ny\" ;", {{2, 2}, {2, 3}, {2, 4}}},
        {"{1\n2}\n;", {{2, 2}, {2, 3}, {3, 1}}},
        {"[\n1]\n\n.", {{2, 2}, {3, 1}, {4, 1}}},
        {"# c\r\nx", {{1, 3}, {2, 1}, {2, 1}}},
        // Tokens that hold breaks right after tokens without a blank between.
        {"a\nb.c\"x\ny\".d", {{1, 1}, {2, 1}, {2, 1}, {2, 3}, {3, 2}, {3, 2}, {3, 4}, {3, 4}}},
        {"x\n\"a\nb\"\"c\nd\"e", {{1, 1}, {3, 2}, {4, 2}, {4, 3}, {4, 3}}},
        {"ab[\n1]cd\n[2\n]\"\n\"", {{1, 2}, {2, 2}, {2, 4}, {4, 1}, {5, 1}, {5, 1}}},
        {"k\n(1\n2)m{3\n}n", {{1, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 2}}},
    };
    for (const Row& row : rows) {
        const auto tokens = lex(row.input);
        ASSERT_EQ(tokens.size(), row.positions.size()) << row.input;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].line, row.positions[i].first) << row.input << " token " << i;
            EXPECT_EQ(tokens[i].column, row.positions[i].second) << row.input << " token " << i;
        }
    }
}

TEST(KsaLexer, FileSourceReadsRawBytesAndStopsAtFF) {
    test::ScratchDir dir;
    const std::string path = dir.write("in.ksa", std::string("xform a;\r\n# c\r\nb\xff" "after"));
    File in;
    ASSERT_TRUE(in.openReadBinary(String(path.c_str())));
    FileLexer lexer(in);
    EXPECT_EQ(lexer.size(), 22u);
    EXPECT_EQ(describe(lex(lexer)), "2:xform 2:a 18:; 5:# c 2:b 0:EOF ");
    EXPECT_GT(lexer.pos(), 0u);
}

// A file is read in blocks: tokens, lists and positions that run across a block's end come out
// as the same text read whole gives them.
TEST(KsaLexer, FileBlocksJoinAsTheWholeText) {
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "mesh m" + std::to_string(i) + ":\n  .points = vec3f[2]{ " + std::to_string(i) + ".5 0 -1\n 2 3 4 };\n";
    test::ScratchDir dir;
    const std::string path = dir.write("blocks.ksa", text);
    File in;
    ASSERT_TRUE(in.openReadBinary(String(path.c_str())));
    FileLexer fromFile(in);
    const std::vector<Tok> whole = lex(text);
    const std::vector<Tok> blocks = lex(fromFile);
    ASSERT_EQ(blocks.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i) + ": " + whole[i].text);
        EXPECT_EQ(blocks[i].kind, whole[i].kind);
        EXPECT_EQ(blocks[i].text, whole[i].text);
        EXPECT_EQ(blocks[i].line, whole[i].line);
        EXPECT_EQ(blocks[i].column, whole[i].column);
    }
    EXPECT_EQ(fromFile.pos(), text.size());
}

// A zero byte comes from a file only (a String ends at its first). Anywhere but in a string it
// is damage, a file cut short and zero-filled: an invalid token, shown by its escape. In a
// string it ends the string's text.
TEST(KsaLexer, FileZeroBytesOutsideStringsAreInvalidTokens) {
    using namespace std::string_literals;
    struct Row {
        std::string input;
        std::string tokens;
    };
    const Row rows[] = {
        {"a\0b"s, "2:a 1:INVALID TOKEN (1,1): '\\0' "},
        {"xform a;\n\0\0"s, "2:xform 2:a 18:; 1:INVALID TOKEN (1,9): '\\0' "},
        {"# note\0 more"s, "5:# note 1:INVALID TOKEN (1,6): '\\0' "},
        {"{1\0}"s, "1:INVALID BRACE LIST TOKEN (1,2): '\\0' "},
        {"(1 \0)"s, "1:INVALID PAREN LIST TOKEN (1,3): '\\0' "},
        {"[1\0]"s, "1:INVALID BRACKET LIST TOKEN (1,2): '\\0' "},
        {"\"a\0b\" x"s, "9:\"a 2:x 0:EOF "},
        {"\x01\x7f x"s, "2:x 0:EOF "},
    };
    test::ScratchDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.write("zero.ksa", row.input);
        File in;
        ASSERT_TRUE(in.openReadBinary(String(path.c_str())));
        FileLexer lexer(in);
        EXPECT_EQ(describe(lex(lexer)), row.tokens) << "row " << &row - rows;
    }
}

TEST(KsaLexer, FileThatCannotBeReadIsEmpty) {
    File closed;
    FileLexer lexer(closed);
    EXPECT_EQ(describe(lex(lexer)), "0:EOF ");
}

}  // namespace
}  // namespace zr::kesto_sdk::impl
