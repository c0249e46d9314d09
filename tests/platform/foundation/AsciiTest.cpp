// Ascii: only ASCII letters change case; other bytes stay, whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/foundation/Ascii.h"

using platform::Ascii;

TEST(Ascii, ChangesOnlyAsciiLettersWhateverTheLocale) {
    struct Case {
        std::string text, lower, upper;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Content-Type", "content-type", "CONTENT-TYPE"},
        {"IMG_0001.JPG", "img_0001.jpg", "IMG_0001.JPG"},
        {"@[`{", "@[`{", "@[`{"},                                      // the neighbours of the letters
        {"\xC3\x84rger.TXT", "\xC3\x84rger.txt", "\xC3\x84RGER.TXT"},  // "Ä" in UTF-8 stays
        {"\xC4\xD6\xDC", "\xC4\xD6\xDC", "\xC4\xD6\xDC"},              // so do Latin-1 bytes
        {std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    // A single-byte locale in which the C library would lower 0xC4; not every machine has one.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1");
    for (const auto& c : cases) {
        EXPECT_EQ(Ascii::lowered(c.text), c.lower) << c.text;
        EXPECT_EQ(Ascii::uppered(c.text), c.upper) << c.text;
        EXPECT_TRUE(Ascii::equalsIgnoringCase(c.text, c.upper)) << c.text;
    }
    std::setlocale(LC_CTYPE, before.c_str());

    EXPECT_TRUE(Ascii::equalsIgnoringCase("localhost", "LocalHost"));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("localhost", "localhost."));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("\xC3\xA4", "\xC3\x84"));  // "ä" and "Ä": not ASCII
    static_assert(Ascii::toLower('Z') == 'z' && Ascii::toLower('[') == '[' && Ascii::toUpper('`') == '`');
}
