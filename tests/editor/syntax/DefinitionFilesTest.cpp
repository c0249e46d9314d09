// The syntax-definition files of the "Basic" bundle: every one parses, has the settings its
// scanner relies on and the groups its language needs, and knows its language's words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "Common/Utils/resources/CodeFactory.h"
#include "TestFiles.h"
#include "editor/highlight/CodeFormatFactory.h"
#include "editor/syntax/EditorUtils.h"
#include "editor/syntax/StxParser.h"
#include "editor/syntax/StxText.h"
#include "platform/foundation/Utf.h"

namespace {

// U+FDD0 is a Unicode noncharacter, which ordinary text doesn't hold. A file has to name such a
// character to switch escapes off, because an empty #ESCAPE= line falls back to the backslash.
constexpr char16_t kNever = u'\uFDD0';  // the escape of languages without one

// What one definition file must contain. The settings are compared exactly, while the kinds and
// words are minimums: a file may hold more of both without failing.
struct Definition {
    const char* file;
    // A quote2 of 0 means the language has a single quote character, as in the Basic dialects,
    // where the apostrophe starts a line comment instead.
    char16_t quote1, quote2;
    char16_t escape;
    const char16_t* lineComment;
    const char16_t* commentOn;  // "" for none
    bool caseSensitive;
    // The values follow from the group titles: 2 for reserved words and tags, 4 for properties and
    // attributes, 8 for functions and methods, 16 for objects and classes.
    std::vector<int64_t> kinds;             // group kinds the language needs
    std::vector<const char16_t*> words;     // must be keywords
    // Mostly near misses of real words: another case where case counts (PLIST in xml.stx), a
    // missing prefix ("include" without its # in shtml.stx) or a longer form ("selected" in
    // sql.stx).
    std::vector<const char16_t*> notWords;  // must not be
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid for both tests that walk it. A new definition file needs a row here to be covered by them.
const std::vector<Definition>& definitions() {
    static const std::vector<Definition> all = {
        {"html5.stx",
         u'"',
         u'\'',
         kNever,
         u"",
         u"<!--",
         false,
         {2, 4},
         {u"div", u"DIV", u"!DOCTYPE", u"canvas", u"href", u"onclick", u"aria-label"},
         {u"foo", u"#include"}},
        {"shtml.stx", u'"', u'\'', kNever, u"", u"<!--", false, {2, 4}, {u"#include", u"virtual", u"p"}, {u"include"}},
        {"xml.stx", u'"', u'\'', kNever, u"", u"<!--", true, {2, 4}, {u"?xml", u"encoding", u"plist"}, {u"PLIST"}},
        {"xsl.stx",
         u'"',
         u'\'',
         kNever,
         u"",
         u"<!--",
         true,
         {2, 4, 8},
         {u"xsl:template", u"xsl:value-of", u"select", u"concat"},
         {u"template"}},
        {"js.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8, 16},
         {u"function", u"await", u"Promise", u"JSON", u"parseInt", u"querySelector"},
         {u"Function1", u"If"}},
        {"css3.stx",
         u'"',
         u'\'',
         u'\\',
         u"",
         u"/*",
         false,
         {2, 4, 8},
         {u"background-color", u"DISPLAY", u"flex", u"@media", u"rgba", u"hover", u"important"},
         {u"colour"}},
        {"vbscript.stx",
         u'"',
         0,
         kNever,
         u"'",
         u"",
         false,
         {2, 8, 16},
         {u"Dim", u"dim", u"MsgBox", u"CreateObject", u"WScript"},
         {u"Dimension"}},
        {"java.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8, 16},
         {u"public", u"record", u"String", u"@Override", u"println"},
         {u"Public"}},
        {"jsp.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8, 16},
         {u"request", u"pageContext", u"HttpServletRequest", u"getParameter", u"class"},
         {}},
        {"masm.stx",
         u'"',
         u'\'',
         kNever,
         u";",
         u"",
         false,
         {2},
         {u"mov", u"MOV", u"eax", u"xmm0", u".model", u"proc", u"invoke"},
         {u"move"}},
        {"cpp.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8, 16},
         {u"#include", u"constexpr", u"co_await", u"uint64_t", u"unique_ptr", u"printf", u"nullptr"},
         {u"Int"}},
        {"c.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8},
         {u"#define", u"restrict", u"_Bool", u"size_t", u"memcpy"},
         {u"class"}},
        {"objc.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8, 16},
         {u"@interface", u"@end", u"#import", u"NSString", u"nil", u"alloc", u"instancetype"},
         {u"interface"}},
        {"sql.stx",
         u'\'',
         u'"',
         u'\\',
         u"--",
         u"/*",
         false,
         {2, 8},
         {u"SELECT", u"select", u"Join", u"VARCHAR", u"COALESCE", u"row_number"},
         {u"selected"}},
        {"cs.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         true,
         {2, 8, 16},
         {u"namespace", u"async", u"#region", u"Console", u"WriteLine", u"record"},
         {u"Namespace"}},
        {"vbnet.stx",
         u'"',
         0,
         kNever,
         u"'",
         u"",
         false,
         {2, 8, 16},
         {u"Module", u"END", u"AndAlso", u"#Region", u"Console"},
         {u"Modules"}},
        {"perl.stx",
         u'"',
         u'\'',
         u'\\',
         u"#",
         u"",
         true,
         {2, 8, 16},
         {u"my", u"sub", u"foreach", u"chomp", u"STDIN", u"qw"},
         {u"My"}},
        {"python3.stx",
         u'"',
         u'\'',
         u'\\',
         u"#",
         u"\"\"\"",
         true,
         {2, 8, 16},
         {u"def", u"None", u"lambda", u"enumerate", u"ValueError", u"__init__", u"os"},
         {u"none"}},
        {"ruby.stx",
         u'"',
         u'\'',
         u'\\',
         u"#",
         u"=begin",
         true,
         {2, 8, 16},
         {u"def", u"elsif", u"defined?", u"attr_accessor", u"each_with_index", u"Hash", u"nil"},
         {u"Def"}},
        {"erlang.stx",
         u'"',
         u'\'',
         u'\\',
         u"%",
         u"",
         true,
         {2, 4, 8},
         {u"receive", u"andalso", u"module", u"spawn", u"gen_server"},
         {u"Receive"}},
        {"asp.stx",
         u'"',
         0,
         kNever,
         u"'",
         u"",
         false,
         {2, 8, 16},
         {u"Response", u"request", u"Server", u"Dim", u"Session"},
         {}},
        {"php.stx",
         u'"',
         u'\'',
         u'\\',
         u"//",
         u"/*",
         false,
         {2, 8, 16},
         {u"function", u"FUNCTION", u"$_GET", u"$this", u"array_map", u"PDO", u"echo"},
         {u"$_get2"}},
    };
    return all;
}

TEST(DefinitionFiles, EveryFileParsesWithItsSettingsGroupsAndWords) {
    for (const auto& d : definitions()) {
        SCOPED_TRACE(d.file);
        auto path = EditorUtils::sourceURLWithName(d.file);
        // Ends the whole test at the first file not found, since a parser without a file is merely
        // empty and would fail every check below with misleading messages.
        ASSERT_TRUE(path.has_value());
        auto p = StxParser::instanceWithStxFile(path);
        EXPECT_EQ(p->quotetion1(), d.quote1);
        EXPECT_EQ(p->quotetion2(), d.quote2);
        // Must stop the test when it fails, as the next line reads the first character.
        ASSERT_EQ(p->escape().size(), 1u);
        EXPECT_EQ(p->escape()[0], d.escape);
        EXPECT_EQ(p->lineComment(), d.lineComment);
        EXPECT_EQ(p->commentOn(), d.commentOn);
        // Holds when both marks are set or both are missing; an opening mark alone would start a
        // comment with no end defined for it.
        EXPECT_EQ(p->commentOn().empty(), p->commentOff().empty()) << "block comments come in pairs";
        EXPECT_EQ(p->caseSensive(), d.caseSensitive);
        std::set<int64_t> kinds;
        for (const auto& g : p->keywordItems()) {
            kinds.insert(g->keywordType());
            // At least six words a group. A header whose body was lost or misread shows up here
            // even if none of the listed words belongs to it.
            EXPECT_GT(g->keywords().size(), 5u) << platform::Utf::toUtf8Lenient(g->title());
        }
        for (int64_t k : d.kinds) EXPECT_TRUE(kinds.count(k)) << "kind " << k;
        // The answer is the index of the group holding the word, so 0 is a hit in the first group
        // and -1 means unknown. The lookup follows the file's case setting: "DIV" and "div" are
        // both found in html5.stx.
        for (const char16_t* w : d.words) EXPECT_GE(p->findKeyword(w), 0) << platform::Utf::toUtf8Lenient(w);
        for (const char16_t* w : d.notWords) EXPECT_EQ(p->findKeyword(w), -1) << platform::Utf::toUtf8Lenient(w);
    }
}

// Works on the raw lines, because the parsed result no longer tells where a line stood. Within the
// groups a line shaped like #name=value is refused, as it could be read as a setting instead of a
// keyword.
TEST(DefinitionFiles, SettingsComeBeforeTheFirstGroupAndNoKeywordReadsAsASetting) {
    for (const auto& d : definitions()) {
        SCOPED_TRACE(d.file);
        const std::u16string text =
            platform::Utf::toUtf16Lenient(fixtures::readText(*EditorUtils::sourceURLWithName(d.file)));
        bool inGroups = false;
        StxText::forEachLine(text, [&](std::u16string_view line) {
            // The header itself has the shape of a setting, so it has to be recognised and left
            // before the shape is tested. The return ends this line's call, not the scan, and
            // substr() simply yields less for a line shorter than nine characters.
            if (line.substr(0, 9) == u"#KEYWORD=") {
                inGroups = true;
                return;
            }
            const size_t eq = line.find(u'=');
            // A # followed by a name of at least one character without another #, then an equals
            // sign. "#a=1" qualifies; "#include" has no equals sign, "#=x" has no name and "##=x"
            // has a # in it. The length and npos tests come first because the indexing and the
            // subtraction after them rely on both.
            const bool settingShape = line.size() > 2 && line[0] == u'#' && eq != std::u16string_view::npos &&
                                      line.substr(1, eq - 1).find(u'#') == std::u16string_view::npos && eq > 1;
            // Lines above the first group are not checked, since that is where settings belong.
            if (inGroups) {
                EXPECT_FALSE(settingShape) << platform::Utf::toUtf8Lenient(std::u16string(line));
            }
        });
    }
}

TEST(DefinitionFiles, MarkupDelimitersServeServerPagesAndIncludes) {
    auto html = StxParser::instanceWithStxFile(EditorUtils::sourceURLWithName("html5.stx"));
    // Going through a u16string leaves out the literal's closing zero, which a loop over the bare
    // array would look up too. With these characters as delimiters, marks such as <?, <%= and %>
    // are split from the words beside them.
    for (char16_t c : std::u16string(u"?<>=/%")) EXPECT_NE(html->delimiter().find(c), std::u16string::npos) << char(c);
    auto shtml = StxParser::instanceWithStxFile(EditorUtils::sourceURLWithName("shtml.stx"));
    // "#include" is a keyword of this file; with # as a delimiter it would fall apart before the
    // lookup.
    EXPECT_EQ(shtml->delimiter().find(u'#'), std::u16string::npos);
    EXPECT_EQ(shtml->commentOn(), u"<!--");
    EXPECT_EQ(shtml->commentOff(), u"-->");
    auto python = StxParser::instanceWithStxFile(EditorUtils::sourceURLWithName("python3.stx"));
    // Python has two block comment pairs, each closing with the same three quotes that open it.
    // The table above already covers the first opening mark.
    EXPECT_EQ(python->commentOff(), u"\"\"\"");
    EXPECT_EQ(python->commentOn2(), u"'''");
    EXPECT_EQ(python->commentOff2(), u"'''");
}

// Ties the lists in the code to the bundle: a highlighter class or file type added to a factory
// without its file fails here by name.
TEST(DefinitionFiles, EveryHighlighterFindsItsFileAndEveryNewFileTypeHasATemplate) {
    for (const auto& name : CodeFormatFactory::highlighterClassNames()) {
        auto parser = CodeFormatFactory::instanceOfClass(name);
        ASSERT_TRUE(parser) << name;
        // A highlighter may do without a definition file; one that names a file must find it.
        if (parser->defaultStxName().empty()) continue;
        EXPECT_TRUE(EditorUtils::sourceURLWithName(parser->defaultStxName())) << name;
        // A missing file gives an empty parser and no error, so the groups are what proves that
        // the highlighter really loaded its definition.
        EXPECT_FALSE(parser->stxParser()->keywordItems().empty()) << name;
    }
    for (const auto& ext : CodeFactory::createTextFileFormat()) {
        if (ext == "txt") continue;  // a new text file starts empty
        EXPECT_TRUE(EditorUtils::sourceURLWithName("template", ext)) << ext;
    }
    EXPECT_FALSE(EditorUtils::sourceURLWithName("template", "txt"));
    // A name that climbs out of the folder with ../ is answered with nothing, like a missing file.
    EXPECT_FALSE(EditorUtils::sourceURLWithName("../FileBundle/zip.png"));
}

}  // namespace
