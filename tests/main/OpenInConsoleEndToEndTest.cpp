// OpenInConsoleEndToEndTest.cpp — "Open In..." from the editor, the web preview and the PDF
// viewer in the built program through the console: the screen's menu row shows the device's
// Open-in menu, choosing the receiving application hands it a copy in device/Shared, and Cancel
// hands over nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

fs::path fillPapers() {
    const fs::path docs = platform::Container::documents() / "Papers";
    fixtures::writeText(docs / "notes.txt", "first line\nsecond line\n");
    EXPECT_TRUE(fixtures::writeWordDocument((docs / "page.docx").string(), "Handed over"));
    EXPECT_TRUE(fixtures::writePdfPages((docs / "manual.pdf").string(), 2));
    return docs;
}

}  // namespace

TEST(OpenInConsoleEndToEnd, EachScreenHandsItsFileToTheChosenApplication) {
    struct Case {
        const char* screen;
        const char* open;  // from the folder's list to the screen's "Open In..." row
        const char* file;
    };
    const Case cases[] = {
        {"editor", "tap notes.txt\nwait idle\ntap #112\n", "notes.txt"},
        {"web preview", "tap page.docx\nwait idle\ntap Action\n", "page.docx"},
        {"PDF viewer", "tap manual.pdf\nwait for \"PDFPage 1 of 2\"\ntouch\nwait for 1/2-manual\ntap Action\n",
         "manual.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        TestContainer container;
        const fs::path docs = fillPapers();
        const std::string script =
            std::string("tap 1.1\n") + c.open + "alert \"Open In...\"\nwait for Files\nalert Files\n";
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        // The menu names the file and the applications that take it.
        const std::string menu = transcriptAfter(r.output, "wait for Files");
        EXPECT_NE(menu.find(c.file), std::string::npos) << menu;
        EXPECT_NE(menu.find("[Files] [Cancel]"), std::string::npos) << menu;
        const fs::path shared = platform::Container::device() / "Shared";
        ASSERT_EQ(fixtures::namesIn(shared), std::vector<std::string>{c.file}) << r.output;
        EXPECT_EQ(fixtures::readText(shared / c.file), fixtures::readText(docs / c.file))
            << "the receiving application got the file as stored";
    }
}

TEST(OpenInConsoleEndToEnd, CancelInTheMenuHandsOverNothing) {
    TestContainer container;
    fillPapers();
    AppRun r =
        runApp({"--home", container.home().string()},
               "tap 1.1\ntap notes.txt\nwait idle\ntap #112\nalert \"Open In...\"\nwait for Files\nalert Cancel\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_TRUE(fixtures::namesIn(platform::Container::device() / "Shared").empty());
    EXPECT_NE(transcriptAfter(r.output, "alert Cancel").find("first line"), std::string::npos) << "back in the editor\n"
                                                                                               << r.output;
}
