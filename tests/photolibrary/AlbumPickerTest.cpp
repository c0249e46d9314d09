// AlbumPickerTest.cpp — copies and moves between albums through the modal album picker, driven as a
// finger drives it: destination mode (the opener's selection goes where the user chooses) and
// source mode (the user chooses albums or pictures to bring into the opener), locked sources,
// and the library albums a destination picker leaves out.
#include <gtest/gtest.h>

#include "AlbumScreensFixture.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/views/Label.h"

using namespace album_test;
namespace ui = platform::ui;

namespace {

// The helpers look the picker up afresh through pickerTop on every call, because each album or
// folder opened in it puts another screen on top. The tapping helpers first wait in pickerIdle, so
// that a touch meets finished lists and tiles, and pump afterwards so that its effect has run
// before the test looks.
class AlbumPicker : public AlbumScreens {
protected:
    // The screen on top of the picker's stack; none when no picker is up.
    std::shared_ptr<PhotoFileManagerController> pickerTop() const {
        // The picker is a navigation stack presented either by one of the screens in the opener's
        // stack or by that stack itself, so both are tried. A presented stack whose last screen is
        // of another type also gives null, and pickerUp then says no.
        for (auto& vc : nav->viewControllers()) {
            auto presented = std::dynamic_pointer_cast<ui::NavigationController>(vc->presentedViewController());
            if (!presented)
                presented = std::dynamic_pointer_cast<ui::NavigationController>(nav->presentedViewController());
            if (presented && !presented->viewControllers().empty())
                return std::dynamic_pointer_cast<PhotoFileManagerController>(presented->viewControllers().back());
        }
        return nullptr;
    }
    bool pickerUp() const { return pickerTop() != nullptr; }
    // Gives "" both for a screen without a right button and for no screen at all, so an expected
    // "" means something only once the screen is known to exist.
    std::string rightButton(const std::shared_ptr<PhotoFileManagerController>& screen) const {
        auto item = screen ? screen->navigationItem().rightBarButtonItem() : nullptr;
        return item ? item->title() : "";
    }
    // A tile by the name under it; the finger lands on its picture.
    std::shared_ptr<ui::View> tile(const std::string& name) const {
        // Several tiles can bear the same name, for instance one in the picker and one in the grid
        // beneath it. The first whose tile a touch can reach is taken; the label must sit directly
        // in a view of class "Tile".
        for (auto& label : driver.findViews([&](ui::View& v) {
                 auto l = dynamic_cast<ui::Label*>(&v);
                 return l && l->text() == name && l->superview() && l->superview()->className() == "Tile";
             }))
            if (driver.isReachable(*label->superview())) return label->superview();
        return nullptr;
    }
    // The picker's screens list their folder and make their thumbnails first, on workers.
    void pickerIdle() {
        // The result is not looked at: if the 20 seconds run out, the touch that follows reports
        // what is not there.
        driver.runUntil(
            [&] {
                auto top = pickerTop();
                if (top && top->isExecuting()) return false;
                // The order matters: the main loop is pumped only once no worker runs, and a pump
                // that still found something to do means another round, as that work may have
                // started new workers.
                return platform::Thread::runningCount() == 0 && driver.pump() == 0;
            },
            20);
        driver.pump();
    }
    bool tapTile(const std::string& name) {
        pickerIdle();
        bool ok = driver.tapView(tile(name));
        if (!ok) ADD_FAILURE() << "no tile " << name << " on\n" << driver.dumpScreen();
        driver.pump();
        return ok;
    }
    // Unlike tapTile it records no failure of its own, so the caller has to assert the result.
    // Holding a tile starts a selection in the opener's grid, to which later taps add.
    bool holdTile(const std::string& name) {
        pickerIdle();
        bool ok = driver.longPress(tile(name), 1);
        driver.pump();
        return ok;
    }
    // The bars are tried before the rows, so a title found in both goes to the bar. One helper
    // thus serves buttons such as "Choose" and rows such as "B (2)".
    bool tap(const std::string& title) {
        pickerIdle();
        bool ok = driver.tapBarItem(title) || driver.tapRowWithText(title);
        if (!ok) ADD_FAILURE() << "nothing titled " << title << " on\n" << driver.dumpScreen();
        driver.pump();
        return ok;
    }
    // The texts of a section's rows, once what they read off the main loop (a library album's
    // count) has come.
    std::vector<std::string> rowsOf(const std::shared_ptr<PhotoFileManagerController>& screen, int64_t section) {
        std::vector<std::string> out;
        auto t = screen->tableView();
        // The first pass only brings each row on screen, which starts the reading of its count.
        // The texts are taken in a second pass after the wait, since a long list may have scrolled
        // the early rows away again.
        for (int64_t r = 0; r < t->numberOfRowsInSection(section); ++r)
            t->scrollToRowAtIndexPath({section, r}, ui::ScrollPosition::None, false);
        EXPECT_TRUE(coversCame()) << "what the rows read still on its way";
        for (int64_t r = 0; r < t->numberOfRowsInSection(section); ++r) {
            t->scrollToRowAtIndexPath({section, r}, ui::ScrollPosition::None, false);
            auto cell = t->cellForRowAtIndexPath({section, r});
            // A row without a cell becomes "?", so the list keeps its length and a comparison
            // shows which row was missing.
            out.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return out;
    }
    // Until the picker has closed and no screen works.
    bool settle() {
        // Both conditions are needed: the picker may be gone while a screen still works, or still
        // be up when no job runs. False means that 20 seconds were not enough.
        return driver.runUntil([&] { return !pickerUp() && !anyExecuting(); }, 20);
    }
    // Null when the tap led to some other screen. A failed tap does not stop the helper, so
    // callers assert the returned grid before using it.
    std::shared_ptr<PhotoZeltoViewImages> openAlbum(const std::string& row) {
        EXPECT_TRUE(tapRow(row)) << driver.dumpScreen();
        waitIdle();
        driver.pump();
        return std::dynamic_pointer_cast<PhotoZeltoViewImages>(nav->topViewController());
    }
};

TEST_F(AlbumPicker, CopiedAlbumsGoToTheRootOrBecomeSubFoldersOfTheChosenAlbum) {
    picture(".A/a.jpg");
    picture(".B/b.jpg");
    fs::create_directories(path(".C"));
    show();

    // Chosen at the picker's root: copies beside the originals.
    ASSERT_TRUE(driver.tapBarItem("Edit"));
    ASSERT_TRUE(tapRow("A (1)"));
    ASSERT_TRUE(tapRow("B (1)"));
    ASSERT_TRUE(tap("Copy.png")) << driver.dumpScreen();
    auto picker = pickerTop();
    ASSERT_TRUE(picker) << driver.dumpScreen();
    EXPECT_EQ(rightButton(picker), "Choose");
    EXPECT_TRUE(rowsOf(picker, 2).empty()) << "no local documents in the picker";
    ASSERT_TRUE(tap("Choose"));
    ASSERT_TRUE(settle());
    // The name ".A" is taken in the root by the original, so the copy gets a number: ".A" becomes
    // ".A 2".
    EXPECT_TRUE(fs::exists(path(".A 2/a.jpg")));
    EXPECT_TRUE(fs::exists(path(".B 2/b.jpg")));
    EXPECT_TRUE(fs::exists(path(".A/a.jpg")));

    // Chosen inside an album: both become its sub-folders, without their leading ".".
    ASSERT_TRUE(driver.tapBarItem("Edit"));
    // Rows are matched by their whole text, so the copy made above is not taken for the original.
    ASSERT_TRUE(tapRow("A (1)"));
    ASSERT_TRUE(tapRow("B (1)"));
    ASSERT_TRUE(tap("Copy.png"));
    ASSERT_TRUE(tap("C (0)")) << driver.dumpScreen();
    EXPECT_EQ(rightButton(pickerTop()), "Choose") << driver.dumpScreen();
    ASSERT_TRUE(tap("Choose"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fs::exists(path(".C/A/a.jpg")));
    EXPECT_TRUE(fs::exists(path(".C/B/b.jpg")));
    EXPECT_TRUE(fs::exists(path(".A/a.jpg"))) << "a copy";
}

TEST_F(AlbumPicker, PicturesMoveIntoTheAlbumOrFolderOpenedAndChosenInThePicker) {
    picture(".A/p1.jpg");
    picture(".A/p2.jpg");
    picture(".A/p3.jpg");
    picture(".B/q.jpg");
    fs::create_directories(path(".B/sub"));
    show();
    auto grid = openAlbum("A (3)");
    ASSERT_TRUE(grid);

    ASSERT_TRUE(holdTile("p1")) << driver.dumpScreen();
    ASSERT_TRUE(tapTile("p2"));
    ASSERT_EQ(grid->selectedRows().size(), 2u);
    ASSERT_TRUE(tap("Cut.png")) << driver.dumpScreen();
    auto picker = pickerTop();
    ASSERT_TRUE(picker);
    // The pictures come from an album's grid, and here the picker's root is no place to put them.
    // With whole albums from the list, as in the test above, the root does offer "Choose".
    EXPECT_EQ(rightButton(picker), "") << "an album has to be opened and chosen";
    // The count takes in sub-folders as well: q.jpg and sub make 2.
    ASSERT_TRUE(tap("B (2)"));
    auto inPicker = pickerTop();
    EXPECT_EQ(rightButton(inPicker), "Choose");
    ASSERT_TRUE(tapTile("q"));
    // The same screen object on top shows that nothing was pushed; the folder tile below must
    // bring a different one.
    EXPECT_EQ(pickerTop(), inPicker) << "a picture tile does not open";
    ASSERT_TRUE(tapTile("sub"));
    ASSERT_NE(pickerTop(), inPicker) << "a folder tile opens";
    EXPECT_EQ(rightButton(pickerTop()), "Choose");
    ASSERT_TRUE(tap("Choose"));
    ASSERT_TRUE(settle()) << "the picker closes when the move has ended";
    EXPECT_TRUE(fs::exists(path(".B/sub/p1.jpg")));
    EXPECT_TRUE(fs::exists(path(".B/sub/p2.jpg")));
    EXPECT_FALSE(fs::exists(path(".A/p1.jpg")));
    EXPECT_TRUE(fs::exists(path(".A/p3.jpg")));
    driver.pump();
    // Three pictures less the two moved leaves p3. The grid is the one opened before the picker,
    // so it has to have refreshed itself.
    EXPECT_EQ(grid->elcAssets().size(), 1u) << "the opener shows what is left";
}

TEST_F(AlbumPicker, TheAddButtonBringsChosenAlbumsAsCopiesAndChosenPicturesAsMoves) {
    fs::create_directories(path(".T"));
    picture(".A/a.jpg");
    picture(".B/b.jpg");
    picture(".B/b2.jpg");
    show();
    auto grid = openAlbum("T (0)");
    ASSERT_TRUE(grid);

    // Albums chosen at the picker's root are copied in as sub-folders.
    ASSERT_TRUE(tap("+"));
    auto picker = pickerTop();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->isPickDirectory());
    EXPECT_EQ(rightButton(picker), "Edit");
    ASSERT_TRUE(tap("Edit"));
    ASSERT_TRUE(tap("A (1)"));
    // The same button changes from "Edit" to "Choose" once an album is selected.
    EXPECT_EQ(rightButton(picker), "Choose");
    ASSERT_TRUE(tap("Choose"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fs::exists(path(".T/A/a.jpg")));
    EXPECT_TRUE(fs::exists(path(".A/a.jpg")));

    // Pictures chosen inside a picker grid are moved in.
    ASSERT_TRUE(tap("+"));
    ASSERT_TRUE(tap("B (2)"));
    auto inPicker = pickerTop();
    // A grid opened in a source picker is already in edit mode, so a tap on a picture selects it
    // with no "Edit" or hold before it.
    ASSERT_TRUE(inPicker && inPicker->isEditing());
    EXPECT_EQ(rightButton(inPicker), "");
    ASSERT_TRUE(tapTile("b"));
    EXPECT_EQ(rightButton(inPicker), "Choose");
    ASSERT_TRUE(tapTile("b"));
    EXPECT_EQ(rightButton(inPicker), "") << "gone with the last deselected tile";
    // The tile was just deselected, so a third tap selects it again and brings "Choose" back.
    ASSERT_TRUE(tapTile("b"));
    ASSERT_TRUE(tap("Choose"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fs::exists(path(".T/b.jpg")));
    EXPECT_FALSE(fs::exists(path(".B/b.jpg")));
    EXPECT_TRUE(fs::exists(path(".B/b2.jpg")));
}

TEST_F(AlbumPicker, ALockedSourceIsTakenOnlyAfterItsPassword) {
    fs::create_directories(path(".T"));
    picture(".L/l.jpg");
    lock(".L", "pw");
    picture(".B/b.jpg");
    fs::create_directories(path(".B/inner"));
    picture(".B/inner/i.jpg");
    lock(".B/inner", "in");
    show();
    ASSERT_TRUE(openAlbum("T (0)"));

    struct Case {
        const char* what;
        // A locked album's row shows its name without a count, hence "L" beside "B (2)", which
        // counts b.jpg and inner.
        const char* row;       // at the picker's root
        const char* tileName;  // inside that album, or none
        const char* password;
        const char* arrived;
    } cases[] = {
        {"a locked album chosen at the root", "L", nullptr, "pw", ".T/L/l.jpg"},
        {"a locked folder chosen in a picker grid", "B (2)", "inner", "in", ".T/inner/i.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wrong password goes first, while nothing has arrived yet; the right one would leave
        // the file there and spoil the check that nothing came.
        for (const char* typed : {"wrong", c.password}) {
            ASSERT_TRUE(tap("+"));
            if (c.tileName) {
                ASSERT_TRUE(tap(c.row));
                ASSERT_TRUE(tapTile(c.tileName));
            } else {
                ASSERT_TRUE(tap("Edit"));
                ASSERT_TRUE(tap(c.row));
            }
            ASSERT_TRUE(tap("Choose"));
            ASSERT_TRUE(driver.topAlert()) << "asked first: " << driver.dumpScreen();
            EXPECT_FALSE(fs::exists(path(c.arrived))) << "nothing before the password";
            ASSERT_TRUE(answerPassword(typed));
            while (driver.topAlert()) answer("OK");
            // Made a string first, because comparing two char pointers would compare addresses and
            // not the text.
            if (std::string(typed) == "wrong") {
                EXPECT_FALSE(fs::exists(path(c.arrived)));
                ASSERT_TRUE(pickerUp()) << "still open for another try";
                // In the second case the picker still stands inside B, so it goes back to the root
                // before "Cancel".
                if (c.tileName) {
                    ASSERT_TRUE(driver.back());
                }
                ASSERT_TRUE(tap("Cancel"));
                ASSERT_FALSE(pickerUp());
            } else {
                ASSERT_TRUE(settle());
                EXPECT_TRUE(fs::exists(path(c.arrived)));
            }
        }
    }
}

TEST_F(AlbumPicker, ADestinationPickerLeavesOutLibraryAlbumsThatTakeNoContent) {
    libraryAlbum("Trip", 1, 1);
    picture(".A/a.jpg");
    show();
    const auto rootRows = rowTexts(1);
    // The list itself must show the album first; otherwise its absence from the destination picker
    // would prove nothing.
    ASSERT_NE(std::find(rootRows.begin(), rootRows.end(), "Videos(1)"), rootRows.end())
        << ::testing::PrintToString(rootRows);
    auto grid = openAlbum("A (1)");
    ASSERT_TRUE(grid);

    ASSERT_TRUE(tap("+"));
    ASSERT_TRUE(pickerTop());
    const auto sourceRows = rowsOf(pickerTop(), 1);
    EXPECT_NE(std::find(sourceRows.begin(), sourceRows.end(), "Videos(1)"), sourceRows.end())
        << "a source may be any album";
    ASSERT_TRUE(tap("Cancel"));
    ASSERT_FALSE(pickerUp());

    ASSERT_TRUE(holdTile("a"));
    ASSERT_TRUE(tap("Copy.png"));
    ASSERT_TRUE(pickerTop());
    // The whole list is compared, so an extra row or another order fails too. One picture and one
    // video give 2 in both rows, and "Videos(1)", seen in the source picker, is gone.
    EXPECT_EQ(rowsOf(pickerTop(), 1), (std::vector<std::string>{"All Photos(2)", "Trip(2)"}));
}

TEST_F(AlbumPicker, AllPhotosChosenAsDestinationImportsIntoTheLibraryAndLeavesTheAlbumAsItWas) {
    libraryAlbum("Trip", 1);
    picture(".A/a.jpg");
    show();
    auto grid = openAlbum("A (1)");
    ASSERT_TRUE(grid);
    // The starting count, so that the 2 expected at the end means exactly one import.
    ASSERT_EQ(library->fetchAssets().size(), 1u);

    ASSERT_TRUE(holdTile("a"));
    ASSERT_TRUE(tap("Copy.png"));
    ASSERT_TRUE(tap("All Photos(1)")) << driver.dumpScreen();
    ASSERT_TRUE(tap("Choose"));
    ASSERT_TRUE(settle()) << driver.dumpScreen();
    // The picture went into the library, into no album of its own; the album holds what it held.
    EXPECT_EQ(library->fetchAssets().size(), 2u);
    std::vector<std::string> inAlbum;
    // Directory order is not fixed, which does no harm here as a single name is expected; a second
    // copy under whatever name would make the list longer.
    for (auto& e : fs::directory_iterator(path(".A"))) inAlbum.push_back(e.path().filename().string());
    EXPECT_EQ(inAlbum, std::vector<std::string>{"a.jpg"}) << "no copy pasted beside the original";
}

}  // namespace
