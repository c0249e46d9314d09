// PhotoZeltoViewImagesTest.cpp — the local album grid driven in process: its order (folders first,
// capitals first), columns by screen width, range selection by long press, thumbnails made again
// while it is on screen, folder tiles, the viewer opened on the album's pictures and videos, and
// the tiles laid out again after a turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "AlbumScreensFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "photolibrary/ELCAsset.h"
#include "photolibrary/ELCAssetGrid.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/views/SegmentedControl.h"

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
    // The album list's row of an album opened with a tap, as a finger opens it; the grid on top.
    std::shared_ptr<PhotoZeltoViewImages> openFromList(const std::string& row) {
        show();
        EXPECT_TRUE(waitIdle());
        EXPECT_TRUE(tapRow(row)) << driver.dumpScreen();
        grid = std::dynamic_pointer_cast<PhotoZeltoViewImages>(nav->topViewController());
        return grid;
    }
    // The grid tile named `name` where a finger reaches it (its row scrolled into view).
    std::shared_ptr<platform::ui::View> reachableTile(const std::string& name) {
        const auto& tiles = grid->elcAssets();
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (FileUtil::getFileName(tiles[i]->filepath()) != name) continue;
            grid->tableView()->scrollToRowAtIndexPath({0, int64_t(i / grid->colsNumber())},
                                                      platform::ui::ScrollPosition::None, false);
            driver.pump();
            return driver.isReachable(*tiles[i]) ? tiles[i] : nullptr;
        }
        return nullptr;
    }
    // A finger held on the tile `held` selects it; a tap on `tapped` then adds that one.
    void holdThenTap(const std::string& held, const std::string& tapped) {
        auto first = reachableTile(held);
        ASSERT_TRUE(first) << driver.dumpScreen();
        ASSERT_TRUE(driver.longPress(first, 1));
        driver.pump();
        auto second = reachableTile(tapped);
        ASSERT_TRUE(second) << driver.dumpScreen();
        ASSERT_TRUE(driver.tapView(second));
        driver.pump();
    }
    std::vector<std::string> selectedNames() const {
        std::vector<std::string> out;
        for (auto& p : grid->selectedRows()) out.push_back(FileUtil::getFileName(p));
        std::sort(out.begin(), out.end());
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
    ASSERT_TRUE(waitIdle());  // the new order is listed on a worker
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "a", "z.jpg", "m.mov", "A.PNG"}));
}

TEST_F(AlbumGrid, EachOrderAndDirectionChosenOnScreenBreaksTiesByName) {
    // Sizes 1-3 bytes and dates 5-20 s apart, with a tie in each so that the name decides.
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        const char* bytes;
        int seconds;
    } files[] = {{"b.jpg", "xxx", 10}, {"a.jpg", "x", 10}, {"C.jpg", "xxx", 5}, {"d.jpg", "xx", 20}};
    for (const auto& f : files) {
        write(std::string(".Sorts/") + f.name, f.bytes);
        fs::last_write_time(path(std::string(".Sorts/") + f.name),
                            now - std::chrono::hours(1) + std::chrono::seconds(f.seconds));
    }
    fs::create_directories(path(".Sorts/F"));
    showGrid(".Sorts");
    auto segments = std::dynamic_pointer_cast<platform::ui::SegmentedControl>(grid->tableView()->tableHeaderView());
    ASSERT_TRUE(segments);
    using Names = std::vector<std::string>;
    const struct {
        size_t segment;
        bool asc;
        Names names;
    } cases[] = {
        {0, true, {"F", "C.jpg", "a.jpg", "b.jpg", "d.jpg"}}, {0, false, {"F", "d.jpg", "b.jpg", "a.jpg", "C.jpg"}},
        {1, true, {"F", "C.jpg", "a.jpg", "b.jpg", "d.jpg"}}, {1, false, {"F", "d.jpg", "a.jpg", "b.jpg", "C.jpg"}},
        {2, true, {"F", "a.jpg", "d.jpg", "C.jpg", "b.jpg"}}, {2, false, {"F", "C.jpg", "b.jpg", "d.jpg", "a.jpg"}},
    };
    for (const auto& c : cases) {
        if (segments->selectedSegmentIndex() != int64_t(c.segment)) {
            ASSERT_TRUE(driver.tapSegment(segments, c.segment));
            ASSERT_TRUE(waitIdle());
        }
        if (grid->isOrderAsc() != c.asc) {
            ASSERT_TRUE(driver.tapButtonWithTag(grid->isOrderAsc() ? FileManagerController::kOrderAscTag
                                                                   : FileManagerController::kOrderDescTag))
                << driver.dumpScreen();
            ASSERT_TRUE(waitIdle());
        }
        ASSERT_EQ(grid->isOrderAsc(), c.asc);
        EXPECT_EQ(names(), c.names) << "segment " << c.segment << (c.asc ? " ascending" : " descending");
    }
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

TEST_F(AlbumGrid, ABigAlbumOpensScrollsAndKeepsItsTilesAndSelectionWhenListedAgain) {
    for (int i = 0; i < 60; ++i) picture(".Big/p" + std::to_string(100 + i) + ".jpg");
    ASSERT_TRUE(openFromList("Big (60)"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(grid->elcAssets().size(), 60u);
    EXPECT_EQ(grid->title(), "Big(60)");
    for (const auto& tile : grid->elcAssets())
        EXPECT_TRUE(fs::exists(ThumbnailCache::getThumbFileForPath(tile->filepath(), false, false)))
            << tile->filepath();

    // Down at the end of the album: a hold selects the last tile, a tap the one before it.
    ASSERT_NO_FATAL_FAILURE(holdThenTap("p159.jpg", "p158.jpg"));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"p158.jpg", "p159.jpg"}));
    EXPECT_EQ(grid->title(), "2 items selected");

    // A picture arrives in the album: it is listed again, on a worker, with the same tiles in the
    // same order around the new one and the selection kept.
    std::vector<const ELCAsset*> tilesBefore;
    for (const auto& t : grid->elcAssets()) tilesBefore.push_back(t.get());
    picture(".Big/p1305.jpg");
    ASSERT_TRUE(driver.runUntil([&] { return grid->isReloadPending(); }, 10));
    driver.advance(PhotoZeltoViewImages::kWatcherMaxDelay);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(grid->elcAssets().size(), 61u);
    EXPECT_EQ(FileUtil::getFileName(grid->elcAssets()[31]->filepath()), "p1305.jpg");  // after p130.jpg
    for (size_t i = 0, j = 0; i < grid->elcAssets().size(); ++i) {
        if (i == 31) continue;
        EXPECT_EQ(grid->elcAssets()[i].get(), tilesBefore[j++]) << i;
    }
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"p158.jpg", "p159.jpg"}));
    EXPECT_TRUE(grid->elcAssets()[59]->selected());
    EXPECT_TRUE(grid->elcAssets()[60]->selected());
    EXPECT_EQ(grid->title(), "2 items selected");
}

TEST_F(AlbumGrid, ALargeAlbumArrivesABatchATurnAndEndsInOrderWithItsCounts) {
    // Empty pictures: nothing to make of them, only tiles to list.
    constexpr size_t kPictures = 2600;
    for (size_t i = 0; i < kPictures; ++i) write(".Large/p" + std::to_string(10000 + i) + ".jpg", "");
    show();
    ASSERT_TRUE(waitIdle());
    const auto row = rowOf("Large (2600)");
    ASSERT_TRUE(row) << driver.dumpScreen();
    ASSERT_TRUE(driver.tapRow(row->section, row->row));
    // Turn by turn, as the main loop runs: no turn takes the whole album, and the screen shows
    // the first tiles while the rest are still on their way.
    auto& loop = platform::RunLoop::main();
    std::vector<size_t> shown;  // the tile count after each turn that changed it
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << driver.dumpScreen();
        loop.runOnce(0.01);
        grid = std::dynamic_pointer_cast<PhotoZeltoViewImages>(nav->topViewController());
        if (!grid) continue;
        const size_t n = grid->elcAssets().size();
        if (n != (shown.empty() ? 0 : shown.back())) shown.push_back(n);
        if (n > 0 && !grid->isListing()) break;
    }
    // At most the first batch and the next in one turn (the first can be handed over ahead).
    ASSERT_GE(shown.size(), 3u) << "tiles in " << shown.size() << " turns";
    EXPECT_LE(shown.front(), PhotoZeltoViewImages::kFirstListingBatch + 1024);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i] - shown[i - 1], 1024u) << "turn " << i;
    EXPECT_EQ(shown.back(), kPictures);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    ASSERT_TRUE(waitIdle());
    const auto listed = names();
    ASSERT_EQ(listed.size(), kPictures);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed.front(), "p10000.jpg");
    EXPECT_EQ(grid->footerText(), "2600 photos, 0 videos");
    EXPECT_EQ(grid->title(), "Large(2600)");

    // Two tiles at the end selected; then a picture arrives at the front and one of the selected
    // goes. Listed again, every tile still listed is the one shown before, one place further on,
    // and the selection keeps what is still there.
    ASSERT_NO_FATAL_FAILURE(holdThenTap("p12599.jpg", "p12598.jpg"));
    ASSERT_EQ(selectedNames(), (std::vector<std::string>{"p12598.jpg", "p12599.jpg"}));
    std::vector<const ELCAsset*> tilesBefore;
    for (const auto& t : grid->elcAssets()) tilesBefore.push_back(t.get());
    write(".Large/A.jpg", "");
    fs::remove(path(".Large/p12599.jpg"));
    ASSERT_TRUE(driver.runUntil([&] { return grid->isReloadPending(); }, 10));
    driver.advance(PhotoZeltoViewImages::kWatcherMaxDelay);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(grid->elcAssets().size(), kPictures);
    EXPECT_EQ(names().front(), "A.jpg");
    for (size_t i = 0; i + 1 < kPictures; ++i)
        ASSERT_EQ(grid->elcAssets()[i + 1].get(), tilesBefore[i]) << names()[i + 1];
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"p12598.jpg"}));
    EXPECT_EQ(selectedIndexes(), (std::vector<size_t>{kPictures - 1}));
    EXPECT_EQ(grid->title(), ELCAssetGrid::selectionTitle(1));
    EXPECT_EQ(grid->footerText(), "2600 photos, 0 videos");
}

TEST_F(AlbumGrid, LeavingWhileThumbnailsAreMadeEndsTheirWorkWithTheScreen) {
    // Pictures big enough that their thumbnails take a while.
    fs::create_directories(path(".Many"));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(fixtures::writeQuadrantPicture(path(".Many/p" + std::to_string(i) + ".jpg"), 1200, 900));
    ASSERT_TRUE(openFromList("Many (40)"));
    std::weak_ptr<PhotoZeltoViewImages> weak = grid;
    ASSERT_TRUE(driver.runUntil([&] { return grid->isExecuting(); }, 20)) << "the thumbnails are being made";
    grid.reset();
    ASSERT_TRUE(driver.back()) << driver.dumpScreen();
    driver.pump();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The grid goes once its job has let go of it; its pool ends with it and nothing it started
    // works on.
    ASSERT_TRUE(driver.runUntil([&] { return weak.expired(); }, 20));
    EXPECT_TRUE(driver.runUntil([] { return platform::Thread::runningCount() == 0; }, 20));
    EXPECT_NE(driver.dumpScreen().find("Many (40)"), std::string::npos) << driver.dumpScreen();
}

}  // namespace
