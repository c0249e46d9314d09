/*
 * Checks how the factory picks a highlighter from an extension, an optional inner extension and an
 * optional path, and how the highlighters it makes share their definitions. The results are read
 * through their key, language types, folder and file name, and through their class where the key
 * alone would say too little. Definitions are kept by key in a store reached through static
 * functions, so the tests on sharing compare pointers, not contents. Only the size test writes
 * files.
 */
#include "editor/highlight/CodeFormatFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "TestContainer.h"
#include "editor/languages/CppFormatParser.h"
#include "editor/languages/OtherTextFileFormatParser.h"
#include "editor/markup/HtmlFormatParser.h"

namespace {

// Only the size matters to the callers. The stream is closed on return, so the whole file is on
// disk before the factory is asked about it.
void writeFile(const std::filesystem::path& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'a');
}

TEST(CodeFormatFactory, ChoosesByExtension) {
    struct Case {
        const char* ext;
        std::optional<std::string> inner;
        const char* key;
        int32_t type;
        int32_t contains;
    };
    // An "erb" file takes its key from the inner extension, html when there is none, and carries
    // Ruby as the contained language. Case is ignored in both places: "C" gives cpp and the inner
    // "JS" gives js. Extensions without a highlighter of their own end up as txt.
    const Case cases[] = {
        {"C", std::nullopt, "cpp", CodeFormatParser::kCpp, 0},
        {"hxx", std::nullopt, "cpp", CodeFormatParser::kCpp, 0},
        {"htm", std::nullopt, "html", CodeFormatParser::kHtml, 0},
        {"stm", std::nullopt, "stm", CodeFormatParser::kShtml, 0},
        {"ascs", std::nullopt, "aspx", CodeFormatParser::kAspxPage, 0},
        {"scss", std::nullopt, "css", CodeFormatParser::kCss, 0},
        {"pm", std::nullopt, "pl", CodeFormatParser::kPerl, 0},
        {"xib", std::nullopt, "xib", CodeFormatParser::kXml, 0},
        {"phpcore", std::nullopt, "phpcore", CodeFormatParser::kPhpCode, 0},
        {"erb", std::string("html"), "html", CodeFormatParser::kHtml, CodeFormatParser::kRuby},
        {"erb", std::nullopt, "html", CodeFormatParser::kHtml, CodeFormatParser::kRuby},
        {"erb", std::string("JS"), "js", CodeFormatParser::kJavaScript, CodeFormatParser::kRuby},
        {"md", std::nullopt, "txt", CodeFormatParser::kPlainText, 0},
        {"", std::nullopt, "txt", CodeFormatParser::kPlainText, 0},
        {"yaml", std::nullopt, "txt", CodeFormatParser::kPlainText, 0},
    };
    // The path names no existing file, so this also shows that a file whose size can't be read is
    // still highlighted by its extension.
    for (const auto& c : cases) {
        auto p = CodeFormatFactory::codeFormatParserWithExtension(c.ext, c.inner, "/no/such/folder/file");
        EXPECT_EQ(p->extTag(), c.key) << c.ext;
        EXPECT_EQ(p->defaultAccessoryType(), c.type) << c.ext;
        EXPECT_EQ(p->containsLanguageType(), c.contains) << c.ext;
        EXPECT_EQ(p->folderPath(), "/no/such/folder");
        EXPECT_EQ(p->fileName(), "file");
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<CppFormatParser>(
        CodeFormatFactory::codeFormatParserWithExtension("C", std::nullopt, "Main.C")));
}

TEST(CodeFormatFactory, LargeFilesAreNeverHighlighted) {
    TestContainer container;
    const auto big = container.home() / "page.html";
    writeFile(big, 2000000);
    auto p = CodeFormatFactory::codeFormatParserWithExtension("html", std::nullopt, big.string());
    EXPECT_TRUE(std::dynamic_pointer_cast<OtherTextFileFormatParser>(p));
    EXPECT_EQ(p->extTag(), "txt");
    EXPECT_EQ(p->defaultAccessoryType(), CodeFormatParser::kPlainText);
    const auto limit = container.home() / "limit.html";
    // A file of exactly the limit still gets its highlighter; only a larger one falls back to
    // plain text.
    writeFile(limit, CodeFormatFactory::kMaxHighlightedFileSize);
    EXPECT_TRUE(std::dynamic_pointer_cast<HtmlFormatParser>(
        CodeFormatFactory::codeFormatParserWithExtension("html", std::nullopt, limit.string())));
}

TEST(CodeFormatFactory, NestedLanguagesHaveNoFile) {
    // Without a path the name is made up from the extension and the folder stays empty.
    auto p = CodeFormatFactory::codeFormatParserWithExtension("js");
    EXPECT_EQ(p->fileName(), "Untitle.js");
    EXPECT_EQ(p->folderPath(), "");
    EXPECT_EQ(p->containsLanguageType(), 0);
}

TEST(CodeFormatFactory, OneDefinitionPerKeyIsReadAndShared) {
    auto first = CodeFormatFactory::codeFormatParserWithExtension("cpp", std::nullopt, "y.cpp");
    auto second = CodeFormatFactory::codeFormatParserWithExtension("h", std::nullopt, "x.h");
    EXPECT_EQ(first->stxParser(), second->stxParser());
    EXPECT_EQ(CodeFormatFactory::getStxParser("cpp"), first->stxParser());
    EXPECT_TRUE(CodeFormatFactory::codeFormatContainer().count("cpp"));
    // "js" and "json" read the same file under their own keys.
    auto js = CodeFormatFactory::codeFormatParserWithExtension("js");
    auto json = CodeFormatFactory::codeFormatParserWithExtension("json");
    EXPECT_NE(js->stxParser(), json->stxParser());
    // A stored definition is not replaced.
    CodeFormatFactory::saveStxParser("cpp", StxParser::instanceWithText(u""));
    // Had the save replaced the entry, highlighters made before and after it would hold different
    // definitions for one key.
    EXPECT_EQ(CodeFormatFactory::getStxParser("cpp"), first->stxParser());
    EXPECT_FALSE(CodeFormatFactory::getStxParser("no such key"));
}

TEST(CodeFormatFactory, ConcurrentFirstUseReadsOneDefinition) {
    // The editor asks on the main thread while a document decoder asks on a worker.
    std::vector<std::shared_ptr<const StxParser>> seen(8 * 20);
    // Each thread writes its own slots of a vector sized beforehand, so no lock is needed: thread
    // 2 at turn 5 writes slot 45. Even turns load "rb" alongside and leave their slots null.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                auto p = CodeFormatFactory::codeFormatParserWithExtension(i % 2 ? "erl" : "rb");
                if (i % 2) seen[static_cast<size_t>(t * 20 + i)] = p->stxParser();
            }
        });
    for (auto& th : threads) th.join();
    std::set<const StxParser*> distinct;
    for (const auto& s : seen)
        if (s) distinct.insert(s.get());
    EXPECT_EQ(distinct.size(), 1u);
}

}  // namespace
