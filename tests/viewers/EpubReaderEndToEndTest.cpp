// EpubReaderEndToEndTest.cpp — books opened in the built program's EPUB reader and read through the
// console as a person does: a chapter that asks to be loaded again and again stays put and the
// program keeps answering; a chapter that unpacks to far more than any real one is not shown but
// said to be too large, and one of many elements within the bound is shown, within bounded memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "EpubFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// A book of one chapter, c1.xhtml, in the album "Books": its text is `head`, `repeated` `repeat`
// times, then `tail`, deflated, so that a small book may hold a chapter of many bytes.
std::string writeOneChapterBook(const std::string& name, const std::string& head, const std::string& repeated = {},
                                uint64_t repeat = 0, const std::string& tail = {}) {
    const fs::path books = platform::Container::documents() / "Books";
    fs::create_directories(books);
    const std::string path = (books / name).string();
    const bool written = fixtures::writeDeflatedZip(
        path, {{"mimetype", "application/epub+zip", {}, 0, {}},
               {"META-INF/container.xml", epub_fixtures::container("OEBPS/content.opf"), {}, 0, {}},
               {"OEBPS/content.opf",
                R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">)"
                R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Loop</dc:title></metadata>)"
                R"(<manifest><item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>)"
                R"(<spine><itemref idref="c1"/></spine></package>)",
                {},
                0,
                {}},
               {"OEBPS/c1.xhtml", head, repeated, repeat, tail}});
    EXPECT_TRUE(written) << path;
    return path;
}

// A book at `path` of the package `package` (OEBPS/content.opf) and the chapter `chapter`
// (OEBPS/c1.xhtml), both deflated.
bool writeBook(const fs::path& path, fixtures::DeflatedItem package, fixtures::DeflatedItem chapter) {
    package.name = "OEBPS/content.opf";
    chapter.name = "OEBPS/c1.xhtml";
    return fixtures::writeDeflatedZip(
        path.string(), {{"mimetype", "application/epub+zip", {}, 0, {}},
                        {"META-INF/container.xml", epub_fixtures::container("OEBPS/content.opf"), {}, 0, {}},
                        std::move(package),
                        std::move(chapter)});
}

constexpr const char* kPackageHead =
    R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">)"
    R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Big</dc:title>)"
    R"(</metadata><manifest>)";
constexpr const char* kOneChapterItem = R"(<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>)";

// The package of a book of one chapter, c1.xhtml.
fixtures::DeflatedItem oneChapterPackage() {
    return {
        {},
        kPackageHead + std::string(kOneChapterItem) + R"(</manifest><spine><itemref idref="c1"/></spine></package>)",
        {},
        0,
        {}};
}

// The book at `book` put in the archive "books.zip" of the local documents, as "big.epub".
void putInArchive(const fs::path& book) {
    ASSERT_LT(fs::file_size(book), uint64_t(1) << 20);
    ASSERT_TRUE(fixtures::writeStoredZip((platform::Container::documents() / "books.zip").string(),
                                         {{"big.epub", fixtures::readText(book)}}));
}

// The console's way to the book of putInArchive: the archive's "View File", then the book.
constexpr const char* kOpenTheBook = "tap Documents\ntap books.zip\nalert View File\nwait idle\ntap big.epub\n";

// How many lines of `text` begin with `head`.
size_t linesBeginningWith(const std::string& text, const std::string& head) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find("\n" + head, at)) != std::string::npos; ++at) ++n;
    return n;
}

}  // namespace

// A chapter whose page asks to be loaded again at once, by itself or by a redirect to the next
// chapter: shown once, it stays, every command answers, and the program waits idle and quits.
TEST(EpubReaderEndToEnd, AChapterThatAsksToReloadItselfStaysAndTheProgramAnswers) {
    const std::string refreshes[] = {"c1.xhtml", "c1.xhtml#top", "./c1.xhtml"};
    for (const auto& target : refreshes) {
        SCOPED_TRACE(target);
        TestContainer c;
        writeOneChapterBook("loop.epub", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + target +
                                             "\"/></head><body><p>Chapter one</p></body></html>");
        const AppRun r = runApp({"--home", c.home().string()},
                                "tap 1.1\ntap loop.epub\nwait for \"Chapter 1\"\nlink 1\nwait idle\n"
                                "wait for \"Chapter one\"\nscreen\nback\nwait idle\nquit\n");
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 6000);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const std::string shown = transcriptAfter(r.output, "screen");
        EXPECT_NE(shown.find("/OEBPS/>"), std::string::npos) << "the chapter as the book shows it\n" << shown;
        EXPECT_NE(shown.find("| Chapter one"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("(loading)"), std::string::npos) << shown;
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    }
}

// A book of a few hundred kilobytes whose chapter unpacks to 200 MB: the chapter screen says it is
// too large to be shown. One whose chapter is 30 MiB of empty paragraphs, within the bound, shows
// it. Both within a memory bound far below what a parse of such chapters as a tree takes.
TEST(EpubReaderEndToEnd, AChapterIsReadWithinABoundOfBytesAndMemory) {
    // Far above what the program takes to show a chapter, far below what a parse of these
    // chapters as a tree takes (gigabytes): past it the program is killed.
    const uint64_t kResidentBound = residentBoundOfThisBuild(uint64_t(1) << 30);
    std::string paragraphs;
    for (int i = 0; i < 10000; ++i) paragraphs += "<p>";  // 30,000 bytes
    const struct {
        const char* what;
        uint64_t repeat;
        const char* shown;
    } cases[] = {
        {"200 MB", 6700, "| This chapter is too large to be shown."},
        {"30 MiB", 1048, "| Start"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const std::string book = writeOneChapterBook("big.epub", "<html><body><p>Start</p>", paragraphs, k.repeat,
                                                     "<p>End</p></body></html>");
        ASSERT_LT(fs::file_size(book), uint64_t(1) << 20);
        AppRunOptions options;
        // Ten million elements take a while to read in a slow build: the deadlines are generous.
        options.script =
            "tap 1.1\ntap big.epub\nwait for \"Chapter 1\"\nlink 1\nwait idle 600\nscreen\nback\nwait idle\nquit\n";
        options.timeoutSeconds = 600;
        options.residentLimitBytes = kResidentBound;
        const AppRun r = runAppWith({"--home", c.home().string()}, options);
        EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kResidentBound << " bytes resident";
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 6000);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_LT(r.peakResidentBytes, kResidentBound);
        const std::string shown = transcriptAfter(r.output, "screen");
        EXPECT_NE(shown.find("Nav: <[big]"), std::string::npos) << shown;
        EXPECT_NE(shown.find(k.shown), std::string::npos) << shown;
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    }
}

// A package of a book of a few dozen kilobytes that lists more spine entries or manifest items than
// a book holds, opened from an archive: the book is refused as a damaged one is (the notice, a
// contents page without entries), its package read off the main loop, within bounded memory.
TEST(EpubReaderEndToEnd, APackageListingMoreItemsThanABookHoldsIsRefusedOffTheMainLoop) {
    const uint64_t kBound = residentBoundOfThisBuild(uint64_t(256) << 20);
    const std::string spineHead = kPackageHead + std::string(kOneChapterItem) + "</manifest><spine>";
    const struct {
        const char* what;
        fixtures::DeflatedItem package;
    } cases[] = {
        {"a million spine entries", {{}, spineHead, R"(<itemref idref="c1"/>)", 1000000, "</spine></package>"}},
        {"seventy thousand manifest items",
         {{}, kPackageHead, kOneChapterItem, 70000, R"(</manifest><spine><itemref idref="c1"/></spine></package>)"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path book = c.outside() / "big.epub";
        ASSERT_TRUE(writeBook(book, k.package, {{}, "<html><body><p>One</p></body></html>", {}, 0, {}}));
        ASSERT_NO_FATAL_FAILURE(putInArchive(book));
        AppRunOptions options;
        options.script =
            std::string(kOpenTheBook) + "wait for damaged 600\nwait idle 600\ntap Cancel\nwait idle\nquit\n";
        options.timeoutSeconds = 600;
        options.residentLimitBytes = kBound;
        const AppRun r = runAppWith({"--home", c.home().string(), "--log", "debug"}, options);
        EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kBound << " bytes resident";
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 6000);
        EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 6000) << r.errors.substr(0, 6000);
        EXPECT_LT(r.peakResidentBytes, kBound);
        const std::string shown = transcriptAfter(r.output, "wait for damaged 600");
        EXPECT_NE(shown.find("This book is damaged"), std::string::npos) << shown;
        EXPECT_NE(shown.find("| Category"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Chapter 1"), std::string::npos) << "no entry of a refused package\n" << shown;
        const LoggedPlaces read = placesLogged(r.errors, "EpubReader:parser");
        EXPECT_GT(read.all, 0u) << r.errors.substr(0, 6000);
        EXPECT_EQ(read.onMain, 0u) << "the package was read on the main loop";
    }
}

// Chapters of a few dozen kilobytes zipped that make millions of elements of one kind, opened from
// an archive, each within bounded memory: ten million nested elements say the chapter is too large
// to be shown; of millions of pictures or links the screen lists as many as it lists, and of the
// links the page keeps the first 65,536.
TEST(EpubReaderEndToEnd, AChapterOfMillionsOfElementsIsShownWithinWhatItMakes) {
    const uint64_t kBound = residentBoundOfThisBuild(uint64_t(384) << 20);
    const struct {
        const char* what;
        const char* repeated;
        uint64_t repeat;
        const char* shown;   // a line the chapter's screen shows
        const char* listed;  // the lines it lists of the page's elements...
        size_t count;        // ...and how many
        const char* links;   // what the page says of its links
    } cases[] = {
        {"nested elements", "<b>", 10500000, "| This chapter is too large to be shown.", "  img ", 0,
         "the page has 0 link(s)"},
        {"pictures", "<img src=x>", 2860000, "  img \"x\"", "  img ", 40, "the page has 0 link(s)"},
        {"links", "<a href=x>y</a>", 2100000, "  link 40 \"y\"", "  link ", 40, "the page has 65536 link(s)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path book = c.outside() / "big.epub";
        ASSERT_TRUE(writeBook(book, oneChapterPackage(), {{}, "<html><body>", k.repeated, k.repeat, "</body></html>"}));
        ASSERT_NO_FATAL_FAILURE(putInArchive(book));
        AppRunOptions options;
        options.script =
            std::string(kOpenTheBook) +
            "wait for \"Chapter 1\" 600\nlink 1\nwait idle 600\nscreen\nlink 65537\nback\nwait idle\nquit\n";
        options.timeoutSeconds = 600;
        options.residentLimitBytes = kBound;
        const AppRun r = runAppWith({"--home", c.home().string()}, options);
        EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kBound << " bytes resident";
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 6000);
        EXPECT_EQ(r.exitCode, 1) << "the link that is not kept failed\n" << r.errors.substr(0, 6000);
        EXPECT_NE(r.errors.find("1 command(s) failed, on line(s) 10\n"), std::string::npos) << r.errors.substr(0, 6000);
        EXPECT_LT(r.peakResidentBytes, kBound);
        const std::string shown = transcriptAfter(r.output, "screen");
        EXPECT_NE(shown.find("Nav: <[big]"), std::string::npos) << shown.substr(0, 6000);
        EXPECT_NE(shown.find(k.shown), std::string::npos) << shown.substr(0, 6000);
        EXPECT_EQ(linesBeginningWith(shown, k.listed), k.count) << shown.substr(0, 6000);
        EXPECT_NE(transcriptAfter(r.output, "link 65537").find(k.links), std::string::npos) << r.output.substr(0, 6000);
    }
}
