/*
 * Searches UTF-16 text in place, folding only A to Z as it compares, so no lowered copy is made.
 */
#include "editor/syntax/StxText.h"

namespace {
char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

size_t StxText::findIgnoringAsciiCase(std::u16string_view text, std::u16string_view pattern, size_t from) {
    // The range check precedes the subtraction, which would wrap around for a `from` past the end.
    if (pattern.empty() || from >= text.size() || text.size() - from < pattern.size()) return text.size();
    const char16_t first = lowerAscii(pattern[0]);
    for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
        if (lowerAscii(text[i]) != first) continue;
        size_t k = 1;
        while (k < pattern.size() && lowerAscii(text[i + k]) == lowerAscii(pattern[k])) ++k;
        if (k == pattern.size()) return i;
    }
    return text.size();
}
