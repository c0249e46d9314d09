// AlbumGridLocksEndToEndTest.cpp — tiles of an album's grid whose item is locked on its own (a
// picture, a video, a folder), in the built program driven through its console: a tap shows the
// password prompt and not what it guards; Cancel and a wrong password open nothing, the right one
// opens it. A locked picture's or video's tile shows the lock, never its thumbnail, and none is made
// for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

TEST(AlbumGridLocksEndToEnd, ATapOnALockedTileAsksItsPasswordBeforeItOpens) {
    const struct {
        std::string tile;    // the locked item of the album
        std::string opened;  // what shows once it opens
    } cases[] = {
        {"b.png", "Picture \"2 of 3 - b.png\""},
        {"v.mp4", "Video \"3 of 3 - v.mp4\""},
        {"Day1", "\"Day1(1)\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        TestContainer container;
        const fs::path trip = platform::Container::documents() / ".Trip";
        fs::create_directories(trip / "Day1");
        for (auto name : {"a.png", "b.png", "Day1/d.png"})
            ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
        ASSERT_TRUE(fixtures::writeTestVideo((trip / "v.mp4").string(), 64, 48, 2));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((trip / c.tile).string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        const std::string tap = "tap " + c.tile + "\n";
        AppRun r = runApp({"--home", container.home().string()}, "tap Trip\nwait idle\n" + tap + "alert Cancel\n" +
                                                                     tap + "alert OK wrong\nalert OK\n" + tap +
                                                                     "alert OK pw\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;

        // The prompt names the item as the album list names its albums, and nothing opens before
        // the right password.
        const std::string asked = transcriptAfter(r.output, "tap " + c.tile);
        EXPECT_NE(asked.find("Alert \"Trip/" + c.tile + "\" #2012"), std::string::npos) << r.output;
        const size_t right = r.output.find("> alert OK \u2022\u2022\n");
        ASSERT_NE(right, std::string::npos) << r.output;
        const std::string before = r.output.substr(0, right);
        for (const std::string& shown : {c.opened, std::string("Picture \""), std::string("Video \"")})
            EXPECT_EQ(before.find(shown), std::string::npos) << shown << "\n" << r.output;
        EXPECT_NE(r.output.find("\"'.Trip/" + c.tile + "' The password is incorrect.\""), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.opened, right), std::string::npos) << r.output;
    }
}

// Trip's a.png and b.png get their thumbnails while open; then b.png is locked with its thumbnail
// in the cache, and v.mp4 arrives locked, with none made yet.
TEST(AlbumGridLocksEndToEnd, ALockedPictureOrVideoShowsTheLockAndNoThumbnailIsMadeForIt) {
    TestContainer container;
    const fs::path trip = platform::Container::documents() / ".Trip";
    fs::create_directories(trip);
    for (auto name : {"a.png", "b.png"}) ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
    auto cached = [&](const char* name) {
        return fs::exists(ThumbnailCacheFiles::getThumbFileForPath((trip / name).string(), false, false));
    };
    auto tile = [](const std::string& name, bool locked) {
        return "Tile \"" + name + "\" " + (locked ? "LockPhotoAlbum.png" : "image");
    };
    const std::string script = "tap Trip\nwait idle\n";

    AppRun open = runApp({"--home", container.home().string()}, script);
    ASSERT_FALSE(open.timedOut) << open.output;
    EXPECT_EQ(open.exitCode, 0) << open.output << open.errors;
    for (auto name : {"a.png", "b.png"})
        EXPECT_NE(transcriptAfter(open.output, "wait idle").find(tile(name, false)), std::string::npos) << open.output;
    ASSERT_TRUE(cached("b.png"));

    ASSERT_TRUE(fixtures::writeTestVideo((trip / "v.mp4").string(), 64, 48, 2));
    for (auto name : {"b.png", "v.mp4"}) ASSERT_TRUE(FileManagerUtil::saveFilePassword((trip / name).string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    AppRun locked = runApp({"--home", container.home().string()}, script);
    ASSERT_FALSE(locked.timedOut) << locked.output;
    EXPECT_EQ(locked.exitCode, 0) << locked.output << locked.errors;
    const std::string grid = transcriptAfter(locked.output, "wait idle");
    EXPECT_NE(grid.find(tile("a.png", false)), std::string::npos) << grid;
    for (auto name : {"b.png", "v.mp4"}) {
        EXPECT_NE(grid.find(tile(name, true)), std::string::npos) << name << "\n" << grid;
        EXPECT_EQ(locked.output.find(tile(name, false)), std::string::npos) << name << "\n" << locked.output;
    }
    EXPECT_TRUE(cached("b.png")) << "the cache is kept as it is";
    EXPECT_FALSE(cached("v.mp4")) << "made for a grid that may not show it";
}
