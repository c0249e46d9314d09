// Every language on a small sample with its real definition: what ends up painted as comment,
// quote, keyword and pattern; numbers stay plain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../HighlightTestSupport.h"

using namespace highlight_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Snippets = std::vector<std::string>;

// One row of the table: ext picks the highlighter, type is its expected default accessory type,
// and each list holds the painted pieces in text order. Repeats are listed as often as they occur,
// as with "my" in the pl row, and an empty list demands that nothing at all be painted in that
// style.
struct Sample {
    const char* ext;
    int32_t type;
    const char* text;
    Snippets comments, quotes, keywords, others;
};

// A line comment takes its line feed with it ("// c\n"), while a block comment stops at its
// closer. Several rows hold near misses whose absence from the lists is the check: js divides in a
// / b / c, so only /x+/ is a pattern; vbs ends "C:\" at the quote because a backslash escapes
// nothing there, keeps a doubled quote inside its string, and does not take Removed for Rem; py
// treats a triple quote after = as a quote but one alone on its line as a comment.
const Sample kSamples[] = {
    {"js",
     8,
     "var a = /x+/g; // c\nif (a / b / c) { s = 'q\\'x' + 0x1F; }",
     {"// c\n"},
     {"'q\\'x'"},
     {"var", "if"},
     {"/x+/"}},
    {"json",
     9,
     "{\"a\": [1, 2.5e3, true, null], \"b\": \"x\\\"y\"}",
     {},
     {"\"a\"", "\"b\"", "\"x\\\"y\""},
     {"true", "null"},
     {}},
    {"css",
     10,
     "/* c */ @media screen { a:hover { color: #fff; margin: 0 4px !important } }",
     {"/* c */"},
     {},
     {"@media", "screen", "hover", "color", "margin", "important"},
     {}},
    {"vbs",
     11,
     "Dim s ' c\ns = \"C:\\\" & \"a\"\"b\"\nRem x\nRemoved = 1",
     {"' c\n", "Rem x\n"},
     {"\"C:\\\"", "\"a\"\"b\""},
     {"Dim"},
     {}},
    {"java",
     12,
     "@Override public String f() { return \"x\"; } /** doc */ char c = '\\n';",
     {"/** doc */"},
     {"\"x\"", "'\\n'"},
     {"@Override", "public", "String", "return", "char"},
     {}},
    {"jspcore",
     13,
     " String s = request.getParameter(\"q\"); // c\n",
     {"// c\n"},
     {"\"q\""},
     {"String", "request", "getParameter"},
     {}},
    {"asm",
     15,
     ".model flat ; c\nmov eax, 'a'\nmsg db \"hi\", 0Ah",
     {"; c\n"},
     {"'a'", "\"hi\""},
     {".model", "flat", "mov", "eax", "db"},
     {}},
    {"cpp",
     17,
     "#include <vector>\n/* c */ static_assert(sizeof(int) == 4, \"x\"); // e\nauto n = 1'000ULL;",
     {"/* c */", "// e\n"},
     {"\"x\"", "'000ULL;"},
     {"#include", "vector", "static_assert", "sizeof", "int", "auto"},
     {}},
    {"mm",
     20,
     "@interface A : NSObject\n@property (nonatomic) NSString *s; // c\n@end",
     {"// c\n"},
     {},
     {"@interface", "NSObject", "@property", "nonatomic", "NSString", "@end"},
     {}},
    {"sql",
     21,
     "SELECT name, COUNT(*) FROM t -- c\nWHERE s = 'it''s' # m\n /* b */ AND n > 1.5;",
     {"-- c\n", "# m\n", "/* b */"},
     {"'it''s'"},
     {"SELECT", "COUNT", "FROM", "WHERE", "AND"},
     {}},
    {"cs",
     22,
     "#region R\nvar s = $\"x\"; // c\nawait Task.Delay(100);",
     {"// c\n"},
     {"\"x\""},
     {"#region", "var", "await", "Task", "Delay"},
     {}},
    {"vb",
     25,
     "Imports System\nDim s As String = \"a\"\"b\" ' c\ns = 1\nREM r\nEnd Module",
     {"' c\n", "REM r\n"},
     {"\"a\"\"b\""},
     {"Imports", "System", "Dim", "As", "String", "End", "Module"},
     {}},
    {"pl",
     26,
     "my $v = 1; # c\n$v =~ s/a/b/;\nprint \"x\";\nmy %h = (k => q{v});",
     {"# c\n"},
     {"/a/", "\"x\"", "{v}"},
     {"my", "s", "print", "my"},
     {}},
    {"py",
     27,
     "doc = \"\"\"text\"\"\"\n\"\"\"alone\"\"\"\ndef f(x): # c\n    return 'x' + str(1.5)",
     {"\"\"\"alone\"\"\"", "# c\n"},
     {"\"\"\"text\"\"\"", "'x'"},
     {"def", "return", "str"},
     {}},
    {"rb",
     28,
     "def f(s) # c\n  s =~ /ab/ ? x : y\n  puts \"a\"\nend\n=begin\ndoc\n=end\n",
     {"# c\n", "=begin\ndoc\n=end"},
     {"/ab/", "\"a\""},
     {"def", "puts", "end"},
     {}},
    {"erl",
     30,
     "-module(m). % c\nf(X) -> receive {ok, \"s\"} -> 'atom' end.",
     {"% c\n"},
     {"\"s\"", "'atom'"},
     {"module", "receive", "ok", "end"},
     {}},
    {"aspcore", 3, "Response.Write \"a\" ' c\n", {"' c\n"}, {"\"a\""}, {"Response", "Write"}, {}},
    {"phpcore",
     5,
     "echo $_GET['a']; // c\n$t = <<<EOT\nline\nEOT;\n# h\n",
     {"// c\n", "# h\n"},
     {"'a'", "<<<EOT\nline\nEOT;"},
     {"echo", "$_GET"},
     {}},
};

TEST(LanguageSamples, CommentsQuotesKeywordsAndPatterns) {
    for (const auto& s : kSamples) {
        // The checks below are shared by all rows, so the trace is what names the language in a
        // failure message.
        SCOPED_TRACE(s.ext);
        auto p = scan(s.ext, s.text);
        EXPECT_EQ(p->defaultAccessoryType(), s.type);
        EXPECT_EQ(painted(*p, CodeStyle::Comment), s.comments);
        EXPECT_EQ(painted(*p, CodeStyle::Quote), s.quotes);
        EXPECT_EQ(painted(*p, CodeStyle::Keyword), s.keywords);
        EXPECT_EQ(painted(*p, CodeStyle::Other), s.others);
    }
}

// A slash opens a pattern after an equals sign, after an opening bracket and at a line start, even
// when the line before ended in a closing bracket. After a name, as in a / b / c, it divides. The
// item ends at the closing slash, so the g flag is left out.
TEST(LanguageSamples, JavaScriptRegularExpressions) {
    auto p = scan("js", "a = /x+/g;\nb = a / b / c;\nf(/y/, x)\n/z/.test(s)");
    EXPECT_THAT(texts(*p, p->otherPatternItems()), ElementsAre("/x+/", "/y/", "/z/"));
    EXPECT_EQ(p->otherPatternItems()[0].type(), CodeRangeItem::kPattern);
    // Offset 5 is the x of /x+/, which covers offsets 4 to 7.
    EXPECT_TRUE(p->isCurrentOffsetInOther({5, 1}));
    auto comments = scan("js", "x = 1 // a/b/\n/* /c/ */");
    EXPECT_THAT(comments->otherPatternItems(), IsEmpty()) << "comments come first";
}

// A here-document runs from its << to the end of the closing word, taking in the rest of the
// opening line. The third one in the first text has no closing line and so gives no item.
TEST(LanguageSamples, PerlSpecialTokens) {
    auto heredoc = scan("pl", "print <<EOF;\nline $x\nEOF\nprint <<\"END\";\ntext\nEND\nx <<ABCD;");
    EXPECT_THAT(texts(*heredoc, heredoc->quotetion1Items()),
                ElementsAre("<<EOF;\nline $x\nEOF", "<<\"END\";\ntext\nEND"));
    // A pod block ends with =cut; one that is never closed, like =head1 here, runs to the end of
    // the text.
    auto pod = scan("pl", "=pod\ntext = 1\n=cut\n$x = 1;\n=head1 open");
    EXPECT_THAT(texts(*pod, pod->multilineComment1Items()), ElementsAre("=pod\ntext = 1\n=cut", "=head1 open"));
    // From __END__ on the whole text is one comment, which is why the "my" of "my data" is missing
    // from the keywords.
    auto end = scan("pl", "print 1;\n__END__\nmy data");
    EXPECT_THAT(texts(*end, end->multilineComment1Items()), ElementsAre("__END__\nmy data"));
    EXPECT_THAT(keywords(*end), ElementsAre("print"));
    auto missing = scan("pl", "print <<EOF;\nnothing after");
    EXPECT_THAT(missing->quotetion1Items(), IsEmpty());
    EXPECT_THAT(keywords(*missing), ElementsAre("print"));
}

// Where the block starts decides its list: after "x = " it is a quote, while with only indentation
// before it on the line it is a comment.
TEST(LanguageSamples, PythonTripleQuotes) {
    auto p = scan("py", "x = '''a\nb'''\n    '''doc'''\ny = \"\"\"open");
    EXPECT_THAT(texts(*p, p->quotetion2Items()), ElementsAre("'''a\nb'''"));
    EXPECT_EQ(p->quotetion2Items()[0].type(), CodeRangeItem::kQuote2);
    EXPECT_THAT(texts(*p, p->multilineComment2Items()), ElementsAre("'''doc'''"));
    EXPECT_EQ(p->multilineComment2Items()[0].type(), CodeRangeItem::kBlockComment2);
    EXPECT_THAT(texts(*p, p->quotetion1Items()), ElementsAre("\"\"", "\"open"))
        << "an unclosed block is no block: an empty quote, then one to the end";
}

// Bare slashes between operands divide. Two here-documents opened on one line give a single item,
// from the first << to the closer of the last word. A closer must stand at the very start of a
// line, so " EOF" does not count, but letters may follow it: with <<EO the line EOX closes, and
// the item ends after its EO. That is also why a<<b is a here-document before "begin" and not
// before "c = 1".
TEST(LanguageSamples, RubyRegularExpressionsAndHereDocuments) {
    const std::pair<const char*, Snippets> cases[] = {
        {"x = a / b", {}},
        {"x = a/b/c", {}},
        {"if s =~ /ab/", {"/ab/"}},
        {"puts /ab/", {"/ab/"}},
        {"r = %r{a/b}x", {"%r{a/b}"}},
        {"f(<<A, <<B)\nbody a\nA\nbody b\nB\nrest", {"<<A, <<B)\nbody a\nA\nbody b\nB"}},
        {"s = <<'EOS'\n#{x}\nEOS\n", {"<<'EOS'\n#{x}\nEOS"}},
        {"list << item\nother", {}},
        {"a<<b\nc = 1", {}},
        {"a<<b\nbegin", {"<<b\nb"}},
        {"x = <<EOF\nEOFX\nEOF\n", {"<<EOF\nEOF"}},
        {"x = <<EOF\nbody\n EOF\nEOFX\nEOF", {"<<EOF\nbody\n EOF\nEOF"}},
        {"x = <<EO\nEOX\nEOA\n", {"<<EO\nEO"}},
    };
    for (const auto& [text, expected] : cases) {
        auto p = scan("rb", text);
        EXPECT_EQ(texts(*p, p->quotetion1Items()), expected) << text;
    }
}

TEST(LanguageSamples, RubyHereDocumentsOfManyDifferentWordsStayLinear) {
    // Thousands of here-documents whose words never close: each word is looked up once.
    std::string text;
    // Lines here begin with a or c, so no word b0 to b4999 ever finds a closer; only zz9, added
    // last, does.
    for (int i = 0; i < 5000; ++i) text += "a<<b" + std::to_string(i) + "\nc = " + std::to_string(i) + "\n";
    text += "z<<zz9\nzz9 end\n";
    auto p = scan("rb", text);
    ASSERT_EQ(p->quotetion1Items().size(), 1u);
    EXPECT_EQ(textOf(*p, p->quotetion1Items()[0].range()), "<<zz9\nzz9");
    // The text has about 88 thousand characters. Searching the rest of it again for each word
    // would read some 219 million, so a bound of twice the size fails as soon as the lookups stop
    // being shared.
    EXPECT_LE(p->markerSearchSteps(), 2 * text.size());
}

// Both blocks open a here-document on the word A. The first block ends before the line that holds
// A, and its search must not run on into the page; the second has its closer inside.
TEST(LanguageSamples, RubyInsidePagesLooksOnlyAtItsStretch) {
    auto p = CodeFormatFactory::codeFormatParserWithExtension("erb", "html", "");
    auto t = u16("<% x = <<A %>\nA\n<% y = <<A\nA\n %>");
    p->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
    ASSERT_EQ(p->otherFormatParser().size(), 2u);
    EXPECT_THAT(p->otherFormatParser()[0]->quotetion1Items(), IsEmpty()) << "the closer lies outside the block";
    EXPECT_THAT(texts(*p->otherFormatParser()[1], p->otherFormatParser()[1]->quotetion1Items()), ElementsAre("<<A\nA"));
}

TEST(LanguageSamples, PhpHereDocuments) {
    auto p = scan("phpcore", "$a = <<<EOTX\nbody\nEOT;\n$b = 1; ?> after");
    EXPECT_THAT(texts(*p, p->quotetion1Items()), ElementsAre("<<<EOTX\nbody\nEOT;"));
    // The lines take 13, 5 and 5 characters and "$b = 1; ?>" takes 10, so the index is 33 and "
    // after" is not read.
    EXPECT_EQ(p->lastIndex(), 33) << "the stretch ends after ?>";
}

// In a handler file everything after the directive is one nested block in the directive's
// language, starting with the line feed right behind %>. A language that is not known gives no
// block, but the directive itself is still painted. In an application file the directive's
// language goes to the script block instead, whose tag names stay unpainted.
TEST(LanguageSamples, AspNetApplicationAndHandlerFiles) {
    auto handler = scan("ashx", "<%@ WebHandler Language=\"C#\" Class=\"H\" %>\nusing System;\npublic class H {}");
    ASSERT_EQ(handler->otherFormatParser().size(), 1u);
    EXPECT_EQ(handler->otherFormatParser()[0]->extTag(), "cs");
    EXPECT_EQ(textOf(*handler, handler->otherFormatParser()[0]->visibleRange()), "\nusing System;\npublic class H {}");
    EXPECT_THAT(painted(*handler, CodeStyle::Keyword), ElementsAre("WebHandler", "using", "System", "public", "class"));
    EXPECT_THAT(painted(*handler, CodeStyle::Attribute), ElementsAre("Language", "Class"));
    auto fsharp = scan("ashx", "<%@ WebHandler Language=\"F#\" %>\nlet x = 1");
    EXPECT_THAT(fsharp->otherFormatParser(), IsEmpty());
    EXPECT_THAT(painted(*fsharp, CodeStyle::Keyword), ElementsAre("WebHandler"));

    auto app = scan("asax", "<%@ Application Language=\"VB\" %>\n<script runat=\"server\">Sub A() End Sub</script>x");
    ASSERT_EQ(app->otherFormatParser().size(), 1u);
    EXPECT_EQ(app->otherFormatParser()[0]->extTag(), "vb");
    EXPECT_THAT(painted(*app, CodeStyle::Keyword), ElementsAre("Application", "Sub", "End", "Sub"));
    EXPECT_THAT(scan("asax", "no directive")->attributeRuns(), IsEmpty());
}

TEST(LanguageSamples, CAndObjectiveCTags) {
    auto p = CodeFormatFactory::codeFormatParserWithExtension("h");
    // An empty tag means the text gives no reason to change the highlighter; the #import line
    // moves a header to "mm".
    EXPECT_EQ(p->checkTag(u"int x;"), "");
    EXPECT_EQ(p->checkTag(u"#import <Foundation/Foundation.h>"), "mm");
    auto c = CodeFormatFactory::instanceOfClass("CFormatParser");
    EXPECT_EQ(c->defaultAccessoryType(), CodeFormatParser::kC);
    EXPECT_GE(c->stxParser()->findKeyword(u"_Generic"), 0);
}

TEST(LanguageSamples, PlainTextFindsNothing) {
    auto p = scan("txt", "int /* x */ \"y\"");
    EXPECT_TRUE(p->isPlainText());
    EXPECT_EQ(p->defaultAccessoryType(), CodeFormatParser::kPlainText);
    EXPECT_THAT(p->attributeRuns(), IsEmpty());
    // All 15 characters are passed over although nothing was painted.
    EXPECT_EQ(p->lastIndex(), 15);
}

}  // namespace
