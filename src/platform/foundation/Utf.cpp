#include "platform/foundation/Utf.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PZ_UTF8_AVX2 1
#endif

namespace platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool isLead(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isTrail(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks the UTF-16 units, calling `emit` with each code point, or with none for an unpaired
// surrogate; stops early when `emit` answers false.
template <typename Emit>
bool walkUtf16(std::u16string_view units, Emit emit) {
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (isLead(u) && i + 1 < units.size() && isTrail(units[i + 1])) {
            if (!emit(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00), true)) return false;
            ++i;
        } else if (isLead(u) || isTrail(u)) {
            if (!emit(kReplacement, false)) return false;
        } else if (!emit(char32_t(u), true)) {
            return false;
        }
    }
    return true;
}
}  // namespace

Utf::Decoded Utf::decodeUtf8(std::string_view bytes, size_t i) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    uint8_t c = s[i];
    if (c < 0x80) return {c, 1, true};
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }
    // The second byte has the narrowed range; the others any continuation byte. A sequence that
    // breaks off is one ill-formed part up to (not including) the byte that broke it.
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= n) return {kReplacement, k, false};
        uint8_t b = s[i + k];
        if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return {kReplacement, k, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len, true};
}

void Utf::appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void Utf::appendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

#ifdef PZ_UTF8_AVX2
namespace {

// Well-formedness 32 bytes at a time (the table method of Keiser and Lemire): each byte is
// classified from its own high nibble and the high and low nibbles of the byte before it; the
// three tables share a bit for each kind of error, so a bit left in all three is an error. Third
// and fourth bytes of a sequence are the two continuations in a row the tables flag, expected where
// a three- or four-byte lead stands two or three bytes back.
#define PZ_AVX2 __attribute__((target("avx2")))

constexpr uint8_t kTooShort = 1 << 0;      // a lead not followed by a continuation
constexpr uint8_t kTooLong = 1 << 1;       // a continuation after ASCII
constexpr uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF
constexpr uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;     // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr uint8_t kTwoConts = 1 << 7;      // a continuation after a continuation
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

PZ_AVX2 inline __m256i table(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint8_t t4, uint8_t t5, uint8_t t6,
                             uint8_t t7, uint8_t t8, uint8_t t9, uint8_t t10, uint8_t t11, uint8_t t12, uint8_t t13,
                             uint8_t t14, uint8_t t15) {
    return _mm256_setr_epi8(char(t0), char(t1), char(t2), char(t3), char(t4), char(t5), char(t6), char(t7), char(t8),
                            char(t9), char(t10), char(t11), char(t12), char(t13), char(t14), char(t15), char(t0),
                            char(t1), char(t2), char(t3), char(t4), char(t5), char(t6), char(t7), char(t8), char(t9),
                            char(t10), char(t11), char(t12), char(t13), char(t14), char(t15));
}

PZ_AVX2 inline __m256i highNibbles(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The block shifted on by `n` bytes, the last `n` of the previous block first.
template <int N>
PZ_AVX2 inline __m256i previous(__m256i block, __m256i before) {
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(before, block, 0x21), 16 - N);
}

struct Utf8Checker {
    __m256i error;
    __m256i before;
    __m256i unfinished;  // the previous block ends inside a sequence

    PZ_AVX2 Utf8Checker() : error(_mm256_setzero_si256()), before(error), unfinished(error) {}

    PZ_AVX2 void check(__m256i block) {
        if (_mm256_movemask_epi8(block) == 0) {  // ASCII: only an unfinished sequence before it is wrong
            error = _mm256_or_si256(error, unfinished);
            unfinished = _mm256_setzero_si256();
            before = block;
            return;
        }
        const __m256i prev1 = previous<1>(block, before);
        const __m256i byte1High = _mm256_shuffle_epi8(
            table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts,
                  kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
                  kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
            highNibbles(prev1));
        constexpr uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
        const __m256i byte1Low =
            _mm256_shuffle_epi8(table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                                      kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                                      kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge),
                                _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
        constexpr uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
        const __m256i byte2High =
            _mm256_shuffle_epi8(table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                                      kTooShort, kCont | kOverlong3 | kTooLarge1000 | kOverlong4,
                                      kCont | kOverlong3 | kTooLarge, kCont | kSurrogate | kTooLarge,
                                      kCont | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort),
                                highNibbles(block));
        const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
        // Third bytes follow E0..FF two places back, fourth bytes F0..FF three places back.
        const __m256i third = _mm256_subs_epu8(previous<2>(block, before), _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(previous<3>(block, before), _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i expected = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        error = _mm256_or_si256(error, _mm256_xor_si256(expected, special));
        // A lead among the last three bytes that its length does not let finish here.
        const __m256i limits = _mm256_setr_epi8(
            char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
            char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
            char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
            char(255), char(255), char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
        unfinished = _mm256_subs_epu8(block, limits);
        before = block;
    }
};

PZ_AVX2 bool isValidUtf8Avx2(const uint8_t* s, size_t n) {
    Utf8Checker checker;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) checker.check(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    if (i < n) {  // the rest, padded with ASCII, which ends any sequence cut short
        alignas(32) uint8_t last[32] = {};
        std::memcpy(last, s + i, n - i);
        checker.check(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
    }
    const __m256i error = _mm256_or_si256(checker.error, checker.unfinished);
    return _mm256_testz_si256(error, error);
}

// Runs of three-byte characters (most of Chinese and Japanese), eight at a time: 24 bytes in, 16
// units out, the two halves of 12 bytes side by side. Stops before eight characters that are not all
// three bytes long with leads E1..EC or EE..EF (E0 and ED limit their second byte: left to the
// character-by-character path); answers the bytes it converted.
PZ_AVX2 size_t convertThreeByteRunsAvx2(const uint8_t* s, size_t left, char16_t* out) {
    const __m256i pattern = _mm256_setr_epi8(
        char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0),
        char(0xF0), char(0xC0), char(0xC0), 0, 0, 0, 0, char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0),
        char(0xC0), char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0), 0, 0, 0, 0);
    const __m256i expected = _mm256_setr_epi8(
        char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80),
        char(0xE0), char(0x80), char(0x80), 0, 0, 0, 0, char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80),
        char(0x80), char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80), 0, 0, 0, 0);
    constexpr char z = char(0x80);  // a shuffle index that gives 0
    const __m256i leads = _mm256_setr_epi8(0, z, 3, z, 6, z, 9, z, z, z, z, z, z, z, z, z, 0, z, 3, z, 6, z, 9, z, z, z,
                                           z, z, z, z, z, z);
    const __m256i seconds = _mm256_setr_epi8(1, z, 4, z, 7, z, 10, z, z, z, z, z, z, z, z, z, 1, z, 4, z, 7, z, 10, z,
                                             z, z, z, z, z, z, z, z);
    const __m256i thirds = _mm256_setr_epi8(2, z, 5, z, 8, z, 11, z, z, z, z, z, z, z, z, z, 2, z, 5, z, 8, z, 11, z, z,
                                            z, z, z, z, z, z, z);
    constexpr uint32_t kAllThree = 0x0FFF0FFF;   // the 12 bytes of each half
    constexpr uint32_t kLeadBytes = 0x02490249;  // bytes 0, 3, 6 and 9 of each half
    size_t done = 0;
    while (left - done >= 28) {
        const __m256i v =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + done))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + done + 12)), 1);
        const auto shape =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, pattern), expected)));
        const auto limited = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xE0))), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xED))))));
        if ((shape & kAllThree) != kAllThree || (limited & kLeadBytes) != 0) break;
        const __m256i units = _mm256_or_si256(
            _mm256_or_si256(
                _mm256_slli_epi16(_mm256_and_si256(_mm256_shuffle_epi8(v, leads), _mm256_set1_epi16(0x0F)), 12),
                _mm256_slli_epi16(_mm256_and_si256(_mm256_shuffle_epi8(v, seconds), _mm256_set1_epi16(0x3F)), 6)),
            _mm256_and_si256(_mm256_shuffle_epi8(v, thirds), _mm256_set1_epi16(0x3F)));
        // Each half holds its four units in its low eight bytes: those two side by side.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(units, 0x08)));
        out += 8;
        done += 24;
    }
    return done;
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#undef PZ_AVX2
}  // namespace
#endif

bool Utf::isValidUtf8(std::string_view bytes) {
    // Whole files go through here before they are shown, so this is one tight pass: 32 bytes at a
    // time whatever the script where the processor allows, else runs of ASCII sixteen bytes at a
    // time, then the sequences of a non-ASCII run checked in place (most scripts take two or three
    // bytes a character) until the next ASCII byte.
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
#ifdef PZ_UTF8_AVX2
    if (n >= 64 && haveAvx2()) return isValidUtf8Avx2(s, n);
#endif
    size_t i = 0;
    while (i < n) {
        while (i + 16 <= n) {
            uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 8, 8);
            if ((a | b) & 0x8080808080808080ull) break;
            i += 16;
        }
        while (i < n && s[i] < 0x80) ++i;
        while (i < n && s[i] >= 0x80) {
            const uint8_t c = s[i];
            if (c >= 0xE0 && c <= 0xEF && i + 2 < n) {
                const uint8_t b1 = s[i + 1], b2 = s[i + 2];
                const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
                if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80) return false;
                i += 3;
            } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n) {
                if ((s[i + 1] & 0xC0) != 0x80) return false;
                i += 2;
            } else {
                const Decoded d = decodeUtf8(bytes, i);
                if (!d.valid) return false;
                i += d.length;
            }
        }
    }
    return true;
}

bool Utf::isValidUtf16(std::u16string_view units) {
    return walkUtf16(units, [](char32_t, bool valid) { return valid; });
}

std::u16string Utf::toUtf16Lenient(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        Decoded d = decodeUtf8(utf8, i);
        appendUtf16(out, d.codePoint);
        i += d.length;
    }
    return out;
}

void Utf::censusUtf8(std::string_view bytes, Census& census) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Decoded d = decodeUtf8(bytes, i);
        ++(d.valid ? census.multiByte : census.illFormed);
        i += d.length;
    }
}

void Utf::appendUtf16Lenient(std::u16string& out, std::string_view utf8, Census& census) {
    for (size_t i = 0; i < utf8.size();) {
        const Decoded d = decodeUtf8(utf8, i);
        if (d.length > 1 || !d.valid) ++(d.valid ? census.multiByte : census.illFormed);
        appendUtf16(out, d.codePoint);
        i += d.length;
    }
}

std::optional<std::u16string> Utf::toUtf16(std::string_view utf8) {
    std::u16string out;
    if (!appendUtf16Strict(out, utf8)) return std::nullopt;
    return out;
}

bool Utf::appendUtf16Strict(std::u16string& out, std::string_view utf8) {
    const size_t old = out.size();
    out.resize(old + utf8.size());
    const auto written = convertUtf16Strict(utf8, out.data() + old);
    out.resize(written ? old + *written : old);
    return written.has_value();
}

std::optional<size_t> Utf::convertUtf16Strict(std::string_view utf8, char16_t* out) {
    // One pass that checks and converts, written through a pointer: runs of ASCII sixteen bytes at
    // a time, then the sequences of a non-ASCII run converted in place (most scripts take two or
    // three bytes a character; long runs of three, eight at a time where the processor allows)
    // until the next ASCII byte.
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const size_t n = utf8.size();
    char16_t* o = out;
    size_t i = 0;
#ifdef PZ_UTF8_AVX2
    const bool runs = n >= 28 && haveAvx2();
#endif
    while (i < n) {
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (_mm_movemask_epi8(v) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            o += 16;
            i += 16;
        }
#else
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k) o[k] = s[i + k];
            o += 8;
            i += 8;
        }
#endif
        while (i < n && s[i] < 0x80) *o++ = s[i++];
#ifdef PZ_UTF8_AVX2
        // Eight three-byte characters in a row are looked for once a run of non-ASCII, and only where
        // the fifth and the eighth character start where they would: words of a few characters
        // (Korean) are not worth a look each.
        bool lookForRun = runs;
#endif
        while (i < n && s[i] >= 0x80) {
            const uint8_t c = s[i];
            if (c >= 0xE0 && c <= 0xEF && i + 2 < n) {
#ifdef PZ_UTF8_AVX2
                if (lookForRun && i + 28 <= n && (s[i + 12] & 0xF0) == 0xE0 && (s[i + 21] & 0xF0) == 0xE0) {
                    lookForRun = false;
                    if (const size_t done = convertThreeByteRunsAvx2(s + i, n - i, o)) {
                        i += done;
                        o += done / 3;
                        continue;
                    }
                }
#endif
                const uint8_t b1 = s[i + 1], b2 = s[i + 2];
                const uint8_t lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
                if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80) return std::nullopt;
                *o++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
                i += 3;
            } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n) {
                const uint8_t b1 = s[i + 1];
                if ((b1 & 0xC0) != 0x80) return std::nullopt;
                *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (b1 & 0x3F));
                i += 2;
            } else {
                const Decoded d = decodeUtf8(utf8, i);
                if (!d.valid) return std::nullopt;
                const char32_t cp = d.codePoint;
                *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                i += d.length;
            }
        }
    }
    return static_cast<size_t>(o - out);
}

size_t Utf::wholeUtf8Prefix(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const uint8_t c = s[n - back];
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return len > back ? n - back : n;
    }
    return n;
}

std::string Utf::toUtf8Lenient(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() + utf16.size() / 2);
    walkUtf16(utf16, [&](char32_t c, bool) {
        appendUtf8(out, c);
        return true;
    });
    return out;
}

std::optional<std::string> Utf::toUtf8(std::u16string_view utf16) {
    // Room for what the units can take (a surrogate pair counted as six bytes, then cut back),
    // measured in one cheap pass, then the bytes written through a pointer: a byte at a time through
    // the string's own append took ten times as long.
    size_t room = 0;
    for (char16_t u : utf16) room += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    std::string out(room, '\0');
    const auto written = convertUtf8Strict(utf16, out.data());
    if (!written) return std::nullopt;
    out.resize(*written);
    return out;
}

std::optional<size_t> Utf::convertUtf8Strict(std::u16string_view utf16, char* out) {
    // Runs of ASCII eight units at a time, then the units of a non-ASCII run one by one until the
    // next ASCII unit (Cyrillic or Japanese text is not worth a look for ASCII at every unit).
    const char16_t* s = utf16.data();
    const size_t n = utf16.size();
    auto* o = reinterpret_cast<uint8_t*>(out);
    size_t i = 0;
    while (i < n) {
#ifdef __SSE2__
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
            o += 8;
            i += 8;
        }
#endif
        while (i < n && s[i] < 0x80) *o++ = static_cast<uint8_t>(s[i++]);
        while (i < n && s[i] >= 0x80) {
            const char16_t u = s[i];
            if (u < 0x800) {
                o[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
                o[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                o += 2;
                ++i;
            } else if (!isLead(u) && !isTrail(u)) {
                o[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
                o[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
                o[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                o += 3;
                ++i;
            } else if (isLead(u) && i + 1 < n && isTrail(s[i + 1])) {
                const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
                o[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
                o[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
                o[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                o[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                o += 4;
                i += 2;
            } else {
                return std::nullopt;
            }
        }
    }
    return static_cast<size_t>(o - reinterpret_cast<uint8_t*>(out));
}

std::string Utf::sanitizeUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        Decoded d = decodeUtf8(bytes, i);
        if (d.valid) out.append(bytes.substr(i, d.length));
        else appendUtf8(out, kReplacement);
        i += d.length;
    }
    return out;
}

std::string Utf::fromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) appendUtf8(out, char32_t(static_cast<unsigned char>(c)));
    return out;
}

size_t Utf::utf16Length(std::string_view utf8) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size();) {
        Decoded d = decodeUtf8(utf8, i);
        count += d.codePoint >= 0x10000 ? 2 : 1;
        i += d.length;
    }
    return count;
}

size_t Utf::characterCount(std::string_view utf8) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); ++count) i += decodeUtf8(utf8, i).length;
    return count;
}

size_t Utf::byteOfCharacter(std::string_view utf8, size_t index) {
    size_t i = 0;
    for (size_t n = 0; i < utf8.size() && n < index; ++n) i += decodeUtf8(utf8, i).length;
    return i < utf8.size() ? i : utf8.size();
}

std::string Utf::truncateUtf8(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) return std::string(utf8);
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    return std::string(utf8.substr(0, cut));
}

}  // namespace platform
