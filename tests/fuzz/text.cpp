// Outside text through the escapes, UTF-8 checks, comment stripping, natural order and names:
// up to three lines, each one text. Escaping reads back to the text, cleaned text is valid
// UTF-8, natural order is a strict weak order, and the names made are simple identifiers.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/values/String.h"

namespace {

using zr::String;

int sign(int v) { return (v > 0) - (v < 0); }

void oneText(const String& s) {
    KESTO_FUZZ_CHECK(s.escape().unescape() == s);
    KESTO_FUZZ_CHECK(s.escapeHex(true).unescapeHex() == s);
    KESTO_FUZZ_CHECK(s.escapeHex(false).unescapeHex() == s);
    const String clean = s.cleanUtf8();
    KESTO_FUZZ_CHECK(clean.isValidUtf8());
    if (s.isValidUtf8()) {
        KESTO_FUZZ_CHECK(clean == s);
        KESTO_FUZZ_CHECK(s.reverse(false).reverse(false) == s);
    }
    KESTO_FUZZ_CHECK(s.ulen() <= s.len());
    KESTO_FUZZ_CHECK(s.reverse(true).reverse(true) == s);
    KESTO_FUZZ_CHECK(!s.removeUtf8Bom().startsWith("\xEF\xBB\xBF"));
    (void)s.stripComments();
    (void)s.capitalized(false);
    (void)s.uncapitalized(false);
    (void)s.titleCased();
    (void)s.sentenceCased();
    KESTO_FUZZ_CHECK(s.toSimpleCID().isSimpleCID());

    String base;
    uint64_t value = 0;
    if (s.splitSeq(base, value)) {
        KESTO_FUZZ_CHECK(base.len() < s.len() && (base.isEmpty() || s.startsWith(base)));
        KESTO_FUZZ_CHECK(s.seqBase() == base && s.seqValue() == value);
    } else if (!String::isDigit(s[s.len() ? s.len() - 1 : 0])) {
        // (Trailing digits too many for 64 bits fail as their reading does.)
        KESTO_FUZZ_CHECK(base == s && value == ~uint64_t(0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<String> texts;
    for (const std::string& line : zr::fuzz::split(input, '\n', 3)) texts.push_back(String(line.c_str()));
    for (const String& s : texts) oneText(s);
    while (texts.size() < 3) texts.push_back(texts.back());

    for (const String& a : texts) {
        KESTO_FUZZ_CHECK(a.compareNatural(a) == 0);
        for (const String& b : texts) {
            const int ab = a.compareNatural(b);
            KESTO_FUZZ_CHECK(ab >= -1 && ab <= 1 && ab == -b.compareNatural(a));
            KESTO_FUZZ_CHECK(ab == sign(String::compareNatural(a.buf(), b.buf())));
            for (const String& c : texts) {
                const int bc = b.compareNatural(c), ac = a.compareNatural(c);
                if (ab < 0 && bc < 0) KESTO_FUZZ_CHECK(ac < 0);
                if (ab == 0 && bc == 0) KESTO_FUZZ_CHECK(ac == 0);
                if (ab == 0 && bc < 0) KESTO_FUZZ_CHECK(ac < 0);
                if (ab < 0 && bc == 0) KESTO_FUZZ_CHECK(ac < 0);
            }
        }
    }
    return 0;
}
