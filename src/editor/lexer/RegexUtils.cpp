/*
 * Puts together pattern text from fixed pieces and the caller's markers; nothing is compiled here.
 * Comment markers are escaped code point by code point, whereas quotes and the escape prefix go in
 * as given and must already suit a pattern.
 */
#include "editor/lexer/RegexUtils.h"

#include <string_view>

namespace {
// The code points of UTF-8 text, each as its own bytes.
template <typename F>
void forEachCodePoint(const std::string& text, F&& fn) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so two
        // bytes. A byte that fits no form is passed on alone.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the text is shortened to the bytes that remain.
        if (i + n > text.size()) n = text.size() - i;
        fn(std::string_view(text).substr(i, n));
        i += n;
    }
}
}  // namespace

std::string RegexUtils::regexDoubleQuoteString() { return regexQuoteString("\"", "\\"); }

std::string RegexUtils::regexQuoteString() { return regexQuoteString("'", "\\"); }

std::string RegexUtils::commonMultilinePattern() { return "(\\/\\*.*?\\*\\/)"; }

std::string RegexUtils::transformStringToPattern(const std::string& text) {
    std::string out;
    forEachCodePoint(text, [&](std::string_view cp) {
        out += '\\';
        out += cp;
    });
    return out;
}

std::string RegexUtils::commentOn(const std::string& cmtOn, const std::string& cmtOff) {
    // "[\s\S]" also matches line breaks, and the lazy "*?" stops at the first closing marker.
    return "\\s*(" + transformStringToPattern(cmtOn) + "[\\s\\S]*?" + transformStringToPattern(cmtOff) + ")\\s*";
}

std::string RegexUtils::lineComment(const std::string& marker) {
    return "^[^\\n]*(" + transformStringToPattern(marker) + "[^\\n]*?)$";
}

std::string RegexUtils::regexQuoteString(const std::string& quote, const std::string& escape) {
    // "(%@%@[^%@%@%@]*(?:\\.[^%@%@%@]*)*%@%@)" filled with: prefix, quote, quote, prefix, prefix,
    // quote, prefix, prefix, prefix, quote.
    const std::string& p = escape;
    const std::string& q = quote;
    // With a double quote and a backslash the prefix escapes both outer quotes, and doubled inside
    // the class it excludes one backslash, so an escaped quote is taken by the middle group and
    // does not end the string.
    return "(" + p + q + "[^" + q + p + p + "]*(?:\\\\.[^" + q + p + p + "]*)*" + p + q + ")";
}

std::string RegexUtils::regexQuoteString(const std::string& quote1, const std::string& quote2,
                                         const std::string& escape) {
    if (quote1.empty() && quote2.empty()) return "\"";
    if (quote1.empty()) return regexQuoteString(quote2, escape);
    if (quote2.empty()) return regexQuoteString(quote1, escape);
    return regexQuoteString(quote1, escape) + "|" + regexQuoteString(quote2, escape);
}

std::string RegexUtils::regexQuoteForJsString() {
    return "(" + regexDoubleQuoteString() + "|" + regexQuoteString() + ")";
}
