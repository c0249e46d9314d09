// LockedPictureTilesEndToEndTest.cpp — a picture locked on its own in a folder of the browser, in
// the built program driven through its console, in list mode and in icon mode: its row shows its
// type and its tile the lock, not its thumbnail, whether the cache holds one (made before the lock)
// or not, and none is made for it; the open pictures beside it show theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

bool hasCachedThumbnail(const fs::path& picture) {
    return fs::exists(ThumbnailCacheFiles::getThumbFileForPath(picture.string(), false, false));
}

}  // namespace

TEST(LockedPictureTilesEndToEnd, APictureLockedOnItsOwnShowsNoThumbnailInTheListOrTheGrid) {
    const struct {
        const char* mode;
        int showItems;  // the stored display mode: 0 list, 1 icons
        // How the screen shows the item `name`: with its thumbnail, or as a locked picture.
        std::string (*look)(const std::string& name, bool locked);
    } cases[] = {
        {"list", 0,
         [](const std::string& name, bool locked) {
             return "Cell [" + std::string(locked ? "png.png" : "image") + "] \"" + name + "\"";
         }},
        {"icons", 1,
         [](const std::string& name, bool locked) {
             return "Tile \"" + name + "\" " + (locked ? "LockPhotoAlbum.png" : "image");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TestContainer container;
        const fs::path trip = platform::Container::documents() / "Trip";
        fs::create_directories(trip);
        for (auto name : {"a.png", "b.png"})
            ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
        CommonUtil::saveShowItemsOptionsValueType(c.showItems);
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        const std::string script = "tap Trip\nwait idle\n";

        // Open, both show their thumbnails, which the cache then holds.
        AppRun open = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(open.timedOut) << open.output;
        EXPECT_EQ(open.exitCode, 0) << open.output << open.errors;
        const std::string before = transcriptAfter(open.output, "wait idle");
        for (auto name : {"a.png", "b.png"}) EXPECT_NE(before.find(c.look(name, false)), std::string::npos) << before;
        ASSERT_TRUE(hasCachedThumbnail(trip / "b.png"));

        // b.png is locked with its thumbnail in the cache; c.png, new, is locked before any is made.
        ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / "c.png").string(), 64, 48));
        for (auto name : {"b.png", "c.png"})
            ASSERT_TRUE(FileManagerUtil::saveFilePassword((trip / name).string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        AppRun locked = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(locked.timedOut) << locked.output;
        EXPECT_EQ(locked.exitCode, 0) << locked.output << locked.errors;
        const std::string after = transcriptAfter(locked.output, "wait idle");
        EXPECT_NE(after.find(c.look("a.png", false)), std::string::npos) << after;
        for (auto name : {"b.png", "c.png"}) {
            EXPECT_NE(after.find(c.look(name, true)), std::string::npos) << name << "\n" << after;
            EXPECT_EQ(locked.output.find(c.look(name, false)), std::string::npos) << name << "\n" << locked.output;
        }
        EXPECT_TRUE(hasCachedThumbnail(trip / "b.png")) << "the cache is kept as it is";
        EXPECT_FALSE(hasCachedThumbnail(trip / "c.png")) << "made for a screen that may not show it";
    }
}
