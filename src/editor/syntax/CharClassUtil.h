// CharClassUtil.h — character classes and small text operations on UTF-16 units, as the syntax
// reader and the scanners need them: white space and line breaks as the platform's character sets
// define them, letters and digits by the C library's rules below 128 and by ICU above, and
// lower-casing and case-insensitive comparison through ICU.
//
// Thread-safe (no state).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class CharClassUtil {
public:
    CharClassUtil() = delete;

    // Tab and the space separators (U+0020, U+00A0, U+2000...), no line breaks.
    static bool isWhiteSpace(char16_t c) {
        if (c < 128) return c == u' ' || c == u'\t';
        return isNonAsciiWhiteSpace(c);
    }
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static bool isLineBreak(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
    static bool isWhiteOrLineBreak(char16_t c) { return isLineBreak(c) || isWhiteSpace(c); }
    static bool isLetter(char16_t c) {
        if (c < 128) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return isNonAsciiLetter(c);
    }
    static bool isDigit(char16_t c) {
        if (c < 128) return c >= u'0' && c <= u'9';
        return isNonAsciiDigit(c);
    }
    static bool isAsciiLetter(char16_t c) { return c < 128 && isLetter(c); }

    // Full lower-case mapping (root locale); ASCII text takes a fast path.
    static std::u16string toLower(std::u16string_view text);
    // Lower-cases into `out` (reusing its storage); answers `text` itself when it has nothing to
    // lower, so callers probing tables avoid a copy.
    static std::u16string_view toLower(std::u16string_view text, std::u16string& out);
    // Default case folding (the key under which names compare ignoring case).
    static std::u16string foldCase(std::u16string_view text);
    // Equal under default case folding.
    static bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);
    // `text` begins with `prefix` under default case folding.
    static bool hasPrefixIgnoreCase(std::u16string_view text, std::u16string_view prefix);
    // Without white space and line breaks at both ends.
    static std::u16string_view trim(std::u16string_view text);
    // Without the given characters at both ends.
    static std::u16string_view trimChars(std::u16string_view text, std::u16string_view chars);

private:
    static bool isNonAsciiWhiteSpace(char16_t c);
    static bool isNonAsciiLetter(char16_t c);
    static bool isNonAsciiDigit(char16_t c);
};
