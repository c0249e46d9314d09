// OfficeDocumentsEndToEndTest.cpp — office documents opened in the built program's web preview as a
// person opens them: a small file whose parts expand past what any real document holds says it is
// too large to be shown, within bounded memory; a presentation of thousands of slides is read in
// one pass off the main loop, the program answering and quitting meanwhile.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// Far above what the program takes to show a document, far below what a parse of the expanded
// parts takes (gigabytes): past it the program is killed, so a program that breaks the bound never
// takes the memory the other tests share.
const uint64_t kResidentBound = residentBoundOfThisBuild(uint64_t(1) << 30);

// `text` `times` times over.
std::string repeatedText(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// An album of the documents holding the files.
fs::path documentsAlbum() {
    const fs::path album = platform::Container::documents() / "Docs";
    fs::create_directories(album);
    return album;
}

// A presentation of `slides` slides, "Slide N" on each (stored entries).
bool writeDeck(const fs::path& path, size_t slides) {
    std::vector<std::pair<std::string, std::string>> parts;
    parts.reserve(slides);
    for (size_t i = 1; i <= slides; ++i)
        parts.push_back({"ppt/slides/slide" + std::to_string(i) + ".xml",
                         R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>Slide )" + std::to_string(i) +
                             "</a:t></a:r></a:p></p:sld>"});
    return fixtures::writeStoredZip(path.string(), parts);
}

}  // namespace

// Each document is a few dozen kilobytes; its text parts expand to 60 MiB of empty paragraphs,
// rows or runs, or to 64 MiB over two thousand slides of 32 KiB each.
TEST(OfficeDocumentsEndToEnd, ADocumentWhosePartsExpandPastTheBoundSaysSoWithinBoundedMemory) {
    const std::string paragraphs = repeatedText("<w:p/>", 10000);  // 60,000 bytes
    const std::string rows = repeatedText("<row/>", 10000);
    const std::string runs = repeatedText("<a:r><a:t>x</a:t></a:r>", 1400);  // 32,200 bytes
    const struct {
        const char* name;
        std::vector<fixtures::DeflatedItem> parts;
    } cases[] = {
        {"letter.docx",
         {{"word/document.xml", R"(<w:document xmlns:w="urn:w"><w:body>)", paragraphs, 1049,
           "</w:body></w:document>"}}},
        {"sums.xlsx", {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>", rows, 1049, "</sheetData></worksheet>"}}},
        {"talk.pptx",
         {{"ppt/slides/slide1.xml", R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p>)", paragraphs, 1049, "</a:p></p:sld>"}}},
        {"slides.pptx",
         [&] {
             std::vector<fixtures::DeflatedItem> slides;
             for (int i = 1; i <= 2000; ++i)
                 slides.push_back({"ppt/slides/slide" + std::to_string(i) + ".xml",
                                   R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p>)", runs, 1, "</a:p></p:sld>"});
             return slides;
         }()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestContainer c;
        const fs::path file = documentsAlbum() / k.name;
        ASSERT_TRUE(fixtures::writeDeflatedZip(file.string(), k.parts));
        ASSERT_LT(fs::file_size(file), uint64_t(1) << 20);
        AppRunOptions options;
        options.script = std::string("tap 1.1\ntap ") + k.name + "\nwait idle\nscreen\ntap Cancel\nwait idle\nquit\n";
        options.residentLimitBytes = kResidentBound;
        const AppRun r = runAppWith({"--home", c.home().string()}, options);
        EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kResidentBound << " bytes resident";
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_LT(r.peakResidentBytes, kResidentBound);
        const std::string shown = transcriptAfter(r.output, "screen");
        EXPECT_NE(shown.find("Nav: [Cancel] \"" + std::string(k.name) + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("| This document is too large to be shown here."), std::string::npos) << shown;
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    }
}

// Thirty thousand slides: the whole deck is shown from its first slide on, and the console answers
// while it is read; a program told to end while it reads it ends.
TEST(OfficeDocumentsEndToEnd, APresentationOfThousandsOfSlidesIsReadOffTheMainLoopAndTheProgramEnds) {
    TestContainer c;
    ASSERT_TRUE(writeDeck(documentsAlbum() / "deck.pptx", 30000));

    const AppRun shown = runApp({"--home", c.home().string()},
                                "tap 1.1\ntap deck.pptx\nwait idle\nscreen\ntap Cancel\nwait idle\nquit\n");
    ASSERT_FALSE(shown.timedOut) << shown.output;
    EXPECT_EQ(shown.exitCode, 0) << shown.output << shown.errors;
    const std::string page = transcriptAfter(shown.output, "screen");
    EXPECT_NE(page.find("  | Slide 1\n  | \n  | Slide 2\n"), std::string::npos) << page;
    EXPECT_NE(page.find("more lines below (scroll down)"), std::string::npos) << page;

    // Told to end while the deck is being opened: it ends, whatever the reading had come to.
    AppRunOptions options;
    options.script = "tap 1.1\ntap deck.pptx\nwait idle\n";
    options.signalWhen = "> tap deck.pptx";
    options.signal = SIGTERM;
    const AppRun ended = runAppWith({"--home", c.home().string()}, options);
    ASSERT_FALSE(ended.timedOut) << "the program did not end on SIGTERM\n" << ended.output;
    EXPECT_NE(ended.output.find("PhotoZelto stopped."), std::string::npos) << ended.output << ended.errors;
}

// A workbook of two kilobytes whose one shared string of a megabyte is named by hundreds or
// thousands of cells, opened from an archive: the text it would make passes the bound, so it says
// it is too large to be shown, within bounded memory, and the program goes on to quit.
TEST(OfficeDocumentsEndToEnd, AWorkbookWhoseCellsRepeatASharedStringPastTheBoundSaysSo) {
    const uint64_t kBound = residentBoundOfThisBuild(uint64_t(256) << 20);
    for (const uint64_t cells : {400, 3000}) {
        SCOPED_TRACE(cells);
        TestContainer c;
        const fs::path book = c.outside() / "sums.xlsx";
        ASSERT_TRUE(fixtures::writeDeflatedZip(
            book.string(), {{"xl/sharedStrings.xml", "<sst><si><t>", std::string(1024, 'x'), 1024, "</t></si></sst>"},
                            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>", R"(<c t="s"><v>0</v></c>)",
                             cells, "</row></sheetData></worksheet>"}}));
        ASSERT_LT(fs::file_size(book), 4096u);
        ASSERT_TRUE(fixtures::writeStoredZip((platform::Container::documents() / "office.zip").string(),
                                             {{"sums.xlsx", fixtures::readText(book)}}));
        AppRunOptions options;
        options.script =
            "tap Documents\ntap office.zip\nalert View File\nwait idle\ntap sums.xlsx\nwait idle 600\n"
            "screen\ntap Cancel\nwait idle\nquit\n";
        options.timeoutSeconds = 600;
        options.residentLimitBytes = kBound;
        const AppRun r = runAppWith({"--home", c.home().string()}, options);
        EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kBound << " bytes resident";
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_LT(r.peakResidentBytes, kBound);
        const std::string shown = transcriptAfter(r.output, "screen");
        EXPECT_NE(shown.find("Nav: [Cancel] \"sums.xlsx\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("| This document is too large to be shown here."), std::string::npos) << shown;
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    }
}

// An RTF document of twenty million nested groups, paged to from the album's other document: its
// text shows, within bounded memory (groups nested that deep are counted, not kept).
TEST(OfficeDocumentsEndToEnd, AnRtfDocumentOfMillionsOfNestedGroupsIsReadWithinBoundedMemory) {
    const uint64_t kBound = residentBoundOfThisBuild(uint64_t(256) << 20);
    TestContainer c;
    const fs::path album = documentsAlbum();
    ASSERT_TRUE(fixtures::writeWordDocument((album / "a.docx").string(), "First document"));
    const size_t groups = 20000000;
    fixtures::writeText(album / "b.rtf",
                        "{\\rtf1 Start " + std::string(groups, '{') + "deep" + std::string(groups, '}') + " end}");
    AppRunOptions options;
    options.script =
        "tap 1.1\ntap a.docx\nwait for \"First document\"\ntap forwardWeb.png\nwait idle 600\nscreen\n"
        "tap Cancel\nwait idle\nquit\n";
    options.timeoutSeconds = 600;
    options.residentLimitBytes = kBound;
    const AppRun r = runAppWith({"--home", c.home().string()}, options);
    EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kBound << " bytes resident";
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_LT(r.peakResidentBytes, kBound);
    const std::string shown = transcriptAfter(r.output, "screen");
    EXPECT_NE(shown.find("Nav: [Cancel] \"b.rtf\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("| Start deep end"), std::string::npos) << shown;
}
