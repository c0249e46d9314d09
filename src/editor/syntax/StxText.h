// StxText.h — the line and search primitives of the syntax-definition reader.
//
// Thread-safe (no state).
#pragma once
#include <string>
#include <string_view>

class StxText {
public:
    StxText() = delete;

    // Calls `fn` with every line of `text` without its terminator. Lines end at "\r\n", "\n",
    // "\r", U+0085, U+2028 or U+2029 (the line ends of regular expressions); a final line without
    // terminator counts, an empty text has no line.
    template <typename F>
    static void forEachLine(std::u16string_view text, F&& fn) {
        size_t start = 0;
        const size_t n = text.size();
        while (start < n) {
            size_t i = start;
            while (i < n && !isLineEnd(text[i])) ++i;
            fn(text.substr(start, i - start));
            if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    static bool isLineEnd(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

    // The first occurrence of `pattern` (ASCII) at or after `from`, letters compared without case;
    // text.size() when there is none.
    static size_t findIgnoringAsciiCase(std::u16string_view text, std::u16string_view pattern, size_t from);
};
