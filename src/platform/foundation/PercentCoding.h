// PercentCoding.h — "%XX" escapes of URL texts: which bytes stay as they are, encoding (also in
// another charset, through ICU), and decoding, lenient or strict. Thread-safe.
//
//     PercentCoding::encodeComponent("a b/c")   -> "a%20b%2Fc"      (a query value, a path segment)
//     PercentCoding::encodePath("/My Files/x")  -> "/My%20Files/x"  (a path: "/" stays)
//     PercentCoding::decodeComponent("a%2Fb")   -> "a/b"; none for "%zz", "%00" or bytes that are not UTF-8
//
// Decoded text from outside is only a name or a path string: check it with SafePath before it
// touches the file system.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A set of bytes written as they are; every other byte is escaped.
class PercentAllowed {
public:
    constexpr PercentAllowed() = default;
    // The ASCII letters and digits plus the bytes of `chars`.
    static constexpr PercentAllowed alphanumericAnd(std::string_view chars) {
        return PercentAllowed().with(chars).withAlphanumerics();
    }
    // Every byte but those of `chars`.
    static constexpr PercentAllowed allExcept(std::string_view chars) {
        PercentAllowed a;
        for (auto& w : a.bits_) w = ~uint64_t(0);
        return a.without(chars);
    }
    constexpr PercentAllowed with(std::string_view chars) const {
        PercentAllowed a = *this;
        for (unsigned char c : chars) a.bits_[c >> 6] |= uint64_t(1) << (c & 63);
        return a;
    }
    constexpr PercentAllowed without(std::string_view chars) const {
        PercentAllowed a = *this;
        for (unsigned char c : chars) a.bits_[c >> 6] &= ~(uint64_t(1) << (c & 63));
        return a;
    }
    constexpr bool contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }

private:
    constexpr PercentAllowed withAlphanumerics() const {
        PercentAllowed a = *this;
        for (int c = 0; c < 128; ++c)
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                a.bits_[c >> 6] |= uint64_t(1) << (c & 63);
        return a;
    }
    uint64_t bits_[4] = {0, 0, 0, 0};
};

class PercentCoding {
public:
    PercentCoding() = delete;

    using Allowed = PercentAllowed;

    // Letters, digits and "-._~": what any part of a URL may hold unescaped.
    static constexpr Allowed kUnreserved = Allowed::alphanumericAnd("-._~");
    // A path: unreserved, "!$&'()*+,;=" ":@" and "/".
    static constexpr Allowed kPath = Allowed::alphanumericAnd("-._~!$&'()*+,;=:@/");
    // Every character that may stand in a URL: unreserved and every delimiter (but not "%").
    static constexpr Allowed kURL = Allowed::alphanumericAnd("-._~:/?#[]@!$&'()*+,;=");

    // Every byte outside `allowed` as "%XX" (upper-case digits). With `keepEscapes`, a "%" that
    // starts a well-formed escape is kept, so text that is partly escaped already is not escaped
    // twice.
    static std::string encode(std::string_view bytes, const Allowed& allowed, bool keepEscapes = false);
    static std::string encodeComponent(std::string_view bytes) { return encode(bytes, kUnreserved); }
    static std::string encodePath(std::string_view bytes) { return encode(bytes, kPath); }
    // The UTF-8 text converted to `charset` (an ICU converter name: "Shift_JIS", "ISO-8859-1")
    // and then escaped. None when the charset is unknown, or, unless `substitute`, when the text
    // is not UTF-8 or a character has no form in the charset (with `substitute` those become
    // U+FFFD and the charset's substitution character).
    static std::optional<std::string> encodeInCharset(std::string_view utf8, std::string_view charset,
                                                      const Allowed& allowed, bool substitute = false);

    struct DecodeOptions {
        bool plusAsSpace = false;  // "+" means " " (HTML forms, query strings)
        bool strict = false;       // a "%" that starts no well-formed escape fails (else it stays)
        bool rejectNul = false;    // an escaped NUL fails
    };
    // The bytes the escapes stand for; none only under the options' failures.
    static std::optional<std::string> decode(std::string_view text, const DecodeOptions& options);
    // Lenient: every well-formed escape decoded, anything else kept as it stands; the bytes are
    // not checked.
    static std::string decodeLenient(std::string_view text);
    // For a name, path or value from outside: strict escapes, no NUL, and UTF-8 as the result.
    static std::optional<std::string> decodeComponent(std::string_view text, bool plusAsSpace = false);

    static bool isHexDigit(char c) { return hexValue(c) >= 0; }
    static int hexValue(char c);
};

}  // namespace platform
