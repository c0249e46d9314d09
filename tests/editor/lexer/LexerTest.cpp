/*
 * Pins the cursor moves and default markers of the lexical parser, and the exact regular
 * expressions that RegexUtils builds from comment and quote markers. The first test leads one
 * parser through a fixed order of calls, because each moving read changes the position the next
 * check relies on. The last test compiles built patterns to show that they match whole strings
 * with escaped quotes inside.
 */
#include <gtest/gtest.h>

#include <regex>

#include "editor/lexer/JsLexParser.h"
#include "editor/lexer/RegexUtils.h"

namespace {

TEST(LexicalParser, CursorAndDefaults) {
    JsLexParser p;
    p.setText(u"ab");
    p.setLastIndex(2);
    // Reading moves the cursor: 'a' takes it to 1 and the one-character string "b" to 2, the limit
    // set above. The Static calls look without moving.
    EXPECT_EQ(p.currentChar(), u'a');
    EXPECT_EQ(p.currentString(), u"b");
    EXPECT_EQ(p.currentIndex(), 2);
    EXPECT_EQ(p.currentChar(), 0) << "at the end: 0 and no move";
    EXPECT_EQ(p.currentIndex(), 2);
    EXPECT_EQ(p.currentStringStatic(), u"");
    EXPECT_FALSE(p.isCanContinue());
    EXPECT_TRUE(p.isCanContinuePrevious());
    p.setCurrentIndex(0);
    EXPECT_EQ(p.currentCharStatic(1), u'b');
    EXPECT_EQ(p.currentRange({0, 2}), u"ab");
    EXPECT_EQ(LexicalParser::currentStringStatic(u"xyz", 2), u"z");
    EXPECT_EQ(p.escape(), u"\\");
    EXPECT_EQ(p.lineComment(), u"//");
    EXPECT_EQ(p.lineComment2(), u"");
    EXPECT_EQ(p.quotetion(), u"\"");
    EXPECT_EQ(p.quotetion2(), u"'");
    EXPECT_EQ(p.commentOn(), u"/*");
    EXPECT_EQ(p.commentOff(), u"*/");
    EXPECT_FALSE(p.isMultilineCommentRecurise());
    EXPECT_FALSE(p.isContinueQuote());
}

TEST(RegexUtils, Patterns) {
    EXPECT_EQ(RegexUtils::transformStringToPattern("/*"), "\\/\\*");
    EXPECT_EQ(RegexUtils::transformStringToPattern(""), "");
    EXPECT_EQ(RegexUtils::regexQuoteString("", "", "\\"), "\"");
    EXPECT_EQ(RegexUtils::commonMultilinePattern(), "(\\/\\*.*?\\*\\/)");
    EXPECT_EQ(RegexUtils::commentOn("/*", "*/"), "\\s*(\\/\\*[\\s\\S]*?\\*\\/)\\s*");
    EXPECT_EQ(RegexUtils::lineComment("//"), "^[^\\n]*(\\/\\/[^\\n]*?)$");
    EXPECT_EQ(RegexUtils::regexQuoteString("'", "", "\\"), RegexUtils::regexQuoteString());
    // Two quote characters give both patterns joined as alternatives, double quotes first.
    EXPECT_EQ(RegexUtils::regexQuoteString("\"", "'", "\\"),
              RegexUtils::regexDoubleQuoteString() + "|" + RegexUtils::regexQuoteString());
}

TEST(RegexUtils, StringPatternsMatchEscapedStrings) {
    const std::regex dq(RegexUtils::regexDoubleQuoteString());
    std::smatch m;
    const std::string text = R"(x = "a\"b" + 'c';)";
    ASSERT_TRUE(std::regex_search(text, m, dq));
    EXPECT_EQ(m[1].str(), R"("a\"b")");
    const std::regex js(RegexUtils::regexQuoteForJsString());
    const std::string single = "y = 'it\\'s'";
    ASSERT_TRUE(std::regex_search(single, m, js));
    EXPECT_EQ(m[1].str(), "'it\\'s'");
}

}  // namespace
