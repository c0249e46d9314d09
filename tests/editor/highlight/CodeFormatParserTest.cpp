// The base scanner on small definitions written in the test: comments, quotes, words, the end
// symbol, nested languages, painting order, and that every scan ends and stays linear.
#include "editor/highlight/CodeFormatParser.h"
#include "platform/foundation/Utf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../HighlightTestSupport.h"

using namespace highlight_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keyword groups are numbered in the order they stand here: `if`, `return` and `int` are group 0,
// `printf` is group 1. No escape is set, so the backslash applies. Tests add a setting by putting
// its line in front of this text.
const char* kCLike =
    "#QUOTATION1=\"\n#QUOTATION2='\n#LINECOMMENT=//\n#COMMENTON=/*\n#COMMENTOFF=*/\n#DELIMITER=()[]{};,.=+-*/<>\n"
    "#CASE=Y\n#KEYWORD=Reserved Words\nif\nreturn\nint\n#KEYWORD=Functions\nprintf\n";

// Uses the base class directly, without the registry, so only the given definition decides what is
// found. The length passed on is in UTF-16 units, which differs from the byte length of `text`
// once it holds anything beyond ASCII.
std::shared_ptr<CodeFormatParser> scanWith(const std::string& definition, const std::string& text) {
    auto p = CodeFormatParser::instanceWithStxParser<CodeFormatParser>(
        StxParser::instanceWithText(platform::Utf::toUtf16Lenient(definition)));
    auto t = u16(text);
    p->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
    return p;
}

TEST(BaseScanner, BlockCommentsNeedTheirCloser) {
    auto closed = scanWith(kCLike, "a /* a */ b");
    ASSERT_EQ(closed->multilineComment1Items().size(), 1u);
    EXPECT_EQ(closed->multilineComment1Items()[0].type(), CodeRangeItem::kBlockComment1);
    EXPECT_THAT(texts(*closed, closed->multilineComment1Items()), ElementsAre("/* a */"));
    auto open = scanWith(kCLike, "int a; /* open\nreturn");
    EXPECT_THAT(open->multilineComment1Items(), IsEmpty()) << "an unclosed comment colours nothing";
    EXPECT_THAT(keywords(*open), ElementsAre("int", "return")) << "the scan goes on after the opener";
}

TEST(BaseScanner, LineCommentTakesItsLineFeed) {
    auto p = scanWith(kCLike, "x // note\ny // last");
    EXPECT_THAT(texts(*p, p->lineComment1Items()), ElementsAre("// note\n", "// last"));
    EXPECT_EQ(p->lineComment1Items()[0].type(), CodeRangeItem::kLineComment1);
}

TEST(BaseScanner, QuotesWithEscapesAndLineBreaks) {
    // The text is `"a\"b`, a line feed, then `c" x`. The escaped quote at offset 3 doesn't close,
    // so without the setting the range stops before the line feed at 5, and the quote behind `c`
    // opens no second range.
    const std::string text = "\"a\\\"b\nc\" x";
    auto single = scanWith(kCLike, text);
    EXPECT_THAT(texts(*single, single->quotetion1Items()), ElementsAre("\"a\\\"b")) << "ends before the line feed";
    auto crossing = scanWith(std::string("#CONTINUE_QUOTE=Y\n") + kCLike, text);
    EXPECT_THAT(texts(*crossing, crossing->quotetion1Items()), ElementsAre("\"a\\\"b\nc\""));
    // The first backslash escapes the second, so the quote after the pair is a real closer.
    auto second = scanWith(kCLike, "'\\\\' 'open");
    EXPECT_THAT(texts(*second, second->quotetion2Items()), ElementsAre("'\\\\'", "'open"))
        << "unclosed runs to the end";
    auto last = scanWith(kCLike, "x \"");
    EXPECT_THAT(texts(*last, last->quotetion1Items()), ElementsAre("\""));
}

TEST(BaseScanner, EscapeEqualToTheQuoteNeverCloses) {
    // Every inner quote reads as an escape and takes the next character with it: the one at 3
    // takes the quote at 4, the one at 6 takes the space. Only the line feed ends the range.
    auto p = scanWith("#QUOTATION1='\n#ESCAPE='\n", "'it''s' x\ny");
    EXPECT_THAT(texts(*p, p->quotetion1Items()), ElementsAre("'it''s' x"));
}

TEST(BaseScanner, WordsEndAtDelimitersAndTheEscape) {
    // `_` is not a delimiter, so `if_x` is one word and no keyword. The `return` right behind the
    // backslash is not counted either.
    auto p = scanWith(kCLike, "(if) if_x printf(int)\\return");
    EXPECT_THAT(keywords(*p), ElementsAre("if", "printf", "int"));
    EXPECT_EQ(p->keywordsItems()[1].size(), 1u) << "printf is in the second group";
    EXPECT_EQ(p->keywordsItems()[0][0].type(), CodeRangeItem::kKeyword);
}

TEST(BaseScanner, ByteOrderMarkIsSkipped) {
    auto p = scanWith(kCLike, "\xEF\xBB\xBFint");
    ASSERT_EQ(p->keywordsItems()[0].size(), 1u);
    // The mark is three bytes in UTF-8 but one UTF-16 unit, so the word starts at 1.
    EXPECT_EQ(p->keywordsItems()[0][0].range(), (platform::Range{1, 3}));
}

TEST(BaseScanner, NumbersStayPlain) {
    auto p = scanWith(kCLike, "int x = 0x1F + 1.5e-3 + 42;");
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("int"));
    EXPECT_THAT(painted(*p, CodeStyle::Quote), IsEmpty());
}

TEST(BaseScanner, AStretchOfTheTextIsScannedAlone) {
    auto p = CodeFormatParser::instanceWithStxParser<CodeFormatParser>(
        StxParser::instanceWithText(platform::Utf::toUtf16Lenient(kCLike)));
    auto t = u16("int if return");
    // `int` lies in front of the start and `return` is not wholly inside the stretch, so neither
    // is found.
    p->parserValueWithTextStorage(t, 4, 6);
    EXPECT_THAT(keywords(*p), ElementsAre("if"));
    EXPECT_EQ(p->originIndex(), 4);
    EXPECT_EQ(p->lastIndex(), 6);
    // The same highlighter scans again, and its lists are replaced, not added to: `if` is there
    // once.
    p->parserValueWithTextStorage(t, -5, 1000);  // clamped to the text
    EXPECT_THAT(keywords(*p), ElementsAre("int", "if", "return"));
}

// Runs hold a location and a length. In the flatten example at the end, the keyword at 2 to 4 cuts
// the quote at 0 to 6 into two pieces, and the comment starting at 9 is cut to one unit because
// the text has only 10.
TEST(BaseScanner, PaintingOrderLetsLaterStepsWin) {
    auto p = scanWith(kCLike, "/* c */ \"q\" int");
    std::vector<AttributeRun> runs;
    p->addAttributesToTextStorage(runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].style, CodeStyle::Comment);
    EXPECT_EQ(runs[1].style, CodeStyle::Quote);
    EXPECT_EQ(runs[2].style, CodeStyle::Keyword);
    EXPECT_EQ(p->keywordAttributes().color, platform::Color::rgb(60, 60, 250));
    EXPECT_EQ(p->commentAttributes().color, platform::Color::rgb(20, 180, 20));
    EXPECT_EQ(p->quotetionAttributes().color, platform::Color::rgb(240, 0, 160));
    EXPECT_EQ(p->attributesAttributes().color, platform::Color::rgb(138, 43, 226));
    EXPECT_EQ(p->otherAttributes().color, platform::Color::rgb(220, 20, 180));
    EXPECT_EQ(p->defaultAttributes().color, platform::Color::blackColor());
    EXPECT_EQ(p->defaultFont(), platform::ui::Font::systemFont(16));
    // Overlaps resolve to the later run; plain text is left out.
    EXPECT_THAT(AttributeRunUtil::flatten(
                    {{{0, 6}, CodeStyle::Quote}, {{2, 2}, CodeStyle::Keyword}, {{9, 5}, CodeStyle::Comment}}, 10),
                ElementsAre(AttributeRun{{0, 2}, CodeStyle::Quote}, AttributeRun{{2, 2}, CodeStyle::Keyword},
                            AttributeRun{{4, 2}, CodeStyle::Quote}, AttributeRun{{9, 1}, CodeStyle::Comment}));
}

// The comment covers 3 to 10 and the quote 11 to 14. A cursor standing directly behind the closer,
// at 10, still counts as inside, while 11 is past the comment.
TEST(BaseScanner, RangeQuestionsCountTouchingEnds) {
    auto p = scanWith(kCLike, "ab /* c */ \"q\" x");
    EXPECT_TRUE(p->isCurrentOffsetInComment({3, 0}));
    EXPECT_TRUE(p->isCurrentOffsetInComment({10, 0})) << "the end touches";
    EXPECT_FALSE(p->isCurrentOffsetInComment({11, 0}));
    EXPECT_TRUE(p->isCurrentOffsetInQuote({12, 1}));
    EXPECT_TRUE(p->isCurrentOffsetNoSuggest({12, 0}));
    EXPECT_FALSE(p->isCurrentOffsetNoSuggest({0, 1}));
    EXPECT_FALSE(p->isCurrentOffsetInOther({0, 100}));
}

TEST(BaseScanner, CursorOperations) {
    auto p = scanWith(kCLike, "a  (if x);\n  <b c>");
    // The condition says which characters to step over, so despite its name it is true for a
    // space.
    auto notSpace = [](char16_t c) { return c == u' '; };
    EXPECT_EQ(p->previousOneCharWithCondition(notSpace, 6), u'f');
    EXPECT_EQ(p->previousOneCharWithCondition(notSpace, 3), 0) << "the first character is never examined";
    // The walk back passes the two spaces and also the line feed at 10 before it meets the
    // semicolon at 9.
    EXPECT_EQ(p->previousCharIgnoreWhiteSpace(13), u';');
    // Walking back, whichever of the two characters comes first decides. From 17 that is the `<`
    // at 13, and the result runs from there to the start of the walk; {0, 0} stands for nothing
    // found.
    EXPECT_EQ(p->foundFirstPriority({17, 0}, u'<', u'>'), (platform::Range{13, 4}));
    EXPECT_EQ(p->foundFirstPriority({19, 0}, u'<', u'>'), (platform::Range{0, 0})) << "a '>' comes first";
    // The search begins behind the given offset; otherwise it would answer with the semicolon at 9
    // itself.
    EXPECT_EQ(p->getNextCharIgnoreWhiteSpace(9), u'<');
    EXPECT_EQ(p->previousStringBySplitChar(p->text(), 6), u"if");
    EXPECT_EQ(p->previousStringBySplitChar(p->text(), 0), u"");
    const std::u16string longWord(80, u'w');
    EXPECT_EQ(p->previousStringBySplitChar(longWord, 80).size(), 50u) << "only the last 50 characters";
    // From here on the calls depend on the current index and move it, so their order matters. The
    // backward scan stops at the bracket at 3 and leaves the index at 4, just behind it.
    p->setCurrentIndex(5);
    const platform::Range word = p->scanPreviousElementName([](char16_t c) { return !CharClassUtil::isLetter(c); });
    EXPECT_EQ(word, (platform::Range{4, 1})) << "from after the stop up to where it started";
    EXPECT_EQ(p->currentIndex(), 4);
    p->setCurrentIndex(4);
    // The forward scan stops on the bracket at 8 without taking it, which is why the next call can
    // match `);` there. A match moves the index to 10; the failed `zz` leaves it alone.
    EXPECT_EQ(p->scanElementName([](char16_t c) { return c == u')'; }), (platform::Range{4, 4}));
    EXPECT_EQ(p->scanKeywords(u");"), (platform::Range{8, 2}));
    EXPECT_EQ(p->scanKeywords(u"zz"), (platform::Range{0, 0}));
    EXPECT_EQ(p->currentIndex(), 10);
}

// A language step that claims every "@" without moving on: the loop must still end.
class StuckParser : public CodeFormatParser {
protected:
    // Both steps report a match yet leave the current index where it was.
    bool scanOtherPattern() override { return currentCharStatic() == u'@'; }
    bool scanOtherStartPattern() override { return currentCharStatic() == u'#'; }
};

TEST(BaseScanner, EveryLoopAdvancesWhateverALanguageStepSays) {
    auto p = CodeFormatParser::instanceWithStxParser<StuckParser>(
        StxParser::instanceWithText(platform::Utf::toUtf16Lenient(kCLike)));
    auto t = u16("@@ # int @");
    // If the loop relied on the step to move on, this call would not return. Finding `int` shows
    // that the scan got past the characters claimed before it.
    p->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
    EXPECT_THAT(keywords(*p), ElementsAre("int"));
}

TEST(BaseScanner, UnclosedOpenersKeepARescanLinear) {
    // Thousands of openers without closers: each search would run to the end of the text.
    std::string text;
    // Each line is 15 units, 300000 in all. If each opener searched to the end, that would be
    // about 3 billion steps; the bound below allows 600000.
    for (int i = 0; i < 20000; ++i) text += "int a; /* open\n";
    auto p = scanWith(kCLike, text);
    EXPECT_THAT(p->multilineComment1Items(), IsEmpty());
    EXPECT_EQ(p->keywordsItems()[0].size(), 20000u);
    EXPECT_LE(p->markerSearchSteps(), 2 * text.size()) << "each part of the text searched about once";
}

TEST(BaseScanner, EmptyDefinitionFindsNothing) {
    auto p = scanWith("", "int /* x */ \"y\" // z");
    EXPECT_TRUE(p->attributeRuns().empty());
    EXPECT_EQ(p->escape(), u'\\') << "a definition read without an escape setting gets the backslash";
    EXPECT_EQ(p->keywordsItems().size(), 1u) << "at least one keyword list";
}

}  // namespace
