/*
 * Sets the symbol that ends a PHP stretch and recognises here-documents with a three-letter word.
 */
#include "editor/languages/PhpFormatParser.h"

void PhpFormatParser::initPara() {
    CodeFormatParser::initPara();
    endSymbol_ = u"?>";
    isNeedEndSymbol_ = true;
}

bool PhpFormatParser::scanOtherPattern() {
    const int64_t start = currentIndex_;
    // Ten units are the shortest match: "<<<", the word, then the word with its semicolon. This
    // also keeps the loop below inside the stretch.
    if (lastIndex_ - start < 10 || !matchesAt(start, u"<<<")) return false;
    for (int64_t k = start + 3; k < start + 6; ++k)
        if (!CharClassUtil::isLetter(t_[k])) return false;
    std::u16string closer(t_ + start + 3, 3);
    closer += u';';
    const int64_t at = findMarker(closer, start + 6);
    if (at < 0) return false;
    currentIndex_ = at + 4;
    quotetion1Items_.emplace_back(
        platform::Range{static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)},
        CodeRangeItem::kQuote1);
    return true;
}
