// The character and cursor operations of CodeFormatParser.
#include <algorithm>

#include "editor/highlight/CodeFormatParser.h"

// Hands out one unit and moves the cursor past it. At lastIndex_, at the end of the text or with a
// negative cursor the result is empty and the cursor stays put.
std::u16string CodeFormatParser::currentString() {
    if (currentIndex_ >= lastIndex_ || currentIndex_ >= len_ || currentIndex_ < 0) return {};
    return std::u16string(1, t_[currentIndex_++]);
}

std::u16string CodeFormatParser::currentStringStatic() const {
    const char16_t c = currentCharStatic();
    // A zero unit inside the scanned part still comes back as a one-unit string; the result is
    // empty only when the cursor has reached lastIndex_ as well.
    return c == 0 && currentIndex_ >= lastIndex_ ? std::u16string() : std::u16string(1, t_[currentIndex_]);
}

std::u16string CodeFormatParser::currentStringStatic(std::u16string_view s, int64_t index) {
    if (index < 0 || static_cast<size_t>(index) >= s.size()) return {};
    return std::u16string(1, s[static_cast<size_t>(index)]);
}

std::u16string CodeFormatParser::currentRange(platform::Range range) const { return std::u16string(view(range)); }

std::u16string CodeFormatParser::currentRange(platform::Range range, std::u16string_view source) {
    return std::u16string(CodeElement::textOf(range, source));
}

// The unit at index itself is not examined. The search ends at lastIndex_ as well as at the end of
// the text, so 0 means none within the current scan.
char16_t CodeFormatParser::getNextCharIgnoreWhiteSpace(int64_t index) const {
    for (int64_t i = std::max<int64_t>(index + 1, 0); i < lastIndex_ && i < len_; ++i)
        if (!CharClassUtil::isWhiteOrLineBreak(t_[i])) return t_[i];
    return 0;
}

// The test picks the units to pass over; the nearest one left of index that fails it is the
// result.
char16_t CodeFormatParser::previousOneCharWithCondition(const CharTest& test, int64_t index) const {
    // The first character of the text is never examined.
    for (int64_t i = std::min(index, len_) - 1; i >= 1; --i)
        if (!test(t_[i])) return t_[i];
    return 0;
}

char16_t CodeFormatParser::previousCharSkippingSpaces(int64_t index) const {
    for (int64_t i = std::min(index, len_) - 1; i >= 1; --i)
        if (!CharClassUtil::isWhiteSpace(t_[i])) return t_[i];
    return 0;
}

char16_t CodeFormatParser::previousCharIgnoreWhiteSpace(int64_t index) const {
    for (int64_t i = std::min(index, len_) - 1; i >= 1; --i)
        if (!CharClassUtil::isWhiteOrLineBreak(t_[i])) return t_[i];
    return 0;
}

// Finds compareCh only if it is the nearest unit left of index that the test does not skip. With a
// test for spaces, u'=' and index 5, "a =  " gives 2, while in "a b  " the b ends the search with
// -1.
int64_t CodeFormatParser::previousCharWithCondition(const CharTest& test, char16_t compareCh, int64_t index) const {
    for (int64_t i = std::min(index, len_) - 1; i >= 1; --i) {
        if (test(t_[i])) continue;
        return t_[i] == compareCh ? i : -1;
    }
    return -1;
}

char16_t CodeFormatParser::skipWhiteChar() {
    while (currentIndex_ < lastIndex_ && emptyCharsSet_.contains(t_[currentIndex_])) ++currentIndex_;
    return currentCharStatic();
}

char16_t CodeFormatParser::skipSpaceNoNewLineChar() {
    while (currentIndex_ < lastIndex_ && whiteSpaceCharset_.contains(t_[currentIndex_])) ++currentIndex_;
    return currentCharStatic();
}

char16_t CodeFormatParser::skipDeliterChar() {
    while (currentIndex_ < lastIndex_ && splitCharacterSets_.contains(t_[currentIndex_])) ++currentIndex_;
    return currentCharStatic();
}

void CodeFormatParser::skipNotAlphaOrUnderline() {
    while (currentIndex_ < lastIndex_ && !isCurrentAlphaOrUnderLine(t_[currentIndex_])) ++currentIndex_;
}

// The cursor moves only on a match, so a caller can try several keywords in turn from the same
// place.
platform::Range CodeFormatParser::scanKeywords(std::u16string_view s) {
    if (!matchesAt(currentIndex_, s)) return zeroRange();
    const platform::Range r{static_cast<uint64_t>(currentIndex_), s.size()};
    currentIndex_ += static_cast<int64_t>(s.size());
    return r;
}

// Only range.location counts, not the length. Going left from it, whichever character is met first
// decides: "<a b" with location 4, u'<' and u'>' gives {0, 4}, while a nearer u'>' would give the
// zero range.
platform::Range CodeFormatParser::foundFirstPriority(platform::Range range, char16_t first, char16_t second) const {
    const int64_t from = std::min<int64_t>(static_cast<int64_t>(range.location), len_);
    for (int64_t i = from - 1; i >= 0; --i) {
        if (t_[i] == first) return {static_cast<uint64_t>(i), static_cast<uint64_t>(from - i)};
        if (t_[i] == second) return zeroRange();
    }
    return zeroRange();
}

// Moves the cursor back to the start of the name and returns the range from there to the old
// cursor. If the test stops at spaces, "ab cd" with the cursor at 5 gives {3, 2}.
platform::Range CodeFormatParser::scanPreviousElementName(const CharTest& test) {
    const int64_t from = std::clamp<int64_t>(currentIndex_, 0, len_);
    int64_t i = std::min(from, len_ - 1);
    int64_t start = 0;
    for (; i > 0; --i) {
        if (test(t_[i])) {
            // The walk begins on the cursor's own unit; if that one is a stop, i + 1 would lie
            // past the cursor and the length would wrap below zero.
            start = std::min(i + 1, from);
            break;
        }
    }
    currentIndex_ = start;
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(from - start)};
}

std::u16string CodeFormatParser::previousStringBySplitChar(std::u16string_view text, int64_t index) const {
    index = std::min<int64_t>(index, static_cast<int64_t>(text.size()));
    if (index <= 0) return {};
    // Looks back at most 50 units, which bounds the cost on long unbroken text. Without a split
    // character among them, the whole window is returned.
    const int64_t from = std::max<int64_t>(0, index - 50);
    int64_t start = from;
    for (int64_t i = index - 1; i >= from; --i) {
        if (splitCharacterSets_.contains(text[static_cast<size_t>(i)])) {
            start = i + 1;
            break;
        }
    }
    return std::u16string(text.substr(static_cast<size_t>(start), static_cast<size_t>(index - start)));
}
