// An item that changed is redrawn where it shows: a sub-folder's tile in its album's grid, and,
// through the application shell, an album's row after its form was saved under the same name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AlbumScreensFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "photolibrary/ELCAsset.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "platform/foundation/Container.h"
#include "platform/ui/views/Label.h"

using namespace album_test;

namespace {

class ChangedGrid : public AlbumScreens {
protected:
    std::shared_ptr<PhotoZeltoViewImages> showGrid(const std::string& folder) {
        show();
        grid = PhotoZeltoViewImages::instance();
        grid->setFolder("/" + folder);
        nav->pushViewController(grid, false);
        driver.pump();
        waitIdle();
        driver.pump();
        driver.dumpScreen();  // the rows are laid out: the tiles build their views
        return grid;
    }
    std::string countOf(size_t tile) const {
        auto label = std::dynamic_pointer_cast<platform::ui::Label>(
            grid->elcAssets().at(tile)->viewWithTag(ELCAsset::kCountLabelTag));
        return label ? label->text() : "<none>";
    }
    std::shared_ptr<PhotoZeltoViewImages> grid;
};

}  // namespace

TEST_F(ChangedGrid, ASubFoldersTileRedrawsWhenTold) {
    picture(".Trip/Day1/a.jpg");
    picture(".Trip/Day2/b.jpg");
    picture(".Trip/c.jpg");
    showGrid(".Trip");
    ASSERT_EQ(grid->folderNumber(), 2u);
    EXPECT_EQ(countOf(0), "1");
    EXPECT_EQ(countOf(1), "1");

    picture(".Trip/Day1/d.jpg");
    picture(".Trip/Day2/e.jpg");
    grid->updateTableViewCellObj("Day1");
    EXPECT_EQ(countOf(0), "2");
    EXPECT_EQ(countOf(1), "1") << "only the named folder's tile";
    for (const char* other : {"Nope", "c.jpg", ""}) grid->updateTableViewCellObj(other);
    EXPECT_EQ(countOf(1), "1");

    // The shell's redraw of the changed folder: locked meanwhile, its tile shows the lock.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(path(".Trip/Day2"), std::string("pw")));
    grid->refreshChangedItem(path(".Trip/Day2"), false);
    ASSERT_TRUE(grid->elcAssets()[1]->assetImageView());
    EXPECT_EQ(grid->elcAssets()[1]->assetImageView()->image().label(), "LockPhotoAlbum.png");
}

TEST(ChangedItemEndToEnd, AnAlbumSavedUnderItsOwnNameGetsFreshThumbnails) {
    TestContainer c;
    const fs::path trip = platform::Container::documents() / ".Trip";
    fs::create_directories(trip);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / "a.png").string(), 64, 48));
    // A stale file in the album's thumbnail folder: the redraw starts that folder afresh.
    const fs::path thumbs = ThumbnailCache::getThumbFileDirectory(trip.string(), false, true);
    ASSERT_TRUE(fs::is_directory(thumbs));
    std::ofstream(thumbs / "stale_75_75.jpg") << "stale";
    const std::string script =
        "detail 1.1\ntap Done\n"
        "detail 1.1\ntype Password pw\ntype Confirm pw\ntap Done\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_FALSE(fs::exists(thumbs / "stale_75_75.jpg")) << r.output;
    EXPECT_TRUE(fs::exists(trip / "a.png"));
    // The second save locked it: the row redrew with the lock.
    const std::string last = r.output.substr(r.output.rfind("> tap Done"));
    EXPECT_NE(last.find("Cell [LockPhotoAlbum.png] \"Trip\" (i)"), std::string::npos) << last;
}
