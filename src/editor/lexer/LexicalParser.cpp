/*
 * Reads single characters and ranges out of the text. Cursor reads respect both the end index and
 * the real text size, because the two are set separately: an end index beyond the text cannot
 * cause a read past it, and one left at 0 makes them yield nothing. The reads that advance do so
 * by one, and only if a character was there.
 */
#include "editor/lexer/LexicalParser.h"

char16_t LexicalParser::currentCharStatic(int64_t index) const {
    if (currentIndex_ >= lastIndex_ || index < 0 || static_cast<size_t>(index) >= text_.size()) return 0;
    return text_[static_cast<size_t>(index)];
}

char16_t LexicalParser::currentCharStatic(std::u16string_view s, int64_t index) {
    return (index >= 0 && static_cast<size_t>(index) < s.size()) ? s[static_cast<size_t>(index)] : 0;
}

char16_t LexicalParser::currentChar() {
    const char16_t c = currentCharStatic();
    if (currentIndex_ < lastIndex_ && static_cast<size_t>(currentIndex_) < text_.size()) ++currentIndex_;
    return c;
}

std::u16string LexicalParser::currentString() {
    if (currentIndex_ >= lastIndex_ || static_cast<size_t>(currentIndex_) >= text_.size()) return {};
    return std::u16string(1, text_[static_cast<size_t>(currentIndex_++)]);
}

std::u16string LexicalParser::currentStringStatic() const {
    if (currentIndex_ >= lastIndex_ || static_cast<size_t>(currentIndex_) >= text_.size()) return {};
    return std::u16string(1, text_[static_cast<size_t>(currentIndex_)]);
}

std::u16string LexicalParser::currentStringStatic(std::u16string_view s, int64_t index) {
    if (index < 0 || static_cast<size_t>(index) >= s.size()) return {};
    return std::u16string(1, s[static_cast<size_t>(index)]);
}

std::u16string LexicalParser::currentRange(platform::Range range, std::u16string_view source) {
    // substr throws for a start beyond the text, so that is answered first; a length that runs
    // over the end is cut by substr itself.
    if (range.location >= source.size()) return {};
    return std::u16string(source.substr(range.location, range.length));
}
