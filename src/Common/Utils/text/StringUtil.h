// StringUtil.h — text helpers shared by every subsystem: cutting text between markers, defaults for
// missing text, escaping for URLs, HTML and the single-quoted listings, UUID text, short names, and
// the UTF-16 view of texts.
//
// Texts are UTF-8 at the interface. Lengths, indexes and ranges count UTF-16 code units (the
// platform's string semantics); a cut never splits a surrogate pair or a UTF-8 sequence.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"

// The search options callers pass (bits, combinable).
enum StringSearchOptions : uint32_t {
    kCaseInsensitiveSearch = 1,
    kBackwardsSearch = 4,  // the last occurrence instead of the first
};

class StringUtil {
public:
    StringUtil() = delete;

    // ---- UTF-16 view ----
    // Invalid UTF-8 becomes U+FFFD; a lone surrogate becomes U+FFFD on the way back.
    static std::u16string toUTF16(const std::string& text);
    static std::string toUTF8(const std::u16string& text);
    static uint64_t utf16Length(const std::string& text);
    // The text of `range` (clamped to the text), widened so that no surrogate pair is split.
    static std::string substringWithRange(const std::string& text, platform::Range range);
    // The first `length` units, shortened so that no surrogate pair is split.
    static std::string substringToIndex(const std::string& text, uint64_t length);
    // The units from `index` on, starting after a split pair.
    static std::string substringFromIndex(const std::string& text, uint64_t index);
    // Where `part` occurs in `text` (within `searchRange` when given); kNotFound location when not.
    static platform::Range rangeOfString(const std::string& text, const std::string& part, uint32_t options = 0,
                                         std::optional<platform::Range> searchRange = std::nullopt);

    // ---- Cutting by markers ----
    // The text between the occurrence of `prev` and the next `end` after it (at least one unit);
    // "" when either is missing or nothing lies between.
    static std::string subString(const std::string& text, const std::string& prev, const std::string& end,
                                 uint32_t options);
    // As above with `prev` searched only in `searchRange` when its length is not 0.
    static std::string subString(const std::string& text, const std::string& prev, const std::string& end,
                                 uint32_t options, platform::Range searchRange);
    // The text after the occurrence of `prev`; "" when missing.
    static std::string subString(const std::string& text, const std::string& prev, uint32_t options);
    static std::string subString(const std::string& text, const std::string& prev, uint32_t options,
                                 platform::Range searchRange);
    // The text before the occurrence of `prev`; "" when missing.
    static std::string subStringPrev(const std::string& text, const std::string& prev, uint32_t options);
    // Where subString(text, prev, end, options) lies; kNotFound when it is "".
    static platform::Range subStringRange(const std::string& text, const std::string& prev, const std::string& end,
                                          uint32_t options);
    // As above with `prev` searched in `withRange` unless its location is kNotFound.
    static platform::Range subStringRange(const std::string& text, const std::string& prev, const std::string& end,
                                          uint32_t options, platform::Range withRange);
    // Searches with a fresh UUID as the end marker, so it finds nothing in ordinary text.
    static platform::Range subStringRange(const std::string& text, const std::string& prev, uint32_t options);
    // The text after the first `left` up to the next `right` (or the end); "" without `left`.
    static std::string getDataBetweenFromString(const std::string& text, const std::string& left,
                                                const std::string& right);
    // Non-overlapping, case-insensitive occurrences of `part`; 0 for empty text or part.
    static uint64_t findCharsCount(const std::string& text, const std::string& part);
    // The Knuth-Morris-Pratt failure function of the pattern, one slot per UTF-16 unit.
    static std::vector<int64_t> stringFailureFunction(const std::string& pattern);

    // ---- Defaults and identifiers ----
    static std::string isEmptyWhenNull(const std::optional<std::string>& text);
    // The text when not empty, else the default.
    static std::string isEmptyWhenNull(const std::optional<std::string>& text, const std::string& defaultValue);
    // A new random UUID, upper-case, 8-4-4-4-12.
    static std::string stringWithUUID();

    // ---- Short names ----
    // The first `len` characters and ".." when the text is longer.
    static std::string convertLongNameToShort(const std::string& text, uint64_t len);
    // Longer than one character and ending in "/".
    static bool isFolderByName(const std::string& text);

    // ---- Escaping ----
    // Percent-escapes the 18 reserved characters ; / ? : @ & = + $ , [ ] # ! ' ( ) * only.
    static std::string urlencode(const std::string& text);
    // Percent escapes decoded as UTF-8; "" when the result is not UTF-8.
    static std::string decodeString(const std::string& text);
    // Replaces `flag` followed by two hexadecimal digits by the character of that code.
    static std::string parseHexUrl(const std::string& text, const std::string& flag, uint64_t flagLen);
    // parseHexUrl with "\x", then with "%".
    static std::string parseHexUrl(const std::string& text);
    // Decodes &quot; &amp; &lt; &gt; &apos; &nbsp; in that order.
    static std::string decodeUrl(const std::string& text);
    // Text for display as HTML: < > line feed, space and tab encoded.
    static std::string encodeUrl(const std::string& text);
    // Removes "<...>" tags and decodes entities; text without "<" is answered unchanged.
    static std::string trimHtml(const std::string& text);
    // Removes every line feed, tab and carriage return.
    static std::string trimLine(const std::string& text);
    // A backslash before each backslash, backspace, tab, line feed, form feed, carriage return and
    // single quote, so the text can stand between single quotes.
    static std::string jsonCharFilter(const std::string& text);
    // Removes every backslash.
    static std::string specialURL(const std::string& text);
    // Backslash and double quote escaped, then every UTF-16 unit above 126 as "\uXXXX".
    static std::string escapeUnicodeString(const std::string& text);
    // The reverse of escapeUnicodeString.
    static std::string unescapeUnicodeString(const std::string& text);
};
