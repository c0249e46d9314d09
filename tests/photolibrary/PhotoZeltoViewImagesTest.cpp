// PhotoZeltoViewImagesTest.cpp — the local album grid driven in process: its order (folders first,
// capitals first), columns by screen width, range selection by long press, thumbnails made again
// while it is on screen, folder tiles, the viewer opened on the album's pictures and videos, and
// the tiles laid out again after a turn.
#include <gtest/gtest.h>

#include <fstream>

#include "AlbumScreensFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "photolibrary/ELCAsset.h"
#include "photolibrary/ELCAssetGrid.h"
#include "photolibrary/PhotoZeltoViewImages.h"

using namespace album_test;

namespace {

// Records what the grid asks of the picture viewer.
struct RecordingMedia : IBrowserMediaService {
    std::vector<PictureViewerRequest> requests;
    std::shared_ptr<platform::ui::ViewController> createPictureViewer(const PictureViewerRequest& r) override {
        requests.push_back(r);
        return std::make_shared<platform::ui::ViewController>();
    }
};

class AlbumGrid : public AlbumScreens {
protected:
    std::shared_ptr<PhotoZeltoViewImages> showGrid(const std::string& folder) {
        show();
        grid = PhotoZeltoViewImages::instance();
        grid->setFolder("/" + folder);
        nav->pushViewController(grid, false);
        driver.pump();
        waitIdle();
        driver.pump();
        return grid;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& t : grid->elcAssets()) out.push_back(FileUtil::getFileName(t->filepath()));
        return out;
    }
    std::vector<size_t> selectedIndexes() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < grid->elcAssets().size(); ++i)
            if (grid->elcAssets()[i]->selected()) out.push_back(i);
        return out;
    }
    std::shared_ptr<PhotoZeltoViewImages> grid;
};

TEST_F(AlbumGrid, FoldersFirstThenMediaCapitalsFirstAndDescendingReversesOnlyFiles) {
    fs::create_directories(path(".Trip/B"));
    fs::create_directories(path(".Trip/a"));
    picture(".Trip/z.jpg");
    picture(".Trip/A.PNG");
    write(".Trip/m.mov", "not really a film");
    write(".Trip/notes.txt");  // not shown
    showGrid(".Trip");
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "a", "A.PNG", "m.mov", "z.jpg"}));
    EXPECT_EQ(grid->footerText(), "2 photos, 1 videos");
    EXPECT_EQ(grid->title(), "Trip(5)");
    grid->orderChange();
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "a", "z.jpg", "m.mov", "A.PNG"}));
}

TEST(AlbumGridLayout, ColumnsAndGapFollowTheScreenWidth) {
    struct Case {
        double width;
        bool pad;
        uint64_t cols;
        double gap;
    } cases[] = {{320, false, 4, 4},
                 {375, false, 4, 15},
                 {414, false, 5, 6.5},
                 {768, true, 9, 93.0 / 10},
                 {1024, true, 12, 124.0 / 13}};
    for (const auto& c : cases) {
        uint64_t cols = 0;
        double gap = 0;
        PhotoZeltoViewImages::columnsForWidth(c.width, c.pad, cols, gap);
        EXPECT_EQ(cols, c.cols) << c.width;
        EXPECT_DOUBLE_EQ(gap, c.gap) << c.width;
    }
}

TEST(AlbumGridTile, DurationText) {
    EXPECT_EQ(ELCAsset::durationText(75), "1:15");
    EXPECT_EQ(ELCAsset::durationText(3725), "1:02:05");
    EXPECT_EQ(ELCAsset::durationText(0), "0:00");
}

TEST_F(AlbumGrid, LongPressesSelectAndDeselectARange) {
    for (int i = 1; i <= 8; ++i) write(".Trip/p" + std::to_string(i) + ".jpg", "");
    showGrid(".Trip");
    ASSERT_EQ(grid->elcAssets().size(), 8u);
    grid->handELCAsset(*grid->elcAssets()[2]);
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(selectedIndexes(), (std::vector<size_t>{2}));
    grid->handELCAsset(*grid->elcAssets()[5]);
    EXPECT_EQ(selectedIndexes(), (std::vector<size_t>{2, 3, 4, 5}));
    EXPECT_EQ(grid->selectedRows().size(), 4u);
    EXPECT_EQ(grid->title(), "4 items selected");
    grid->handELCAsset(*grid->elcAssets()[2]);
    EXPECT_TRUE(selectedIndexes().empty());
    EXPECT_TRUE(grid->selectedRows().empty());

    // Select all, then leaving editing deselects every tile.
    grid->allSelectTiles();
    EXPECT_EQ(grid->selectedRows().size(), 8u);
    grid->setEditing(false, false);
    EXPECT_TRUE(selectedIndexes().empty());
    EXPECT_EQ(grid->title(), "Trip(8)");
}

TEST_F(AlbumGrid, AMissingThumbnailIsMadeWhileTheGridShows) {
    picture(".Trip/a.jpg");
    picture(".Trip/b.jpg");
    const std::string thumb = ThumbnailCache::getThumbFileForPath(path(".Trip/a.jpg"), false, false);
    ASSERT_FALSE(fs::exists(thumb));
    // An empty thumbnail, as a power cut can leave one of the cache, counts as missing.
    const std::string empty = ThumbnailCache::getThumbFileForPath(path(".Trip/b.jpg"), false, true);
    std::ofstream{empty};
    ASSERT_TRUE(fs::exists(empty));
    showGrid(".Trip");
    EXPECT_TRUE(fs::exists(thumb)) << "made by the grid's worker";
    EXPECT_GT(fs::file_size(empty), 0u) << "made again";
    ASSERT_EQ(grid->elcAssets().size(), 2u);
    const std::string dump = driver.dumpScreen();  // the rows are laid out
    for (const auto& tile : grid->elcAssets()) {
        ASSERT_TRUE(tile->assetImageView()) << dump;
        EXPECT_TRUE(tile->assetImageView()->hasImage()) << tile->filepath() << "\n" << dump;
    }
}

TEST_F(AlbumGrid, TurningLaysTheTilesOutAgainWhetherTheGridShowsOrIsCovered) {
    for (int i = 0; i < 12; ++i) picture(".A/p" + std::to_string(i) + ".jpg");
    struct Case {
        const char* what;
        bool covered;
    };
    for (const Case c : {Case{"turned while shown", false}, Case{"turned while another screen covers it", true}}) {
        SCOPED_TRACE(c.what);
        showGrid(".A");
        const uint64_t portraitCols = grid->colsNumber();
        if (c.covered) {
            nav->pushViewController(std::make_shared<platform::ui::ViewController>(), false);  // the viewer, say
            driver.pump();
        }
        ASSERT_TRUE(driver.rotate(platform::ui::InterfaceOrientation::LandscapeLeft));
        if (c.covered) {
            nav->popViewController(false);
            driver.pump();
        }
        const uint64_t landscapeCols = grid->colsNumber();
        const int64_t rows = grid->tableView()->numberOfRowsInSection(0);
        ASSERT_TRUE(driver.rotate(platform::ui::InterfaceOrientation::Portrait));
        EXPECT_GT(landscapeCols, portraitCols);
        EXPECT_EQ(rows, int64_t(ELCAssetGrid::numberOfRows(12, landscapeCols))) << "the rows drawn for the new width";
        EXPECT_EQ(grid->colsNumber(), portraitCols);
        EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), int64_t(ELCAssetGrid::numberOfRows(12, portraitCols)));
    }
}

TEST_F(AlbumGrid, FolderTilesCountTheirMediaAndLockedOnesShowTheLock) {
    fs::create_directories(path(".Trip/Open/s1"));
    fs::create_directories(path(".Trip/Open/s2"));
    for (auto n : {"1.jpg", "2.jpg", "3.jpg", "v.mp4", "t.txt"}) write(std::string(".Trip/Open/") + n);
    fs::create_directories(path(".Trip/Shut"));
    lock(".Trip/Shut", "pw");
    showGrid(".Trip");
    const std::string dump = driver.dumpScreen();
    EXPECT_NE(dump.find("Tile \"Open\" folder (6)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Tile \"Shut\" folder LockPhotoAlbum.png"), std::string::npos) << dump;
}

TEST_F(AlbumGrid, AVideoOpensTheViewerOnPicturesAndVideosOnly) {
    auto media = std::make_shared<RecordingMedia>();
    BrowserServices::setMedia(media);
    fs::create_directories(path(".Trip/Sub"));
    picture(".Trip/a.jpg");
    write(".Trip/m.mp4", "film");
    showGrid(".Trip");
    ASSERT_EQ(names(), (std::vector<std::string>{"Sub", "a.jpg", "m.mp4"}));
    grid->viewCurrentCell(*grid->elcAssets()[2]);
    ASSERT_EQ(media->requests.size(), 1u);
    EXPECT_EQ(media->requests[0].currentItem, path(".Trip/m.mp4"));
    EXPECT_EQ(media->requests[0].items, (std::vector<std::string>{path(".Trip/a.jpg"), path(".Trip/m.mp4")}));
}

}  // namespace
