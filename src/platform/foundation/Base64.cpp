/*
 * Turns bytes into Base64 text and back, moving three bytes at a time through four 6-bit values.
 * kAlphabet maps a value to its character and valueOf maps it back, so the two must stay in step.
 * Both readers share valueOf but treat bad input differently: decode gives up the whole text,
 * while decodeLenient skips what it does not know and keeps what it has.
 */
#include "platform/foundation/Base64.h"

namespace platform {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The ranges follow the order of kAlphabet: 'a' is 26 and '0' is 52. "=" gives -1 like any foreign
// character, so both readers test for padding before they call this.
int valueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64::encode(const void* data, size_t size, const Lines& lines) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    const size_t groups = (size + 2) / 3;
    out.reserve(groups * 4 + (lines.length ? (groups * 4 / lines.length + 1) * lines.lineBreak.size() : 0));
    size_t onLine = 0;
    for (size_t i = 0; i < size; i += 3) {
        const size_t n = size - i < 3 ? size - i : 3;
        // Bytes past the end count as 0 and are not read. The single byte 0x4D gives the values 19
        // and 16, then two pads: "TQ==".
        const uint32_t b0 = p[i], b1 = n > 1 ? p[i + 1] : 0, b2 = n > 2 ? p[i + 2] : 0;
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out += n > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        out += n > 2 ? kAlphabet[b2 & 0x3F] : '=';
        onLine += 4;
        if (lines.length > 0 && onLine >= lines.length) {
            out += lines.lineBreak;
            onLine = 0;
        }
    }
    // onLine is 0 after a full line and for empty input, so neither gets an extra break here.
    if (lines.length > 0 && lines.breakAfterLastLine && onLine > 0) out += lines.lineBreak;
    return out;
}

std::optional<Base64::Bytes> Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int pad = 0;
        uint32_t n = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the very end, and only in the last two places.
                if (i + 4 != text.size() || k < 2) return std::nullopt;
                ++pad;
                // A pad still shifts, which keeps the earlier values in place: "TQ==" makes n
                // 0x4D0000, and with two pads only its top byte is written.
                n <<= 6;
                continue;
            }
            if (pad) return std::nullopt;
            const int d = valueOf(static_cast<unsigned char>(c));
            if (d < 0) return std::nullopt;
            n = (n << 6) | static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return out;
}

Base64::Bytes Base64::decodeLenient(std::string_view text) {
    Bytes out;
    out.reserve(text.size() / 4 * 3 + 3);
    int group[4];
    int collected = 0;
    for (unsigned char c : text) {
        if (c == '=') break;
        const int v = valueOf(c);
        if (v < 0) continue;
        group[collected++] = v;
        if (collected == 4) {
            out.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
            out.push_back(static_cast<uint8_t>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            out.push_back(static_cast<uint8_t>(((group[2] & 0x03) << 6) | group[3]));
            collected = 0;
        }
    }
    // One to three values are left over here. "TWE" holds 19, 22 and 4, which give the bytes 77
    // and 97.
    if (collected == 1) {
        out.push_back(static_cast<uint8_t>(group[0] << 2));
    } else if (collected >= 2) {
        out.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
        if (collected == 3) out.push_back(static_cast<uint8_t>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
    }
    return out;
}

}  // namespace platform
