// Base64.h — Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "="
// padding, written on one line or in lines, read strictly or leniently. Thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Base64 {
public:
    Base64() = delete;
    using Bytes = std::vector<uint8_t>;

    // How encoded text is cut into lines. Lines hold whole groups of four characters: a line ends
    // after the group that brings it to `length` characters or more (exactly `length` when it is
    // a multiple of 4). The line break follows every full line, the last one too; a shorter last
    // line gets one only with `breakAfterLastLine`. `length` 0: one line, no break.
    struct Lines {
        size_t length = 0;
        std::string_view lineBreak = "\n";
        bool breakAfterLastLine = false;
    };

    static std::string encode(const void* data, size_t size, const Lines& lines);
    static std::string encode(const Bytes& data, const Lines& lines) { return encode(data.data(), data.size(), lines); }
    static std::string encode(std::string_view bytes, const Lines& lines) {
        return encode(bytes.data(), bytes.size(), lines);
    }
    // On one line.
    static std::string encode(const void* data, size_t size) { return encode(data, size, Lines()); }
    static std::string encode(const Bytes& data) { return encode(data.data(), data.size(), Lines()); }
    static std::string encode(std::string_view bytes) { return encode(bytes.data(), bytes.size(), Lines()); }

    // Strict reading: only alphabet characters, a length that is a multiple of 4, "=" only as the
    // last one or two characters; none for anything else (line breaks included).
    static std::optional<Bytes> decode(std::string_view text);
    // Lenient reading, for text from mail and people: characters outside the alphabet (line
    // breaks, blanks) are skipped and the first "=" ends the reading. A group cut short by "=" or
    // by the end gives what its values hold: one value one byte (its 6 bits shifted up), two
    // values one byte, three values two bytes.
    static Bytes decodeLenient(std::string_view text);
};

}  // namespace platform
