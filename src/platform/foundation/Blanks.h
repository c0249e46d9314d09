// Blanks.h — the blanks at the two ends of a text, and the text without them. Each reader of
// outside text trims the set of blanks its format names, so the sets are named here once: HTTP's
// optional white space, the ASCII blanks, and the Unicode blanks of a text a person typed.
// Thread-safe (no state).
#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

class Blanks {
public:
    Blanks() = delete;

    // Space and horizontal tab: HTTP's optional white space (around a header's value, its list
    // items and parameters), and the blanks inside one line of text, whose breaks stay.
    static constexpr std::string_view kHttpWhitespace = " \t";
    // Space, tab, line feed, vertical tab, form feed and carriage return: what the C library calls
    // space in the "C" locale, whatever the process locale is. No byte above 0x7F is one.
    static constexpr std::string_view kAscii = " \t\n\v\f\r";

    // `text` without the bytes of `blanks` at its start and its end (at one end only for the
    // Start and End forms); the empty text when nothing else is left. The answer views `text`.
    static constexpr std::string_view trimmed(std::string_view text, std::string_view blanks) {
        return trimmedEnd(trimmedStart(text, blanks), blanks);
    }
    static constexpr std::string_view trimmedStart(std::string_view text, std::string_view blanks) {
        const size_t first = text.find_first_not_of(blanks);
        return first == std::string_view::npos ? std::string_view() : text.substr(first);
    }
    static constexpr std::string_view trimmedEnd(std::string_view text, std::string_view blanks) {
        const size_t last = text.find_last_not_of(blanks);
        return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    }

    // The Unicode blanks: tab, the space separators (general category Zs: U+0020, U+00A0, U+1680,
    // U+2000 to U+200A, U+202F, U+205F, U+3000) and the line breaks (U+000A to U+000D, U+0085,
    // U+2028, U+2029). A zero-width space (U+200B) or a byte-order mark is no blank.
    static bool isUnicodeBlank(char32_t c);
    // `utf8` without the Unicode blanks at its two ends. An ill-formed byte is no blank: it ends
    // the trimming, and every byte kept stays as it is. The answer views `utf8`.
    static std::string_view trimmedUnicode(std::string_view utf8);
};

}  // namespace platform
