// The editor's fixed tables.
#include <gtest/gtest.h>

#include "Common/Utils/resources/CodeFactory.h"

// Exact sizes are pinned beside a few sample keys, so adding or dropping an entry fails here until
// the count is updated as well.
TEST(CodeFactory, TablesHoldTheirEntries) {
    const auto& text = CodeFactory::allSupportTextExtensions();
    EXPECT_EQ(text.size(), 80u);
    EXPECT_EQ(&text, &CodeFactory::allSupportTextExtensions());  // built once
    EXPECT_EQ(CodeFactory::textExtension(), text);
    for (const char* ext : {"", "md", "yaml", "tiff", "rtf", "scriptterminology", "cfg"})
        EXPECT_EQ(text.count(ext), 1u) << ext;

    const auto& formats = CodeFactory::supportFormats();
    EXPECT_EQ(formats.size(), 51u);
    // Each row is an extension followed by the two fields of its CodeFormatEntry. The last field
    // need not equal the extension: "c" maps to "cpp" and "ascs" to "aspx".
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"c", "CppFormatParser", "cpp"},        {"htm", "HtmlFormatParser", "html"},
        {"shtm", "ShtmlFormatParser", "shtml"}, {"ascs", "AspxHtmlFormatParser", "aspx"},
        {"xib", "XmlFormatParser", "xib"},      {"phpcore", "PhpFormatParser", "phpcore"},
    };
    for (auto [ext, cls, key] : rows) EXPECT_EQ(formats.at(ext), (CodeFormatEntry{cls, key})) << ext;

    const auto& types = CodeFactory::createTextFileFormat();
    // A fatal check, because front(), back() and index 8 below must not be read from a shorter
    // list.
    ASSERT_EQ(types.size(), 26u);
    EXPECT_EQ(types.front(), "txt");
    EXPECT_EQ(types[8], "aspx");
    EXPECT_EQ(types.back(), "vb");
}

TEST(CodeFactory, SupportedTextFormatIsAnExactLookupInEitherTable) {
    // "TXT" fails where "txt" passes, so a caller has to lower-case first. The empty extension
    // passes because the text table holds an entry for it.
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"txt", true}, {"vbs", true}, {"master", true}, {"lrc", true}, {"TXT", false}, {"exe", false},
    };
    for (auto [ext, yes] : cases) EXPECT_EQ(CodeFactory::isSupportTextFormat(ext, "/x/file"), yes) << ext;
}
