// PhotoZeltoViewSysImagesTest.cpp — the device album grid driven in process: opened from the album
// list, its name and date orders, rows and footer counts, range and select-all selection, its
// toolbar by album kind and picker role, and its jobs (zip into the Documents root, mail, add to
// another album, delete after the confirmations) with their cancel and error paths.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <any>

#include "AlbumScreensFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "FileSystemFaults.h"
#include "photolibrary/ELCAssetGrid.h"
#include "photolibrary/PhotoZeltoViewSysImages.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/controllers/Application.h"

using namespace album_test;

namespace {

// The tests run the grid in process on the screens AlbumScreens sets up. A test writes files,
// imports them as an album, opens the grid on it, calls the grid or taps through the driver, and
// then compares what the library, the Documents folder and the screen hold. Two helpers carry the
// timing: waitJob() runs the loop until the grid's job has ended, and the pump after it lets the
// remaining screen updates happen before anything is checked.
class DeviceGrid : public AlbumScreens {
protected:
    // A picture for the library whose creation date is `daysAgo` days back.
    std::string datedPicture(const std::string& name, int daysAgo) {
        // The date is set on the file itself, so this has to run before albumOf() imports the
        // file. A larger daysAgo gives an earlier date: 3 gives 1700000000 - 259200 = 1699740800.
        // The fixed base keeps the order the same on every run, and lies in the past, so a file
        // written during the test counts as later.
        const std::string p = mediaFile(name);
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = 1700000000 - daysAgo * 86400;
        times[0].tv_usec = times[1].tv_usec = 0;
        EXPECT_EQ(::utimes(p.c_str(), times), 0);
        return p;
    }
    // An album of the given files (pictures by extension, .mp4 as videos).
    std::string albumOf(const std::string& title, const std::vector<std::string>& files) {
        // The identifier is assigned inside the change block, through the reference capture, and
        // can be returned because the call waits for the change to finish. An empty file list
        // still makes the album; the insert is just skipped.
        std::string album;
        EXPECT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
            album = r.creationRequestForAssetCollectionWithTitle(title);
            std::vector<std::string> assets;
            for (const auto& f : files)
                assets.push_back(f.ends_with(".mp4") ? r.creationRequestForAssetFromVideoAtFileURL(f)
                                                     : r.creationRequestForAssetFromImageAtFileURL(f));
            if (!assets.empty()) r.insertAssets(album, assets);
        }));
        return album;
    }
    // The lookup result is dereferenced unchecked, so the id has to name an existing album, such
    // as one albumOf() has returned.
    photos::AssetCollection collection(const std::string& id) { return *library->collectionWithLocalIdentifier(id); }
    // Counts the assets of one album. The tests pass nullptr to the same library call to count the
    // whole library, which is how they tell an asset added to a second album from a copied one.
    size_t countIn(const std::string& id) {
        const auto c = collection(id);
        return library->countOfAssets(&c);
    }

    // The grid of a library album, pushed over the album list.
    std::shared_ptr<PhotoZeltoViewSysImages> showGrid(const std::string& albumId) {
        // The collection is set before the push, so the grid knows its album by the time it comes
        // on screen. This goes round the album list's own row tap; tests about opening from the
        // list use tapRow() and take the grid from the navigation controller.
        show();
        waitForCovers();  // the list's own work is done before the grid's begins
        grid = PhotoZeltoViewSysImages::instance();
        grid->setAssetCollection(collection(albumId));
        nav->pushViewController(grid, false);
        driver.pump();
        return grid;
    }
    // File names in tile order, that is, the order the grid currently shows, so a check on this
    // list is a check of the sorting.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& t : grid->elcAssets()) out.push_back(t->asset()->filename);
        return out;
    }
    // Reads the selected flag of each tile. The grid's selectedRows() is a separate list, in the
    // order of selection, so tests check both to see that tiles and list agree.
    std::vector<size_t> selectedIndexes() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < grid->elcAssets().size(); ++i)
            if (grid->elcAssets()[i]->selected()) out.push_back(i);
        return out;
    }
    // Spacers are left out, so the expected lists name just the items a user can tap, from left to
    // right.
    std::vector<std::string> toolbar() const {
        std::vector<std::string> out;
        for (auto& item : grid->toolbarItems())
            if (!item->isSpace()) out.push_back(item->describe());
        return out;
    }
    // Runs the loop instead of blocking, because jobs need the main thread to get on. The result
    // is false when the job is still running after the given seconds, so callers assert on it.
    bool waitJob(double seconds = 20) {
        return driver.runUntil([&] { return !grid->isExecuting(); }, seconds);
    }
    // A grid without a notice label gives an empty string. A check that the notice differs from
    // the success text therefore also passes when no notice is shown.
    std::string notice() const {
        auto label = grid->noticeLbl();
        return label ? label->text() : "";
    }
    // Sorted because a directory iterator promises no order.
    std::vector<std::string> documents() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(docs)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A temporary folder that doesn't exist counts as empty. The existence test has to come first,
    // since fs::is_empty throws for a missing path.
    bool tmpIsEmpty() const {
        const std::string tmp = TempDirectoryUtil::tempDirectory();
        return !fs::exists(tmp) || fs::is_empty(tmp);
    }
    // Calls the action behind the select-all item directly, then pumps so that the toolbar and
    // title reflect the selection before a test reads them or taps an item.
    void selectAll() {
        grid->allSelectFile();
        driver.pump();
    }

    // This reference keeps the grid alive even after it is popped. A test about the grid's end has
    // to reset it first.
    std::shared_ptr<PhotoZeltoViewSysImages> grid;
};

TEST(DeviceGridLayout, RowsHoldTheColumnsAndTheLastRowTheRest) {
    // A started row counts as a whole one: 9 tiles in 4 columns need 3 rows, 8 fill exactly 2, and
    // none need 0.
    EXPECT_EQ(ELCAssetGrid::numberOfRows(9, 4), 3);
    EXPECT_EQ(ELCAssetGrid::numberOfRows(8, 4), 2);
    EXPECT_EQ(ELCAssetGrid::numberOfRows(0, 4), 0);
    ELCAssetGrid::Tiles tiles;
    // With 4 columns, row 2 starts at index 2 * 4 = 8, so of 9 tiles it holds just the last. Row 3
    // would start at 12, past the end, and has to come back empty rather than read beyond the
    // list.
    for (int i = 0; i < 9; ++i) tiles.push_back(std::make_shared<ELCAsset>(platform::Rect{}));
    EXPECT_EQ(ELCAssetGrid::tilesOfRow(tiles, 1, 4).size(), 4u);
    ASSERT_EQ(ELCAssetGrid::tilesOfRow(tiles, 2, 4).size(), 1u);
    EXPECT_EQ(ELCAssetGrid::tilesOfRow(tiles, 2, 4)[0], tiles[8]);
    EXPECT_TRUE(ELCAssetGrid::tilesOfRow(tiles, 3, 4).empty());
}

TEST_F(DeviceGrid, OpensFromTheAlbumListSortedByNameThenByDateAndReversed) {
    // The files are given in an order that matches neither expected sorting, so a grid that kept
    // the insertion order would fail both. The name order compares characters: "I" comes before
    // "b" and "b" before "i", which puts img_0001.jpg last despite its low number.
    const auto id = albumOf("Holiday", {datedPicture("img_0001.jpg", 1), datedPicture("IMG_0010.jpg", 3),
                                        datedPicture("IMG_0003.jpg", 2), mediaFile("beach.mp4", true)});
    show();
    ASSERT_TRUE(tapRow("Holiday(4)"));
    grid = std::dynamic_pointer_cast<PhotoZeltoViewSysImages>(nav->topViewController());
    ASSERT_TRUE(grid) << driver.dumpScreen();
    // Capitals first, whatever the numbers; a new screen starts with the name order, ascending.
    EXPECT_EQ(names(), (std::vector<std::string>{"IMG_0003.jpg", "IMG_0010.jpg", "beach.mp4", "img_0001.jpg"}));
    EXPECT_EQ(grid->title(), "Holiday(4)");
    EXPECT_EQ(grid->footerText(), "3 photos, 1 videos");
    EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(*grid->heightForRowAtIndexPath(*grid->tableView(), {0, 0}), grid->imageDiffDistance() + 75);

    grid->segmentAction(1);  // "Date": earlier first (the video was made last)
    // The dates lie 3, 2 and 1 days before the fixed base, and the video carries the time it was
    // written, which gives this order. Reversing it below has to give the exact mirror image.
    EXPECT_EQ(names(), (std::vector<std::string>{"IMG_0010.jpg", "IMG_0003.jpg", "img_0001.jpg", "beach.mp4"}));
    grid->orderChange();
    EXPECT_EQ(names(), (std::vector<std::string>{"beach.mp4", "img_0001.jpg", "IMG_0003.jpg", "IMG_0010.jpg"}));
    EXPECT_EQ(grid->toolButton(ELCAssetTablePicker::kOrderItem)->tag(), ELCAssetTablePicker::kOrderDescTag);
    grid->orderChange();  // twice: ascending again, tag 9766
    EXPECT_TRUE(grid->isOrderAsc());
    EXPECT_EQ(grid->toolButton(ELCAssetTablePicker::kOrderItem)->tag(), ELCAssetTablePicker::kOrderAscTag);
    EXPECT_EQ(names().front(), "IMG_0010.jpg");
}

TEST_F(DeviceGrid, TheWholeLibraryAndAnEmptyAlbum) {
    albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")});
    // This file is written but never imported, so the library counts 3 items and not 4: the row
    // shows what the library holds, not what lies in the folder.
    mediaFile("loose.jpg");
    ASSERT_TRUE(library->performChangesAndWait(
        [&](photos::ChangeRequest& r) { r.creationRequestForAssetFromImageAtFileURL(mediaFile("c.jpg")); }));
    show();
    ASSERT_TRUE(tapRow("All Photos(3)"));
    grid = std::dynamic_pointer_cast<PhotoZeltoViewSysImages>(nav->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    // The whole library is shown without an album behind it, so the title comes from the localized
    // "All Photos" and not from a collection.
    EXPECT_FALSE(grid->assetGroup());
    EXPECT_EQ(grid->title(), FileBundleLocalizedString("All Photos") + "(3)");

    nav->popViewController(false);
    showGrid(albumOf("Empty", {}));
    // An empty album has no rows at all, while its title and footer still show their zero counts.
    EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(grid->title(), "Empty(0)");
    EXPECT_EQ(grid->footerText(), "0 photos, 0 videos");
}

TEST_F(DeviceGrid, LongPressRangesSelectAllAndLeavingEditing) {
    std::vector<std::string> files;
    for (int i = 1; i <= 6; ++i) files.push_back(mediaFile("p" + std::to_string(i) + ".jpg"));
    showGrid(albumOf("Holiday", files));
    const auto& t = grid->elcAssets();
    ASSERT_EQ(t.size(), 6u);
    // A, then D three places on (B and C unselected): A to D; A again (D the anchor): none.
    grid->handELCAsset(*t[0]);
    EXPECT_TRUE(grid->isEditing());
    // The second long press closes the range from index 0 to index 3 and selects the two tiles
    // between, which were never touched. All four then appear in selectedRows() and in the title.
    grid->handELCAsset(*t[3]);
    EXPECT_EQ(selectedIndexes(), (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(grid->selectedRows().size(), 4u);
    EXPECT_EQ(grid->title(), "4 items selected");
    grid->handELCAsset(*t[0]);
    EXPECT_TRUE(selectedIndexes().empty());
    EXPECT_TRUE(grid->selectedRows().empty());
    // A tap toggles one tile while editing; the selection keeps the order it was made in.
    t[4]->toggleSelection();
    // Index 4 is toggled before index 1, so the first selected row is p5.jpg although p2.jpg
    // stands before it in the grid.
    t[1]->toggleSelection();
    ASSERT_EQ(grid->selectedRows().size(), 2u);
    EXPECT_EQ(grid->selectedRows()[0].filename, "p5.jpg");

    selectAll();
    EXPECT_EQ(grid->selectedRows().size(), 6u);
    EXPECT_EQ(grid->toolButton(ELCAssetTablePicker::kAllSelectItem)->tag(), ELCAssetTablePicker::kAllSelectedTag);
    // Ending the editing has to undo everything select-all changed: the list, the tile flags, the
    // item's tag and image, and the title. A leftover in one of them would show a selection that
    // no longer exists.
    grid->setEditing(false, false);
    EXPECT_TRUE(grid->selectedRows().empty());
    EXPECT_TRUE(selectedIndexes().empty());
    EXPECT_EQ(grid->toolButton(ELCAssetTablePicker::kAllSelectItem)->tag(), ELCAssetTablePicker::kNotAllSelectedTag);
    EXPECT_EQ(grid->toolButton(ELCAssetTablePicker::kAllSelectItem)->image().label(), "SelectAll.png");
    EXPECT_EQ(grid->title(), "Holiday(6)");
}

TEST_F(DeviceGrid, ToolbarsByAlbumKindAndTheMailLimits) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg")}));
    // Without a selection the toolbar offers sorting, adding and select-all; with one, the actions
    // on the selected items take their place.
    EXPECT_EQ(toolbar(), (std::vector<std::string>{"[order_asc.png]", "[+]", "[SelectAll.png]"}));
    selectAll();
    EXPECT_EQ(toolbar(), (std::vector<std::string>{"[Trash]", "[Compression.png]", "[Copy.png]", "[mailto.png]",
                                                   "[DeselectAll.png]"}));

    // A smart album takes nothing: no add item, no delete item.
    nav->popViewController(false);
    // Smart albums come from the library itself, so the test takes the first one and insists that
    // there is one. The toolbar depends on the kind of album here, not on its contents.
    const auto smart = library->fetchAssetCollections(photos::CollectionType::SmartAlbum);
    ASSERT_FALSE(smart.empty());
    grid = PhotoZeltoViewSysImages::instance();
    grid->setAssetCollection(smart.front());
    nav->pushViewController(grid, false);
    driver.pump();
    EXPECT_EQ(toolbar(), (std::vector<std::string>{"[order_asc.png]", "[SelectAll.png]"}));
    selectAll();
    EXPECT_EQ(toolbar(),
              (std::vector<std::string>{"[Compression.png]", "[Copy.png]", "[mailto.png]", "[DeselectAll.png]"}));

    // Bare assets with nothing but a size are enough, since isCanEmail() is static and needs no
    // grid, library or files.
    auto assets = [](size_t n, uint64_t each) {
        std::vector<photos::Asset> out(n);
        for (auto& a : out) a.fileSize = each;
        return out;
    };
    const uint64_t mib = 1024 * 1024;
    // Count and total size are limited separately. 19 items of 3 MiB make 57 MiB and pass both
    // limits; 20 items of one byte fail by their number alone. The next two checks sit on either
    // side of the size limit: 60 MiB passes, one byte more doesn't.
    EXPECT_TRUE(PhotoZeltoViewSysImages::isCanEmail(assets(19, 3 * mib)));
    EXPECT_FALSE(PhotoZeltoViewSysImages::isCanEmail(assets(20, 1)));
    EXPECT_TRUE(PhotoZeltoViewSysImages::isCanEmail(assets(1, 60 * mib)));  // exactly 60 MiB: enabled
    EXPECT_FALSE(PhotoZeltoViewSysImages::isCanEmail(assets(1, 60 * mib + 1)));
}

TEST_F(DeviceGrid, PickerRoles) {
    const auto target = albumOf("Target", {mediaFile("t.jpg")});
    show();
    // This grid is never pushed. It serves as the delegate that makes the other two grids pickers,
    // and the local reference keeps it alive for the whole test.
    auto opener = PhotoZeltoViewSysImages::instance();
    // Destination: "Choose" from the start; taps and long presses do nothing.
    grid = PhotoZeltoViewSysImages::instance();
    grid->setAssetCollection(collection(target));
    // The delegate and the directory flag together give the role: true makes the grid a
    // destination, false a source. Both are set before the push, so the bar buttons and the
    // editing state are right from the first showing.
    grid->setTransferDelegate(opener);
    grid->setIsPickDirectory(true);
    nav->pushViewController(grid, false);
    driver.pump();
    ASSERT_TRUE(grid->navigationItem().rightBarButtonItem());
    EXPECT_EQ(grid->navigationItem().rightBarButtonItem()->title(), FileBundleLocalizedString("Choose"));
    // Tap and long press are the two ways to select, and a destination has to ignore both: the
    // tile flag and the selection list stay untouched.
    grid->elcAssets()[0]->toggleSelection();
    grid->handELCAsset(*grid->elcAssets()[0]);
    EXPECT_TRUE(grid->selectedRows().empty());
    EXPECT_FALSE(grid->elcAssets()[0]->selected());
    EXPECT_EQ(toolbar(), (std::vector<std::string>{"[order_asc.png]"}));

    // Source: selecting from the start; "Choose" with the first item, gone with the last.
    nav->popViewController(false);
    grid = PhotoZeltoViewSysImages::instance();
    grid->setAssetCollection(collection(target));
    grid->setTransferDelegate(opener);
    grid->setIsPickDirectory(false);
    nav->pushViewController(grid, false);
    driver.pump();
    EXPECT_TRUE(grid->isEditing());
    // A source with nothing selected has nothing to hand over, so "Choose" is absent until the
    // first toggle and goes again with the second, which empties the selection.
    EXPECT_FALSE(grid->navigationItem().rightBarButtonItem());
    grid->elcAssets()[0]->toggleSelection();
    ASSERT_TRUE(grid->navigationItem().rightBarButtonItem());
    EXPECT_EQ(grid->navigationItem().rightBarButtonItem()->title(), FileBundleLocalizedString("Choose"));
    grid->elcAssets()[0]->toggleSelection();
    EXPECT_FALSE(grid->navigationItem().rightBarButtonItem());
}

// A user leaves a device album while its tiles' thumbnails are still being made: the work ends with
// the grid, so the library it reads may go at once (a thread per tile used to outlive the grid and
// read a library being destroyed).
TEST_F(DeviceGrid, LeavingWhileThumbnailsAreMadeEndsThemBeforeTheLibraryGoes) {
    // Pictures large enough that their thumbnails take a while (PNG: no decoding at a smaller scale).
    std::vector<std::string> files;
    const fs::path dir = container_.home() / "large";
    fs::create_directories(dir);
    for (int i = 0; i < 24; ++i) {
        files.push_back((dir / ("many_" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(fixtures::writeQuadrantPicture(files.back(), 1600, 1200));
    }
    const auto id = albumOf("Many", files);
    showGrid(id);
    // The weak pointer watches the grid without keeping it alive. The fixture's own reference is
    // dropped on the next line; otherwise the grid would outlive its screen and the check could
    // never pass.
    const std::weak_ptr<PhotoZeltoViewSysImages> shown = grid;
    grid.reset();
    ASSERT_TRUE(driver.back());
    EXPECT_TRUE(shown.expired()) << "the grid is gone once it has left the screen";
    // Read right after the grid has gone, with no wait in between, so a thumbnail thread that is
    // still running is listed here by name.
    const auto names = platform::Thread::runningNames();
    EXPECT_TRUE(names.empty()) << "still running after the grid went: " << ::testing::PrintToString(names);
    // The library goes too (another container is opened, and its library with it).
    const std::weak_ptr<photos::PhotoLibrary> old = library;
    library.reset();
    TestContainer other;
    EXPECT_TRUE(photos::PhotoLibrary::shared());
    EXPECT_TRUE(old.expired());
    // Opens the fixture's own container again, since `other` had taken its place.
    EXPECT_TRUE(platform::Container::open(container_.home()));
}

TEST_F(DeviceGrid, TheTrashItemTwiceShowsThenDismissesTheConfirmation) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg")}));
    selectAll();
    grid->deleteFileActionSheet();
    driver.pump();
    ASSERT_TRUE(driver.topAlert());
    EXPECT_EQ(driver.topAlert()->title().value_or(""), FileBundleLocalizedString("ConfirmDelete"));
    // The same action works as a toggle: called while the confirmation is up, it takes it down. No
    // job has started by then, and the picture is still in the library.
    grid->deleteFileActionSheet();
    driver.pump();
    EXPECT_FALSE(driver.topAlert());
    EXPECT_FALSE(grid->isExecuting());
    EXPECT_EQ(library->countOfAssets(nullptr), 1u);
}

TEST_F(DeviceGrid, DeletingAfterBothConfirmationsEmptiesTheSelectionAndLetsTheDeviceSleep) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg"), mediaFile("c.jpg")}));
    // Long presses on tiles 0 and 1 make the range 0 to 1, so two of the three pictures are
    // selected and c.jpg has to survive.
    grid->handELCAsset(*grid->elcAssets()[0]);
    grid->handELCAsset(*grid->elcAssets()[1]);
    ASSERT_EQ(grid->selectedRows().size(), 2u);
    grid->deleteFileActionSheet();
    driver.pump();
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    // The library asks the user once more.
    ASSERT_TRUE(driver.runUntil([&] { return driver.topAlert() != nullptr; }, 20)) << driver.dumpScreen();
    // While the job waits for the library's own question, the device is kept from sleeping. The
    // check at the end makes sure that this is lifted again once the job is over.
    EXPECT_TRUE(platform::ui::Application::shared().isIdleTimerDisabled());
    ASSERT_TRUE(answer("Delete"));
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_TRUE(grid->selectedRows().empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"c.jpg"}));
    EXPECT_EQ(grid->title(), "Holiday(1)");
    EXPECT_EQ(grid->footerText(), "1 photos, 0 videos");
    EXPECT_FALSE(platform::ui::Application::shared().isIdleTimerDisabled());
}

TEST_F(DeviceGrid, ZipsTheSelectionIntoTheDocumentsRootUnderAFreeName) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    // The second pass meets the Holiday.zip of the first, so the name has to move on to "Holiday
    // 2.zip" instead of overwriting it. The selection is made anew in each pass because a finished
    // zip ends the editing.
    for (const char* expected : {"Holiday.zip", "Holiday 2.zip"}) {
        selectAll();
        grid->compressFile();
        ASSERT_TRUE(waitJob());
        driver.pump();
        EXPECT_TRUE(fs::exists(path(expected))) << expected;
        EXPECT_EQ(notice(), FileBundleLocalizedString("ZipSucceefully"));
        EXPECT_FALSE(grid->isEditing());
        EXPECT_TRUE(grid->selectedRows().empty());
        EXPECT_FALSE(grid->isSearching()) << "the overlay is gone";
    }
    EXPECT_TRUE(tmpIsEmpty()) << "the exports are removed";
}

TEST_F(DeviceGrid, ACancelledZipSaysSoAndLeavesNothing) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    selectAll();
    grid->compressFile();
    // Nothing pumps the loop between the start and this call, so the cancel is certain to arrive
    // before the first item, and the outcome doesn't depend on the machine's speed.
    grid->cancel();  // the overlay's Cancel, before the job reaches its first item
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_EQ(notice(), FileBundleLocalizedString("UserCancelAction"));
    EXPECT_TRUE(documents().empty());
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_FALSE(grid->isSearching());
}

TEST_F(DeviceGrid, ZipErrorsAreReportedNotShownAsSuccess) {
    const auto id = albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")});
    // An item whose file is gone cannot be exported: the zip names it.
    const auto assets = library->fetchAssetsInCollection(collection(id));
    ASSERT_EQ(assets.size(), 2u);
    const auto gone = std::find_if(assets.begin(), assets.end(), [](auto& a) { return a.filename == "b.jpg"; });
    // Only the file goes; the library keeps its entry. The grid therefore still shows and selects
    // b.jpg, and the failure comes up during the export.
    fs::remove(gone->filePath);
    showGrid(id);
    selectAll();
    grid->compressFile();
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_NE(notice(), FileBundleLocalizedString("ZipSucceefully"));
    // A partial result has to be told apart from a full one: the alert carries the left-out text
    // together with the name of the item concerned.
    EXPECT_NE(alertText().find(FileBundleLocalizedString("ZipItemsLeftOut")), std::string::npos) << driver.dumpScreen();
    EXPECT_NE(alertText().find("b.jpg"), std::string::npos);
    EXPECT_TRUE(tmpIsEmpty());
    ASSERT_TRUE(answer("OK"));
}

TEST_F(DeviceGrid, AFullTemporaryFolderIsReportedAndLeavesNothing) {
    const fs::path big = container_.home() / "media" / "big.jpg";
    fs::create_directories(big.parent_path());
    ASSERT_TRUE(fixtures::writeQuadrantPicture(big.string(), 1600, 1200));
    // Makes sure the picture is more than twice the 4096 bytes allowed for the temporary folder
    // below, so its export can't fit.
    ASSERT_GT(fs::file_size(big), 8192u);
    showGrid(albumOf("Holiday", {big.string()}));
    selectAll();
    {
        // The limit lasts as long as this block. The job has to finish and clean up inside it, so
        // that the removal of partial exports is checked while the folder still counts as full.
        testfaults::FullFolder full(TempDirectoryUtil::tempDirectory(), 4096);
        grid->compressFile();
        ASSERT_TRUE(waitJob());
        driver.pump();
        EXPECT_TRUE(tmpIsEmpty());
    }
    EXPECT_NE(notice(), FileBundleLocalizedString("ZipSucceefully"));
    EXPECT_FALSE(alertText().empty()) << driver.dumpScreen();
    // Two outcomes are accepted: no archive in Documents, or one whose alert names the picture
    // that was left out. Leaving something there without naming the picture fails.
    EXPECT_TRUE(documents().empty() || alertText().find("big.jpg") != std::string::npos) << driver.dumpScreen();
}

TEST_F(DeviceGrid, MailsTheSelectionWithinTheLimits) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    selectAll();
    grid->emailFile();
    ASSERT_TRUE(waitJob());
    driver.pump();
    auto composer =
        std::dynamic_pointer_cast<platform::mail::MailComposeViewController>(grid->presentedViewController());
    ASSERT_TRUE(composer) << driver.dumpScreen();
    EXPECT_EQ(composer->attachments().size(), 2u);
    // The exports are already removed while the composer is still open, so its two attachments no
    // longer depend on files in the temporary folder.
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_TRUE(grid->isEditing()) << "the selection stays";
    EXPECT_EQ(grid->selectedRows().size(), 2u);
    // The composer is closed first, so that the last check of the test speaks about the second
    // attempt.
    grid->dismissViewController(false);
    driver.pump();

    // 60 MiB or more: refused with the alert.
    grid->selectedRows().front().fileSize = UEmail::kMaxTotalSize;
    grid->emailFile();
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_EQ(alertText(), FileBundleLocalizedString("EmailMaxFilesize"));
    EXPECT_FALSE(grid->presentedViewController());
}

TEST_F(DeviceGrid, AddsTheSelectionToAnotherAlbumAndSaysSoAlsoWhenCancelled) {
    const auto target = albumOf("Target", {});
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    std::vector<std::string> heard;
    // The notification's object is the title of the target album. The pointer form of any_cast
    // gives null for another type, so such a notification is ignored instead of throwing. The
    // observer writes to `heard` by reference and is removed before that goes out of scope.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        PhotoZeltoViewSysImages::kImportFinishedNotification, [&](const platform::Notification& n) {
            if (auto name = std::any_cast<std::string>(&n.object)) heard.push_back(*name);
        });
    selectAll();
    grid->addAssetsToSysLibrary(collection(target));
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_EQ(countIn(target), 2u);
    // The library still holds 2 assets although two albums now list them: adding makes a further
    // membership, not a second file.
    EXPECT_EQ(library->countOfAssets(nullptr), 2u) << "nothing is copied";
    EXPECT_EQ(heard, (std::vector<std::string>{"Target"}));

    const auto other = albumOf("Other", {});
    // Uses the selection left from the first add, which stays in place after the job.
    grid->addAssetsToSysLibrary(collection(other));
    grid->cancel();
    ASSERT_TRUE(waitJob());
    driver.pump();
    // The worker stops between items, so how many were added before the cancel reached it depends
    // on the machine; what was added is kept, nothing is copied, and the notification still comes.
    EXPECT_LE(countIn(other), 2u);
    EXPECT_EQ(library->countOfAssets(nullptr), 2u);
    EXPECT_EQ(heard, (std::vector<std::string>{"Target", "Other"}));
    EXPECT_FALSE(grid->isSearching());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DeviceGrid, CopiesTheSelectionIntoAnotherAlbumThroughThePicker) {
    const auto target = albumOf("Target", {mediaFile("t.jpg")});
    const auto holiday = albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")});
    show();
    ASSERT_TRUE(tapRow("Holiday(2)"));
    // Takes the grid the album list itself pushed, so the whole path from row to picker is the one
    // a user follows.
    grid = std::dynamic_pointer_cast<PhotoZeltoViewSysImages>(nav->topViewController());
    ASSERT_TRUE(grid);
    selectAll();
    ASSERT_TRUE(driver.tapBarItem("Copy.png"));
    driver.pump();
    // The picker lists the albums that take content (their counts read off the main loop); the
    // chosen album offers "Choose".
    waitForCovers();
    ASSERT_TRUE(driver.tapRowWithText("Target(1)")) << driver.dumpScreen();
    driver.pump();
    // Asked of the driver and not of `nav`, since the picker is presented above the navigation
    // stack that holds the first grid.
    auto chooser = std::dynamic_pointer_cast<PhotoZeltoViewSysImages>(driver.topViewController());
    ASSERT_TRUE(chooser) << driver.dumpScreen();
    EXPECT_TRUE(chooser->isPickDirectory());
    ASSERT_TRUE(driver.tapBarItem(FileBundleLocalizedString("Choose"))) << driver.dumpScreen();
    // The job runs on the grid that started the copy, not on the chooser. Afterwards the target
    // has its own picture and the two added ones, 1 + 2 = 3.
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_EQ(countIn(target), 3u);
    EXPECT_FALSE(grid->presentedViewController()) << "the picker closed";

    // Without a selection the add item brings items of another album into this one.
    grid->setEditing(false, false);
    const auto other = albumOf("Other", {mediaFile("o1.jpg"), mediaFile("o2.jpg")});
    ASSERT_TRUE(driver.tapBarItem("+"));
    driver.pump();
    waitForCovers();
    ASSERT_TRUE(driver.tapRowWithText("Other(2)")) << driver.dumpScreen();
    driver.pump();
    auto source = std::dynamic_pointer_cast<PhotoZeltoViewSysImages>(driver.topViewController());
    ASSERT_TRUE(source) << driver.dumpScreen();
    EXPECT_FALSE(source->isPickDirectory());
    EXPECT_TRUE(source->isEditing());
    source->elcAssets()[1]->toggleSelection();
    ASSERT_TRUE(driver.tapBarItem(FileBundleLocalizedString("Choose"))) << driver.dumpScreen();
    // In this direction the wait is for the source grid's job and also for the picker to close,
    // since the first grid is checked next. One item toggled brings Holiday from 2 to 3, while
    // Other keeps its 2: items are added, not moved.
    ASSERT_TRUE(driver.runUntil([&] { return !source->isExecuting() && !grid->presentedViewController(); }, 20))
        << driver.dumpScreen();
    EXPECT_EQ(countIn(holiday), 3u);
    EXPECT_EQ(countIn(other), 2u);
    driver.pump();
    EXPECT_EQ(grid->title(), "Holiday(3)") << "reloaded when shown again";
}

TEST_F(DeviceGrid, PicturesCopiedIntoALocalAlbumArriveWithTheirThumbnailsAndPreviews) {
    // Puts one picture into the local album, which therefore appears in the picker as "Home (1)".
    picture(".Home/h.jpg");
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    selectAll();
    ASSERT_TRUE(driver.tapBarItem("Copy.png"));
    driver.pump();
    ASSERT_TRUE(driver.tapRowWithText("Home (1)")) << driver.dumpScreen();
    // The condition itself does the tapping: it is tried again until "Choose" is there to be
    // tapped, and the first tap that succeeds ends the wait.
    ASSERT_TRUE(driver.runUntil([&] { return driver.tapBarItem(FileBundleLocalizedString("Choose")); }, 20))
        << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return !grid->presentedViewController(); }, 20)) << driver.dumpScreen();
    // The album is not on screen to make them later: the import made them.
    for (const char* name : {"a.jpg", "b.jpg"}) {
        const std::string copied = path(std::string(".Home/") + name);
        ASSERT_TRUE(fs::exists(copied)) << name;
        EXPECT_TRUE(fs::exists(ThumbnailCache::getThumbFileForPath(copied, false, false))) << name;
        EXPECT_TRUE(ThumbnailCache::isHadScreenFilePath(copied)) << name;
    }
}

TEST_F(DeviceGrid, TurnedWhileCoveredTheGridLaysItsColumnsOutAgainWhenShown) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(mediaFile("p" + std::to_string(i) + ".jpg"));
    showGrid(albumOf("Holiday", files));
    const uint64_t portraitCols = grid->colsNumber();
    // Any other controller on top will do; what matters is that the grid is not the visible screen
    // when the orientation changes.
    nav->pushViewController(std::make_shared<platform::ui::ViewController>(), false);  // the viewer, say
    driver.pump();
    auto& app = platform::ui::Application::shared();
    app.setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
    nav->popViewController(false);
    driver.pump();
    // Columns and rows are read into locals so that the shared application can be turned back to
    // portrait before the checks, and a failing check leaves no landscape behind. The row count
    // has to follow the new columns: with 7 of them, 12 pictures would need 2 rows.
    const uint64_t landscapeCols = grid->colsNumber();
    const auto rows = grid->tableView()->numberOfRowsInSection(0);
    app.setStatusBarOrientation(platform::ui::InterfaceOrientation::Portrait);
    EXPECT_GT(landscapeCols, portraitCols);
    EXPECT_EQ(rows, ELCAssetGrid::numberOfRows(12, landscapeCols));
}

TEST_F(DeviceGrid, MailCancelsTheRunningZipAndBothRunTheirEndSteps) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    selectAll();
    // (the overlay of the first job covers the toolbar: the second starts as another screen would
    // start it)
    grid->compressFile();  // waits for the main thread before its first item
    grid->emailFile();     // cancels the zip and runs beside it
    // Both jobs have to be over before the checks: the zip with its cancel notice and no file, the
    // mail with its composer. The cancelled job's end steps mustn't take the second job's result
    // with them, and the overlay has to be gone.
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_TRUE(documents().empty()) << "the cancelled zip left nothing";
    EXPECT_EQ(notice(), FileBundleLocalizedString("UserCancelAction")) << "the cancelled zip still ends its way";
    auto composer =
        std::dynamic_pointer_cast<platform::mail::MailComposeViewController>(grid->presentedViewController());
    ASSERT_TRUE(composer) << driver.dumpScreen();
    EXPECT_EQ(composer->attachments().size(), 2u);
    EXPECT_FALSE(grid->isSearching());
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(DeviceGrid, ADeleteReplacesTheRunningZipWithoutCancellingIt) {
    showGrid(albumOf("Holiday", {mediaFile("a.jpg"), mediaFile("b.jpg")}));
    ASSERT_TRUE(driver.tapBarItem("SelectAll.png"));
    ASSERT_TRUE(driver.tapBarItem("Compression.png"));  // waits for the main thread before its first item
    // Starts the delete past the grid's own confirmation, so the one question left is the
    // library's.
    grid->deleteItems();  // as the confirmed delete starts it (the zip's overlay covers the toolbar)
    // The library asks once more before it deletes; meanwhile the zip goes on to its end.
    ASSERT_TRUE(driver.runUntil(
        [&] { return notice() == FileBundleLocalizedString("ZipSucceefully") && driver.topAlert(); }, 30))
        << driver.dumpScreen();
    EXPECT_TRUE(fs::exists(path("Holiday.zip")));
    ASSERT_TRUE(answer("Delete"));
    ASSERT_TRUE(waitJob());
    driver.pump();
    EXPECT_EQ(library->countOfAssets(nullptr), 0u);
    EXPECT_FALSE(grid->isSearching());
    EXPECT_TRUE(grid->selectedRows().empty());
}

}  // namespace
