/*
 * Compares names byte by byte after folding ASCII letters to upper case, without regard to the
 * locale. Equality is defined through the ordering, so the two cannot disagree.
 */
#include "TMBSourceNameComparison.h"

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}

std::string TMBSourceNameComparison::upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

bool TMBSourceNameComparison::equalIgnoringCase(std::string_view a, std::string_view b) {
    return compareIgnoringCase(a, b) == 0;
}

// Bytes compare as unsigned, so those above 127 order after ASCII on any platform. If one text is
// a prefix of the other, the shorter comes first: "bdmv" against "BDMV/STREAM" gives -1.
int TMBSourceNameComparison::compareIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ca = static_cast<unsigned char>(upper(a[i]));
        const unsigned char cb = static_cast<unsigned char>(upper(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
