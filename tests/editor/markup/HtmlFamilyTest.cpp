// The markup highlighters: HTML, server-side includes, ASP, ASP.NET, PHP and JSP pages, XML, and
// pages with embedded Ruby.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../HighlightTestSupport.h"
#include "editor/markup/AspxHtmlFormatParser.h"
#include "editor/markup/HtmlFormatParser.h"

using namespace highlight_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(HtmlFamily, TagsAttributesValuesAndEndTagsArePainted) {
    auto p = scan("html", "<p class=\"a\">Hi</p>");
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("p", "p"));
    EXPECT_THAT(painted(*p, CodeStyle::Attribute), ElementsAre("class"));
    EXPECT_THAT(painted(*p, CodeStyle::Quote), ElementsAre("\"a\""));
    // The four runs are p, class, "a" and the closing p.
    EXPECT_EQ(AttributeRunUtil::flatten(p->attributeRuns(), p->text().size()).size(), 4u) << "Hi stays plain";
    auto c = scan("htm", "<!-- a <b> --><i>");
    EXPECT_THAT(painted(*c, CodeStyle::Comment), ElementsAre("<!-- a <b> -->"));
    EXPECT_THAT(painted(*c, CodeStyle::Keyword), ElementsAre("i"));
    // Without its --> the opener makes no comment item.
    auto open = scan("html", "<!-- open <b>x</b>");
    EXPECT_THAT(open->multilineComment1Items(), IsEmpty());
}

// Only a comment that begins with #include turns into an element, whose range covers just that
// word. The value is returned with its quotes still on.
TEST(HtmlFamily, IncludeDirectivesBecomeElementsInServerSideIncludePages) {
    auto p = scan("shtml", "<!--#include virtual=\"/x.html\" --><!-- note --> <!--x-->");
    ASSERT_EQ(p->elementItems().size(), 1u);
    EXPECT_EQ(textOf(*p, p->elementItems()[0]->range()), "#include");
    EXPECT_EQ(p->elementItems()[0]->findValueWithAttributeName(u"virtual", p->text()), u"\"/x.html\"");
    EXPECT_THAT(painted(*p, CodeStyle::Comment), ElementsAre("<!-- note -->", "<!--x-->"));
    auto plain = scan("html", "<!--#include virtual=\"/x.html\" -->");
    EXPECT_THAT(plain->elementItems(), IsEmpty()) << "HTML pages keep it a comment";
    EXPECT_THAT(painted(*plain, CodeStyle::Comment), ElementsAre("<!--#include virtual=\"/x.html\" -->"));
}

// The helper nested lists each block as its language, a colon and its text, so the space after
// "vb:" belongs to the page. The directive decides the language of the blocks after it: VB, C#
// when it names none, and no nested block at all when the directive is missing or names a language
// that is not known.
TEST(HtmlFamily, AspNetPagesFollowTheirDirectiveLanguage) {
    auto vb = scan("aspx", "<%@ Page Language=\"VB\" %>\n<p><% Dim a As Integer %></p>");
    EXPECT_THAT(nested(*vb), ElementsAre("vb: Dim a As Integer "));
    EXPECT_EQ(std::dynamic_pointer_cast<AspxHtmlFormatParser>(vb)->lanuageType(), AspxHtmlFormatParser::kVbPage);
    EXPECT_THAT(painted(*vb, CodeStyle::Keyword), ElementsAre("Page", "p", "Dim", "As", "Integer", "p"));
    EXPECT_THAT(painted(*vb, CodeStyle::Attribute), ElementsAre("Language"));
    auto cs = scan("master", "<%@ Master %><% int a; %>");
    EXPECT_THAT(nested(*cs), ElementsAre("cs: int a; ")) << "a directive without a language means C#";
    auto none = scan("aspx", "<p><% int a; %><b>");
    EXPECT_THAT(nested(*none), IsEmpty()) << "without a directive the blocks are passed over";
    EXPECT_THAT(painted(*none, CodeStyle::Keyword), ElementsAre("p", "b"));
    auto other = scan("aspx", "<%@ Page Language=\"F#\" %><% let a = 1 %>");
    EXPECT_THAT(nested(*other), IsEmpty());
}

// The comment's line feed is the last character before %>, so it still belongs to the block. The
// second <% is never closed and gives no block.
TEST(HtmlFamily, AspPagesNestTheirServerCode) {
    auto p = scan("asp", "<p><% Response.Write \"x\" ' note\n%></p><% open");
    EXPECT_THAT(nested(*p), ElementsAre("aspcore: Response.Write \"x\" ' note\n"));
    const auto& code = *p->otherFormatParser()[0];
    EXPECT_THAT(painted(code, CodeStyle::Keyword), ElementsAre("Response", "Write"));
    EXPECT_THAT(painted(code, CodeStyle::Comment), ElementsAre("' note\n"));
    EXPECT_EQ(code.defaultAccessoryType(), CodeFormatParser::kAspCode);
}

TEST(HtmlFamily, PhpPagesSwitchToPhpUpToTheEndSymbol) {
    auto p = scan("php", "<?php echo 1; ?><b>x</b>");
    ASSERT_EQ(p->otherFormatParser().size(), 1u);
    const auto& php = *p->otherFormatParser()[0];
    // Positions count from the start of the page, not of the block: "<?php echo 1; ?>" is 16
    // characters long.
    EXPECT_EQ(php.lastIndex(), 16) << "just after the ?>";
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("php", "echo", "b", "b"));
    auto quoted = scan("php", "<?php $a = \"?>\"; /* ?> */ ?><i>");
    // The quoted ?> and the one in the comment come earlier; the real one ends at 28.
    EXPECT_EQ(quoted->otherFormatParser()[0]->lastIndex(), 28) << "?> in quotes and comments ends nothing";
    EXPECT_THAT(painted(*quoted, CodeStyle::Keyword), ElementsAre("php", "i"));
    auto open = scan("php", "<p><?php echo 2;");
    // With no ?> the block runs to the end of the text, which is 16 characters long.
    EXPECT_EQ(open->otherFormatParser()[0]->lastIndex(), 16);
}

// A jsp:scriptlet element and a <% %> block both nest Java code, in page order. The JSP comment
// goes to the second list of block comments, and the <b> inside it is not read as a tag.
TEST(HtmlFamily, JspPagesHaveJavaBlocksCommentsAndElements) {
    auto p = scan("jsp", "<%-- note <b> --%><jsp:scriptlet>int a;</jsp:scriptlet><% String s = \"x\"; %>");
    EXPECT_THAT(painted(*p, CodeStyle::Comment), ElementsAre("<%-- note <b> --%>"));
    // at() throws on an empty list, so a missing comment fails the test instead of reading past
    // the end.
    EXPECT_EQ(p->multilineComment2Items().at(0).type(), CodeRangeItem::kBlockComment2);
    EXPECT_THAT(nested(*p), ElementsAre("jspcore:int a;", "jspcore: String s = \"x\"; "));
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("jsp:scriptlet", "int", "jsp:scriptlet", "String"));
    auto html = scan("html", "<%-- note --%>");
    EXPECT_THAT(html->multilineComment2Items(), IsEmpty()) << "only JSP pages see the JSP comment";
}

// The question mark is part of the painted name ?xml. A CDATA section is painted as a comment, so
// the <b> in it is no tag.
TEST(HtmlFamily, XmlAndXsl) {
    auto p = scan("xml", "<?xml version=\"1.0\"?>\n<a><![CDATA[ <b> ]]></a>");
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("?xml", "a", "a"));
    EXPECT_THAT(painted(*p, CodeStyle::Comment), ElementsAre("<![CDATA[ <b> ]]>"));
    EXPECT_TRUE(p->suggestAttributeAndValue().empty());
    auto x = scan("xslt", "<xsl:template match=\"/\"/>");
    EXPECT_THAT(painted(*x, CodeStyle::Keyword), ElementsAre("xsl:template"));
    EXPECT_EQ(x->defaultAccessoryType(), CodeFormatParser::kXsl);
}

// The plain text drops tags and comments as well as the content of the style element, leaving
// "ab". Element names are found without regard to case.
TEST(HtmlFamily, PlainTextOfAPage) {
    auto p = std::dynamic_pointer_cast<HtmlFormatParser>(scan("html", "<p>a<!-- c -->b</p><style>x{}</style>"));
    EXPECT_EQ(p->getHtmlText(), u"ab");
    EXPECT_EQ(textOf(*p, p->findFirstElementByName(u"STYLE")->range()), "style");
    EXPECT_FALSE(p->findFirstElementByName(u"div"));
}

TEST(HtmlFamily, EmbeddedRubyPages) {
    // The plain extension alone does not tell what the page embeds, so the outer kind, html, is
    // passed along with erb.
    auto p = CodeFormatFactory::codeFormatParserWithExtension("erb", "html", "/nowhere/view.html.erb");
    auto t = u16("<p><%= x %></p><% open");
    p->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
    EXPECT_EQ(p->containsLanguageType(), CodeFormatParser::kRuby);
    // The equals sign of <%= belongs to the Ruby text, and the unclosed <% at the end gives no
    // block.
    EXPECT_THAT(nested(*p), ElementsAre("rb:= x "));
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("p", "p"));
}

// The accessory type selects the parser that answers: JavaScript finds the nested script, while
// CSS has no nested block in this page and falls back to the page itself, as does the page's own
// type.
TEST(HtmlFamily, LanguageAtTheCursor) {
    auto p = scan("html", "<p>x</p><script>var a;</script>");
    p->setAccessoryType(CodeFormatParser::kJavaScript);
    EXPECT_EQ(p->getCodeFormatParserByAccessoryType(), p->otherFormatParser().at(0));
    p->setAccessoryType(CodeFormatParser::kCss);
    EXPECT_EQ(p->getCodeFormatParserByAccessoryType(), p);
    p->setAccessoryType(CodeFormatParser::kHtml);
    EXPECT_EQ(p->getCodeFormatParserByAccessoryType(), p);
}

// Parsers come straight from the factory and scan nothing, so this checks their starting state:
// the current accessory type equals the default one. A jsp page shares type 1 with html and still
// has no preview, so the type alone does not decide that.
TEST(HtmlFamily, ClassTable) {
    struct Row {
        const char* ext;
        int32_t type;
        bool preview;
    };
    const Row rows[] = {{"html", 1, true}, {"htc", 1, true},   {"shtml", 2, true},
                        {"asp", 4, false}, {"php", 6, false},  {"aspx", 24, false},
                        {"jsp", 1, false}, {"xml", 31, false}, {"xsl", 32, false}};
    for (const auto& r : rows) {
        auto p = CodeFormatFactory::codeFormatParserWithExtension(r.ext);
        EXPECT_EQ(p->defaultAccessoryType(), r.type) << r.ext;
        EXPECT_EQ(p->accessoryType(), r.type) << r.ext;
        EXPECT_EQ(p->isSupportPreview(), r.preview) << r.ext;
    }
}

}  // namespace
