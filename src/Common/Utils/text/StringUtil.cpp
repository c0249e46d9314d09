/*
 * Searches, cuts, escapes and unescapes UTF-8 texts, and makes random identifiers. Functions that
 * take or return positions convert the text to UTF-16 first, so these count UTF-16 units, not
 * bytes, and the result is converted back at the end. Searches by range or option run through one
 * finder, whose default Range means "not found" and is passed on or turned into an empty text.
 * Plain replacements and marker cuts that need no positions work directly on the bytes. No state
 * is kept between calls.
 */
#include "Common/Utils/text/StringUtil.h"

#include <openssl/rand.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/Utf.h"

namespace {
constexpr size_t kNpos = std::u16string::npos;

bool isLead(char16_t u) { return U16_IS_LEAD(u); }
bool isTrail(char16_t u) { return U16_IS_TRAIL(u); }

// Length in `h` of a match of `n` starting at `i` (not beyond `end`), or kNpos. Compares whole code
// points, folded when `ci`, so a match never starts or ends inside a surrogate pair.
size_t matchAt(const std::u16string& h, size_t i, size_t end, const std::u16string& n, bool ci) {
    int32_t a = static_cast<int32_t>(i), b = 0;
    const int32_t hend = static_cast<int32_t>(end), nlen = static_cast<int32_t>(n.size());
    while (b < nlen) {
        if (a >= hend) return kNpos;
        UChar32 c1, c2;
        U16_NEXT(h.data(), a, hend, c1);
        U16_NEXT(n.data(), b, nlen, c2);
        if (ci) {
            // Simple folding maps one code point to one code point, so "ß" doesn't match "ss".
            c1 = u_foldCase(c1, U_FOLD_CASE_DEFAULT);
            c2 = u_foldCase(c2, U_FOLD_CASE_DEFAULT);
        }
        if (c1 != c2) return kNpos;
    }
    // The length is counted in units of `h`, since callers use it to step over the match there.
    return static_cast<size_t>(a) - i;
}

// The first (or, backwards, the last) occurrence of `n` inside [lo, hi) of `h`.
platform::Range find16(const std::u16string& h, const std::u16string& n, uint32_t options, size_t lo, size_t hi) {
    hi = std::min(hi, h.size());
    // An empty `n` is never found, nor is anything in an empty window; callers need no check of
    // their own.
    if (n.empty() || lo >= hi) return {};
    const bool ci = options & kCaseInsensitiveSearch;
    auto tryAt = [&](size_t i) -> platform::Range {
        // Skips the second half of a pair, which is no character of its own.
        if (i > lo && isTrail(h[i]) && isLead(h[i - 1])) return {};
        size_t len = matchAt(h, i, hi, n, ci);
        if (len == kNpos) return {};
        return {i, len};
    };
    if (options & kBackwardsSearch) {
        // The decrement happens inside the test, so the loop visits hi - 1 down to `lo` and ends
        // without wrapping even when `lo` is 0.
        for (size_t i = hi; i-- > lo;) {
            if (auto r = tryAt(i); r.location != platform::Range::kNotFound) return r;
        }
    } else {
        for (size_t i = lo; i < hi; ++i) {
            if (auto r = tryAt(i); r.location != platform::Range::kNotFound) return r;
        }
    }
    return {};
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    // One pass over the original: text just inserted is not scanned again, so a `to` that contains
    // `from` can't loop forever.
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    out.append(s, pos);
    s.swap(out);
}

// Without the limit, the cast to char would drop the high byte and U+0141 would pass for "A"
// (0x41).
int hexValue(char16_t c) { return c < 0x80 ? platform::PercentCoding::hexValue(static_cast<char>(c)) : -1; }
}  // namespace

// ---- UTF-16 view ----

std::u16string StringUtil::toUTF16(const std::string& text) { return platform::Utf::toUtf16Lenient(text); }

std::string StringUtil::toUTF8(const std::u16string& text) { return platform::Utf::toUtf8Lenient(text); }

uint64_t StringUtil::utf16Length(const std::string& text) { return platform::Utf::utf16Length(text); }

std::string StringUtil::substringWithRange(const std::string& text, platform::Range range) {
    std::u16string u = toUTF16(text);
    if (range.location >= u.size()) return {};
    size_t begin = range.location;
    // The length is capped before it is added, so a huge length meaning "to the end" can't
    // overflow the sum.
    size_t end = std::min<uint64_t>(u.size(), begin + std::min<uint64_t>(range.length, u.size()));
    // Both ends move outwards to whole characters. In "a😀b" the emoji takes units 1 and 2, so the
    // range {2, 1} starts at 1 instead and returns the whole emoji, as does {1, 1}.
    if (begin > 0 && begin < u.size() && isTrail(u[begin]) && isLead(u[begin - 1])) --begin;
    if (end > 0 && end < u.size() && isTrail(u[end]) && isLead(u[end - 1])) ++end;
    return toUTF8(u.substr(begin, end - begin));
}

std::string StringUtil::substringToIndex(const std::string& text, uint64_t length) {
    std::u16string u = toUTF16(text);
    size_t end = std::min<uint64_t>(length, u.size());
    // Here the cut moves back, so the result never exceeds `length` units: "a😀b" up to 2 gives
    // "a".
    if (end > 0 && end < u.size() && isTrail(u[end]) && isLead(u[end - 1])) --end;
    return toUTF8(u.substr(0, end));
}

std::string StringUtil::substringFromIndex(const std::string& text, uint64_t index) {
    std::u16string u = toUTF16(text);
    if (index >= u.size()) return {};
    size_t begin = index;
    // The cut moves forward past a split pair: "a😀b" from 2 gives "b". Cutting one text at the
    // same index with this and substringToIndex therefore loses a character that straddles it.
    if (begin > 0 && isTrail(u[begin]) && isLead(u[begin - 1])) ++begin;
    return toUTF8(u.substr(begin));
}

platform::Range StringUtil::rangeOfString(const std::string& text, const std::string& part, uint32_t options,
                                          std::optional<platform::Range> searchRange) {
    std::u16string h = toUTF16(text);
    size_t lo = 0, hi = h.size();
    if (searchRange) {
        lo = std::min<uint64_t>(searchRange->location, h.size());
        hi = std::min<uint64_t>(h.size(), lo + std::min<uint64_t>(searchRange->length, h.size()));
    }
    // The result is a position in the whole text, not relative to the start of `searchRange`.
    return find16(h, toUTF16(part), options, lo, hi);
}

// ---- Cutting by markers ----

namespace {
// The range between `prev` (searched in [lo, hi)) and the next `end`; none when empty or missing.
platform::Range between16(const std::u16string& h, const std::u16string& prev, const std::u16string& end,
                          uint32_t options, size_t lo, size_t hi) {
    platform::Range p = find16(h, prev, options, lo, hi);
    if (p.location == platform::Range::kNotFound) return {};
    size_t after = p.location + p.length;
    if (after >= h.size()) return {};
    // The search for `end` runs to the end of the text, beyond `hi`, which limits only `prev`. The
    // options apply to both markers: searching backwards takes the last `prev` and then the last
    // `end` after it.
    platform::Range e = find16(h, end, options, after, h.size());
    // Markers that touch count as no match: "[]" gives nothing for "[" and "]".
    if (e.location == platform::Range::kNotFound || e.location <= after) return {};
    return {after, e.location - after};
}
std::pair<size_t, size_t> clampRange(const std::u16string& h, platform::Range r) {
    // A location past the end gives an empty window, in which nothing is found.
    size_t lo = std::min<uint64_t>(r.location, h.size());
    size_t hi = std::min<uint64_t>(h.size(), lo + std::min<uint64_t>(r.length, h.size()));
    return {lo, hi};
}
}  // namespace

std::string StringUtil::subString(const std::string& text, const std::string& prev, const std::string& end,
                                  uint32_t options) {
    // A zero length stands for the whole text in the overload called here.
    return subString(text, prev, end, options, platform::Range{0, 0});
}

std::string StringUtil::subString(const std::string& text, const std::string& prev, const std::string& end,
                                  uint32_t options, platform::Range searchRange) {
    std::u16string h = toUTF16(text);
    // Only the length decides: with a zero length the location is ignored and the whole text is
    // searched.
    auto [lo, hi] = searchRange.length != 0 ? clampRange(h, searchRange) : std::pair<size_t, size_t>{0, h.size()};
    platform::Range r = between16(h, toUTF16(prev), toUTF16(end), options, lo, hi);
    if (r.location == platform::Range::kNotFound) return {};
    return toUTF8(h.substr(r.location, r.length));
}

std::string StringUtil::subString(const std::string& text, const std::string& prev, uint32_t options) {
    return subString(text, prev, options, platform::Range{0, 0});
}

std::string StringUtil::subString(const std::string& text, const std::string& prev, uint32_t options,
                                  platform::Range searchRange) {
    std::u16string h = toUTF16(text);
    auto [lo, hi] = searchRange.length != 0 ? clampRange(h, searchRange) : std::pair<size_t, size_t>{0, h.size()};
    platform::Range p = find16(h, toUTF16(prev), options, lo, hi);
    if (p.location == platform::Range::kNotFound) return {};
    // Returns everything up to the end of the text, even past `hi`. For "a=b=c" and "=" that is
    // "b=c", or "c" when searching backwards.
    return toUTF8(h.substr(p.location + p.length));
}

std::string StringUtil::subStringPrev(const std::string& text, const std::string& prev, uint32_t options) {
    std::u16string h = toUTF16(text);
    platform::Range p = find16(h, toUTF16(prev), options, 0, h.size());
    // A missing marker gives an empty text, just like a marker at the very start.
    if (p.location == platform::Range::kNotFound) return {};
    return toUTF8(h.substr(0, p.location));
}

platform::Range StringUtil::subStringRange(const std::string& text, const std::string& prev, const std::string& end,
                                           uint32_t options) {
    std::u16string h = toUTF16(text);
    return between16(h, toUTF16(prev), toUTF16(end), options, 0, h.size());
}

platform::Range StringUtil::subStringRange(const std::string& text, const std::string& prev, const std::string& end,
                                           uint32_t options, platform::Range withRange) {
    std::u16string h = toUTF16(text);
    // Unlike in subString, the whole text is meant by a kNotFound location; a zero length here is
    // an empty window and finds nothing.
    auto [lo, hi] = withRange.location != platform::Range::kNotFound ? clampRange(h, withRange)
                                                                     : std::pair<size_t, size_t>{0, h.size()};
    return between16(h, toUTF16(prev), toUTF16(end), options, lo, hi);
}

platform::Range StringUtil::subStringRange(const std::string& text, const std::string& prev, uint32_t options) {
    return subStringRange(text, prev, stringWithUUID(), options);
}

std::string StringUtil::getDataBetweenFromString(const std::string& text, const std::string& left,
                                                 const std::string& right) {
    if (left.empty()) return {};
    // Searches bytes, case-sensitively, with no conversion: a whole UTF-8 marker can only match at
    // character boundaries of a UTF-8 text.
    size_t l = text.find(left);
    if (l == std::string::npos) return {};
    size_t from = l + left.size();
    size_t r = right.empty() ? std::string::npos : text.find(right, from);
    // A missing or empty `right` takes the rest of the text, where subString would return nothing:
    // "k=v" with "=" and ";" gives "v".
    return text.substr(from, r == std::string::npos ? std::string::npos : r - from);
}

uint64_t StringUtil::findCharsCount(const std::string& text, const std::string& part) {
    std::u16string h = toUTF16(text), n = toUTF16(part);
    if (h.empty() || n.empty()) return 0;
    uint64_t count = 0;
    for (size_t pos = 0;;) {
        platform::Range r = find16(h, n, kCaseInsensitiveSearch, pos, h.size());
        if (r.location == platform::Range::kNotFound) break;
        ++count;
        // Continues after the match, so overlaps are not counted: "aaaa" holds "aa" twice. The
        // minimum step of 1 guarantees progress.
        pos = r.location + std::max<uint64_t>(r.length, 1);
    }
    return count;
}

// The Knuth-Morris-Pratt table: entry i is the length of the longest proper prefix that also ends
// at unit i. Entries count UTF-16 units, and an empty pattern gives an empty table.
std::vector<int64_t> StringUtil::stringFailureFunction(const std::string& pattern) {
    std::u16string p = toUTF16(pattern);
    std::vector<int64_t> f(p.size(), 0);
    int64_t k = 0;
    // `k` is the prefix length matched so far; on a mismatch it falls back to the next shorter
    // candidate instead of restarting. For "aabaaa" the table is 0 1 0 1 2 2: at the last "a", k =
    // 2 meets "b", falls back to f[1] = 1, matches there and becomes 2.
    for (size_t i = 1; i < p.size(); ++i) {
        while (k > 0 && p[i] != p[static_cast<size_t>(k)]) k = f[static_cast<size_t>(k - 1)];
        if (p[i] == p[static_cast<size_t>(k)]) ++k;
        f[i] = k;
    }
    return f;
}

// ---- Defaults and identifiers ----

std::string StringUtil::isEmptyWhenNull(const std::optional<std::string>& text) { return text.value_or(""); }

std::string StringUtil::isEmptyWhenNull(const std::optional<std::string>& text, const std::string& defaultValue) {
    // An empty text is replaced by the default as well, not only a null one.
    return text && !text->empty() ? *text : defaultValue;
}

std::string StringUtil::stringWithUUID() {
    uint8_t b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        // The system's generator is the fallback should OpenSSL's ever be unavailable.
        std::random_device rd;
        for (auto& x : b) x = static_cast<uint8_t>(rd());
    }
    // Only the top bits are fixed and the rest stay random: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in byte 8.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
        // hyphens make the 36 reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 0x0F];
    }
    return out;
}

// ---- Short names ----

std::string StringUtil::convertLongNameToShort(const std::string& text, uint64_t len) {
    if (utf16Length(text) <= len) return text;
    // The dots come on top of `len`, so the result can be two units longer: "abcdef" with 3 gives
    // "abc..".
    return substringToIndex(text, len) + "..";
}

// The length test comes first, so back() is never called on an empty text; "/" alone is no folder
// name.
bool StringUtil::isFolderByName(const std::string& text) { return utf16Length(text) > 1 && text.back() == '/'; }

// ---- Escaping ----

std::string StringUtil::urlencode(const std::string& text) {
    static constexpr auto kKept = platform::PercentAllowed::allExcept(";/?:@&=+$,[]#!'()*");
    return platform::PercentCoding::encode(text, kKept);
}

std::string StringUtil::decodeString(const std::string& text) {
    std::string out = platform::PercentCoding::decodeLenient(text);
    // Decoded bytes need not form UTF-8, a lone FF for example; such a text is given up entirely
    // rather than returned damaged.
    return platform::Utf::isValidUtf8(out) ? out : std::string();
}

std::string StringUtil::parseHexUrl(const std::string& text, const std::string& flag, uint64_t flagLen) {
    std::u16string h = toUTF16(text), f = toUTF16(flag).substr(0, flagLen);
    if (f.empty()) return text;
    std::u16string out;
    size_t pos = 0;
    while (pos < h.size()) {
        size_t hit = h.find(f, pos);
        // An escape cut short by the end of the text stops the loop, and the rest is copied as it
        // stands.
        if (hit == kNpos || hit + f.size() + 2 > h.size()) break;
        out.append(h, pos, hit - pos);
        size_t digits = hit + f.size();
        int a = hexValue(h[digits]), b = hexValue(h[digits + 1]);
        // Each escape becomes one UTF-16 unit from U+0000 to U+00FF: "%E9" gives 14 * 16 + 9 =
        // 233, "é". With non-hex digits, the flag and both units are copied unchanged.
        if (a >= 0 && b >= 0) out += static_cast<char16_t>(a * 16 + b);
        else out.append(h, hit, f.size() + 2);
        pos = digits + 2;
    }
    if (pos < h.size()) out.append(h, pos);
    return toUTF8(out);
}

std::string StringUtil::parseHexUrl(const std::string& text) {
    return parseHexUrl(parseHexUrl(text, "\\x", 2), "%", 1);
}

std::string StringUtil::decodeUrl(const std::string& text) {
    std::string s = text;
    replaceAll(s, "&quot;", "\"");
    replaceAll(s, "&amp;", "&");
    replaceAll(s, "&lt;", "<");
    replaceAll(s, "&gt;", ">");
    replaceAll(s, "&apos;", "'");
    replaceAll(s, "&nbsp;", " ");
    return s;
}

std::string StringUtil::encodeUrl(const std::string& text) {
    std::string s = text;
    // The angle brackets go first; after the line breaks, the brackets of the inserted "<br/>"
    // would be escaped too.
    replaceAll(s, "<", "&lt;");
    replaceAll(s, ">", "&gt;");
    replaceAll(s, "\n", "<br/>");
    replaceAll(s, " ", "&nbsp;");
    replaceAll(s, "\t", "&nbsp;&nbsp;&nbsp;&nbsp;");
    return s;
}

std::string StringUtil::trimHtml(const std::string& text) {
    // A text without "<" comes back untouched, so its entities are not decoded either.
    if (text.find('<') == std::string::npos) return text;
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find('<', pos);
        if (open == std::string::npos) {
            out.append(text, pos);
            break;
        }
        out.append(text, pos, open - pos);
        size_t close = text.find('>', open + 1);
        if (close == std::string::npos) {
            // A "<" that is never closed is no tag, so it is kept with everything after it.
            out.append(text, open);
            break;
        }
        pos = close + 1;
    }
    // Entities are decoded after the tags are gone, so an escaped "&lt;" isn't taken for the start
    // of one: "<b>a</b> 1 &lt; 2" gives "a 1 < 2".
    return decodeUrl(out);
}

std::string StringUtil::trimLine(const std::string& text) {
    std::string out;
    // Line breaks and tabs vanish wherever they stand, with no blank in their place: "a\nb"
    // becomes "ab".
    for (char c : text)
        if (c != '\n' && c != '\t' && c != '\r') out += c;
    return out;
}

std::string StringUtil::jsonCharFilter(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // The backslash is escaped too: otherwise a name ending in one would escape the closing quote.
        if (c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

std::string StringUtil::specialURL(const std::string& text) {
    std::string out;
    // Drops each backslash and keeps what follows it: "a\/b" becomes "a/b".
    for (char c : text)
        if (c != '\\') out += c;
    return out;
}

std::string StringUtil::escapeUnicodeString(const std::string& text) {
    std::string s = text;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // to a quote would be doubled too.
    replaceAll(s, "\\", "\\\\");
    replaceAll(s, "\"", "\\\"");
    std::string out;
    for (char16_t u : toUTF16(s)) {
        if (u <= 126) {
            out += static_cast<char>(u);
        } else {
            // Holds the six characters of an escape and the terminating null.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u));
            out += buf;
        }
    }
    return out;
}

std::string StringUtil::unescapeUnicodeString(const std::string& text) {
    std::string s = text;
    replaceAll(s, "\\\"", "\"");
    replaceAll(s, "\\\\", "\\");
    std::u16string h = toUTF16(s), out;
    size_t pos = 0;
    while (pos < h.size()) {
        size_t hit = h.find(u"\\u", pos);
        // Fewer than four units after the marker make no escape, so the tail is copied as it is.
        if (hit == kNpos || hit + 6 > h.size()) {
            out.append(h, pos);
            break;
        }
        out.append(h, pos, hit - pos);
        unsigned value = 0;
        // Builds the value digit by digit: "00E9" goes 0, 0, 14, 233.
        for (size_t i = hit + 2; i < hit + 6 && hexValue(h[i]) >= 0; ++i) value = value * 16 + hexValue(h[i]);
        // Halves of a pair are added one by one and only join into a character in the final
        // conversion, so converting each unit separately would break them.
        out += static_cast<char16_t>(value);
        pos = hit + 6;
    }
    return toUTF8(out);
}
