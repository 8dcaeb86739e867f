#include "playlist/name_order.h"

namespace orlina {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII letters fold: other bytes (parts of UTF-8 letters) compare as they are, which keeps
// the order the same whatever the locale.
unsigned char folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Compares the digit runs starting at i and j by value, without converting them, so that runs
// longer than any integer still compare right; moves i and j past the runs.
int compareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    const size_t startA = i, startB = j;
    while (i < a.size() && isDigit(a[i])) ++i;
    while (j < b.size() && isDigit(b[j])) ++j;
    const size_t lengthA = i - startA, lengthB = j - startB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    const int c = a.substr(startA, lengthA).compare(b.substr(startB, lengthB));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The order without the final byte comparison: 0 when the names differ only in letter case or
// in leading zeros.
int compareLoosely(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const int c = compareNumbers(a, i, b, j);
            if (c != 0) return c;
            continue;
        }
        const unsigned char ca = folded(a[i]), cb = folded(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

bool listsBefore(std::string_view a, std::string_view b) {
    const int c = compareLoosely(a, b);
    if (c != 0) return c < 0;
    // string_view compares bytes as unsigned values.
    return a < b;
}

}  // namespace orlina
