/*
 * Checks how the text of a syntax definition becomes settings, keyword groups and a word lookup.
 * Most tests hand a few lines straight to the parser through parse(); the last two go through
 * files, to cover a missing path and the decoding of bytes. A #KEYWORD= header opens a group and
 * the lines after it are its words, while other #name=value lines are settings kept under their
 * names. findKeyword() answers with a group's index, so the order of the groups is part of the
 * result.
 */
#include "editor/syntax/StxParser.h"
#include "platform/foundation/Utf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestContainer.h"

namespace {

std::shared_ptr<StxParser> parse(const std::string& utf8) {
    return StxParser::instanceWithText(platform::Utf::toUtf16Lenient(utf8));
}

std::vector<std::string> titles(const StxParser& p) {
    std::vector<std::string> out;
    for (const auto& g : p.keywordItems()) out.push_back(platform::Utf::toUtf8Lenient(g->title()));
    return out;
}

TEST(StxParserFormat, GroupsTakeIndexesAndKindsFromTheirTitles) {
    // Groups without words are dropped: "Empty" holds only blank lines and the second "Functions"
    // ends the text. Indexes count the groups that are kept, so "Objects", the fourth header, gets
    // 2.
    auto p = parse(
        "#QUOTATION1=\"\n#KEYWORD=Reserved Words\nif\nelse\n#KEYWORD=Functions\nprintf\n"
        "#KEYWORD=Empty\n\n   \n#KEYWORD=Objects\nNSString\n#KEYWORD=Functions");
    EXPECT_THAT(titles(*p), ::testing::ElementsAre("Reserved Words", "Functions", "Objects"));
    const int64_t kinds[] = {2, 8, 16};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p->keywordItems()[i]->indexTag(), i);
        EXPECT_EQ(p->keywordItems()[i]->keywordType(), kinds[i]);
    }
    EXPECT_EQ(p->findKeyword(u"printf"), 1);
    EXPECT_EQ(p->findKeyword(u"NSString"), 2);
}

TEST(StxParserFormat, KindsFollowTheFirstMatchingWordOfTheTitle) {
    // Where a title holds two known words, attributes win over tags ("Tag attributes" is 4) and
    // methods over classes ("Class methods" is 8). A title with none of them, such as "Registers",
    // gets 1.
    const std::pair<const char16_t*, int64_t> cases[] = {
        {u"Tags", 2},       {u"HTML Reserved", 2}, {u"Keywords (at-rules)", 2}, {u"Properties", 4},
        {u"Attributes", 4}, {u"Methods", 8},       {u"Functions", 8},           {u"Objects", 16},
        {u"Classes", 16},   {u"Registers", 1},     {u"Tag attributes", 4},      {u"Class methods", 8},
    };
    for (auto [title, kind] : cases)
        EXPECT_EQ(CodeKeywordItem::keywordTypeForTitle(title), kind) << platform::Utf::toUtf8Lenient(title);
}

TEST(StxParserFormat, CaseSettingDecidesHowWordsCompare) {
    auto sensitive = parse("#CASE=Y\n#KEYWORD=Reserved\nSelect\n");
    EXPECT_EQ(sensitive->findKeyword(u"Select"), 0);
    EXPECT_EQ(sensitive->findKeyword(u"SELECT"), -1);
    EXPECT_EQ(sensitive->findKeyword(u"select"), -1);
    // Without a #CASE line case is ignored. Y and y both switch it on, but "yes" doesn't.
    auto insensitive = parse("#KEYWORD=Reserved\nSelect\n");
    for (const char16_t* w : {u"SELECT", u"select", u"Select"}) EXPECT_EQ(insensitive->findKeyword(w), 0);
    EXPECT_EQ(parse("#CASE=y\n")->caseSensive(), true);
    EXPECT_EQ(parse("#CASE=yes\n")->caseSensive(), false);
}

TEST(StxParserFormat, SettingsAndTheirDefaults) {
    // An empty escape becomes the backslash, and a value too long for a one-character setting is
    // cut to its first: "' gives the double quote. The lower-case quotation2 is stored under that
    // name, so the second quote stays unset.
    auto p = parse(
        "#ESCAPE=\n#QUOTATION1=\"'\n#LINECOMMENT=//\n#COMMENTON=/*\n#COMMENTOFF=*/\n"
        "#DELIMITER=(),\n#CONTINUE_QUOTE=Y\n#HTML_EMBEDDED=y\n#custom=1\n#quotation2='\n");
    EXPECT_EQ(p->escape(), u"\\");
    EXPECT_EQ(p->quotetion1(), u'"');
    EXPECT_EQ(p->quotetion2(), 0) << "names are looked up as written";
    EXPECT_EQ(p->formatInfo().at("quotation2"), "'");
    EXPECT_EQ(p->formatInfo().at("custom"), "1");
    EXPECT_EQ(p->lineComment(), u"//");
    EXPECT_EQ(p->lineComment2(), u"");
    EXPECT_EQ(p->commentOn(), u"/*");
    EXPECT_EQ(p->commentOff(), u"*/");
    EXPECT_EQ(p->delimiter(), u"(),");
    EXPECT_TRUE(p->continueQuote());
    EXPECT_TRUE(p->isHtmlEmbeded());
    EXPECT_EQ(parse("#ESCAPE=ab\n")->escape(), u"a");
    EXPECT_EQ(parse("#ESCAPE=1\n#ESCAPE=2\n")->escape(), u"2") << "a later line replaces the value";
}

TEST(StxParserFormat, BodyLines) {
    // A leading ^ makes the rest a plain word, so ^; gives the keyword ";" where a bare ; starts a
    // comment. Of the two comments the later one is kept, without its semicolons and outer spaces.
    // "^#" repeats the "#" above it and the list holds it once; a lone ^ adds nothing.
    auto p = parse(
        "#KEYWORD=Operators\n  ^;\n; Operators\n;;  Last comment  \n#include\n#\n^#\n^\n"
        "  two words  \n\r\n==\n");
    const auto& g = *p->keywordItems().at(0);
    EXPECT_THAT(g.keywords(), ::testing::ElementsAre(u";", u"#include", u"#", u"two words", u"=="));
    EXPECT_EQ(g.comment(), u"Last comment");
    EXPECT_THAT(g.keywordsCaseOptions(), ::testing::ElementsAre(u";", u"#include", u"#", u"two words", u"=="));
}

TEST(StxParserFormat, KeywordInTwoGroupsReportsTheLaterOne) {
    auto p = parse("#KEYWORD=Reserved\nprint\nif\n#KEYWORD=Functions\nprint\n");
    EXPECT_EQ(p->findKeyword(u"print"), 1);
    EXPECT_EQ(p->findKeyword(u"if"), 0);
    EXPECT_EQ(p->findKeyword(u"else"), -1);
    EXPECT_EQ(p->findKeyword(u""), -1);
}

TEST(StxParserFormat, HeadersAnyCaseAndWindowsLineEnds) {
    // Group headers match in any case, unlike setting names. A carriage return left on a line
    // would make the word "if\r", and the lookup would miss it.
    auto p = parse("#CASE=Y\r\n#QUOTATION1=\"\r\n#keyword=Reserved Words\r\nif\r\nwhile\r\n#KeyWord=Other\r\nx\r\n");
    EXPECT_EQ(p->quotetion1(), u'"');
    ASSERT_EQ(p->keywordItems().size(), 2u);
    EXPECT_THAT(p->keywordItems()[0]->keywords(), ::testing::ElementsAre(u"if", u"while"));
    EXPECT_EQ(p->findKeyword(u"x"), 1);
}

TEST(StxParserFile, MissingOrUnreadableFileGivesAnEmptyParser) {
    for (const auto& path : {std::optional<std::string>(), std::optional<std::string>("/nonexistent/a.stx")}) {
        auto p = StxParser::instanceWithStxFile(path);
        EXPECT_TRUE(p->keywordItems().empty());
        EXPECT_TRUE(p->formatInfo().empty());
        // The backslash default belongs to an empty #ESCAPE= line in a text that was read; here
        // nothing was.
        EXPECT_TRUE(p->escape().empty()) << "no escape character without a file";
        EXPECT_EQ(p->findKeyword(u"if"), -1);
    }
}

TEST(StxParserFile, ReadsUtf8AndOtherCharsets) {
    TestContainer container;
    const auto utf8 = container.home() / "u.stx";
    // A byte-order mark left in place would stand before the first #, and the line would no longer
    // begin like a setting.
    std::ofstream(utf8, std::ios::binary) << "\xEF\xBB\xBF#QUOTATION1=\xC2\xAB\n#KEYWORD=Reserved\nna\xC3\xAFve\n";
    auto p = StxParser::instanceWithStxFile(utf8.string());
    EXPECT_EQ(p->quotetion1(), u'\u00AB') << "byte-order mark dropped, UTF-8 decoded";
    // Found although the file has a small ï: ignoring case reaches beyond ASCII.
    EXPECT_EQ(p->findKeyword(u"NA\u00CFVE"), 0);

    const auto latin1 = container.home() / "l.stx";
    // These bytes are not valid UTF-8, so another charset has to be chosen. The literal is split
    // after \xE7 and the last \xE9 because the letters that follow are hex digits and would be
    // read as part of the escape.
    std::ofstream(latin1, std::ios::binary)
        << "#KEYWORD=Reserved Words\nfa\xE7"
           "ade\ncaf\xE9\nd\xE9j\xE0 vu\nr\xE9sum\xE9\nna\xEFve\ncr\xE8me br\xFBl\xE9"
           "e\n";
    auto q = StxParser::instanceWithStxFile(latin1.string());
    EXPECT_EQ(q->findKeyword(u"caf\u00E9"), 0);
}

}  // namespace
