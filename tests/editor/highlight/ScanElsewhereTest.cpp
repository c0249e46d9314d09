// A highlighter whose scans run on a copy of it (the editor scans off the main thread): the copy
// scanned and taken over answers as the highlighter's own scan does, what a class keeps from one
// scan for the next goes with it, and between two scans the ranges of the last one follow the
// changes of the text as its painted attributes do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../HighlightTestSupport.h"
#include "editor/markup/AspxHtmlFormatParser.h"

using namespace highlight_test;
using ::testing::ElementsAre;

namespace {

// The highlighter of `extension` after a scan of `text` made on a copy of it and taken over.
std::shared_ptr<CodeFormatParser> scanCopyOf(const std::shared_ptr<CodeFormatParser>& parser, const std::string& text) {
    auto copy = parser->copyForScan();
    auto t = u16(text);
    copy->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
    parser->adoptScan(*copy);
    return parser;
}

// What painting the last scan leaves, as style:snippet.
std::vector<std::string> paintedRuns(const CodeFormatParser& p) {
    std::vector<std::string> out;
    for (const auto& run : AttributeRunUtil::flatten(p.attributeRuns(), p.text().size()))
        out.push_back(std::to_string(static_cast<int>(run.style)) + ":" + textOf(p, run.range));
    return out;
}

TEST(ScanElsewhere, ACopyScannedAndTakenOverAnswersAsItsOwnScan) {
    const std::pair<const char*, const char*> cases[] = {
        {"cpp", "int a; /* note */ \"text\" // line\nreturn a;"},
        {"html", "<p class=\"a\">x</p><script>var a = /re/g; // c\n</script><style>p{}</style>"},
        {"php", "<b>x</b><?php $a = <<<EOT\nbody\nEOT;\necho 'q'; ?><i>y</i>"},
        {"erb", "<p><%= x.map { |v| v * 2 } %></p>\n% y = 1\n"},
        {"pl", "print <<EOF;\nline\nEOF\n$s =~ s/a/b/;\n=pod\ndoc\n=cut\n"},
        {"rb", "f(<<A, <<B)\nbody a\nA\nbody b\nB\nx = %r{a/b}"},
        {"jsp", "<%-- c --%><jsp:scriptlet>int a;</jsp:scriptlet><% String s = \"x\"; %>"},
    };
    for (const auto& [extension, text] : cases) {
        SCOPED_TRACE(extension);
        auto own = scan(extension, text);
        auto taken = scanCopyOf(CodeFormatFactory::codeFormatParserWithExtension(extension), text);
        EXPECT_EQ(paintedRuns(*taken), paintedRuns(*own));
        EXPECT_EQ(nested(*taken), nested(*own));
        EXPECT_EQ(taken->text(), own->text());
        EXPECT_EQ(taken->lastIndex(), own->lastIndex());
    }
}

TEST(ScanElsewhere, AnAspNetPageKeepsItsDirectivesLanguageForTheNextScan) {
    auto page = CodeFormatFactory::codeFormatParserWithExtension("aspx");
    scanCopyOf(page, "<%@ Page Language=\"VB\" %>\n<p><% Dim a As Integer %></p>");
    EXPECT_EQ(std::dynamic_pointer_cast<AspxHtmlFormatParser>(page)->lanuageType(), AspxHtmlFormatParser::kVbPage);
    // The directive gone (being typed again, say), the blocks stay in the language it named.
    scanCopyOf(page, "<p><% Dim b As Integer %></p>");
    EXPECT_THAT(nested(*page), ElementsAre("vb: Dim b As Integer "));
}

TEST(ScanElsewhere, TheLastScanFollowsTheChangesOfTheText) {
    // The text "int a; /* note */ \"open" changed as the text storage reports it: units
    // [at, at + removed) replaced by `inserted`.
    const std::string before = "int a; /* note */ \"open";
    const struct {
        const char* what;
        uint64_t at, removed;
        const char* inserted;
        std::vector<std::string> keywords, comments, quotes;
    } cases[] = {
        {"typed before everything", 0, 0, "xx ", {"int"}, {"/* note */"}, {"\"open"}},
        {"typed inside the comment", 12, 0, "yy", {"int"}, {"/* noyyte */"}, {"\"open"}},
        {"typed at the end, in the quote that runs to it", 23, 0, "ing", {"int"}, {"/* note */"}, {"\"opening"}},
        {"the keyword deleted", 0, 4, "", {""}, {"/* note */"}, {"\"open"}},
        {"a part of the comment and what follows replaced", 10, 9, "X", {"int"}, {"/* "}, {"open"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = scan("cpp", before);
        const std::u16string old = p->text();
        std::u16string now = old;
        const std::u16string inserted = platform::Utf::toUtf16Lenient(c.inserted);
        now.replace(c.at, c.removed, inserted);
        const auto delta = static_cast<int64_t>(inserted.size()) - static_cast<int64_t>(c.removed);
        p->textEdited(std::make_shared<const std::u16string>(now),
                      TextEdit{c.at, c.at + c.removed, delta, static_cast<uint64_t>(old.size())});
        EXPECT_EQ(p->text(), now);
        EXPECT_EQ(keywords(*p), c.keywords);
        EXPECT_EQ(texts(*p, p->multilineComment1Items()), c.comments);
        EXPECT_EQ(texts(*p, p->quotetion1Items()), c.quotes);
        EXPECT_EQ(p->lastIndex(), static_cast<int64_t>(now.size())) << "the stretch still runs to the end";
    }
}

}  // namespace
