#include "usd/stage/DictionaryOrder.h"

namespace zr::usd {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

bool dictionaryLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    int caseOrder = 0;  // the first difference in case, kept for a tie
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t zi = i, zj = j;
            while (zi < a.size() && a[zi] == '0') ++zi;
            while (zj < b.size() && b[zj] == '0') ++zj;
            size_t ei = zi, ej = zj;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Values first: a longer run without its zeros is the larger number.
            if (ei - zi != ej - zj) return ei - zi < ej - zj;
            for (size_t k = 0; k < ei - zi; ++k)
                if (a[zi + k] != b[zj + k]) return a[zi + k] < b[zj + k];
            // Equal values: fewer leading zeros first.
            if (zi - i != zj - j) return zi - i < zj - j;
            i = ei;
            j = ej;
            continue;
        }
        char x = upper(a[i]), y = upper(b[j]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        if (!caseOrder && a[i] != b[j]) caseOrder = a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return caseOrder < 0;
}

}  // namespace zr::usd
