/*
 * Pins how text is searched, cut, escaped and shortened. Strings go in and come out as UTF-8, but
 * positions and lengths are counted in UTF-16 units, so a character outside the basic plane takes
 * two. A search that finds nothing gives an empty string or a range at kNotFound instead of an
 * error. The escaping functions share one signature and run through a single table, and a round
 * trip then ties escaping to unescaping.
 */
#include "Common/Utils/text/StringUtil.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Common/Utils/files/FileUtil.h"

// U+1F600 (a surrogate pair in UTF-16) and U+00E9.
static const std::string kSmile = "\xF0\x9F\x98\x80";
static const std::string kEacute = "\xC3\xA9";

TEST(StringUtilMarkers, SubStringBetweenMarkers) {
    struct Case {
        const char* text;
        const char* prev;
        const char* end;
        // Search flags; 0 means forwards and case-sensitive.
        uint32_t options;
        const char* expected;
    };
    // Searching backwards picks the last "[", here the one before "2", and the end marker is then
    // looked for after it. A missing marker gives an empty string, the same result as two markers
    // with nothing between them, so a caller cannot tell these apart.
    const Case cases[] = {
        {"a[b]c", "[", "]", 0, "b"},
        {"a[]c", "[", "]", 0, ""},
        {"x[1]y[2]z", "[", "]", kBackwardsSearch, "2"},
        {"x[1]y[2]z", "[", "]", 0, "1"},
        {"KEY=val;", "key=", ";", kCaseInsensitiveSearch, "val"},
        {"KEY=val;", "key=", ";", 0, ""},
        {"a[b", "[", "]", 0, ""},
        {"ab]", "[", "]", 0, ""},
        {"a[", "[", "]", 0, ""},
        {"", "[", "]", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtil::subString(c.text, c.prev, c.end, c.options), c.expected) << c.text << " " << c.options;

    // With one marker the result runs to the end of the text, so the direction decides which "="
    // counts: the first leaves "1&b=2", the last leaves "2".
    EXPECT_EQ(StringUtil::subString("a=1&b=2", "=", 0), "1&b=2");
    EXPECT_EQ(StringUtil::subString("a=1&b=2", "=", kBackwardsSearch), "2");
    EXPECT_EQ(StringUtil::subString("abc", "x", 0), "");
    EXPECT_EQ(StringUtil::subStringPrev("a=1&b=2", "&", 0), "a=1");
    EXPECT_EQ(StringUtil::subStringPrev("abc", "x", 0), "");
    // The range limits where prev is searched; length 0 means the whole text.
    EXPECT_EQ(StringUtil::subString("[a][b]", "[", "]", 0, platform::Range{2, 2}), "b");
    EXPECT_EQ(StringUtil::subString("[a][b]", "[", "]", 0, platform::Range{2, 0}), "a");
    // The range starts after the first "[", so the one at index 3 is found and "b]" follows it.
    EXPECT_EQ(StringUtil::subString("[a][b]", "[", 0, platform::Range{1, 5}), "b]");
}

TEST(StringUtilMarkers, RangesCountUtf16UnitsAndNeverSplitPairs) {
    // The units add up as 2 + 1 + 2 + 1 + 1 = 7, so the text between the brackets starts at 3 and
    // is 2 long, although it is a single character of four bytes.
    const std::string text = kSmile + "[" + kSmile + "]" + kEacute;
    EXPECT_EQ(StringUtil::utf16Length(text), 7u);
    EXPECT_EQ(StringUtil::subString(text, "[", "]", 0), kSmile);
    EXPECT_EQ(StringUtil::subStringRange(text, "[", "]", 0), (platform::Range{3, 2}));
    EXPECT_EQ(StringUtil::subStringRange("abc", "[", "]", 0).location, platform::Range::kNotFound);
    EXPECT_EQ(StringUtil::subStringRange("[x]", "[", 0).location, platform::Range::kNotFound);
    // A range located at kNotFound sets no limit, so the whole text is searched.
    EXPECT_EQ(StringUtil::subStringRange("[a][b]", "[", "]", 0, platform::Range{platform::Range::kNotFound, 0}),
              (platform::Range{1, 1}));
    EXPECT_EQ(StringUtil::rangeOfString(text, kEacute), (platform::Range{6, 1}));
    EXPECT_EQ(StringUtil::rangeOfString("ABC", "b", kCaseInsensitiveSearch), (platform::Range{1, 1}));
    EXPECT_EQ(StringUtil::rangeOfString("abcabc", "abc", kBackwardsSearch), (platform::Range{3, 3}));
    // An empty needle is never found, not even at index 0.
    EXPECT_EQ(StringUtil::rangeOfString("abc", "").location, platform::Range::kNotFound);
    // Case-insensitive matching beyond ASCII.
    EXPECT_EQ(StringUtil::subString("\xC3\x89T\xC3\x89=1;", kEacute + "t" + kEacute + "=", ";", kCaseInsensitiveSearch),
              "1");
}

TEST(StringUtilMarkers, CutsByIndexKeepPairsWhole) {
    const std::string text = "a" + kSmile + "b";  // units: a, hi, lo, b
    struct Case {
        uint64_t length;
        std::string expected;
    };
    // Index 2 falls between the two halves of the pair. The cut moves back to 1, because keeping
    // half a pair would leave text that has no UTF-8 form.
    const Case toIndex[] = {{0, ""}, {1, "a"}, {2, "a"}, {3, "a" + kSmile}, {4, text}, {99, text}};
    for (const auto& c : toIndex) EXPECT_EQ(StringUtil::substringToIndex(text, c.length), c.expected) << c.length;
    // Here the cut moves forwards instead: the pair split at 2 is dropped whole and "b" is left.
    EXPECT_EQ(StringUtil::substringFromIndex(text, 2), "b");
    EXPECT_EQ(StringUtil::substringFromIndex(text, 1), kSmile + "b");
    EXPECT_EQ(StringUtil::substringFromIndex(text, 9), "");
    // A range that touches half a pair is widened to take the whole pair. So {0, 2} gives "a" and
    // the smile, while substringToIndex with 2 gives just "a".
    EXPECT_EQ(StringUtil::substringWithRange(text, {2, 1}), kSmile);
    EXPECT_EQ(StringUtil::substringWithRange(text, {0, 2}), "a" + kSmile);
    EXPECT_EQ(StringUtil::substringWithRange(text, {9, 1}), "");
    // Invalid UTF-8 never survives a round trip.
    EXPECT_EQ(StringUtil::toUTF8(StringUtil::toUTF16("a\xFF")), "a\xEF\xBF\xBD");
    EXPECT_EQ(StringUtil::toUTF8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");
}

TEST(StringUtilMarkers, SmallSearches) {
    EXPECT_EQ(StringUtil::getDataBetweenFromString("k=<v>;", "<", ">"), "v");
    // A missing end marker gives the rest of the text, where subString would give an empty string.
    EXPECT_EQ(StringUtil::getDataBetweenFromString("k=<v", "<", ">"), "v");
    EXPECT_EQ(StringUtil::getDataBetweenFromString("k=v", "<", ">"), "");
    // Case is ignored and matches do not overlap; with overlaps the count would be 3.
    EXPECT_EQ(StringUtil::findCharsCount("aAaA", "aa"), 2u);
    EXPECT_EQ(StringUtil::findCharsCount("", "a"), 0u);
    EXPECT_EQ(StringUtil::findCharsCount("abc", ""), 0u);
    // Entry i is the length of the longest proper prefix of the first i + 1 characters that is
    // also their suffix. In "aabaaa" the last entry is 2: the text ends in "aa" and starts with
    // "aa", but it does not end in "aab".
    EXPECT_EQ(StringUtil::stringFailureFunction("abab"), (std::vector<int64_t>{0, 0, 1, 2}));
    EXPECT_EQ(StringUtil::stringFailureFunction("aabaaa"), (std::vector<int64_t>{0, 1, 0, 1, 2, 2}));
}

TEST(StringUtilDefaults, EmptyWhenNullAndUuid) {
    EXPECT_EQ(StringUtil::isEmptyWhenNull(std::nullopt), "");
    EXPECT_EQ(StringUtil::isEmptyWhenNull(std::string("a")), "a");
    // The default replaces an empty string as well as a null one.
    EXPECT_EQ(StringUtil::isEmptyWhenNull(std::string(""), "x"), "x");
    EXPECT_EQ(StringUtil::isEmptyWhenNull(std::nullopt, "x"), "x");
    EXPECT_EQ(StringUtil::isEmptyWhenNull(std::string("a"), "x"), "a");
    // The form of a random UUID in upper case: the third group starts with the version digit 4,
    // and the fourth with 8, 9, A or B for the variant.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string u = StringUtil::stringWithUUID();
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(StringUtilEscaping, Table) {
    struct Case {
        // A plain function pointer, so a function with further parameters needs an overload taking
        // just the text to be listed here.
        std::string (*fn)(const std::string&);
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {&StringUtil::urlencode, "a b/c", "a b%2Fc"},
        {&StringUtil::urlencode, ";/?:@&=+$,[]#!'()*%", "%3B%2F%3F%3A%40%26%3D%2B%24%2C%5B%5D%23%21%27%28%29%2A%"},
        {&StringUtil::decodeString, "a%20b%C3%A9", "a b" + kEacute},
        {&StringUtil::decodeString, "%FF", ""},
        {&StringUtil::decodeString, "100%", "100%"},
        {&StringUtil::decodeUrl, "&amp;lt;", "<"},
        {&StringUtil::decodeUrl, "&quot;a&quot;&nbsp;&apos;", "\"a\" '"},
        {&StringUtil::encodeUrl, "a<b\n", "a&lt;b<br/>"},
        {&StringUtil::encodeUrl, "a b\t&", "a&nbsp;b&nbsp;&nbsp;&nbsp;&nbsp;&"},
        {&StringUtil::trimHtml, "a<b>c<d", "ac<d"},
        {&StringUtil::trimHtml, "a &amp; b", "a &amp; b"},
        {&StringUtil::trimHtml, "<p>x &amp; y</p>", "x & y"},
        {&StringUtil::trimLine, "a\nb\tc\rd", "abcd"},
        {&StringUtil::jsonCharFilter, "it's", "it\\'s"},
        {&StringUtil::jsonCharFilter, "a\\", "a\\\\"},
        {&StringUtil::jsonCharFilter, "x\\'", "x\\\\\\'"},
        {&StringUtil::jsonCharFilter, "t\tn\n\"", "t\\\tn\\\n\""},
        {&StringUtil::specialURL, "a\\b\\", "ab"},
        {&StringUtil::escapeUnicodeString, kEacute, "\\u00E9"},
        {&StringUtil::escapeUnicodeString, "\x7F", "\\u007F"},
        {&StringUtil::escapeUnicodeString, "a\"\\" + kSmile, "a\\\"\\\\\\uD83D\\uDE00"},
        {&StringUtil::unescapeUnicodeString, "x\\u00", "x\\u00"},
        {&StringUtil::unescapeUnicodeString, "\\u00E9 \\uD83D\\uDE00", kEacute + " " + kSmile},
        {&StringUtil::unescapeUnicodeString, "a\\\"b\\\\c", "a\"b\\c"},
        {&StringUtil::parseHexUrl, "a%41\\x42%zz%4", "aAB%zz%4"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
    // With "#" as the marker, "#41" becomes "A"; the last "#" has no digits after it and stays.
    EXPECT_EQ(StringUtil::parseHexUrl("#41#", "#", 1), "A#");
}

TEST(StringUtilEscaping, EscapeRoundTrip) {
    // Quotes and backslashes are included because they get escapes of their own; a backslash left
    // bare could be read back as the start of an escape.
    const std::string text = "quote\" back\\ " + kEacute + kSmile + " end";
    EXPECT_EQ(StringUtil::unescapeUnicodeString(StringUtil::escapeUnicodeString(text)), text);
}

TEST(StringUtilNames, ShortNamesFoldersAndUUIDs) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // The limit counts the kept characters without the two dots, so the result is 26 long. A name
    // exactly at the limit is not cut.
    EXPECT_EQ(StringUtil::convertLongNameToShort(thirty, 24), thirty.substr(0, 24) + "..");
    EXPECT_EQ(StringUtil::convertLongNameToShort(thirty, 30), thirty);
    // Counted in characters of the platform's text, never splitting one.
    EXPECT_EQ(StringUtil::convertLongNameToShort("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 2),
              "\xE4\xB8\xAD\xE6\x96\x87..");
    // A trailing slash marks a folder, but "/" alone has no name before it and does not count.
    const std::pair<const char*, bool> folders[] = {{"/", false}, {"a/", true}, {"a", false}, {"", false}};
    for (auto [text, isFolder] : folders) EXPECT_EQ(StringUtil::isFolderByName(text), isFolder) << text;
    std::string uuid = StringUtil::stringWithUUID();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_NE(uuid, StringUtil::stringWithUUID());
    // The last extension alone is dropped.
    EXPECT_EQ(FileUtil::getFileNameNoExtension("/a/b.c.txt"), "b.c");
}
