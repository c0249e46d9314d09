/*
 * Sorts each triple-quoted block by the character before it, spaces skipped: x = """a""" has "="
 * there and joins the quoted strings, while f("""a""") has "(" and is left to the base class.
 */
#include "editor/languages/PythonFormatParser.h"

void PythonFormatParser::addRangeToMultiline1Items(platform::Range range) {
    if (previousCharSkippingSpaces(static_cast<int64_t>(range.location)) == u'=')
        quotetion1Items_.emplace_back(range, CodeRangeItem::kQuote1);
    else CodeFormatParser::addRangeToMultiline1Items(range);
}

void PythonFormatParser::addRangeToMultiline2Items(platform::Range range) {
    if (previousCharSkippingSpaces(static_cast<int64_t>(range.location)) == u'=')
        quotetion2Items_.emplace_back(range, CodeRangeItem::kQuote2);
    else CodeFormatParser::addRangeToMultiline2Items(range);
}
