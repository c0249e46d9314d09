// FileManagerControllerTest.cpp — the browser core as a user meets it: the sheets offer the rows
// the selection allows, the order button starts by the display type and flips, select all,
// the title of Open-in's folder, opening folders and files (after the password of a locked one),
// and the later subsystems' screens or a plain "not available yet" notice.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "browser/ShowItemsIcon.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

using namespace browser_test;
using namespace platform::ui;

namespace {

// The titles come back in the order of the keys, and the sheet checks compare whole vectors, so a
// row that is missing, extra or out of place fails the case.
std::vector<std::string> localized(std::initializer_list<const char*> keys) {
    std::vector<std::string> out;
    for (auto k : keys) out.push_back(FileBundleLocalizedString(k));
    return out;
}

// An editor that records what it was asked to open.
struct FakeEditor : IBrowserEditorService {
    // Grows by one for each createEditor call, so its size tells how often something was opened
    // and its last entry what was opened.
    std::vector<EditorRequest> requests;
    // Hands back a bare screen, so the browser has something to present. A test that goes on using
    // the browser afterwards has to dismiss it first.
    std::shared_ptr<ViewController> createEditor(const EditorRequest& r) override {
        requests.push_back(r);
        auto screen = std::make_shared<ViewController>();
        screen->setTitle("Editor " + FileUtil::getFileName(r.path));
        return screen;
    }
};

}  // namespace

// Each case brings the screen to one kind of selection, opens the sheet, and compares its tag and
// its complete row list before closing it with Cancel.
TEST_F(BrowserScreenTest, SheetRowsFollowTheSelection) {
    write("notes.txt");
    write("photo.png");
    folder("Album");
    write("a.zip");
    write("b.zip");
    write("locked.txt");
    lock("locked.txt", "pw");
    struct Case {
        const char* what;
        // Takes the fixture as a parameter because the lambdas capture nothing. It returns void,
        // which the ASSERT macros need; a failed ASSERT leaves just the lambda, and the loop body
        // carries on with its own checks.
        std::function<void(BrowserScreenTest&)> select;
        // Localized titles in the order the sheet shows them, with Cancel last.
        std::vector<std::string> rows;
        int64_t tag;
    };
    const Case cases[] = {
        {"nothing selected: the no-edit sheet",
         [](BrowserScreenTest& t) { ASSERT_TRUE(t.driver.tapBarItem("Action")); },
         {FileBundleLocalizedString("PhotoLibrary"), FileBundleLocalizedString("Bookmarks"),
          FileBundleLocalizedString("Property"), FileBundleLocalizedString("Cancel")},
         FileManagerController::kNoEditSheetTag},
        {"one file by long press", [](BrowserScreenTest& t) { ASSERT_TRUE(t.longPress("notes.txt")); },
         localized({"Copy", "Copy To...", "Cut", "Cut To...", "Email", "Rename", "Delete", "Zip", "Sharing",
                    "Open In...", "Property", "Cancel"}),
         FileManagerController::kEditSheetTag},
        {"one picture: it can go to the photo library",
         [](BrowserScreenTest& t) { ASSERT_TRUE(t.longPress("photo.png")); },
         localized({"Copy", "Copy To...", "Cut", "Cut To...", "Email", "Rename", "Delete", "Zip", "Sharing",
                    "Open In...", "ImportToPhotoLibrary", "Property", "Cancel"}),
         FileManagerController::kEditSheetTag},
        {"one folder: nothing that hands out files", [](BrowserScreenTest& t) { ASSERT_TRUE(t.longPress("Album")); },
         localized(
             {"Copy", "Copy To...", "Cut", "Cut To...", "Email", "Rename", "Delete", "Zip", "Property", "Cancel"}),
         FileManagerController::kEditSheetTag},
        {"several in edit mode: no Delete and no Property",
         [](BrowserScreenTest& t) {
             // The folder in this selection is what takes Sharing away: the case below has several
             // files and no folder, and keeps Sharing.
             t.select({"notes.txt", "Album", "photo.png"});
             ASSERT_TRUE(t.driver.tapBarItem("Action"));
         },
         localized({"Copy", "Copy To...", "Cut", "Cut To...", "Email", "Rename", "Zip", "Cancel"}),
         FileManagerController::kEditSheetTag},
        {"only zip archives: no Zip",
         [](BrowserScreenTest& t) {
             // Both items are already archives, so Zip goes. Delete, Property and Open In... are
             // missing here too, as in the mixed selection above.
             t.select({"a.zip", "b.zip"});
             ASSERT_TRUE(t.driver.tapBarItem("Action"));
         },
         localized({"Copy", "Copy To...", "Cut", "Cut To...", "Email", "Rename", "Sharing", "Cancel"}),
         FileManagerController::kEditSheetTag},
        {"a locked file: the same rows, the gate comes after",
         [](BrowserScreenTest& t) { ASSERT_TRUE(t.longPress("locked.txt")); },
         localized({"Copy", "Copy To...", "Cut", "Cut To...", "Email", "Rename", "Delete", "Zip", "Sharing",
                    "Open In...", "Property", "Cancel"}),
         FileManagerController::kEditSheetTag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have ended in edit mode with rows still selected, so each one starts
        // from a screen shown anew.
        show();
        c.select(*this);
        driver.pump();
        EXPECT_EQ(alertTag(), c.tag) << driver.dumpScreen();
        EXPECT_EQ(alertButtons(), c.rows);
        // The sheet has to be closed before the next case, and how Cancel treats the selection is
        // checked right after.
        ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
        EXPECT_FALSE(driver.topAlert());
        // Cancel empties the selection only outside edit mode.
        EXPECT_EQ(screen->selectedRows().empty(), !screen->isEditing());
    }
}

// The toolbar depends on two things, edit mode and a non-empty selection. The steps below take one
// away at a time and expect the no-edit items back each time.
TEST_F(BrowserScreenTest, TheEditToolbarShowsWhileEditingWithASelection) {
    write("a.txt");
    write("b.txt");
    show();
    EXPECT_EQ(screen->toolbarItems(), screen->toolNoEditArray());
    EXPECT_FALSE(screen->toolDictionary().at(FileManagerController::kPasteItem)->isEnabled()) << "nothing to paste";
    select({"a.txt"});
    EXPECT_EQ(screen->toolbarItems(), screen->toolEditArray());
    ASSERT_TRUE(tapItem("a.txt"));  // deselected again
    EXPECT_TRUE(screen->selectedRows().empty());
    // Edit mode is still on here, as Done is tapped further down. The empty selection alone brings
    // back the no-edit items.
    EXPECT_EQ(screen->toolbarItems(), screen->toolNoEditArray());
    // Something must be selected when Done is tapped, or the empty selection checked after it
    // would prove nothing.
    ASSERT_TRUE(tapItem("b.txt"));
    ASSERT_TRUE(driver.tapBarItem("Done"));
    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->selectedRows().empty());
    EXPECT_EQ(screen->toolbarItems(), screen->toolNoEditArray());
}

// For each display type the test reads the starting order from the button's tag, taps the button
// once, and expects the opposite tag and the reversed list.
TEST_F(BrowserScreenTest, TheOrderButtonStartsByDisplayTypeAndFlips) {
    write("a.txt", "1");
    // Two bytes against one in a.txt, so ordering by size has no tie either.
    write("b.txt", "22");
    // Dates of their own: two files written at once may share one, and a tie does not flip.
    ASSERT_TRUE(FileUtil::setFileModifiedDate(platform::Date(1'600'000'000), path("a.txt")));
    ASSERT_TRUE(FileUtil::setFileModifiedDate(platform::Date(1'600'000'100), path("b.txt")));
    // Display type and the tag the button must start with: name and type begin ascending, date and
    // size descending.
    const std::pair<int, int64_t> cases[] = {
        {FileManagerController::kDisplayName, FileManagerController::kOrderAscTag},
        {FileManagerController::kDisplayDate, FileManagerController::kOrderDescTag},
        {FileManagerController::kDisplayType, FileManagerController::kOrderAscTag},
        {FileManagerController::kDisplaySize, FileManagerController::kOrderDescTag},
    };
    for (auto [type, tag] : cases) {
        SCOPED_TRACE(type);
        // Replaces the fixture's own screen, navigation controller, window and driver, so that its
        // helpers work on this screen from here on.
        screen = std::make_shared<Browser>();
        // Set before the screen goes into a window, so the order it starts with is already the one
        // for this type.
        screen->setDisplayType(type);
        nav = NavigationController::create(screen);
        window = Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // The driver works on the window it was made with. Without a new one the taps below would
        // go to the window of the previous round.
        driver = Driver(window);
        EXPECT_EQ(screen->toolButton(FileManagerController::kOrderItem)->tag(), tag);
        EXPECT_EQ(screen->isOrderAsc(), tag == FileManagerController::kOrderAscTag);
        // Joins the sections into one list of names, so the comparison does not depend on how the
        // rows are divided among sections.
        auto flat = [&] {
            std::vector<std::string> names;
            for (auto& sec : screen->sectionsArray())
                for (auto& p : sec) names.push_back(FileUtil::getFileName(p));
            return names;
        };
        // Has to be taken before the tap, because flat() reads the sections as they are at the
        // time of the call.
        const auto before = flat();
        // The button is found by its current tag, so this tap also fails if the button did not
        // start in the expected state.
        ASSERT_TRUE(driver.tapBarItemWithTag(tag));
        const int64_t flipped = tag == FileManagerController::kOrderAscTag ? FileManagerController::kOrderDescTag
                                                                           : FileManagerController::kOrderAscTag;
        EXPECT_EQ(screen->toolButton(FileManagerController::kOrderItem)->tag(), flipped);
        // The check is relative: whatever order came first must come back reversed, so b.txt,
        // a.txt turns into a.txt, b.txt.
        EXPECT_EQ(flat(), std::vector<std::string>(before.rbegin(), before.rend()));
    }
}

// Covers the empty folder first, where there is nothing to select, then a folder with two files
// and a subfolder, where the button must select all and then clear all.
TEST_F(BrowserScreenTest, SelectAllSelectsEveryRowAndAgainNone) {
    folder("empty");
    show("/empty");
    ASSERT_TRUE(driver.tapBarItemWithTag(FileManagerController::kNotAllSelectedTag));
    EXPECT_TRUE(screen->isEditing()) << "select all on an empty folder enters edit mode";
    EXPECT_TRUE(screen->selectedRows().empty());
    // Edit mode is on but nothing is selected, so the toolbar keeps its no-edit items.
    EXPECT_EQ(screen->toolbarItems(), screen->toolNoEditArray());

    write("x/a.txt");
    write("x/b.txt");
    folder("x/c");
    show("/x");
    ASSERT_TRUE(driver.tapBarItemWithTag(FileManagerController::kNotAllSelectedTag));
    // Two files and one folder: subfolders count as rows like files do.
    EXPECT_EQ(screen->selectedRows().size(), 3u);
    // The screen's list of paths and the table's selected rows are read separately, and both must
    // hold the same three items.
    EXPECT_EQ(driver.table()->indexPathsForSelectedRows().size(), 3u);
    EXPECT_EQ(screen->toolbarItems(), screen->toolEditArray());
    // Finding the button by the other tag shows that it changed state when the last row became
    // selected.
    ASSERT_TRUE(driver.tapBarItemWithTag(FileManagerController::kAllSelectedTag));
    EXPECT_TRUE(screen->selectedRows().empty());
    EXPECT_TRUE(driver.table()->indexPathsForSelectedRows().empty());
    // Back to the starting tag, so the next tap would select everything again.
    EXPECT_EQ(screen->toolButton(FileManagerController::kAllSelectItem)->tag(),
              FileManagerController::kNotAllSelectedTag);
}

// The mark belongs to the Inbox at the top level. A folder named inbox further down is an ordinary
// one and gets the usual title, its name and the number of items in it, here 0.
TEST_F(BrowserScreenTest, OpenInsFolderIsMarkedAsNotTheUsers) {
    folder("Inbox");
    folder("x/inbox");
    show("/Inbox");
    EXPECT_EQ(screen->currentTitle(), "Inbox(" + FileBundleLocalizedString("Nopermission") + ")");
    show("/x/inbox");
    EXPECT_EQ(screen->currentTitle(), "inbox(0)");
}

// Walks through an unlocked folder, a locked folder with a file in it, and a locked file. The fake
// editor's request count shows at each stage whether something was opened.
TEST_F(BrowserScreenTest, FoldersPushAndLockedItemsAskBeforeTheyOpen) {
    write("Plain/a.txt");
    write("Secret/b.txt");
    write("diary.txt");
    lock("Secret", "pw");
    lock("diary.txt", "pw");
    auto editor = std::make_shared<FakeEditor>();
    BrowserServices::setEditor(editor);
    show();

    ASSERT_TRUE(tapItem("Plain"));
    // The root screen and the pushed folder. Further down, a size of 1 means that nothing was
    // pushed.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(top()->currentTitle(), "Plain(1)");
    EXPECT_EQ(top()->fullRelativePath(), "/Plain");
    ASSERT_TRUE(driver.back());
    driver.pump();

    // A wrong password names the item and opens nothing; the right one opens it.
    ASSERT_TRUE(tapItem("Secret"));
    // The tag names the action waiting for the password, here opening.
    EXPECT_EQ(alertTag(), FileManagerController::kOpenTag);
    EXPECT_EQ(alertTitle(), "Secret");
    ASSERT_TRUE(answerPassword("nope"));
    EXPECT_EQ(alertMessage(), "'Secret' " + FileBundleLocalizedString("PasswordIsError")) << driver.dumpScreen();
    ASSERT_TRUE(answer("OK"));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The wrong answer unlocked nothing and left no prompt behind, so a second tap starts from the
    // beginning with a new question.
    ASSERT_TRUE(tapItem("Secret"));
    ASSERT_TRUE(answerPassword("pw"));
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    // Inside the opened folder nothing asks again.
    ASSERT_TRUE(tapItem("b.txt"));
    EXPECT_FALSE(driver.topAlert());
    ASSERT_EQ(editor->requests.size(), 1u);
    EXPECT_EQ(editor->requests[0].path, path("Secret/b.txt"));
    // The editor lies over the folder's screen and has to go before the driver can tap back.
    top()->dismissViewController(false);
    ASSERT_TRUE(driver.back());
    driver.pump();

    // A locked file asks as a locked folder does.
    ASSERT_TRUE(tapItem("diary.txt"));
    EXPECT_EQ(alertTag(), FileManagerController::kOpenTag);
    ASSERT_TRUE(answer("Cancel"));
    // Still the one request made for b.txt: Cancel added none.
    EXPECT_EQ(editor->requests.size(), 1u);
    ASSERT_TRUE(tapItem("diary.txt"));
    ASSERT_TRUE(answerPassword("pw"));
    ASSERT_EQ(editor->requests.size(), 2u);
    EXPECT_EQ(editor->requests[1].path, path("diary.txt"));
    EXPECT_FALSE(editor->requests[1].isAddFile);
    // The question was asked for a tapped item, and that item must not stay behind as a selection
    // once the file is open.
    EXPECT_TRUE(screen->selectedRows().empty());
}

TEST_F(BrowserScreenTest, WithoutTheirSubsystemFilesOpenToANotice) {
    write("notes.txt");
    write("book.pdf");
    write("song.mp3");
    show();
    // A file name for each kind and the key of the feature its notice must name. This test sets no
    // editor, so the text file ends in a notice as well.
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "TextEditor"}, {"book.pdf", "DocumentViewer"}, {"song.mp3", "MediaPlayer"}};
    for (auto [name, feature] : cases) {
        ASSERT_TRUE(tapItem(name));
        std::string expected = FileBundleLocalizedString("NotAvailableYet");
        // Puts the feature's title in place of the %@ marker. If the text had no marker, find
        // would return npos and replace would throw std::out_of_range.
        expected.replace(expected.find("%@"), 2, FileBundleLocalizedString(feature));
        ASSERT_TRUE(screen->noticeLbl()) << name;
        EXPECT_EQ(screen->noticeLbl()->text(), expected) << name;
        EXPECT_FALSE(screen->presentedViewController()) << name;
    }
}

TEST_F(BrowserScreenTest, IconTilesSelectRangesFromTheAnchor) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) write(std::string("grid/") + name);
    // Stored before show(), as the screen takes its layout from this setting; the assertion on
    // showItemstype() confirms that it did.
    platform::UserDefaults::standard().setObject(platform::Value(int64_t(1)), "SystemShowItemsOptions");
    show("/grid");
    ASSERT_EQ(screen->showItemstype(), 1);
    auto hold = [&](const std::string& name) {
        // Looks through the views for the icon tile whose path ends in the wanted name. The cast
        // yields null for views of other types, and these are skipped.
        auto tile = driver.findView([&](View& v) {
            auto icon = dynamic_cast<ShowItemsIcon*>(&v);
            return icon && FileUtil::getFileName(icon->filepath()) == name;
        });
        ASSERT_TRUE(tile) << name << "\n" << driver.dumpScreen();
        ASSERT_TRUE(driver.longPress(tile)) << "a finger reaches the tile";
        driver.pump();
    };
    // Gives the names in the order the screen keeps them, so the comparisons below check the order
    // as well as the content.
    auto selected = [&] {
        std::vector<std::string> out;
        for (auto& p : screen->selectedRows()) out.push_back(FileUtil::getFileName(p));
        return out;
    };
    // Outside edit mode a held tile is the selection and the sheet opens.
    hold("c.txt");
    EXPECT_EQ(selected(), std::vector<std::string>{"c.txt"});
    EXPECT_EQ(alertTag(), FileManagerController::kEditSheetTag);
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));

    ASSERT_TRUE(driver.tapBarItem("Edit"));
    hold("b.txt");  // the anchor
    EXPECT_EQ(selected(), std::vector<std::string>{"b.txt"});
    hold("d.txt");  // b..d has unselected tiles: all of it is selected, in order
    EXPECT_EQ(selected(), (std::vector<std::string>{"b.txt", "c.txt", "d.txt"}));
    hold("d.txt");  // the anchor itself: selected once, never twice
    EXPECT_EQ(selected(), (std::vector<std::string>{"b.txt", "c.txt", "d.txt"}));
    // The range starts at d.txt because the last tile held became the anchor. Had the anchor
    // stayed at b.txt, this would have removed b.txt alone and left c.txt and d.txt selected.
    hold("b.txt");  // d..b is all selected: all of it goes
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(driver.topAlert()) << "no sheet while editing";
}

TEST_F(BrowserScreenTest, AnExtractedItemIsScrolledToOnlyByTheScreenOfItsFolder) {
    for (char ch = 'a'; ch <= 'f'; ++ch) write("out/" + std::string(1, ch) + ".txt");
    // The same name as a file in /out, so a screen that compared names without their folders would
    // wrongly select its own e.txt.
    write("elsewhere/e.txt");
    show("/out");
    auto post = [](const std::string& p) {
        // The notification carries the full path of the extracted item as a string; the screen has
        // to work out from it whether the item lies in its folder.
        platform::NotificationCenter::defaultCenter().postNotification(
            FileManagerController::kExtractFinishedNotification, std::string(p));
    };
    post(path("elsewhere/e.txt"));
    driver.pump();
    EXPECT_FALSE(driver.table()->indexPathForSelectedRow()) << "another folder's result";
    // An empty path belongs to no folder and must be ignored without selecting a row.
    post("");
    driver.pump();
    EXPECT_FALSE(driver.table()->indexPathForSelectedRow());
    post(path("out/e.txt"));
    driver.pump();
    EXPECT_EQ(driver.table()->indexPathForSelectedRow(), rowOf("e.txt"));
}
