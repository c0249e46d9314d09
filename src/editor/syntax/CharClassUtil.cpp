/*
 * Classifies single UTF-16 units above ASCII and changes or compares case for whole strings. The
 * case operations first check whether the text is pure ASCII and then add 32 to capitals by hand;
 * other text goes to ICU, whose results may differ in length from the input. Views that come back
 * point into the caller's text or buffer, so these must outlive them.
 */
#include "editor/syntax/CharClassUtil.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

// The tab and the separators U+2028 and U+2029 are not in this category, so the two separators
// count only as line breaks.
bool CharClassUtil::isNonAsciiWhiteSpace(char16_t c) { return u_charType(c) == U_SPACE_SEPARATOR; }

// A unit is tested alone, so a letter beyond U+FFFF, stored as two surrogates, is not a letter
// here.
bool CharClassUtil::isNonAsciiLetter(char16_t c) { return u_isalpha(c); }

bool CharClassUtil::isNonAsciiDigit(char16_t c) { return u_isdigit(c); }

// The answer is a view of `text` or of `out`, depending on whether anything had to be written;
// `out` is left untouched when ASCII text has no capitals.
std::u16string_view CharClassUtil::toLower(std::u16string_view text, std::u16string& out) {
    bool ascii = true, upper = false;
    for (char16_t c : text) {
        if (c >= 128) {
            ascii = false;
            break;
        }
        if (c >= u'A' && c <= u'Z') upper = true;
    }
    if (ascii) {
        if (!upper) return text;
        out.assign(text);
        for (char16_t& c : out)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        return out;
    }
    // Lower-casing may change the length (U+0130 becomes two units); ICU says how much it needs.
    out.resize(text.size() + 8);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // After an overflow n is the full length needed, so the second call fits exactly. It ends
        // without a terminating zero, which ICU reports as a warning, not a failure.
        out.resize(static_cast<size_t>(n));
        // ICU functions do nothing when handed a failed status, so it must be reset before the
        // retry.
        status = U_ZERO_ERROR;
        n = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                         reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), "", &status);
    }
    if (U_FAILURE(status)) {
        // If ICU fails, the caller gets the text with its case unchanged.
        out.assign(text);
        return out;
    }
    out.resize(static_cast<size_t>(n));
    return out;
}

std::u16string CharClassUtil::toLower(std::u16string_view text) {
    std::u16string out;
    std::u16string_view v = toLower(text, out);
    // Equal data pointers mean the result was written to `out`; otherwise the view is the caller's
    // text and must be copied.
    return v.data() == out.data() ? out : std::u16string(v);
}

std::u16string CharClassUtil::foldCase(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c < 128;
    if (ascii) {
        std::u16string out(text);
        for (char16_t& c : out)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        return out;
    }
    // Folding makes at most three units of one, so this room is enough and no retry is needed.
    std::u16string out(text.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                              U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Different lengths rule out equality only in ASCII: "ß" folds to "ss", so those two are equal
// through ICU.
bool CharClassUtil::equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    bool ascii = true;
    for (char16_t c : a) ascii = ascii && c < 128;
    for (char16_t c : b) ascii = ascii && c < 128;
    if (ascii) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i], y = b[i];
            if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
            if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
            if (x != y) return false;
        }
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                 reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                                 U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && r == 0;
}

bool CharClassUtil::hasPrefixIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
    if (prefix.empty()) return true;
    // Two buffers are needed because both views are alive in the comparison. A text shorter than
    // the prefix gives a shorter piece and so compares unequal.
    std::u16string lt, lp;
    std::u16string_view t = toLower(text, lt), p = toLower(prefix, lp);
    return t.substr(0, p.size()) == p;
}

// Copies nothing: "  a b\n" gives b = 2 and e = 5, hence "a b". Text of white space alone gives an
// empty view.
std::u16string_view CharClassUtil::trim(std::u16string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isWhiteOrLineBreak(text[b])) ++b;
    while (e > b && isWhiteOrLineBreak(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// `chars` is a set, not a sequence: trimming "ab" from "abcba" leaves "c".
std::u16string_view CharClassUtil::trimChars(std::u16string_view text, std::u16string_view chars) {
    size_t b = 0, e = text.size();
    while (b < e && chars.find(text[b]) != std::u16string_view::npos) ++b;
    while (e > b && chars.find(text[e - 1]) != std::u16string_view::npos) --e;
    return text.substr(b, e - b);
}
