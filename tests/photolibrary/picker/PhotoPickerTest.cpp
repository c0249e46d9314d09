// The split-view photo picker, driven as a user on a phone-sized window: albums, the grid, the
// shared selection and its strip, slides and long presses, Next and Cancel, and a selection that
// follows its assets by identifier through changes of the library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "Common/Utils/resources/BundleUtil.h"
#include "TestTime.h"
#include "UITestEnvironment.h"
#include "photolibrary/picker/DLFAssetsLayout.h"
#include "photolibrary/picker/DLFPhotoCell.h"
#include "photolibrary/picker/DLFPhotosLibrary.h"
#include "photolibrary/picker/DLFPhotosPickerViewController.h"
#include "photolibrary/picker/DLFPhotosSelectionManager.h"
#include "photolibrary/picker/ELCImagePickerController.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/TableViewCell.h"

using namespace platform;
using namespace platform::ui;
using platform::photos::Asset;
using platform::photos::PhotoLibrary;
namespace fs = std::filesystem;

namespace {
// The tests compare identifiers and not assets, because two asset objects can stand for the same
// picture and differ in other fields.
std::vector<std::string> ids(const std::vector<Asset>& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a.localIdentifier);
    return out;
}

// Stands in for the program behind the picker. Each press of Next adds a list of its own, so a
// test can check how often it was reported as well as which assets came and in what order.
struct Recorder : DLFPhotosPickerViewControllerDelegate {
    int cancels = 0;
    std::vector<std::vector<std::string>> nexts;
    std::vector<std::string> singles;
    int configured = 0;
    void photosPickerDidCancel(DLFPhotosPickerViewController&) override { ++cancels; }
    void photosPickerDidSelectPhotos(DLFPhotosPickerViewController&, DLFDetailViewController&,
                                     const std::vector<Asset>& assets) override {
        nexts.push_back(ids(assets));
    }
    void photosPickerDidSelectPhoto(DLFPhotosPickerViewController&, DLFDetailViewController&, const Asset& a) override {
        singles.push_back(a.localIdentifier);
    }
    void photosPickerConfigureCell(DLFPhotosPickerViewController&, DLFDetailViewController&, DLFPhotoCell&, int64_t,
                                   const Asset&) override {
        ++configured;
    }
};

class PhotoPickerTest : public UITestEnvironment {
protected:
    void SetUp() override {
        // The base goes first, because addPictures writes below its container_. Every test then
        // starts with six pictures in "Trip" and no window: open() is left to the test, so that it
        // can add pictures beforehand.
        UITestEnvironment::SetUp();
        // The library's deletion question is put in an alert, as the program with a console puts it.
        PhotoLibrary::setQuestions(std::make_shared<platform::photos::PhotoLibraryAlerts>());
        library = PhotoLibrary::shared();
        ASSERT_TRUE(library);
        library->setAuthorizationStatus(photos::AuthorizationStatus::Authorized);
        addPictures(6, "Trip");
    }
    void TearDown() override {
        // Thumbnails are made on threads of their own: let them end before the library goes (a
        // deadline only a stuck thread passes, in this build's time: the sanitizers' builds on a
        // busy machine took more than ten seconds).
        EXPECT_TRUE(RunLoop::main().runUntil([] { return Thread::runningCount() == 0; }, testSeconds(60)));
        // The threads have ended, but what they left for the main thread has not run yet; it runs
        // here, while the library and the selection still stand.
        RunLoop::main().pump();
        // The selection and the library wrapper are shared objects that outlive a test, so a
        // choice or an observer left behind would turn up in the next one.
        DLFPhotosSelectionManager::sharedManager().removeAllAssets();
        DLFPhotosLibrary::sharedLibrary().stopObserving();
        UITestEnvironment::TearDown();
        PhotoLibrary::setQuestions(nullptr);
    }
    // Pictures made at distinct times, oldest first.
    void addPictures(int count, const std::string& album) {
        // The folder takes the old serial and the file names take the raised one: the first call
        // writes src0/IMG_1_0.png and the second src1/IMG_2_0.png, so no two calls share a name.
        const fs::path src = container_.home() / ("src" + std::to_string(serial++));
        fs::create_directories(src);
        for (int i = 0; i < count; ++i) {
            const fs::path p = src / ("IMG_" + std::to_string(serial) + "_" + std::to_string(i) + ".png");
            auto data = Image::filled(8, 8, Color::redColor()).pngData();
            // The stream is a temporary, closed at the end of this statement. That has to come
            // before the time is set below, since a later flush would stamp the file anew.
            std::ofstream(p, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
            // The first call dates its six files 990 to 985 hours back and the second starts at
            // 980, so later calls are newer. A call covers ten hours before it reaches into the
            // next one's range, so more than ten pictures should only come in the last call of a
            // test.
            fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1000 - 10 * serial - i));
        }
        // Importing under the same album name again adds to that album: 6 and then 3 pictures make
        // 9.
        library->importFolder(src.string(), album);
    }
    void open() {
        window = Window::create(Rect{0, 0, 320, 480});
        picker = DLFPhotosPickerViewController::create();
        // The delegate is set before the window shows the picker, so that cells configured in the
        // first layout are counted too.
        picker->setPhotosPickerDelegate(recorder);
        window->setRootViewController(picker);
        window->makeKeyAndVisible();
        // Made last, on a window that already has its root controller and is on show.
        driver = std::make_unique<Driver>(window);
    }
    // Opens an album from the list; the collapsed split view pushes the grid onto the list's stack.
    std::shared_ptr<DLFDetailViewController> openAlbum(const std::string& title) {
        // Not fatal, since the function returns a value. A tap that fails ends in a null grid,
        // which is why the tests check the result with ASSERT_TRUE before using it.
        EXPECT_TRUE(driver->tapRowWithText(title)) << driver->dumpScreen();
        driver->pump();
        // The first controller of the split view is the list's own navigation stack, so after the
        // push the grid is on top of it.
        auto nav = std::dynamic_pointer_cast<NavigationController>(picker->splitVC()->viewControllers().front());
        auto grid = std::dynamic_pointer_cast<DLFDetailViewController>(nav->topViewController());
        EXPECT_TRUE(grid);
        // Lays the grid out at once, so that cellForItem has cells to give right after this
        // returns.
        if (grid) grid->view()->layoutIfNeeded();
        return grid;
    }
    // Asks only the tiles that have a cell at the moment, so a highlighted picture scrolled far
    // away is not reported. The result is in the order of the grid and not in the order of the
    // taps.
    std::vector<std::string> highlighted(DLFDetailViewController& grid) {
        std::vector<std::string> out;
        for (size_t i = 0; i < grid.assetsFetchResults().size(); ++i)
            if (auto cell = grid.cellForItem(int64_t(i)); cell && cell->isHighlighted())
                out.push_back(cell->assetIdentifier());
        return out;
    }
    // In the order of choosing: tapping item 3 and then item 1 gives 3, 1.
    std::vector<std::string> selected() const {
        return ids(DLFPhotosSelectionManager::sharedManager().selectedAssets());
    }
    // Deletes assets as the device does: on a job, after the user allows it.
    void deleteFromLibrary(const std::vector<std::string>& doomed) {
        // -1 while the question is open, then 1 when the deletion was carried out or 0 when it was
        // not.
        std::atomic<int> outcome{-1};
        platform::JobOwner jobs;  // ends the job before what it uses goes
        // performChangesAndWait blocks until the alert is answered, and it is this thread that
        // answers it. Called here directly, it would wait for itself.
        auto job = jobs.start([&] {
            outcome = library->performChangesAndWait([&](photos::ChangeRequest& r) { r.deleteAssets(doomed); }) ? 1 : 0;
        });
        ASSERT_TRUE(driver->runUntil([] { return AlertRegistry::shared().count() == 1; }));
        ASSERT_TRUE(driver->answerAlert("Delete"));
        ASSERT_TRUE(driver->runUntil([&] { return outcome >= 0; }));
        // The outcome is stored shortly before the job returns, so the job's own end is awaited as
        // well. The pump after it lets the picker take in the change before a test looks at the
        // screen.
        job->waitUntilFinished(10);
        driver->pump();
        EXPECT_EQ(outcome, 1);
    }

    std::shared_ptr<PhotoLibrary> library;
    std::shared_ptr<Window> window;
    std::shared_ptr<DLFPhotosPickerViewController> picker;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::unique_ptr<Driver> driver;
    int serial = 0;
};
}  // namespace

TEST(DLFPhotoPickerParts, TileSizesAndDurationTexts) {
    // At a width of 414 and scale 3 there are four columns: 4 times 102 is 408, which leaves 6 for
    // the gaps. At 375, three tiles of 124 take 372 and leave 3.
    EXPECT_EQ(DLFAssetsLayout::itemSideForWidth(414, 3), 102);
    EXPECT_EQ(DLFAssetsLayout::itemSideForWidth(375, 2), 124);
    EXPECT_EQ(DLFAssetsLayout::columnsForScale(3), 4);
    // Seconds are cut and not rounded, so 59.9 stays "0:59". Hours appear from 3600 on, and the
    // minutes then get two digits: 3725 is 1 hour, 2 minutes and 5 seconds. A negative length
    // reads as zero.
    const std::pair<double, const char*> cases[] = {{0, "0:00"},       {59.9, "0:59"},    {61, "1:01"}, {3599, "59:59"},
                                                    {3600, "1:00:00"}, {3725, "1:02:05"}, {-5, "0:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(DLFPhotoCell::getDurationText(seconds), text) << seconds;

    DLFAssetsLayout layout;
    layout.setWidth(320, 2);
    // Three columns at this width. The point at x 110 is in column 1, so row 0 gives item 1 and
    // row 1 gives 3 + 1 = 4. Row 2 would give 7, which is not among the 5 items.
    EXPECT_EQ(layout.indexPathForItemAtPoint({110, 10}, 5), std::optional<int64_t>(1));
    EXPECT_EQ(layout.indexPathForItemAtPoint({110, 150}, 5), std::optional<int64_t>(4));
    EXPECT_EQ(layout.indexPathForItemAtPoint({110, 300}, 5), std::nullopt) << "past the last item";
    int invalidated = 0;
    layout.setInvalidationHandler([&] { ++invalidated; });
    layout.setPinchedCellPath(2);
    layout.setPinchedCellScale(2);
    layout.setPinchedCellCenter({100, 100});
    // Each of the three setters asks for a new layout once, so a pinch redraws whichever of them
    // moves.
    EXPECT_EQ(invalidated, 3);
    const auto a = layout.layoutAttributesForItemAtIndexPath(2);
    EXPECT_EQ(a.zIndex, 1);
    // Item 2 is the pinched one: its side is doubled, its frame is centred on the given point and
    // not on its place in the row, and its zIndex of 1 goes with being enlarged.
    EXPECT_EQ(a.frame.width(), 2 * layout.itemSide());
    EXPECT_EQ(a.frame.midX(), 100);
}

TEST_F(PhotoPickerTest, SelectionStripKeepsOneEntryPerIdentifierAndFades) {
    auto host = View::create({0, 0, 320, 480});
    // A manager of the test's own with a host view, apart from the shared one. The strip lies
    // along the bottom of its host: 480 - 84 = 396.
    DLFPhotosSelectionManager manager(host);
    auto strip = manager.selectedPhotosView();
    EXPECT_EQ(strip->frame(), (Rect{0, 396, 320, 84}));
    EXPECT_TRUE(strip->isHidden());
    auto assets = library->fetchAssets();
    manager.addSelectedAssetChecked(assets[0]);
    // The same asset a second time is ignored; a second entry would make the count 2 and leave one
    // behind after the removal below.
    manager.addSelectedAssetChecked(assets[0]);
    EXPECT_EQ(manager.count(), 1u);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->numberOfPhotosLabel()->text(), "1 items selected");
    // Another object with the same identifier removes the thumbnail.
    Asset copy = assets[0];
    copy.filename = "other name";
    manager.removeAsset(copy);
    // The filename differs and the removal still works, so it goes by identifier. The entries, the
    // cells and the strip have to follow the count at once.
    EXPECT_EQ(manager.count(), 0u);
    EXPECT_TRUE(strip->items().empty());
    EXPECT_TRUE(strip->cells().empty());
    EXPECT_TRUE(strip->isHidden());

    manager.addSelectedAssets({assets[1], assets[2]});
    EXPECT_EQ(strip->cells().size(), 2u);
    manager.removeAllAssets();
    EXPECT_FALSE(strip->isHidden()) << "fading";
    // Moves the main loop's time on by the length of the fade. The strip is hidden at its end and
    // not at its start, and its alpha is back at 1, so the next selection does not come up
    // transparent.
    RunLoop::main().advance(DLFPhotosSelectionManager::kFadeDuration);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(strip->alpha(), 1);
    EXPECT_EQ(strip->numberOfPhotosLabel()->text(), "2 items selected") << "the count text stays";
    // The shared manager was given no host here, so its strip has no size.
    EXPECT_EQ(DLFPhotosSelectionManager::sharedManager().selectedPhotosView()->frame(), (Rect{}));
}

TEST_F(PhotoPickerTest, AlbumsGridSelectionAndNext) {
    open();
    auto master = picker->masterViewController();
    ASSERT_TRUE(master);
    const std::string screen = driver->dumpScreen();
    EXPECT_NE(screen.find("All Photos"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Trip"), std::string::npos) << screen;
    EXPECT_TRUE(DLFPhotosLibrary::sharedLibrary().isObserving());

    auto grid = openAlbum("Trip");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->title(), "Trip");
    ASSERT_EQ(grid->assetsFetchResults().size(), 6u);
    ASSERT_TRUE(grid->nextButton());
    EXPECT_FALSE(grid->nextButton()->isEnabled());
    EXPECT_GT(recorder->configured, 0);

    // Tapped out of grid order on purpose of the next check: the selection must read 3, 1 and not
    // 1, 3.
    ASSERT_TRUE(driver->tapView(grid->cellForItem(3)));
    ASSERT_TRUE(driver->tapView(grid->cellForItem(1)));
    const auto& shown = grid->assetsFetchResults();
    EXPECT_EQ(selected(), (std::vector<std::string>{shown[3].localIdentifier, shown[1].localIdentifier}));
    EXPECT_TRUE(grid->cellForItem(3)->isHighlighted());
    EXPECT_TRUE(grid->nextButton()->isEnabled());
    ASSERT_TRUE(driver->tapView(grid->cellForItem(1)));  // a second tap takes it back
    EXPECT_FALSE(grid->cellForItem(1)->isHighlighted());
    ASSERT_TRUE(driver->tapBarItem("Next"));
    ASSERT_EQ(recorder->nexts.size(), 1u);
    // Item 1 was taken back before Next, so only item 3 may be handed over.
    EXPECT_EQ(recorder->nexts[0], (std::vector<std::string>{shown[3].localIdentifier}));

    // Select all, then deselect all, from the toolbar.
    ASSERT_TRUE(driver->tapBarItemWithTag(DLFDetailViewController::kNoneSelectedTag));
    // Item 3 was still chosen when the button was tapped, so selecting all adds the other five and
    // does not enter that one twice.
    EXPECT_EQ(selected().size(), 6u);
    EXPECT_EQ(highlighted(*grid).size(), 6u);
    ASSERT_TRUE(driver->tapBarItemWithTag(DLFDetailViewController::kAllSelectedTag));
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(highlighted(*grid).empty());
    EXPECT_FALSE(grid->nextButton()->isEnabled());

    // The album list opens the grid newest first; the order button (which starts on ascending)
    // refetches newest first, then oldest first.
    const auto before = ids(grid->assetsFetchResults());
    // The results already stand newest first, so this tap changes the flag and the title but not
    // the order. Only the second tap turns the list round.
    ASSERT_TRUE(driver->tapBarItem("order_asc.png"));
    EXPECT_FALSE(grid->isOrderAsc());
    EXPECT_EQ(ids(grid->assetsFetchResults()), before);
    EXPECT_EQ(grid->title(), "Trip(6)");
    ASSERT_TRUE(driver->tapBarItem("order_dec.png"));
    EXPECT_TRUE(grid->isOrderAsc());
    auto after = ids(grid->assetsFetchResults());
    // Turning the new order round must give the old one exactly. This holds because addPictures
    // gives each file a time of its own, so no two pictures tie.
    std::reverse(after.begin(), after.end());
    EXPECT_EQ(after, before);

    ASSERT_TRUE(driver->back());
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    EXPECT_EQ(recorder->cancels, 1);
}

TEST_F(PhotoPickerTest, SelectionFollowsItsAssetsThroughLibraryChanges) {
    open();
    auto grid = openAlbum("Trip");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(driver->tapView(grid->cellForItem(0)));
    ASSERT_TRUE(driver->tapView(grid->cellForItem(2)));
    // A copy taken before the library changes, to compare with afterwards.
    const auto chosen = selected();
    ASSERT_EQ(chosen.size(), 2u);

    // New pictures arrive: every place in the grid moves, the choice does not.
    addPictures(3, "Trip");
    driver->pump();
    grid->view()->layoutIfNeeded();
    // The grid shows the newest first, so the three new pictures take places 0 to 2, and the
    // chosen ones move from 0 and 2 to 3 and 5. A selection kept by place would now light the
    // wrong tiles.
    ASSERT_EQ(grid->assetsFetchResults().size(), 9u);
    EXPECT_EQ(selected(), chosen);
    auto lit = highlighted(*grid);
    // Sorted on both sides, because highlighted() goes by the grid and selected() by the order of
    // the taps.
    std::sort(lit.begin(), lit.end());
    auto want = chosen;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lit, want);
    EXPECT_EQ(grid->title(), "Trip(9)");

    // A chosen asset deleted from the library leaves the selection; Next hands the other one.
    deleteFromLibrary({chosen[0]});
    grid->view()->layoutIfNeeded();
    EXPECT_EQ(selected(), (std::vector<std::string>{chosen[1]}));
    // The highlight has to agree with the selection after the deletion too, although the tiles
    // have moved again.
    EXPECT_EQ(highlighted(*grid), (std::vector<std::string>{chosen[1]}));
    ASSERT_TRUE(driver->tapBarItem("Next"));
    ASSERT_EQ(recorder->nexts.size(), 1u);
    EXPECT_EQ(recorder->nexts[0], (std::vector<std::string>{chosen[1]}));

    // The album list follows too: an album emptied by deletions leaves it.
    ASSERT_TRUE(driver->back());
    // Eight pictures are left of the nine, and all of them go in one change, which empties the
    // album.
    deleteFromLibrary(ids(library->fetchAssets()));
    EXPECT_EQ(driver->dumpScreen().find("Trip"), std::string::npos) << driver->dumpScreen();
}

TEST_F(PhotoPickerTest, SlidesSelectAcrossTilesAndDragsScroll) {
    // Added before the picker opens: 36 pictures in rows of three make twelve rows, far taller
    // than the window, so the vertical drag below has something to scroll.
    addPictures(30, "Trip");
    open();
    auto grid = openAlbum("Trip");
    ASSERT_TRUE(grid);
    auto cv = grid->collectionView();
    // Reads the frame from the cell itself, so it may only be asked for items that have a cell at
    // the time.
    auto center = [&](int64_t item) {
        auto f = grid->cellForItem(item)->frame();
        return Point{f.midX(), f.midY()};
    };
    // A sideways slide over the three tiles of the first row toggles each once.
    ASSERT_TRUE(driver->drag(cv, center(0), center(2), 6));
    // A slide can report several points within one tile. If each of them toggled it, an even
    // number would leave the tile unselected; three chosen tiles show that entering a tile counts
    // once.
    EXPECT_EQ(highlighted(*grid).size(), 3u);
    EXPECT_EQ(selected().size(), 3u);
    // Back over them: each toggles off again.
    ASSERT_TRUE(driver->drag(cv, center(2), center(0), 6));
    EXPECT_TRUE(selected().empty());
    // A vertical drag scrolls and selects nothing.
    const double before = cv->contentOffset().y;
    // The finger moves up from 300 to 50, which pushes the content up and makes the offset grow.
    ASSERT_TRUE(driver->drag(cv, {160, 300}, {160, 50}, 4));
    EXPECT_GT(cv->contentOffset().y, before);
    EXPECT_TRUE(selected().empty());
    // The sideways slides must not leave the grid with scrolling switched off.
    EXPECT_TRUE(cv->isScrollEnabled());
}

TEST_F(PhotoPickerTest, LongPressEnlargesWhileHeldAndRestoresTheHighlight) {
    open();
    auto grid = openAlbum("Trip");
    ASSERT_TRUE(grid);
    // Chosen first, so that there is a highlight the long press could lose.
    ASSERT_TRUE(driver->tapView(grid->cellForItem(4)));
    const Rect frame = grid->cellForItem(4)->frame();
    ASSERT_TRUE(driver->longPress(grid->cellForItem(4)));
    // Lets whatever the release started run to its end, and the layout after it puts the tile back
    // in place before its frame is compared.
    driver->advance(1);
    grid->view()->layoutIfNeeded();
    // While a path is set the layout gives that item the enlarged frame, so it has to be empty
    // again once the press is over.
    EXPECT_FALSE(grid->layout()->pinchedCellPath());
    EXPECT_EQ(grid->cellForItem(4)->frame(), frame);
    EXPECT_TRUE(grid->cellForItem(4)->isHighlighted());
    EXPECT_EQ(selected().size(), 1u) << "a long press chooses nothing";
}

TEST_F(PhotoPickerTest, HintAlertsAndSingleChoice) {
    open();
    auto grid = openAlbum("Trip");
    ASSERT_TRUE(grid);
    auto info = driver->findReachableView([](View& v) { return v.tag() == 10011; });
    ASSERT_TRUE(info);
    ASSERT_TRUE(driver->tapView(info));
    auto alert = driver->topAlert();
    ASSERT_TRUE(alert);
    // The title is looked up in the same way as in the program, so the check does not depend on
    // the language of the texts.
    EXPECT_EQ(alert->title(), std::optional<std::string>(BasicLocalizedString("Long Tap Gesture")));
    ASSERT_TRUE(driver->answerAlert(BasicLocalizedString("Next")));
    // The second hint comes up only after the first has been answered, so the loop gets a turn
    // before the top alert is read again.
    driver->pump();
    alert = driver->topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>(BasicLocalizedString("Slide to Select")));
    ASSERT_TRUE(driver->answerAlert(BasicLocalizedString("Close")));

    // With single choice the tap hands the asset over and selects nothing.
    picker->setMultipleSelections(false);
    // The mode was changed while the grid was open, so the grid has to go by the present setting
    // at each tap and not by the one it was opened with.
    ASSERT_TRUE(driver->tapView(grid->cellForItem(2)));
    ASSERT_EQ(recorder->singles.size(), 1u);
    EXPECT_EQ(recorder->singles[0], grid->assetsFetchResults()[2].localIdentifier);
    EXPECT_TRUE(selected().empty());
}

TEST_F(PhotoPickerTest, ElcPickerReportsChoiceAndCancel) {
    struct Elc : ELCImagePickerControllerDelegate {
        std::vector<std::string> got;
        int cancels = 0;
        void elcImagePickerControllerDidFinishPickingMediaWithInfo(ELCImagePickerController&,
                                                                   const std::vector<Asset>& assets) override {
            got = ids(assets);
        }
        void elcImagePickerControllerDidCancel(ELCImagePickerController&) override { ++cancels; }
    };
    auto d = std::make_shared<Elc>();
    window = Window::create(Rect{0, 0, 320, 480});
    auto root = NavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto elc = ELCImagePickerController::create(std::make_shared<ViewController>());
    elc->setDelegate(d);
    // A second controller on the stack, so that the return to a single one at the end can be seen.
    elc->pushViewController(std::make_shared<ViewController>(), false);
    root->presentViewController(elc, false);
    elc->cancelImagePicker();
    // Cancel reaches the delegate within the call, without a turn of the main loop. The same
    // picker then still reports a choice below.
    EXPECT_EQ(d->cancels, 1);
    elc->selectedAssets(library->fetchAssets());
    // Gives the end of the picking time to run; after it the assets have arrived, the stack is
    // back to its root and nothing is presented any more.
    RunLoop::main().advance(1);
    EXPECT_EQ(d->got.size(), 6u);
    EXPECT_EQ(elc->viewControllers().size(), 1u);
    EXPECT_FALSE(root->presentedViewController());
}
