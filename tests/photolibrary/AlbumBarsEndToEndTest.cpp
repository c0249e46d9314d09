// AlbumBarsEndToEndTest.cpp — the bars around the album screens in the built program, driven
// through the console: the picture viewer of a local album is pushed onto the album's stack and
// goes back to it, and a library deletion, allowed or refused, ends with both bars out of editing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(AlbumBarsEndToEnd, TheAlbumsViewerIsPushedAndGoesBackToTheGrid) {
    TestContainer c;
    // The folder's name starts with a dot, while the album is tapped and titled as plain "Trip".
    const fs::path trip = platform::Container::documents() / ".Trip";
    fs::create_directories(trip);
    for (auto name : {"a.png", "b.png"}) ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
    AppRun r = runApp({"--home", c.home().string()},
                      "tap Trip\nwait idle\ntap b.png\nwait idle\ntouch\nwait for Nav:\nback\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    // Cut off at the marker so that the grid's own bars, printed earlier with their tabs, cannot
    // satisfy or spoil the checks on the viewer.
    const std::string bars = transcriptAfter(r.output, "wait for Nav:");
    EXPECT_NE(bars.find("Nav: <[Trip(2)] \"2 of 2 - b.png\"\n"), std::string::npos) << r.output;
    EXPECT_EQ(bars.find("[Cancel]"), std::string::npos) << r.output;
    EXPECT_EQ(bars.find("Tabs:"), std::string::npos) << "the tab bar is hidden under the viewer\n" << r.output;
    // Starts after the back command: the title has to be the album's again, with Edit on offer and
    // the tab bar shown once more.
    const std::string back = transcriptAfter(r.output, "back");
    EXPECT_NE(back.find("Nav: <[Photos] \"Trip(2)\" [Edit]\n"), std::string::npos) << r.output;
    EXPECT_NE(back.find("Tabs: [*Photos*]"), std::string::npos) << r.output;
}

TEST(AlbumBarsEndToEnd, ALibraryDeletionEndsWithBothBarsOutOfEditing) {
    struct Case {
        const char* answer;
        const char* title;  // the grid's title after the deletion
        bool kept;          // the picture is still in the album
    };
    // The refusal keeps its quotes because the answer is two words in the console's script.
    const Case cases[] = {{"\"Don't Allow\"", "Holiday(2)", true}, {"Delete", "Holiday(1)", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        // A new container for each case, so the picture deleted in one is there again for the
        // other.
        TestContainer c;
        const fs::path src = c.outside() / "camera";
        fs::create_directories(src);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(fixtures::writeQuadrantPicture((src / ("IMG_" + std::to_string(i) + ".jpg")).string(), 32, 24));
        // The import is a run of its own. The second run finds the album in the same home, so the
        // pictures must have been stored there.
        AppRun imported = runApp({"--home", c.home().string(), "--import-photos", src.string(), "--album", "Holiday"});
        ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;

        const std::string answer = std::string("alert ") + k.answer;
        AppRun r = runApp({"--home", c.home().string()},
                          "tap Holiday\nwait idle\ntap Edit\ntap IMG_0.jpg\ntap Trash\nalert OK\n"
                          "wait for \"delete this photo?\"\n" +
                              answer + "\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        // The script waits for idle several times, so the search begins at the echo of the answer;
        // otherwise the bars from before the deletion would be checked.
        const std::string after = transcriptAfter(r.output, "wait idle", r.output.find("> " + answer));
        EXPECT_NE(after.find("Nav: <[Photos] \"" + std::string(k.title) + "\" [Edit]\n"), std::string::npos)
            << r.output;
        EXPECT_NE(after.find("Toolbar [order_asc.png] ~ [+] ~ [SelectAll.png]\n"), std::string::npos) << r.output;
        EXPECT_EQ(after.find("(editing)"), std::string::npos) << r.output;
        // One comparison serves both cases: the tile must be found when the deletion was refused
        // and must be missing when it was allowed.
        EXPECT_EQ(after.find("Tile \"IMG_0.jpg\"") != std::string::npos, k.kept) << r.output;
    }
}
