// EpubReaderEndToEndTest.cpp — books opened in the built program's EPUB reader and read through the
// console as a person does: a chapter that asks to be loaded again and again stays put and the
// program keeps answering.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "EpubFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// A book of one chapter, c1.xhtml, with `chapter` as its text, in the album "Books".
std::string writeOneChapterBook(const std::string& name, const std::string& chapter) {
    const fs::path books = platform::Container::documents() / "Books";
    fs::create_directories(books);
    const std::string path = (books / name).string();
    const bool written = epub_fixtures::write(
        path, {{"mimetype", "application/epub+zip"},
               {"META-INF/container.xml", epub_fixtures::container("OEBPS/content.opf")},
               {"OEBPS/content.opf",
                R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">)"
                R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Loop</dc:title></metadata>)"
                R"(<manifest><item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>)"
                R"(<spine><itemref idref="c1"/></spine></package>)"},
               {"OEBPS/c1.xhtml", chapter}});
    EXPECT_TRUE(written) << path;
    return path;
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
