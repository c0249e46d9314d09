/*
 * Collects regular-expression literals during the scan and later turns each into a style run.
 */
#include "editor/languages/JSFormatParser.h"

bool JSFormatParser::scanOtherPattern() {
    if (currentCharStatic() != u'/') return false;
    const char16_t before = previousCharSkippingSpaces(currentIndex_);
    // In "a / b" the character before is "a", so the slash is no pattern; 0 means nothing precedes
    // it.
    if (before != 0 && std::u16string_view(u"\n(,:;=?").find(before) == std::u16string_view::npos) return false;
    otherPatternItems_.emplace_back(scanQuoteWithChar(u'/', false), CodeRangeItem::kPattern);
    return true;
}

void JSFormatParser::setOtherAttributesToTextStorage(std::vector<AttributeRun>& runs) const {
    for (const auto& item : otherPatternItems_) runs.push_back({item.range(), CodeStyle::Other});
}
