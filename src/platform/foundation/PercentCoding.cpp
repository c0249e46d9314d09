/*
 * Escaping and unescaping work byte by byte here, with no notion of characters. encode() is the
 * single writer of escapes: encodeInCharset() first turns the text into the charset's bytes and
 * then hands them over. decode() is the single reader, and the lenient and component variants only
 * choose its options and check its result. No state is kept between calls.
 */
#include "platform/foundation/PercentCoding.h"

#include <unicode/ucnv.h>

#include <memory>

#include "platform/foundation/Utf.h"

namespace platform {

// The -1 for a non-digit is what isHexDigit() tests, so decode() calls this for arithmetic only
// after that test has passed.
int PercentCoding::hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentCoding::encode(std::string_view bytes, const Allowed& allowed, bool keepEscapes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up give valid indexes into hex: 0xE9 gives 14 and 9,
        // written "%E9".
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool keptEscape =
            keepEscapes && c == '%' && i + 2 < bytes.size() && isHexDigit(bytes[i + 1]) && isHexDigit(bytes[i + 2]);
        // With keepEscapes a stray "%" is escaped even when the set allows it: "%41%" becomes
        // "%41%25".
        if (keptEscape || (allowed.contains(c) && (c != '%' || !keepEscapes))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> PercentCoding::encodeInCharset(std::string_view utf8, std::string_view charset,
                                                          const Allowed& allowed, bool substitute) {
    std::optional<std::u16string> units = substitute ? std::optional(Utf::toUtf16Lenient(utf8)) : Utf::toUtf16(utf8);
    if (!units) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(std::string(charset).c_str(), &status),
                                                            ucnv_close);
    if (U_FAILURE(status) || !conv) return std::nullopt;
    // ICU substitutes unmappable characters by default; the stop callback turns them into a
    // failure status instead.
    if (!substitute) ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const auto* src = reinterpret_cast<const UChar*>(units->data());
    const auto length = static_cast<int32_t>(units->size());
    // Room for the longest possible output plus the terminating NUL; the resize below cuts it to
    // the bytes really written.
    std::string bytes(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(conv.get()))) + 1,
                      '\0');
    int32_t n = ucnv_fromUChars(conv.get(), bytes.data(), static_cast<int32_t>(bytes.size()), src, length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    bytes.resize(static_cast<size_t>(n));
    // The set is applied to the charset's bytes, not to the characters: "é" in ISO-8859-1 is the
    // one byte E9 and gives "%E9", where UTF-8 would give "%C3%A9".
    return encode(bytes, allowed);
}

std::optional<std::string> PercentCoding::decode(std::string_view text, const DecodeOptions& options) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && options.plusAsSpace) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            const char byte = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            if (byte == '\0' && options.rejectNul) return std::nullopt;
            out += byte;
            // Skips the two digits. Decoded bytes are never scanned again, so "%2541" gives "%41"
            // and not "A".
            i += 2;
        } else if (c == '%' && options.strict) {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

// The dereference holds because the default options switch off both paths on which decode()
// returns none.
std::string PercentCoding::decodeLenient(std::string_view text) { return *decode(text, {}); }

std::optional<std::string> PercentCoding::decodeComponent(std::string_view text, bool plusAsSpace) {
    auto bytes = decode(text, {.plusAsSpace = plusAsSpace, .strict = true, .rejectNul = true});
    // UTF-8 can be checked only after decoding, as one character may span several escapes:
    // "%C3%A9" passes, "%C3" alone does not.
    if (!bytes || !Utf::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

}  // namespace platform
