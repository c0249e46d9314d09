// ViewerPagingLocksEndToEndTest.cpp — the files a viewer opened from a folder pages through, as a
// person pages: a file locked itself is passed over unless it is the one the person opened with
// its password, so paging never shows what a tap on it in the list would have asked the password
// of. The web preview's previous and next, and the picture viewer's swipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

// `Text files bak` holds a locked text (the editor's copy of a locked archive's text) and a locked
// document among open ones.
TEST(ViewerPagingLocksEndToEnd, TheWebPreviewPagesPastALockedFileButBackToTheOneOpenedWithItsPassword) {
    TestContainer c;
    const fs::path folder = platform::Container::documents() / "Text files bak";
    fs::create_directories(folder);
    ASSERT_TRUE(fixtures::writeWordDocument((folder / "a.docx").string(), "First document"));
    ASSERT_TRUE(fixtures::writeWordDocument((folder / "m.docx").string(), "Middle document"));
    fixtures::writeText(folder / "notes.txt", "the secret notes");
    ASSERT_TRUE(fixtures::writeWordDocument((folder / "z.docx").string(), "Last document"));
    for (const char* locked : {"m.docx", "notes.txt"})
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((folder / locked).string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    AppRun r =
        runApp({"--home", c.home().string()},
               "tap \"Text files bak\"\ntap a.docx\nwait for \"First document\"\n"
               "tap forwardWeb.png\nwait for \"Last document\"\ntap rewindWeb.png\nwait for \"First document\"\n"
               "tap Cancel\nwait gone WebView\n"
               "tap m.docx\nalert OK pw\nwait for \"Middle document\"\n"
               "tap forwardWeb.png\nwait for \"Last document\"\ntap rewindWeb.png\nwait for \"Middle document\"\n"
               "tap rewindWeb.png\nwait for \"First document\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    // Neither locked file shows but the one opened with its password, once it was.
    EXPECT_EQ(r.output.find("the secret notes"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Nav: [Cancel] \"notes.txt\""), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Nav: [Cancel] \"m.docx\""),
              r.output.find("Nav: [Cancel] \"m.docx\"", r.output.find("> alert OK")))
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap forwardWeb.png").find("Nav: [Cancel] \"z.docx\""), std::string::npos)
        << r.output;
}

// A folder of pictures, one of them locked: swiping from the first passes over it, in the browser's
// list of a folder as in an album's grid.
TEST(ViewerPagingLocksEndToEnd, ThePictureViewerPagesPastALockedPicture) {
    for (const char* folder : {"Trip", ".Trip"}) {
        SCOPED_TRACE(folder);
        TestContainer c;
        const fs::path trip = platform::Container::documents() / folder;
        fs::create_directories(trip);
        for (auto name : {"a.png", "b.png", "c.png"})
            ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((trip / "b.png").string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        AppRun r =
            runApp({"--home", c.home().string()}, "tap Trip\nwait idle\ntap a.png\nwait idle\nswipe left\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(transcriptAfter(r.output, "tap a.png").find("Picture \"1 of 2 - a.png\""), std::string::npos)
            << r.output;
        EXPECT_NE(transcriptAfter(r.output, "swipe left").find("Picture \"2 of 2 - c.png\""), std::string::npos)
            << r.output;
    }
}
