// What the highlighters suggest while the user types, and how markup completes its tags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../HighlightTestSupport.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "editor/markup/HtmlFormatParser.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Utf.h"

using namespace highlight_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The editor's side: the selection, and what the highlighter asked for.
class Editor : public CodeFormatParserDelegate {
public:
    // Location and length; a length of 0 is a bare caret.
    platform::Range selection{0, 0};
    int timers = 0, suggestions = 0;
    // Requests in the order they arrive, one string each, such as "input </div> -6" or "replace />
    // 3-4 0". The last number is the caret shift the highlighter asked for.
    std::vector<std::string> calls;

    void onStartTimer() override { ++timers; }
    platform::Range onSelectedRange() override { return selection; }
    void onLoadSuggestItems() override { ++suggestions; }
    void onInputString(const std::u16string& text, int64_t diff) override {
        calls.push_back("input " + platform::Utf::toUtf8Lenient(text) + " " + std::to_string(diff));
    }
    void onReplaceString(const std::u16string& text, int64_t start, int64_t end, int64_t diff) override {
        calls.push_back("replace " + platform::Utf::toUtf8Lenient(text) + " " + std::to_string(start) + "-" +
                        std::to_string(end) + " " + std::to_string(diff));
    }
};

// Types `typed` at the end of `before` (the caret after it) and lets the highlighter react.
std::vector<std::string> type(const std::string& ext, const std::string& before, const std::string& typed,
                              Editor* out = nullptr) {
    // The typed text is already part of the scanned text, because the highlighter reacts after the
    // editor has inserted it.
    auto p = scan(ext, before + typed);
    Editor editor;
    editor.selection = {p->text().size(), 0};
    p->setLastInputString(platform::Utf::toUtf16Lenient(typed));
    p->loadSuggestItems(editor);
    // Whatever was typed, the timer must be restarted exactly once.
    EXPECT_EQ(editor.timers, 1);
    if (out) *out = editor;
    return editor.calls;
}

// The words the editor would offer with the caret at the end of `text`.
std::vector<std::string> offers(const std::string& ext, const std::string& text, int64_t* kind = nullptr,
                                const std::string& folder = "") {
    auto p = scan(ext, text);
    p->setFolderPath(folder);
    const platform::Range caret{p->text().size(), 0};
    SuggestContext context;
    int64_t fieldType = 0;
    // The text must not be empty: size() - 1 would wrap around and substr would throw.
    const std::u16string last = p->text().substr(p->text().size() - 1);
    std::vector<std::string> out;
    if (!p->isCanLoadSuggestItems(context, last, caret, fieldType)) return {"<none>"};
    if (kind) *kind = fieldType;
    const std::u16string term = p->previousStringBySplitChar(p->text(), static_cast<int64_t>(caret.location));
    p->setSearchTerm(term);
    p->setSearchTermLocation(caret.location);
    for (const auto& w : p->searchText(term, u"", context, fieldType)) out.push_back(platform::Utf::toUtf8Lenient(w));
    return out;
}

TEST(Suggestions, KeywordsOfEveryGroupThatBeginWithTheWord) {
    auto sql = scan("sql", "");
    std::vector<std::string> expected;
    // The expected words are gathered from the highlighter's own table in group order, so the test
    // survives changes to the keyword list and still pins the order.
    for (const auto& g : sql->stxParser()->keywordItems())
        for (const auto& k : g->keywords())
            if (CharClassUtil::hasPrefixIgnoreCase(k, u"sel")) expected.push_back(platform::Utf::toUtf8Lenient(k));
    // Without this check, two empty lists would compare equal and prove nothing.
    EXPECT_FALSE(expected.empty());
    int64_t kind = -1;
    EXPECT_EQ(offers("sql", "x sel", &kind), expected);
    EXPECT_EQ(kind, 0);
    EXPECT_THAT(offers("sql", "x selectx"), IsEmpty());
    EXPECT_THAT(offers("sql", "-- sel"), ElementsAre("<none>")) << "nothing in a comment";
    EXPECT_THAT(offers("sql", "'sel"), ElementsAre("<none>")) << "nothing in a quote";
    EXPECT_THAT(offers("sql", "x sel "), ElementsAre("<none>")) << "the last input must end a word";
    EXPECT_THAT(offers("js", "a = /re"), ElementsAre("<none>")) << "nothing in a regular expression";
}

// The requested kind selects groups by title. No group here holds attributes, so both are
// searched, in order and without removing the second "Sort"; functions do have a group, and only
// that one answers.
TEST(Suggestions, WordKindFallsBackToAllGroups) {
    auto p = scan("html", "");
    std::vector<std::u16string> results;
    std::vector<std::shared_ptr<CodeKeywordItem>> groups = {CodeKeywordItem::instanceWithTitle(u"Words"),
                                                            CodeKeywordItem::instanceWithTitle(u"Functions")};
    groups[0]->addItem(u"Sort");
    groups[1]->addItem(u"sorted");
    groups[1]->addItem(u"Sort");
    CodeFormatParser::searchText(u"so", CodeKeywordItem::kAttributes, results, groups);
    EXPECT_THAT(results, ElementsAre(u"Sort", u"sorted", u"Sort")) << "no group of the kind: all, duplicates kept";
    results.clear();
    CodeFormatParser::searchText(u"so", CodeKeywordItem::kFunctions, results, groups);
    EXPECT_THAT(results, ElementsAre(u"sorted", u"Sort"));
}

// The kind follows from the markup before the caret: 2 while a tag name is typed, 4 for an
// attribute name, 32 for a value inside an opened quote.
TEST(Suggestions, MarkupKnowsWhatKindOfWordIsTyped) {
    struct Case {
        const char* text;
        int64_t kind;
    };
    const Case cases[] = {{"<di", 2}, {"<img s", 4}, {"<form method=\"p", 32}, {"<p><di", 2}};
    for (const auto& c : cases) {
        int64_t kind = -1;
        offers("html", c.text, &kind);
        EXPECT_EQ(kind, c.kind) << c.text;
    }
    const auto attributes = offers("html", "<img s");
    EXPECT_FALSE(attributes.empty());
    for (const auto& a : attributes) EXPECT_EQ(a[0], 's') << a;
    EXPECT_THAT(attributes, ::testing::Contains("src"));
    // "span" begins with s as well, so only the kind can keep it out.
    EXPECT_THAT(attributes, ::testing::Not(::testing::Contains("span"))) << "no tag names for an attribute";
    EXPECT_THAT(offers("html", "<p>text"), ElementsAre("<none>")) << "no markup before the caret";
    auto comment = scan("html", "<!-- <di -->");
    SuggestContext context;
    int64_t kind = 0;
    // Offset 8 is right after the i of <di, within the comment; offset 12 below is the end of the
    // text, just behind -->.
    EXPECT_FALSE(comment->isCanLoadSuggestItems(context, u"i", {8, 0}, kind)) << "nothing in a comment";
    EXPECT_TRUE(comment->isCanLoadSuggestItems(context, u"i", {12, 0}, kind) == false);
}

// Values match without regard to case ("utf" finds UTF-8) and come in table order, which is why
// "shortcut icon" is last. An unknown attribute gives an empty list, not a refusal.
TEST(Suggestions, AttributeValues) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"<form method=\"p", {"post"}},
        {"<input readonly=\"r", {"readonly"}},
        {"<input type='c", {"checkbox"}},
        {"<a target=\"_", {"_blank", "_parent", "_self", "_top"}},
        {"<link rel=\"s", {"section", "start", "stylesheet", "subsection", "shortcut icon"}},
        {"<meta charset=\"utf", {"UTF-8"}},
        {"<div unknown=\"x", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(offers("html", text), expected) << text;
    EXPECT_THAT(offers("xml", "<form method=\"p"), IsEmpty()) << "XML has no value table";
}

// The link is split at its last separator: "img/a" looks in img for entries beginning with a. A
// matching file is offered itself; a matching folder offers the files directly in it, so art gives
// art/b.png but not deeper/c.png. In the same way "i" offers index.html and the two files of img,
// but nothing from art. Backslashes separate like slashes.
TEST(Suggestions, FileNamesForLinks) {
    TestContainer container;
    const auto site = platform::Container::documents() / "site";
    std::filesystem::create_directories(site / "img" / "art" / "deeper");
    for (auto f : {"img/a.png", "img/art/b.png", "img/z.png", "img/art/deeper/c.png", "index.html"})
        std::ofstream(site / f) << "x";
    EXPECT_THAT(offers("html", "<a href=\"img/a", nullptr, site.string()), ElementsAre("a.png", "art/b.png"));
    EXPECT_THAT(offers("html", "<img src=\"img\\\\a", nullptr, site.string()), ElementsAre("a.png", "art/b.png"));
    EXPECT_THAT(offers("html", "<a href=\"i", nullptr, site.string()),
                ElementsAre("img/a.png", "img/z.png", "index.html"));
    EXPECT_THAT(offers("html", "<a href=\"../../../../../../e", nullptr, site.string()), IsEmpty())
        << "nothing outside the application's container";
}

// The locks know an item by its place in Documents: spelt with "..", or reached through a link, a
// locked folder's files are not offered to a page outside it.
TEST(Suggestions, FileNamesALockKeepsFromThePageAreNotOfferedHoweverReached) {
    TestContainer container;
    const auto docs = platform::Container::documents();
    std::filesystem::create_directories(docs / "site");
    std::ofstream(docs / "site" / "index.html") << "x";
    std::filesystem::create_directories(docs / "Vault");
    std::ofstream(docs / "Vault" / "v.png") << "x";
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Vault").string(), "pw"));
    // The target is relative to the link's own folder, site, so it leads to documents/Vault.
    std::filesystem::create_directory_symlink("../Vault", docs / "site" / "link");
    const std::string site = (docs / "site").string();
    // The spellings reach Vault by "..", through the link, and by detours through site, with the
    // folder's name both half typed and complete.
    for (const char* link : {"<a href=\"../V", "<a href=\"../Vault/v", "<a href=\"l", "<a href=\"link/v",
                             "<a href=\"../site/link/v", "<a href=\"../site/../Vault/v"})
        EXPECT_THAT(offers("html", link, nullptr, site), IsEmpty()) << link;
    // The counter-check: ".." by itself hides nothing, as long as the place it leads to is not
    // locked.
    EXPECT_THAT(offers("html", "<a href=\"../site/i", nullptr, site), ElementsAre("index.html"));
}

// The shift of -6 is the length of </div>, which leaves the caret between the two tags; </Section>
// keeps the typed case and needs -10. For <br> the > at 3-4 is replaced, giving <br/>. After </
// the innermost open tag is completed: li while it is open, ul once it is closed, and nothing when
// every tag has its end. A tag already ended with a slash, a DOCTYPE and text outside a tag are
// left alone.
TEST(Suggestions, TagCompletionTable) {
    const std::tuple<const char*, const char*, std::vector<std::string>> cases[] = {
        {"<div class='x'", ">", {"input </div> -6"}},
        {"<Section", ">", {"input </Section> -10"}},
        {"<br", ">", {"replace /> 3-4 0"}},
        {"<br/", ">", {}},
        {"<br /", ">", {}},
        {"<!DOCTYPE html", ">", {}},
        {"a ", ">", {}},
        {"<ul><li><", "/", {"input li> 0"}},
        {"<ul><li>a</li><", "/", {"input ul> 0"}},
        {"<div><p></p></div><", "/", {}},
        {"<p>a/", "/", {}},
    };
    for (const auto& [before, typed, expected] : cases) EXPECT_EQ(type("html", before, typed), expected) << before;
}

TEST(Suggestions, LineFeedBetweenTagsIndentsTheEndTag) {
    EXPECT_THAT(type("html", "<body>\n  <div>", "\n"), IsEmpty()) << "nothing after the start tag yet";
    // The text after the line feed was typed between <div> and </div>.
    auto p = scan("html", "<body>\n  <div>\n</div>");
    Editor editor;
    // The first line takes 7 characters, "  <div>" another 7 and the line feed 1, so the caret is
    // right before </div>.
    editor.selection = {15, 0};
    p->setLastInputString(u"\n");
    p->loadSuggestItems(editor);
    // The inserted text is a line feed and the two spaces that indent the start tag's line. It
    // pushes </div> onto its own line, and the shift of -3, the length of that text, leaves the
    // caret on the empty line between the tags.
    EXPECT_THAT(editor.calls, ElementsAre("input \n   -3"));
    auto first = scan("html", "  <div>\n</div>");
    Editor e2;
    e2.selection = {8, 0};
    first->setLastInputString(u"\n");
    first->loadSuggestItems(e2);
    EXPECT_THAT(e2.calls, ElementsAre("input    -2")) << "on the first line only the indentation";
    // The next end tag does not belong to the div, so nothing is inserted.
    auto other = scan("html", "<div>\n</p>");
    Editor e3;
    e3.selection = {6, 0};
    other->setLastInputString(u"\n");
    other->loadSuggestItems(e3);
    EXPECT_THAT(e3.calls, IsEmpty());
    EXPECT_EQ(e3.suggestions, 0);
}

// The text a completion inserts comes back as the next input. The flag set by the completion lets
// that one input pass without completing anything, then clears, so the x typed afterwards is
// handled normally. The timer restarts on all three inputs.
TEST(Suggestions, CompletionIsNotCompletedAgain) {
    auto p = scan("html", "<ul><li></");
    Editor editor;
    editor.selection = {10, 0};
    p->setLastInputString(u"/");
    p->loadSuggestItems(editor);
    EXPECT_TRUE(p->isIgnoreLastInput());
    EXPECT_EQ(editor.suggestions, 0);
    p->setLastInputString(u"li>");
    p->loadSuggestItems(editor);
    EXPECT_FALSE(p->isIgnoreLastInput());
    EXPECT_EQ(editor.suggestions, 1) << "the completion's own text asks for suggestions only";
    p->setLastInputString(u"x");
    p->loadSuggestItems(editor);
    EXPECT_EQ(editor.suggestions, 2);
    EXPECT_EQ(editor.timers, 3);
}

TEST(Suggestions, LanguagesOtherThanMarkupOnlyAskForSuggestions) {
    Editor e;
    auto calls = type("cpp", "int x", ">", &e);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(e.suggestions, 1);
    auto text = scan("txt", "abc");
    Editor t;
    text->loadSuggestItems(t);
    EXPECT_EQ(t.timers, 0) << "plain text does not even restart the timer";
}

// Offset 10 is just before the closing quote, so one step takes the caret past it; at 9 the x
// still follows. In C++ the same place before a quote gives no step.
TEST(Suggestions, CaretMovesPastAQuoteAfterAValue) {
    auto p = scan("html", "<a href=\"x\" >");
    EXPECT_EQ(p->selectedKeywordsItemFocusDiff({10, 0}), 1);
    EXPECT_EQ(p->selectedKeywordsItemFocusDiff({9, 0}), 0);
    EXPECT_EQ(scan("cpp", "\"x\"")->selectedKeywordsItemFocusDiff({2, 0}), 0);
}

// The start tag to close, by the rule: items in order; an end tag cancels itself and the first
// item before it of its name; stop once the working position passes the element.
std::shared_ptr<CodeElement> needEndReference(const CodeFormatParser& p,
                                              const std::vector<std::shared_ptr<CodeElement>>& items,
                                              const std::shared_ptr<CodeElement>& e) {
    auto found = std::find(items.begin(), items.end(), e);
    if (found == items.end()) return nullptr;
    const int64_t a = found - items.begin();
    // Works on a copy because pairs are erased below, while a keeps the element's index in the
    // full list.
    auto copy = items;
    int64_t count = 0, n = 0;
    auto name = [&](const std::shared_ptr<CodeElement>& x) {
        // Names are compared case-folded, so </b> closes <B>.
        return CharClassUtil::foldCase(p.currentRange(x->range()));
    };
    while (n < static_cast<int64_t>(copy.size())) {
        if (copy[static_cast<size_t>(n)]->type() == CodeElement::kEndTag) {
            // Searches from the front and so pairs the end tag with the earliest item of its name,
            // not the nearest. Unmatched end tags before n are already erased and cannot be
            // picked.
            int64_t j = 0;
            while (j < n && name(copy[static_cast<size_t>(j)]) != name(copy[static_cast<size_t>(n)])) ++j;
            if (j < n) {
                // The later item goes first; erasing j first would move the end tag away from n.
                copy.erase(copy.begin() + n);
                copy.erase(copy.begin() + j);
                count += 2;
                // Two items are gone at or before n, so together with the step below n lands on
                // the item after the end tag: from 3 it goes to 1 and then to 2, where old item 4
                // now is.
                n -= 2;
            } else {
                copy.erase(copy.begin() + n);
                count += 1;
                n -= 1;
            }
        }
        n += 1;
        // Compares the position in the shrunken copy with the original index, so the walk can go
        // on beyond the element itself once pairs have been erased.
        if (n > a) break;
    }
    // For <a><b></b> and the last item, a is 2 and one pair was erased, so entry 0, the <a>, needs
    // an end. For <p></p> a is 1 and count is 2, so nothing is left to close.
    return a >= count ? copy[static_cast<size_t>(a - count)] : nullptr;
}

// Compares the real search with the plain rule above for every element of 300 random texts of 1 to
// 30 tags. The fixed seed repeats the same texts on each run, five names over so few tags make
// nesting and stray ends frequent, and both "B" and "b" exercise case folding.
TEST(Suggestions, StartTagToCloseMatchesTheRuleOnRandomMarkup) {
    std::mt19937 random(32);
    const char* names[] = {"a", "B", "b", "div", "li"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < n; ++i) text += (random() % 3 == 0 ? "</" : "<") + std::string(names[random() % 5]) + ">";
        auto p = scan("html", text);
        const auto& items = p->elementItems();
        for (const auto& e : items) {
            auto fast = p->getElementItemNeedEnd(items, e);
            auto slow = needEndReference(*p, items, e);
            ASSERT_EQ(fast, slow) << text;
        }
    }
    auto p = scan("html", "<p>");
    // An element that is not in the list has no start tag to close.
    EXPECT_FALSE(p->getElementItemNeedEnd(p->elementItems(), CodeElement::instanceWithRange({0, 1}, 9)));
}

TEST(Suggestions, StartTagToCloseStaysFastOnLargeMarkup) {
    std::string text;
    // Each p is closed at once and each div stays open, so the last </p> must lead to the last of
    // 20000 open divs. Walking from the front for every end tag, as the reference does, would cost
    // about 200 million name comparisons.
    for (int i = 0; i < 20000; ++i) text += "<div><p>x</p>";
    auto p = scan("html", text);
    const auto& items = p->elementItems();
    auto open = p->getElementItemNeedEnd(items, items.back());
    ASSERT_TRUE(open);
    EXPECT_EQ(textOf(*p, open->range()), "div");
}

}  // namespace
