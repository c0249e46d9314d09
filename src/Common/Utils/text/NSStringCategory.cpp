/*
 * Trims text, compares and relates paths, and codes text for URLs. Trims by a given part work on
 * UTF-8 bytes, while trims by kind of character go through UTF-16 so that whole code points are
 * tested. Path methods work on the text alone and never ask the file system; the parent and
 * relative-path ones split into components first, so "/a" is not taken for a parent of "/ab".
 * Functions keep no state between calls.
 */
#include "Common/Utils/text/NSStringCategory.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cctype>
#include <memory>
#include <vector>

#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/Utf.h"

namespace {
// The platform's white-space set: general category Zs and the tab.
bool isWhite(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }
// Unassigned includes noncharacters such as U+FFFF but not control characters, which have a
// category of their own.
bool isIllegal(UChar32 c) { return u_charType(c) == U_UNASSIGNED; }

// Trims the code points for which `drop` answers true from the chosen ends.
template <typename Pred>
std::string trimWhere(const std::string& text, Pred drop, bool left, bool right) {
    std::u16string u = StringUtil::toUTF16(text);
    int32_t begin = 0, end = static_cast<int32_t>(u.size());
    if (left) {
        while (begin < end) {
            // The step is taken on a copy, and begin moves only once the character is dropped, so
            // a kept surrogate pair keeps both its units.
            int32_t next = begin;
            UChar32 c;
            U16_NEXT(u.data(), next, end, c);
            if (!drop(c)) break;
            begin = next;
        }
    }
    if (right) {
        // Bounded by begin, not 0: when the left pass has dropped everything, this loop does not
        // run and the answer is empty.
        while (end > begin) {
            int32_t prev = end;
            UChar32 c;
            U16_PREV(u.data(), begin, prev, c);
            if (!drop(c)) break;
            end = prev;
        }
    }
    return StringUtil::toUTF8(u.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

// Keeps empty parts: "a//b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(sep, pos)) != std::string::npos; pos = hit + 1)
        parts.push_back(s.substr(pos, hit - pos));
    parts.push_back(s.substr(pos));
    return parts;
}

// "/" + the path trimmed of "/" at both ends, split at "/": "/" gives one empty component.
std::vector<std::string> folderComponents(const std::string& path) {
    std::string t = NSStringCategory::trim(path, "/");
    // Without this, split would add a second empty component for the root, and "/" would no longer
    // be a prefix of "/a", which is "", "a".
    if (t.empty()) return {""};
    auto parts = split(t, '/');
    parts.insert(parts.begin(), "");
    return parts;
}

// Path components as the platform splits them: "/" first for an absolute path, then the non-empty
// segments.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> out;
    if (!path.empty() && path[0] == '/') out.push_back("/");
    for (auto& part : split(path, '/'))
        if (!part.empty()) out.push_back(part);
    return out;
}

// Stops at one character so that the root "/" does not become an empty path.
std::string stripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

std::string NSStringCategory::trim(const std::string& text) {
    // The answer is a text of the screens: well-formed, an ill-formed part read as U+FFFD.
    return std::string(platform::Blanks::trimmedUnicode(platform::Utf::sanitizeUtf8(text)));
}

std::string NSStringCategory::trimNewLine(const std::string& text) { return trim(text); }

std::string NSStringCategory::trim(const std::string& text, const std::string& part) {
    // Left goes first, which matters when matches overlap: "ababa" trimmed of "aba" gives "ba",
    // where right first would give "ab".
    return trimRight(trimLeft(text, part), part);
}

std::string NSStringCategory::trimLeft(const std::string& text, const std::string& part) {
    // An empty part matches everywhere without advancing, so the loop below would never end.
    if (part.empty()) return text;
    size_t pos = 0;
    while (pos < text.size() && text.compare(pos, part.size(), part) == 0) pos += part.size();
    return text.substr(pos);
}

std::string NSStringCategory::trimLeftOne(const std::string& text, const std::string& part) {
    if (part.empty() || text.compare(0, part.size(), part) != 0) return text;
    return text.substr(part.size());
}

std::string NSStringCategory::trimRight(const std::string& text, const std::string& part) {
    if (part.empty()) return text;
    // The loop checks that end is at least the part's length before subtracting, as the unsigned
    // difference would otherwise wrap.
    size_t end = text.size();
    while (end >= part.size() && end > 0 && text.compare(end - part.size(), part.size(), part) == 0) end -= part.size();
    return text.substr(0, end);
}

std::string NSStringCategory::trimRightOne(const std::string& text, const std::string& part) {
    // The length test must precede compare, whose start position would wrap and throw for a text
    // shorter than the part.
    if (part.empty() || text.size() < part.size() || text.compare(text.size() - part.size(), part.size(), part) != 0)
        return text;
    return text.substr(0, text.size() - part.size());
}

std::string NSStringCategory::trimLeftCharactersInSet(const std::string& text, const std::string& characters) {
    // Serves as a set of code points: order and repeats in it do not matter, and an empty one
    // drops nothing.
    icu::UnicodeString set = icu::UnicodeString::fromUTF8(characters);
    return trimWhere(
        text, [&](UChar32 c) { return set.indexOf(c) >= 0; }, true, false);
}

std::string NSStringCategory::trimRightCharactersInSet(const std::string& text, const std::string& characters) {
    icu::UnicodeString set = icu::UnicodeString::fromUTF8(characters);
    return trimWhere(
        text, [&](UChar32 c) { return set.indexOf(c) >= 0; }, false, true);
}

std::string NSStringCategory::trimBlanks(const std::string& text) {
    return std::string(platform::Blanks::trimmed(text, platform::Blanks::kHttpWhitespace));
}

std::string NSStringCategory::trimWhiteAndIllegal(const std::string& text) {
    // Unassigned characters go first, so one that sits behind outer white space stays.
    std::string s = trimWhere(text, isIllegal, true, true);
    return trimWhere(s, isWhite, true, true);
}

std::string NSStringCategory::trimWhiteAndIllegalAll(const std::string& text) {
    std::string s = trimWhere(text, isIllegal, true, true);
    // Removes every U+0020, inner ones too; tabs and other Zs spaces go only from the ends.
    // Working by bytes is sound because 0x20 never occurs inside a multi-byte UTF-8 sequence.
    std::string noSpaces;
    for (char c : s)
        if (c != ' ') noSpaces += c;
    return trimWhere(noSpaces, isWhite, true, true);
}

bool NSStringCategory::isParentDirectory(const std::string& text, const std::string& path) {
    auto mine = folderComponents(text), theirs = folderComponents(path);
    // A parent must have fewer components, so a directory is not its own parent: "/a" against
    // "/a/" is 2 against 2, while "/a" against "/a/b" is 2 against 3.
    if (mine.size() >= theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i] != theirs[i]) return false;
    return true;
}

bool NSStringCategory::isSameDirectory(const std::string& text, const std::string& path, bool caseInsensitive) {
    // Only trailing slashes are evened out; "/a//b" and "/a/b" stay different.
    std::string a = stripTrailingSlashes(text), b = stripTrailingSlashes(path);
    if (!caseInsensitive) return a == b;
    // Full case folding rather than lowercasing, so "ß" equals "ss".
    return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string NSStringCategory::urlEncodeUsingEncoding(const std::string& text, const std::string& charset) {
    static constexpr auto kKept = platform::PercentAllowed::alphanumericAnd("-_~");
    // A failed encoding comes back as an empty string, which the caller cannot tell from the
    // result for an empty text.
    return platform::PercentCoding::encodeInCharset(text, charset, kKept, /*substitute=*/true).value_or(std::string());
}

std::string NSStringCategory::urlDecodeUsingEncoding(const std::string& text) {
    return StringUtil::decodeUrl(StringUtil::decodeString(text));
}

std::string NSStringCategory::stringWithPathRelativeTo(const std::string& text, const std::string& base) {
    auto mine = pathComponents(text), from = pathComponents(base);
    size_t common = 0;
    while (common < mine.size() && common < from.size() && mine[common] == from[common]) ++common;
    // One ".." for each base component past the common ones. For "/a/b/c" against "/a/d" the
    // common ones are "/" and "a", leaving one "..", and the answer is "../b/c". Equal paths give
    // an empty string.
    std::vector<std::string> parts(from.size() - common, "..");
    parts.insert(parts.end(), mine.begin() + static_cast<std::ptrdiff_t>(common), mine.end());
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The root component is itself a slash, so no other follows it: against an empty base,
        // "/a" stays "/a" and not "//a".
        if (i > 0 && out != "/") out += '/';
        out += parts[i];
    }
    return out;
}

std::string NSStringCategory::getFileNameLowerCase(const std::string& text) { return PathText::fileName(text); }

// Takes a single UTF-16 unit, so a character above U+FFFF, which needs two, cannot be made here.
std::string NSStringCategory::stringWithUnichar(char16_t unit) { return StringUtil::toUTF8(std::u16string(1, unit)); }
