/*
 * Adds regular expressions and here-documents to the base scan. Each attempt starts at the cursor;
 * a success records one quotation item and leaves the cursor behind it, a failure leaves the
 * cursor where it was. Closing words of here-documents are looked up in an index of line starts,
 * built on first need and reset by parserStart, so that it never outlives the text it was made
 * from.
 */
#include "editor/languages/RubyFormatParser.h"

bool RubyFormatParser::scanOtherPattern() {
    const char16_t c = currentCharStatic();
    if ((c == u'%' || c == u'/') && scanRegularExpression()) return true;
    if (c == u'<' && matchesAt(currentIndex_, u"<<")) return scanHereDocuments();
    return false;
}

bool RubyFormatParser::scanRegularExpression() {
    const int64_t start = currentIndex_;
    if (currentCharStatic() == u'%') {
        if (!matchesAt(start, u"%r{")) return false;
        // The search starts behind the three characters of the opening marker, and without a
        // closing brace nothing is recorded.
        const int64_t close = findMarker(u"}", start + 3);
        if (close < 0) return false;
        currentIndex_ = close + 1;
        quotetion1Items_.emplace_back(
            platform::Range{static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)},
            CodeRangeItem::kPattern);
        return true;
    }
    const char16_t right = previousOneChar();
    if (CharClassUtil::isLetter(right) || CharClassUtil::isDigit(right)) return false;  // a division: "a/b"
    const char16_t before = previousCharSkippingSpaces(start);
    // In "x = /ab/" the character before is "=", so the slash opens an expression; in "4 / 2" it
    // is a digit, which is neither in this set nor a letter, so the slash divides.
    bool opens = before == 0 || std::u16string_view(u"\n(,:;=?~").find(before) != std::u16string_view::npos;
    // After a word, "/" opens an expression only when something other than white space follows it,
    // as Ruby reads "puts /ab/" but "a / b" is a division.
    if (!opens && CharClassUtil::isLetter(before))
        opens = !CharClassUtil::isWhiteOrLineBreak(getNextOneChar()) && getNextOneChar() != 0;
    if (!opens) return false;
    quotetion1Items_.emplace_back(scanQuoteWithChar(u'/', false), CodeRangeItem::kPattern);
    return true;
}

// Each round reads one marker and the place of its closing word; a comma followed by another "<<"
// starts the next round. For "foo(<<A, <<B)" a single item runs from the first "<<" to the end of
// the closing word farthest down.
bool RubyFormatParser::scanHereDocuments() {
    const int64_t start = currentIndex_;
    int64_t at = start;
    int64_t end = -1;
    while (true) {
        int64_t i = at + 2;
        std::u16string_view word;
        int64_t written;
        const char16_t q = currentCharStatic(i);
        if (q == u'"' || q == u'\'') {
            int64_t j = i + 1;
            while (j < lastIndex_ && t_[j] != q && t_[j] != u'\n') ++j;
            // An empty word or a quote left open on its line ends the chain, but here-documents
            // found in earlier rounds still count.
            if (j >= lastIndex_ || t_[j] != q || j == i + 1) break;
            word = std::u16string_view(t_ + i + 1, static_cast<size_t>(j - i - 1));
            written = j + 1;
        } else {
            int64_t j = i;
            while (j < lastIndex_ && !splitCharacterSets_.contains(t_[j])) ++j;
            word = std::u16string_view(t_ + i, static_cast<size_t>(j - i));
            written = j;
        }
        // "list << item" appends: without a word there is no here-document.
        if (word.empty()) break;
        const int64_t found = findClosingLine(word, written);
        if (found < 0) break;
        // The place found is that of the line break, hence the extra one: a break at 20 before
        // "EOS" puts the end at 24.
        const auto markerSize = static_cast<int64_t>(word.size()) + 1;
        // Each word is searched from behind its own marker, so a later one may close higher up;
        // the maximum keeps the farthest end.
        end = std::max(end, found + markerSize);
        int64_t k = written;
        while (k < lastIndex_ && CharClassUtil::isWhiteSpace(t_[k])) ++k;
        if (currentCharStatic(k) != u',') break;
        ++k;
        while (k < lastIndex_ && CharClassUtil::isWhiteSpace(t_[k])) ++k;
        if (!matchesAt(k, u"<<")) break;
        at = k;
    }
    if (end < 0) {
        currentIndex_ = start;
        return false;
    }
    currentIndex_ = end;
    quotetion1Items_.emplace_back(platform::Range{static_cast<uint64_t>(start), static_cast<uint64_t>(end - start)},
                                  CodeRangeItem::kQuote1);
    return true;
}

int64_t RubyFormatParser::findClosingLine(std::u16string_view word, int64_t from) {
    auto search = [&] {
        std::u16string marker = u"\n";
        marker += word;
        return findMarker(marker, from);
    };
    // A quoted word may hold delimiters; only a bare one can be looked up by the lines' first words.
    for (char16_t c : word)
        if (splitCharacterSets_.contains(c)) return search();
    if (!lineStarts_.isBuilt()) {
        lineStarts_.build(t_, originIndex_, lastIndex_, splitCharacterSets_);
        if (markerSearch_) markerSearch_->count(static_cast<uint64_t>(lastIndex_ - originIndex_));
    }
    // The step counter runs on across lookups, so the difference charges this lookup alone.
    const uint64_t before = lineStarts_.steps();
    const int64_t found = lineStarts_.find(word, from);
    if (markerSearch_) markerSearch_->count(lineStarts_.steps() - before);
    // When the index declines the lookup, the plain marker search gives the answer instead.
    return found == LineStartIndex::kTooManyWords ? search() : found;
}
