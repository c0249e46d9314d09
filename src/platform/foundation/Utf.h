// Utf.h — UTF-8 and UTF-16: validation and conversion, strict and lenient. Thread-safe.
//
// Strict forms refuse ill-formed input (none); lenient forms replace each ill-formed part by
// U+FFFD, one per maximal ill-formed subpart as Unicode recommends (and ICU does), so the same
// input gives the same text whichever library reads it. Well-formed means: no overlong forms, no
// surrogates encoded in UTF-8, nothing above U+10FFFF, no cut sequence; in UTF-16 no unpaired
// surrogate.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Utf {
public:
    Utf() = delete;

    static bool isValidUtf8(std::string_view bytes);
    static bool isValidUtf16(std::u16string_view units);

    static std::optional<std::u16string> toUtf16(std::string_view utf8);
    // Appends the strict conversion of `utf8` to `out`; false (and `out` as it was) when ill-formed.
    static bool appendUtf16Strict(std::u16string& out, std::string_view utf8);
    // The strict conversion written to `out`, which has room for utf8.size() units (a text never
    // has more units than bytes): the number of units written, none when ill-formed.
    static std::optional<size_t> convertUtf16Strict(std::string_view utf8, char16_t* out);
    // The length of the start of `bytes` that the bytes after them cannot change: all of them but
    // a sequence cut at the end. Text read in chunks is checked or converted up to there, the rest
    // carried to the next chunk (an ill-formed tail is left too, and refused with the next).
    static size_t wholeUtf8Prefix(std::string_view bytes);
    static std::u16string toUtf16Lenient(std::string_view utf8);
    static std::optional<std::string> toUtf8(std::u16string_view utf16);
    // The strict conversion written to `out`, which has room for three bytes a unit (no unit takes
    // more): the number of bytes written, none at an unpaired surrogate.
    static std::optional<size_t> convertUtf8Strict(std::u16string_view utf16, char* out);
    static std::string toUtf8Lenient(std::u16string_view utf16);
    // The bytes with every ill-formed part replaced by U+FFFD; valid UTF-8 is answered unchanged.
    static std::string sanitizeUtf8(std::string_view bytes);
    // ISO-8859-1 (Latin-1) text, one byte a character, as UTF-8: every byte stands for the code
    // point of its value, so any bytes convert.
    static std::string fromLatin1(std::string_view bytes);

    // What a lenient reading of UTF-8 meets: the well-formed sequences of more than one byte, and
    // the ill-formed parts (each one U+FFFD).
    struct Census {
        size_t multiByte = 0;
        size_t illFormed = 0;
    };
    // Adds what `bytes` hold to `census`.
    static void censusUtf8(std::string_view bytes, Census& census);
    // The lenient conversion of `utf8` appended to `out`, what it met added to `census`.
    static void appendUtf16Lenient(std::u16string& out, std::string_view utf8, Census& census);

    // The length in UTF-16 units of the lenient conversion (text positions count these).
    static size_t utf16Length(std::string_view utf8);
    // At most `maxBytes` bytes of the text, never cutting a UTF-8 sequence in two.
    static std::string truncateUtf8(std::string_view utf8, size_t maxBytes);
    // The characters (code points) of the text, each ill-formed part counted as the one character
    // the lenient conversion makes of it: what a line of text shows.
    static size_t characterCount(std::string_view utf8);
    // The byte at which character `index` (counted as characterCount counts) begins; the text's
    // size for an index past its last character.
    static size_t byteOfCharacter(std::string_view utf8, size_t index);

    // The code point starting at `bytes[i]` and the bytes it takes; -1 for an ill-formed part,
    // whose length is then that of its maximal subpart (at least 1). `i` < bytes.size().
    struct Decoded {
        char32_t codePoint;
        size_t length;
        bool valid;
    };
    static Decoded decodeUtf8(std::string_view bytes, size_t i);
    static void appendUtf8(std::string& out, char32_t codePoint);
    static void appendUtf16(std::u16string& out, char32_t codePoint);
};

}  // namespace platform
