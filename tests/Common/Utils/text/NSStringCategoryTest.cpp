/*
 * Pins the exact results of trimming text, comparing and relating directory paths, and escaping or
 * decoding URL text. Tables cover the regular cases, and single checks cover text where bytes,
 * characters and encodings differ. The calls take plain strings and the tests share no state, so
 * they can run in any order. Expected values are written as raw UTF-8 bytes where a character is
 * not ASCII.
 */
#include "Common/Utils/text/NSStringCategory.h"

#include <gtest/gtest.h>

TEST(NSStringCategoryTrim, Table) {
    struct Case {
        std::string text;
        std::string part;
        std::string trimmed;
        std::string left;
        std::string leftOne;
        std::string right;
        std::string rightOne;
    };
    // The part is removed as a unit, repeatedly, except by the One forms, which remove it once:
    // "abab" without "ab" is empty, while trimLeftOne leaves "ab". An empty part must return the
    // text unchanged; a loop that strips while the text starts with the part would never end on
    // it.
    const Case cases[] = {
        {"/a/b//", "/", "a/b", "a/b//", "a/b//", "/a/b", "/a/b/"},
        {"//a", "/", "a", "a", "/a", "//a", "//a"},
        {"////", "/", "", "", "///", "", "///"},
        {"abab", "ab", "", "", "ab", "", "ab"},
        {"x", "", "x", "x", "x", "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringCategory::trim(c.text, c.part), c.trimmed) << c.text;
        EXPECT_EQ(NSStringCategory::trimLeft(c.text, c.part), c.left) << c.text;
        EXPECT_EQ(NSStringCategory::trimLeftOne(c.text, c.part), c.leftOne) << c.text;
        EXPECT_EQ(NSStringCategory::trimRight(c.text, c.part), c.right) << c.text;
        EXPECT_EQ(NSStringCategory::trimRightOne(c.text, c.part), c.rightOne) << c.text;
    }
}

TEST(NSStringCategoryTrim, WhiteSpaceSets) {
    const std::string nbsp = "\xC2\xA0", lineSep = "\xE2\x80\xA8",
                      unassigned = "\xF4\x8F\xBF\xBD";  // U+10FFFD is private use
    // The default set goes beyond ASCII: the no-break space and the line separator U+2028 are
    // removed along with tabs and line breaks.
    EXPECT_EQ(NSStringCategory::trim(" \t\n a b \r\n" + nbsp + lineSep), "a b");
    EXPECT_EQ(NSStringCategory::trimNewLine("\n x \n"), "x");
    // U+0378 is unassigned; illegal characters go first, then white space.
    EXPECT_EQ(NSStringCategory::trimWhiteAndIllegal("\xCD\xB8 x y\n "), "x y\n");
    // The All form also removes the spaces between the letters, where the plain form keeps them.
    EXPECT_EQ(NSStringCategory::trimWhiteAndIllegalAll("\xCD\xB8 x y z "), "xyz");
    // A private-use character is not counted as illegal, so it stays.
    EXPECT_EQ(NSStringCategory::trimWhiteAndIllegal(unassigned + "x"), unassigned + "x");
    // The second argument is a set, so its order does not matter: "yx" strips the leading "xy" and
    // stops at "a".
    EXPECT_EQ(NSStringCategory::trimLeftCharactersInSet("xyabcxy", "yx"), "abcxy");
    EXPECT_EQ(NSStringCategory::trimRightCharactersInSet("xyabcxy", "yx"), "xyabc");
    EXPECT_EQ(NSStringCategory::trimRightCharactersInSet("a\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"), "a");
    // A typed name loses only its outer spaces and tabs: no-break spaces and line breaks are part of
    // it, and bytes that are not UTF-8 pass through untouched.
    EXPECT_EQ(NSStringCategory::trimBlanks(" \t a \t b\t "), "a \t b");
    EXPECT_EQ(NSStringCategory::trimBlanks(nbsp + "a\n "), nbsp + "a\n");
    const std::string notUtf8 = "\xFF\xFE";
    EXPECT_EQ(NSStringCategory::trimBlanks(" " + notUtf8 + " "), notUtf8);
    EXPECT_EQ(NSStringCategory::trimBlanks(" \t "), "");
}

TEST(NSStringCategoryPaths, ParentAndSameDirectory) {
    struct Case {
        const char* parent;
        const char* path;
        bool yes;
    };
    // A parent must end at a component boundary, so "/a" is no parent of "/ab/c", and a directory
    // is not its own parent. A trailing slash on the parent changes nothing, and neither does a
    // missing leading one.
    const Case cases[] = {
        {"/a", "/a/b", true}, {"/a", "/ab/c", false},  {"/a", "/a", false},   {"/", "/x", true},
        {"/", "/", false},    {"/a/", "/a/b/c", true}, {"/A", "/a/b", false}, {"a", "/a/b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSStringCategory::isParentDirectory(c.parent, c.path), c.yes) << c.parent << " " << c.path;

    EXPECT_TRUE(NSStringCategory::isSameDirectory("/a/b/", "/a/b"));
    EXPECT_FALSE(NSStringCategory::isSameDirectory("/A/b", "/a/b"));
    // The third argument makes the comparison ignore case.
    EXPECT_TRUE(NSStringCategory::isSameDirectory("/A/b", "/a/b", true));
    EXPECT_TRUE(NSStringCategory::isSameDirectory("/", "/"));
}

TEST(NSStringCategoryPaths, RelativeToABase) {
    // One ".." is written for each component of the base past the common part: from "/a/d" to
    // "/a/b/c.txt" the common part is "/a", so "d" costs one "..", then "b/c.txt" follows.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/a/b/c.txt", "/a/d", "../b/c.txt"},
        {"/a/b/c.txt", "/a/b", "c.txt"},
        {"/a/b/c.txt", "/a/b/", "c.txt"},
        {"/x/y", "/a/b", "../../x/y"},
    };
    for (auto [path, base, rel] : cases) EXPECT_EQ(NSStringCategory::stringWithPathRelativeTo(path, base), rel) << path;
}

TEST(NSStringCategoryUrls, EncodeAndDecode) {
    // The dot is escaped as %2E, while "-", "_" and "~" stay.
    EXPECT_EQ(NSStringCategory::urlEncodeUsingEncoding("a b.c-_~/?%\xC3\xA9"), "a%20b%2Ec-_~%2F%3F%25%C3%A9");
    EXPECT_EQ(NSStringCategory::urlEncodeUsingEncoding("\xC3\xA9", "ISO-8859-1"), "%E9");
    EXPECT_EQ(NSStringCategory::urlEncodeUsingEncoding("x", "no-such-charset"), "");
    // Percent escapes are decoded first, giving "a &amp;", and the entity after that, giving "a
    // &".
    EXPECT_EQ(NSStringCategory::urlDecodeUsingEncoding("a%20%26amp%3B"), "a &");
    // The folder is dropped but the letters keep their case.
    EXPECT_EQ(NSStringCategory::getFileNameLowerCase("/x/Photo.JPG"), "Photo.JPG");
    EXPECT_EQ(NSStringCategory::stringWithUnichar(u'\x00E9'), "\xC3\xA9");
    // A lone surrogate has no UTF-8 form and becomes U+FFFD.
    EXPECT_EQ(NSStringCategory::stringWithUnichar(u'\xD800'), "\xEF\xBF\xBD");
}
