// LibraryGridEndToEndTest.cpp — in the built program, driven through the console: a picture of a
// device library album deleted from the picture viewer is gone from the album's grid (its tile and
// its count) when the user comes back to it, as the photo library reports the change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"

namespace fs = std::filesystem;

TEST(LibraryGridEndToEnd, APictureDeletedInTheViewerLeavesTheGrid) {
    TestContainer c;
    const fs::path src = c.outside() / "camera";
    fs::create_directories(src);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixtures::writeQuadrantPicture((src / ("IMG_" + std::to_string(i) + ".jpg")).string(), 32, 24));
    AppRun imported = runApp({"--home", c.home().string(), "--import-photos", src.string(), "--album", "Holiday"});
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;

    const std::string script =
        "tap Holiday\nwait idle\ntap IMG_0.jpg\nwait idle\n"
        "touch\nwait for Trash\ntap Trash\nalert OK\nalert Delete\nwait idle\n"
        "back\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK").find("delete this photo?"), std::string::npos) << r.output;
    const std::string grid = transcriptAfter(r.output, "back");
    EXPECT_NE(grid.find("\"Holiday(2)\""), std::string::npos) << r.output;
    EXPECT_EQ(grid.find("Tile \"IMG_0.jpg\""), std::string::npos) << r.output;
    EXPECT_NE(grid.find("Tile \"IMG_1.jpg\""), std::string::npos) << r.output;
}
