// FindTextTest.cpp — the text-search engine: plain search (whole-word rule, case, no overlaps),
// the hit's line, regular expressions with replacement templates, the time limit and cancel, and a
// job over several texts. Positions are UTF-16 units; texts with characters outside the BMP.
#include <gtest/gtest.h>

#include "browser/engine/FindTextBase.h"
#include "browser/engine/FindTextInString.h"
#include "platform/foundation/NotificationCenter.h"

using platform::Range;

namespace {
using Ranges = std::vector<Range>;

// The tests put short texts through the static searches of FindTextInString and then through a
// whole FindTextInStrings job. Most are tables whose rows give the input and the exact ranges
// wanted. rangesOf() reduces found items to their ranges in the order of the hits, so the two
// plain searches can be held against one expected list. The job is filled through its options,
// answers through its result maps and its delegate, and is cancelled by a notification.
Ranges rangesOf(const std::vector<std::shared_ptr<FindTextItem>>& items) {
    Ranges out;
    for (auto& i : items) out.push_back(i->range);
    return out;
}
}  // namespace

TEST(FindTextTest, PlainSearchWholeWordsCaseAndNonBmpText) {
    struct Case {
        const char* text;
        const char* find;
        bool word;
        bool ignoreCase;
        // Starts and lengths count UTF-16 units. In the emoji rows the first emoji takes units 0
        // and 1, so "cat" starts at 2; after it come a space, the second emoji at 6 and 7 and
        // another space, which puts the second "cat" at 9.
        Ranges want;
    } cases[] = {
        {"cat_dog cat-x cat.", "cat", true, false, {{14, 3}}},  // "_" and "-" are word characters
        {"a cat", "cat", true, false, {{2, 3}}},                // the text's end is a boundary
        {"aaaa", "aa", true, false, {}},
        {"aaaa", "aa", false, false, {{0, 2}, {2, 2}}},  // never at 1: no overlaps
        {"\U0001F600cat \U0001F600 cat", "cat", false, false, {{2, 3}, {9, 3}}},
        {"\U0001F600cat \U0001F600 cat", "cat", true, false, {{2, 3}, {9, 3}}},  // an emoji is a boundary
        {"\U0001D400cat cat", "cat", true, false, {{6, 3}}},                     // a letter outside the BMP is not
        {"Cat CAT cat", "cat", false, false, {{8, 3}}},                          // exact by default
        {"Cat CAT cat", "cat", false, true, {{0, 3}, {4, 3}, {8, 3}}},
        {"x\u00E9x \u00C9X", "\u00E9x", false, true, {{1, 2}, {4, 2}}},
        {"abc", "", false, false, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find);
        FindTextOptions o;
        o.findString = c.find;
        o.isMatchWord = c.word;
        // Setting isCaseSensitive to true makes the search ignore case: "Cat CAT cat" gives three
        // hits with it and only the one at 8 without it.
        o.isCaseSensitive = c.ignoreCase;
        auto got = FindTextInString::findText(c.text, o);
        // A search without hits still answers with a list, an empty one. Only an empty text gives
        // no value, as checked at the end of the test.
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.want);
        EXPECT_EQ(rangesOf(FindTextInString::findTextItems(c.text, o)), c.want);
    }
    FindTextOptions literal;
    literal.findString = "a.c";
    // Taken as an expression, "a.c" would also match "abc" at 0. The single hit at 4 shows that
    // findText() ignores isRegex.
    literal.isRegex = true;
    EXPECT_EQ(FindTextInString::findText("abc a.c", literal).value(), (Ranges{{4, 3}}))
        << "the range search is always literal";
    EXPECT_FALSE(FindTextInString::findText("", literal)) << "no list at all for an empty text";
}

TEST(FindTextTest, HitsCarryTheirLine) {
    struct Case {
        const char* text;
        const char* find;
        // showed is the line's range in the whole text and inLine is the hit counted from the
        // start of that line. In the first row the line starts at 4 and "three" at 8, so it is at
        // 4 within the line.
        Range showed;
        const char* line;
        Range inLine;
    } cases[] = {
        {"one\ntwo three\nfour", "three", {4, 9}, "two three", {4, 5}},
        {"no line feed here", "feed", {0, 17}, "no line feed here", {8, 4}},
        {"a\r\nb\U0001F600c\nd", "c", {3, 4}, "b\U0001F600c", {3, 1}},  // CR stays, emoji is 2 units
        {"first\nsecond", "first", {0, 5}, "first", {0, 5}},
        {"x\nlast", "last", {2, 4}, "last", {0, 4}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        FindTextOptions o;
        o.findString = c.find;
        auto items = FindTextInString::findTextItems(c.text, o);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->showedRange, c.showed);
        EXPECT_EQ(items[0]->showedText, c.line);
        EXPECT_EQ(items[0]->rangeInShowRange(), c.inLine);
        // Without a regular expression and a template no replacement text is worked out.
        EXPECT_EQ(items[0]->replacedText, "");
    }
}

TEST(FindTextTest, RegularExpressionsAndReplacementTemplates) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replace;
        Ranges want;
        // One entry for each hit, with the template filled in: $0 is the whole match, $1 and $2
        // are the groups, and a backslash makes the dollar sign plain text. "ab12" has the groups
        // "ab" and "12", so "$2-$1" gives "12-ab".
        std::vector<std::string> replaced;
    } cases[] = {
        {"ab12 cd345", "([a-z]+)(\\d+)", "$2-$1", {{0, 4}, {5, 5}}, {"12-ab", "345-cd"}},
        {"ab12", "([a-z]+)(\\d+)", "\\$1=$0", {{0, 4}}, {"$1=ab12"}},
        {"ab12", "([a-z]+)(\\d+)", "$12", {{0, 4}}, {"ab2"}},  // "$12" with two groups: group 1, then "2"
        {"\U0001F600x1 y2", "[a-z]\\d", "<$0>", {{2, 2}, {5, 2}}, {"<x1>", "<y2>"}},
        {"tag tag", "t(a)g", "", {{0, 3}, {4, 3}}, {"", ""}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        FindTextOptions o;
        o.findString = c.pattern;
        o.replaceString = c.replace;
        o.isRegex = true;
        platform::Error error;
        auto items = FindTextInString::findTextItems(c.text, o, &error);
        EXPECT_EQ(rangesOf(items), c.want);
        std::vector<std::string> replaced;
        for (auto& i : items) replaced.push_back(i->replacedText);
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_TRUE(error.domain.empty());
    }

    FindTextOptions word;
    word.findString = "\\bcat";
    word.isRegex = true;
    word.isMatchWord = true;
    // The \b in front rules out "bobcat", and the one added at the end rules out "catalog", which
    // leaves the words at 0 and 19. The search writes the longer pattern into the options passed
    // to it, so they are changed for any later use.
    EXPECT_EQ(rangesOf(FindTextInString::findTextItems("cat catalog bobcat cat", word)), (Ranges{{0, 3}, {19, 3}}));
    EXPECT_EQ(word.findString, "\\bcat\\b") << "only the missing end is added, and the caller sees it";

    FindTextOptions broken;
    broken.findString = "(";
    broken.isRegex = true;
    platform::Error error;
    // The text contains the pattern's own character, so an empty result also shows that a broken
    // expression is not searched for literally.
    EXPECT_TRUE(FindTextInString::findTextItems("((", broken, &error).empty());
    EXPECT_FALSE(error.domain.empty());
}

TEST(FindTextTest, APathologicalPatternStopsAtTheTimeLimitAndACancelFindsNothing) {
    FindTextOptions o;
    // The nested repeats can split a run of a's in a number of ways that doubles with each further
    // letter. The "b" after the 40 a's makes each of them fail at "$", so all would be tried.
    o.findString = "(a+)+$";
    o.isRegex = true;
    o.regexTimeLimit = 20;
    const std::string text = std::string(40, 'a') + "b";
    platform::Error error;
    // Without the limit this search would not end in a lifetime; the test program's own time limit
    // catches that, so no clock is read here.
    EXPECT_TRUE(FindTextInString::findTextItems(text, o, &error).empty());
    EXPECT_FALSE(error.domain.empty()) << "the time limit is reported";

    FindTextOptions plain;
    plain.findString = "x";
    plain.isRegex = true;
    // The last argument is asked whether to stop and says yes from the start. The expression
    // search then returns nothing, while the plain search below asks only after a hit and keeps
    // that one.
    EXPECT_TRUE(FindTextInString::findTextItems("x x x", plain, nullptr, [] { return true; }).empty());
    plain.isRegex = false;
    EXPECT_EQ(FindTextInString::findTextItems("x x x", plain, nullptr, [] { return true; }).size(), 1u)
        << "the plain search stops after the hit it had";
}

TEST(FindTextTest, AJobCollectsHitsPerTextAndTellsItsDelegate) {
    struct Delegate : IFindTextBase {
        int calls = 0;
        void onFinishFindText(FindTextBase&) override { ++calls; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto options = FindTextOptions::instanceWithString("to");
    // The three lists belong together by position: each text has its id and its URL at the same
    // index.
    options->sourceObjects = {"to be or not to be", "nothing here", "toto"};
    options->sourceObjectsId = {"a", "b", "c"};
    options->sourceURLs = {"/a.txt", "/b.txt", "/c.txt"};
    auto job = FindTextInStrings::instanceWithOptions(options, delegate);
    job->execute();
    EXPECT_EQ(delegate->calls, 1);
    // "to be or not to be" has hits at 0 and 13 and "toto" has two more, four in all. The text
    // without a hit gets no result entry but is still counted in tagSource().
    EXPECT_EQ(job->resultsObjects().size(), 2u);
    EXPECT_EQ(job->findResultNumber(), 4u);
    EXPECT_EQ(job->tagSource().size(), 3u);
    // Results are filed under the hash of the id, so two texts with the same id would share one
    // tag.
    const uint64_t tagA = std::hash<std::string>{}("a");
    EXPECT_EQ(job->tagSource().at(tagA), "/a.txt");
    EXPECT_EQ(rangesOf(job->tagResults().at(tagA)), (Ranges{{0, 2}, {13, 2}}));
    EXPECT_FALSE(job->findTextOptions()) << "the job holds no options after its run";
    // The run also empties the caller's own options object, so a second job needs its texts set
    // again.
    EXPECT_TRUE(options->sourceObjects.empty());

    auto again = FindTextOptions::instanceWithString("x");
    again->sourceObjects = {"x", "x"};
    again->sourceObjectsId = {"1", "2"};
    again->sourceURLs = {"", ""};
    auto cancelled = FindTextInStrings::instanceWithOptions(again);
    // The job listens from its creation, so a cancel posted before execute() already counts.
    platform::NotificationCenter::defaultCenter().postNotification(FindTextBase::kCancelNotification);
    cancelled->execute();
    EXPECT_EQ(cancelled->findResultNumber(), 0u) << "a cancelled job searches nothing more";
}
