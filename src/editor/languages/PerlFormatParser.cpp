/*
 * Recognises Perl constructs by the character at the current position, before which the
 * here-document and "=" cases look for their closer through findMarker. What matches is recorded
 * as a quote or a block comment, and true tells the caller that it was taken.
 */
#include "editor/languages/PerlFormatParser.h"

bool PerlFormatParser::scanOtherPattern() {
    const char16_t c = currentCharStatic();
    if (c == u'_' && matchesAt(currentIndex_, u"__END__")) {
        // Everything after the end marker is data.
        multilineComment1Items_.emplace_back(
            platform::Range{static_cast<uint64_t>(currentIndex_), static_cast<uint64_t>(lastIndex_ - currentIndex_)},
            CodeRangeItem::kBlockComment1);
        currentIndex_ = lastIndex_;
        return true;
    }
    if (c == u'/') {
        const char16_t before = previousCharSkippingSpaces(currentIndex_);
        // The letters m, r and s let the slash of "m/", "qr/" and "s/" open a pattern; in "$x / 2"
        // the "x" is not listed, so it does not.
        if (before == 0 || std::u16string_view(u"\n(,:;=?mrs~").find(before) != std::u16string_view::npos) {
            quotetion1Items_.emplace_back(scanQuoteWithChar(u'/', false), CodeRangeItem::kPattern);
            return true;
        }
        return false;
    }
    if (c == u'<' && matchesAt(currentIndex_, u"<<")) return scanHereDocument();
    if (c == u'=') return parseEqualSymbol();
    return false;
}

bool PerlFormatParser::scanHereDocument() {
    const int64_t start = currentIndex_;
    const int64_t i = start + 2;
    auto letters = [&](int64_t from) {
        // The bound is tested before the unit is read, so a word cut off by the end of the stretch
        // is no match.
        for (int64_t k = from; k < from + 3; ++k)
            if (k >= lastIndex_ || !CharClassUtil::isLetter(t_[k])) return false;
        return true;
    };
    int64_t wordStart, afterWord;
    const char16_t q = currentCharStatic(i);
    // With "<<" at 10 and a quoted word, the quotes are at 12 and 16, the word at 13 to 15, and
    // the search starts at 17.
    if ((q == u'"' || q == u'\'') && letters(i + 1) && currentCharStatic(i + 4) == q) {
        wordStart = i + 1;
        afterWord = i + 5;
    } else if (letters(i)) {
        wordStart = i;
        afterWord = i + 3;
    } else {
        return false;
    }
    const int64_t at = findMarker(std::u16string_view(t_ + wordStart, 3), afterWord);
    // Nothing has been moved or recorded yet, so an unclosed "<<" is left as it was found.
    if (at < 0) return false;
    currentIndex_ = at + 3;
    quotetion1Items_.emplace_back(
        platform::Range{static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)},
        CodeRangeItem::kQuote1);
    return true;
}

bool PerlFormatParser::parseEqualSymbol() {
    const int64_t start = currentIndex_;
    if (start == 0 || t_[start - 1] == u'\n') {
        // Documentation from a line that starts with "=" through "=cut".
        const int64_t at = findMarker(u"\n=cut", start);
        // The 5 units are the line feed and "=cut"; without them the block runs to the end of the
        // stretch.
        currentIndex_ = at < 0 ? lastIndex_ : at + 5;
        multilineComment1Items_.emplace_back(
            platform::Range{static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)},
            CodeRangeItem::kBlockComment1);
        return true;
    }
    if (getNextOneChar() != u'>') return false;
    currentIndex_ += 2;
    skipWhiteChar();
    if (currentCharStatic() != u'q' || getNextOneChar() != u'{') return false;
    // The item starts at the brace, not the "q": in "=> q{ab}" from 0 it covers 4 to 7.
    const int64_t open = currentIndex_ + 1;
    const int64_t close = findMarker(u"}", open + 1);
    if (close < 0) return false;
    currentIndex_ = close + 1;
    quotetion1Items_.emplace_back(
        platform::Range{static_cast<uint64_t>(open), static_cast<uint64_t>(currentIndex_ - open)},
        CodeRangeItem::kQuote1);
    return true;
}
