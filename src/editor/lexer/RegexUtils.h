// RegexUtils.h — regular-expression patterns for quoted strings and comments, as text for ICU's
// regular expressions.
//
// Thread-safe (no state).
#pragma once
#include <string>

class RegexUtils {
public:
    RegexUtils() = delete;

    // A double-quoted string with backslash escapes, as one capture group.
    static std::string regexDoubleQuoteString();
    // The same for single quotes.
    static std::string regexQuoteString();
    // A C block comment: "(\/\*.*?\*\/)".
    static std::string commonMultilinePattern();
    // A backslash before every character of `text`.
    static std::string transformStringToPattern(const std::string& text);
    // "\s*(<on>[\s\S]*?<off>)\s*" with both markers escaped.
    static std::string commentOn(const std::string& cmtOn, const std::string& cmtOff);
    // "^[^\n]*(<marker>[^\n]*?)$" with the marker escaped.
    static std::string lineComment(const std::string& marker);
    // A string between `quote`s in which `escape` (a prefix such as a backslash) escapes any
    // character.
    static std::string regexQuoteString(const std::string& quote, const std::string& escape);
    // Either quote's pattern ("a|b"); one of them when the other is empty; a lone double quote when
    // both are.
    static std::string regexQuoteString(const std::string& quote1, const std::string& quote2,
                                        const std::string& escape);
    // "(double|single)".
    static std::string regexQuoteForJsString();
};
