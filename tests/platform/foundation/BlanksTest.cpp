// Blanks: each named set trims what it names and nothing more; the Unicode trimming keeps every byte
// it does not drop, ill-formed ones too.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/foundation/Blanks.h"

using platform::Blanks;

// Each row trims one text three ways, so a change that strips the wrong end shows in the start or
// end column even when the result for both ends is right.
TEST(Blanks, EachNamedSetTrimsItsOwnBlanksOnly) {
    struct Case {
        const char* what;
        std::string_view set;
        std::string text, both, start, end;
    };
    // U+00A0 takes two bytes in UTF-8, C2 A0, and neither is in the HTTP or ASCII set, so trimming
    // with those sets must leave the pair whole.
    const std::string nbsp = "\xC2\xA0";
    // Rows with a NUL give the length explicitly, because a std::string built from a plain literal
    // would end at the NUL and the row would test an empty text.
    const Case cases[] = {
        {"HTTP", Blanks::kHttpWhitespace, " \t a b \t ", "a b", "a b \t ", " \t a b"},
        {"HTTP keeps line breaks", Blanks::kHttpWhitespace, "\r\n x\r\n", "\r\n x\r\n", "\r\n x\r\n", "\r\n x\r\n"},
        {"HTTP keeps a no-break space", Blanks::kHttpWhitespace, nbsp + "x ", nbsp + "x", nbsp + "x ", nbsp + "x"},
        {"ASCII", Blanks::kAscii, "\t\n\v\f\r x y\r\n", "x y", "x y\r\n", "\t\n\v\f\r x y"},
        {"ASCII keeps a no-break space", Blanks::kAscii, nbsp + " x" + nbsp, nbsp + " x" + nbsp, nbsp + " x" + nbsp,
         nbsp + " x" + nbsp},
        {"ASCII keeps a NUL", Blanks::kAscii, std::string("\0 x ", 4), std::string("\0 x", 3), std::string("\0 x ", 4),
         std::string("\0 x", 3)},
        {"only blanks", Blanks::kAscii, " \r\n\t", "", "", ""},
        {"empty", Blanks::kHttpWhitespace, "", "", "", ""},
        {"a set of the caller's", ";", ";a;b;;", "a;b", "a;b;;", ";a;b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Blanks::trimmed(c.text, c.set), c.both) << c.what;
        EXPECT_EQ(Blanks::trimmedStart(c.text, c.set), c.start) << c.what;
        EXPECT_EQ(Blanks::trimmedEnd(c.text, c.set), c.end) << c.what;
    }
    // Trimming has to stay usable in constant expressions: if it stops being constexpr, the build
    // breaks here, not the test run.
    static_assert(Blanks::trimmed("\t x \r\n", Blanks::kAscii) == "x");
}

TEST(Blanks, UnicodeBlanksAreSpaceSeparatorsTabAndLineBreaks) {
    struct Case {
        const char* what;
        std::string text, trimmed;
    };
    // An x may directly follow a hex escape because it is no hex digit; a letter from a to f in
    // its place would be read as part of the escape.
    const Case cases[] = {
        {"ASCII blanks", " \t\r\n\v\fa b\r\n", "a b"},
        {"no-break space, ideographic space", "\xC2\xA0\xE3\x80\x80x\xE3\x80\x80", "x"},
        {"en quad to hair space, narrow no-break space", "\xE2\x80\x80\xE2\x80\x8Ax\xE2\x80\xAF", "x"},
        {"next line, line and paragraph separators", "\xC2\x85\xE2\x80\xA8x\xE2\x80\xA9", "x"},
        {"zero-width space and byte-order mark stay", "\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE2\x80\x8Bx\xEF\xBB\xBF"},
        {"blanks inside stay", "a \xC2\xA0 b", "a \xC2\xA0 b"},
        {"an ill-formed byte ends the trimming and stays", " \xFF x \xC3 ", "\xFF x \xC3"},
        {"a cut sequence is not read as a blank", "x\xE2\x80", "x\xE2\x80"},
        {"only blanks", " \xC2\xA0\n", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Blanks::trimmedUnicode(c.text), c.trimmed) << c.what;

    // U+2000 and U+200A are the two ends of a run of spaces. Values are cast to a number for the
    // failure message, since a char32_t is not printed as text.
    for (char32_t blank : {U' ', U'\t', U'\n', U'\r', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A', U'\u2028',
                           U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(Blanks::isUnicodeBlank(blank)) << static_cast<uint32_t>(blank);
    // The last value is one past the highest code point, so the check must also answer for numbers
    // that are no character at all.
    for (char32_t other : {U'x', U'\0', U'\u180E', U'\u200B', U'\uFEFF', U'\U0010FFFF', char32_t(0x110000)})
        EXPECT_FALSE(Blanks::isUnicodeBlank(other)) << static_cast<uint32_t>(other);
}
