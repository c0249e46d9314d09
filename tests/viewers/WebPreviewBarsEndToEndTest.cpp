// WebPreviewBarsEndToEndTest.cpp — the bars of the web preview and of the EPUB reader in the built
// program, driven through the console: only a tap shows or hides them; a drag, a page-wise scroll
// or a swipe moves the page and leaves them as they are, so the slider stays within reach.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "EpubFixtures.h"
#include "TestContainer.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// A long text: its paragraphs, each of a line, numbered.
std::string linesOfText(const std::string& open, const std::string& close) {
    std::string out;
    for (int i = 1; i <= 80; ++i) out += open + "Line " + std::to_string(i) + "." + close;
    return out;
}

}  // namespace

TEST(WebPreviewBarsEndToEnd, OnlyATapShowsOrHidesTheBars) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Docs";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writeStoredZip(
        (docs / "long.docx").string(),
        {{"word/document.xml", R"(<w:document xmlns:w="urn:w"><w:body>)" +
                                   linesOfText("<w:p><w:r><w:t>", "</w:t></w:r></w:p>") + "</w:body></w:document>"}}));
    auto entries = epub_fixtures::book("Long Tale");
    entries[3].second = "<html><body>" + linesOfText("<p>", "</p>") + "</body></html>";
    ASSERT_TRUE(epub_fixtures::write((docs / "tale.epub").string(), entries));

    struct Case {
        const char* name;
        const char* open;  // the script that shows the page, its bars on screen
        const char* close;
    };
    const Case cases[] = {
        {"web preview", "tap long.docx\nwait for Line\n", "tap Cancel\nwait gone Line\n"},
        {"EPUB reader", "tap tale.epub\nwait idle\nlink 1\nwait for Line\n", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Drags of every kind, an odd number of them; then the slider is dragged, and two taps
        // hide the bars and bring them back.
        const std::string script = std::string("tap 1.1\n") + k.open +
                                   "pan 0 -300\nscroll down\nswipe up\nslide 0.5\n"
                                   "touch\nwait gone Nav:\ntouch\nwait for Nav:\n" +
                                   k.close;
        AppRun r = runApp({"--home", c.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        for (const char* drag : {"pan 0 -300", "scroll down", "swipe up"})
            EXPECT_NE(transcriptAfter(r.output, drag).find("Nav: "), std::string::npos) << drag << " hid the bars\n"
                                                                                        << r.output;
        EXPECT_EQ(transcriptAfter(r.output, "touch").find("Nav: "), std::string::npos) << r.output;
    }
}
