// Start tags, attributes, end tags and the script and style content of markup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../HighlightTestSupport.h"
#include "editor/markup/HtmlFormatParser.h"

using namespace highlight_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The elements of a scan as "type:name" and, for start tags, their attributes as "name=value".
std::vector<std::string> describe(const CodeFormatParser& p) {
    std::vector<std::string> out;
    for (const auto& e : p.elementItems()) {
        std::string s = std::to_string(e->type()) + ":" + textOf(p, e->range());
        // A start tag's children are its attributes, while a value hangs on its attribute. An
        // attribute written without a value, such as `disabled`, has a null one.
        for (const auto& a : e->children()) {
            s += " " + textOf(p, a->range());
            if (a->value()) s += "=" + textOf(p, a->value()->range());
        }
        out.push_back(s);
    }
    return out;
}

// White space around `=` belongs to neither range, so `src = 'a.png'` reads back as `src='a.png'`.
// An unclosed quote runs to the end and takes the `>` with it, yet the tag is still recorded. End
// tags allow white space around the slash and name, but a `<` followed by a space and a letter
// starts no element.
TEST(MarkupScan, StartTagsWithAttributesAndValues) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"<a href=\"x.html\" target=_blank>", {"9:a href=\"x.html\" target=_blank"}},
        {"<br />", {"9:br"}},
        {"<input disabled>", {"9:input disabled"}},
        {"<img\n  src = 'a.png'\n  alt=\"two\nlines\">", {"9:img src='a.png' alt=\"two\nlines\""}},
        {"<p class=\"open>", {"9:p class=\"open>"}},
        {"</div >< / span>", {"10:div", "10:span"}},
        {"a < b and c<>d", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(describe(*scan("html", text)), expected) << text;
}

TEST(MarkupScan, ElementFieldsAndLinks) {
    auto p = scan("html", "<a href=\"x.html\">");
    const auto& a = p->elementItems().at(0);
    // The full range includes the brackets, while `range()` covers the name alone.
    EXPECT_EQ(a->fullRange(), (platform::Range{0, 17}));
    const auto& href = a->children().at(0);
    EXPECT_EQ(href->type(), CodeElement::kAttribute);
    EXPECT_EQ(href->parent(), a.get());
    EXPECT_EQ(href->value()->type(), CodeElement::kAttributeValue);
    EXPECT_EQ(href->value()->parent(), href.get());
    // Names are matched without regard to case, and the value comes back with its quotes. A
    // missing attribute gives no value at all, which differs from an empty one.
    EXPECT_EQ(a->findValueWithAttributeName(u"HREF", p->text()), u"\"x.html\"");
    EXPECT_FALSE(a->findValueWithAttributeName(u"src", p->text()));
}

TEST(MarkupScan, FindElementByRange) {
    auto p = scan("html", "<a href=\"x.html\" title=t>");
    // The name is at 1 to 2, the href value at 8 to 16 and the title attribute starts at 17. The
    // innermost element that holds the whole range is returned, so 10 to 12 gives the value, not
    // its attribute or tag. A range that reaches past the tag gives null.
    auto a = p->elementItems().at(0);
    EXPECT_EQ(a->findElementByRange({1, 1}), a);
    EXPECT_EQ(a->findElementByRange({2, 0}), a) << "both ends inclusive";
    auto value = a->findElementByRange({10, 2});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type(), CodeElement::kAttributeValue);
    EXPECT_EQ(value->parent()->parent(), a.get());
    EXPECT_EQ(a->findElementByRange({18, 2})->type(), CodeElement::kAttribute);
    EXPECT_FALSE(a->findElementByRange({0, 30}));
}

TEST(MarkupScan, FindRangeWithAttributeNameAndValue) {
    auto p = scan("html", "<a href=\"a&amp;b.html\" id=ab rel='x' lang=\"\">");
    // The quotes are left out of both the comparison and the returned range. Entities are decoded
    // before comparing, so `a&b.html` matches, but the range covers the 12 units written in the
    // text, not the 8 searched for. {0, 0} means no match.
    auto a = p->elementItems().at(0);
    EXPECT_EQ(a->findRangeWithAttriNameAndValue(u"HREF", u"a&b.html", p->text()), (platform::Range{9, 12}));
    EXPECT_EQ(a->findRangeWithAttriNameAndValue(u"href", u"a&amp;b.html", p->text()), (platform::Range{0, 0}));
    EXPECT_EQ(a->findRangeWithAttriNameAndValue(u"id", u"AB", p->text()), (platform::Range{26, 2}));
    EXPECT_EQ(a->findRangeWithAttriNameAndValue(u"rel", u"x", p->text()), (platform::Range{34, 1}));
    EXPECT_EQ(a->findRangeWithAttriNameAndValue(u"lang", u"\"\"", p->text()), (platform::Range{42, 2}))
        << "a short value is compared as written";
    EXPECT_EQ(a->findRangeWithAttriNameAndValue(u"src", u"x", p->text()), (platform::Range{0, 0}));
}

// Without `runat="server"` a script is js unless its language or type names VBScript. With it, the
// language decides: vb gives vb, none gives cs, and php gets no nested highlighter. Neither does a
// script with nothing between its tags.
TEST(MarkupScan, ScriptAndStyleContentGetNestedLanguages) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"<script src='a.js'></script>", {}},
        {"<script>var a;</script>", {"js:var a;"}},
        {"<SCRIPT type=\"text/javascript\">x</Script>", {"js:x"}},
        {"<script language=\"VBScript\">Dim a</script>", {"vbs:Dim a"}},
        {"<script type=\"text/vbscript\">Dim a</script>", {"vbs:Dim a"}},
        {"<script runat=\"server\" language=\"vb\">Dim a</script>", {"vb:Dim a"}},
        {"<script runat=\"server\">int a;</script>", {"cs:int a;"}},
        {"<script runat=\"server\" language=\"php\">$a</script>", {}},
        {"<style>b { color: red }</style>", {"css:b { color: red }"}},
        {"<script src=\"\">var b;</script>", {"js:var b;"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(nested(*scan("html", text)), expected) << text;
}

TEST(MarkupScan, ScriptEndTagIsRecordedAfterItsStartTag) {
    // The content between the tags adds no elements to the outer list; its keyword is found by the
    // nested highlighter.
    auto p = scan("html", "<script>var a;</script><p>");
    EXPECT_THAT(describe(*p), ElementsAre("9:script", "10:script", "9:p"));
    EXPECT_THAT(keywords(*p->otherFormatParser().at(0)), ElementsAre("var"));
}

TEST(MarkupScan, UnclosedStyleEndsTheScan) {
    // With no `</style>` to end the content, the rest of the text is left alone: `<i>` is not
    // recorded and no nested highlighter is made. The script below behaves the same way with
    // `<b>`.
    auto p = scan("html", "<p>a</p><style>b{} <i>x</i>");
    EXPECT_THAT(describe(*p), ElementsAre("9:p", "10:p", "9:style"));
    EXPECT_THAT(p->otherFormatParser(), IsEmpty());
    auto q = scan("html", "<script>var a; <b>x</b>");
    EXPECT_THAT(describe(*q), ElementsAre("9:script"));
}

TEST(MarkupScan, WholeElementsAndDirectives) {
    auto p = scan("html", "<jsp:x a=1>in</jsp:x >tail");
    // The element is read from the current index, which the scan has moved, so it is set back
    // first.
    p->setCurrentIndex(0);
    platform::Range inner;
    EXPECT_EQ(p->scanElementBeginEnd(u"jsp:x", inner), (platform::Range{0, 22}));
    EXPECT_EQ(inner, (platform::Range{11, 2}));
    EXPECT_EQ(p->currentIndex(), 22);
    p->setCurrentIndex(0);
    // A failed attempt leaves the index where it was, so a caller can try something else from the
    // same place.
    EXPECT_EQ(p->scanElementBeginEnd(u"JSP:X", inner), (platform::Range{0, 0})) << "the case must match";
    EXPECT_EQ(p->currentIndex(), 0);

    auto d = scan("html", "<%@ Page Language=\"C#\" %>");
    // The range spans the whole 25 units, delimiters included. The element is named by the first
    // word after `<%@`, and what follows becomes its attributes.
    auto directive = d->scanIncludeElement(u"<%", u"%>", {0, 25});
    ASSERT_TRUE(directive);
    EXPECT_EQ(textOf(*d, directive->range()), "Page");
    EXPECT_EQ(directive->findValueWithAttributeName(u"language", d->text()), u"\"C#\"");
}

}  // namespace
