// PickersTest.cpp — the folder picker, the file picker and the file-and-folder picker as an opener
// sees them: the answers of Done and Cancel, the shared selection, the check boxes, and the
// password prompts in front of a locked folder or of marking anything locked.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "browser/pickers/PickDirectoryController.h"
#include "browser/pickers/PickFileAndDirectoryController.h"
#include "browser/pickers/PickFileOnlyController.h"
#include "platform/ui/views/TableViewCell.h"

using namespace browser_test;

namespace {

// The opener is the side that asks for a choice: pickers mark items in its `rows`, and their
// answers land in `folders` or `files`. A test lays out files and locks, opens a picker over a
// browser screen, and then acts on the level on top, since entering a folder pushes a further
// level. Marks can be read from `rows` at any moment, while an answer is recorded only when the
// picker calls back. The last test comes from the other side: a browser opens the picker itself
// and receives the folder.
struct Opener : PickDirectoryDelegate {
    std::vector<std::string> rows;
    std::vector<std::pair<std::string, int64_t>> folders;
    std::vector<std::vector<std::string>> files;
    void selectDirectory(const std::string& rel, int64_t tag) override { folders.emplace_back(rel, tag); }
    // The picker gets a pointer to the live list, not a copy, so a mark shows here at once and a
    // change made here is seen by the picker. The opener has to outlive the picker for that.
    std::vector<std::string>* selectedRows() override { return &rows; }
    void onPickerFiles(const std::vector<std::string>& paths, int64_t) override { files.push_back(paths); }
};

class PickersTest : public BrowserScreenTest {
public:
    // Delegate, tag and folder are set before the picker is presented; the empty folder stands for
    // Documents itself. The opener is not renewed, so marks left by one picker are still there
    // when a test opens the next.
    template <class P>
    std::shared_ptr<P> open(int64_t tag = 7) {
        auto picker = P::instance();
        picker->setDelegate(opener);
        picker->setTag(tag);
        picker->setFolder("");
        // The picker is presented by a browser screen, as an opener does.
        show();
        // The navigation controller gives the picker its bar buttons and a stack onto which
        // entered folders are pushed.
        screen->myPresentModalViewController(platform::ui::NavigationController::create(picker), false);
        driver.pump();
        return picker;
    }
    // Null when the screen on top is not a picker. `hasDone` allows for that, but `rowIn` and the
    // helpers built on it need a picker level on top.
    std::shared_ptr<PickFileBaseDirectory> level() const {
        return std::dynamic_pointer_cast<PickFileBaseDirectory>(driver.topViewController());
    }
    // The search goes through the level's sections by file name and takes the first match. An
    // unknown name gives nullopt, which makes `tapName` and `check` return false without a tap.
    std::optional<platform::ui::IndexPath> rowIn(const std::string& name) const {
        auto s = level();
        for (size_t sec = 0; sec < s->sectionsArray().size(); ++sec)
            for (size_t r = 0; r < s->sectionsArray()[sec].size(); ++r)
                if (FileUtil::getFileName(s->sectionsArray()[sec][r]) == name)
                    return platform::ui::IndexPath{int64_t(sec), int64_t(r)};
        return std::nullopt;
    }
    // This taps the row itself and `check` taps its check box; for a folder the two can mean
    // different things. Both run the main loop afterwards, so pushed levels and prompts are in
    // place on return.
    bool tapName(const std::string& name) {
        auto ip = rowIn(name);
        bool ok = ip && driver.tapRow(ip->section, ip->row);
        driver.pump();
        return ok;
    }
    bool check(const std::string& name) {
        auto ip = rowIn(name);
        bool ok = ip && driver.tapAccessory(ip->section, ip->row);
        driver.pump();
        return ok;
    }
    // "checkbox.png", "uncheckbox.png" or "" for a row without a check box.
    std::string box(const std::string& name) const {
        // A name that is not listed also gives "", so that answer alone does not prove the row
        // exists.
        auto ip = rowIn(name);
        auto cell = ip ? driver.table()->cellForRowAtIndexPath(*ip) : nullptr;
        auto b = cell ? std::dynamic_pointer_cast<platform::ui::Button>(cell->accessoryView()) : nullptr;
        if (!b) return "";
        return b->image().name;
    }
    bool hasDone() const { return level() && level()->navigationItem().rightBarButtonItem() != nullptr; }

    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
};

}  // namespace

// Documents itself is answered as "" and a nested folder as "a/b", without a leading slash. The
// tag 42 differs from the default 7, so a tag that was not handed on would show.
TEST_F(PickersTest, FolderPickerAnswersTheShownFolderRelativeToDocuments) {
    folder("a/b");
    auto first = open<PickDirectoryController>(42);
    EXPECT_TRUE(first->navigationItem().leftBarButtonItem()) << "the first level can be cancelled";
    ASSERT_TRUE(driver.tapBarItem("Done")) << driver.dumpScreen();
    ASSERT_EQ(opener->folders.size(), 1u);
    EXPECT_EQ(opener->folders[0], (std::pair<std::string, int64_t>{"", 42}));
    EXPECT_EQ(driver.topViewController(), screen) << "Done closes the picker";

    open<PickDirectoryController>(42);
    ASSERT_TRUE(tapName("a"));
    EXPECT_FALSE(level()->navigationItem().leftBarButtonItem()) << "a pushed level has no Cancel";
    ASSERT_TRUE(tapName("b"));
    EXPECT_EQ(level()->tag(), 42) << "every level carries the opener's tag";
    ASSERT_TRUE(driver.tapBarItem("Done"));
    ASSERT_EQ(opener->folders.size(), 2u);
    EXPECT_EQ(opener->folders[1].first, "a/b");
}

TEST_F(PickersTest, ALockedFolderAsksBeforeItOpensAndAWrongAnswerNamesIt) {
    folder("A/in");
    lock("A", "pw");
    auto first = open<PickDirectoryController>();
    ASSERT_TRUE(tapName("A"));
    EXPECT_EQ(alertTag(), PickFileBaseDirectory::kEnterLockedTag);
    ASSERT_TRUE(answerPassword("nope"));
    // The message names the folder by its path below Documents, with a leading slash. It has to be
    // closed before the row can be tapped again.
    EXPECT_EQ(alertMessage(), "'/A' " + FileBundleLocalizedString("PasswordIsError")) << driver.dumpScreen();
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    // Comparing the controllers themselves shows that no new level was pushed, even one that looks
    // the same.
    EXPECT_EQ(level(), first) << "a wrong password opens nothing";
    // The folder asks afresh at each tap: after a wrong password, after a Cancel, and before the
    // right one lets it open.
    ASSERT_TRUE(tapName("A"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    EXPECT_EQ(level(), first);
    ASSERT_TRUE(tapName("A"));
    ASSERT_TRUE(answerPassword("pw"));
    EXPECT_EQ(level()->fullFolderPath(), path("A"));
}

TEST_F(PickersTest, FilePickerMarksFilesOnlyAndShowsDoneWhileSomethingIsMarked) {
    write("x.txt");
    write("y.txt");
    write("sub/z.txt");
    // This mark lies outside the shown folder and still counts, because Done depends on the whole
    // shared list and not on the rows in view.
    opener->rows = {"/elsewhere/kept.txt"};
    open<PickFileOnlyController>();
    EXPECT_TRUE(hasDone()) << "an opener's earlier marks count";
    opener->rows.clear();
    // The list was emptied behind the picker's back, so the appearance call is made by hand to
    // have the Done button worked out again.
    level()->viewWillAppear(false);
    EXPECT_FALSE(hasDone());
    EXPECT_EQ(box("sub"), "") << "a folder has no check box in the file picker";
    EXPECT_EQ(box("x.txt"), "uncheckbox.png");

    ASSERT_TRUE(tapName("x.txt"));
    EXPECT_EQ(opener->rows, std::vector<std::string>{path("x.txt")});
    EXPECT_EQ(box("x.txt"), "checkbox.png");
    EXPECT_TRUE(hasDone());
    // The row tap set the mark and the check box takes it away, so for a file both act on the same
    // mark.
    ASSERT_TRUE(check("x.txt")) << driver.dumpScreen();
    EXPECT_TRUE(opener->rows.empty());
    EXPECT_FALSE(hasDone()) << "Done goes with the last mark";

    // One button changes its image with the state: it offers to select all until everything
    // markable is marked, and then to deselect.
    ASSERT_TRUE(driver.tapBarItem("SelectAll.png")) << driver.dumpScreen();
    EXPECT_EQ(opener->rows, (std::vector<std::string>{path("x.txt"), path("y.txt")})) << "folders are left out";
    ASSERT_TRUE(driver.tapBarItem("DeselectAll.png"));
    EXPECT_TRUE(opener->rows.empty());

    ASSERT_TRUE(tapName("sub"));
    EXPECT_EQ(level()->fullFolderPath(), path("sub")) << "a tap on a folder enters it";
    ASSERT_TRUE(tapName("z.txt"));
    ASSERT_TRUE(driver.tapBarItem("Done"));
    // Done on a pushed level answers once for the whole picker. The opener copied the paths in its
    // callback, so they remain after the shared list is emptied.
    ASSERT_EQ(opener->files.size(), 1u);
    EXPECT_EQ(opener->files[0], std::vector<std::string>{path("sub/z.txt")});
    EXPECT_TRUE(opener->rows.empty()) << "Done empties the shared selection";

    // Here Cancel leaves the marks in place; the file-and-folder picker in the next test empties
    // them instead.
    open<PickFileOnlyController>();
    ASSERT_TRUE(tapName("y.txt"));
    ASSERT_TRUE(driver.tapBarItem("Cancel"));
    EXPECT_EQ(opener->rows, std::vector<std::string>{path("y.txt")}) << "Cancel keeps the opener's selection";
}

TEST_F(PickersTest, FileAndFolderPickerMarkingAFolderDropsWhatIsMarkedInside) {
    write("a/x.txt");
    write("b.txt");
    open<PickFileAndDirectoryController>();
    EXPECT_EQ(box("a"), "uncheckbox.png");
    // An unmarked folder is entered by a tap on its row, while its check box marks it.
    ASSERT_TRUE(tapName("a"));
    ASSERT_TRUE(tapName("x.txt"));
    EXPECT_EQ(opener->rows, std::vector<std::string>{path("a/x.txt")});
    ASSERT_TRUE(driver.back());
    driver.pump();
    // Marking "a" covers all it holds, so "a/x.txt" is dropped and the list has only the folder.
    // Otherwise the same file would be handed over twice.
    ASSERT_TRUE(check("a"));
    EXPECT_EQ(opener->rows, std::vector<std::string>{path("a")});
    auto here = level();
    ASSERT_TRUE(tapName("a"));
    EXPECT_EQ(level(), here) << "a tap on a marked folder unmarks it instead of entering it";
    EXPECT_TRUE(opener->rows.empty());
    ASSERT_TRUE(check("b.txt"));
    ASSERT_TRUE(check("a"));
    ASSERT_TRUE(driver.tapBarItem("Done"));
    ASSERT_EQ(opener->files.size(), 1u);
    // The answer keeps the order of marking, b.txt before a, not the order of the listing.
    EXPECT_EQ(opener->files[0], (std::vector<std::string>{path("b.txt"), path("a")}));
    EXPECT_TRUE(opener->rows.empty());

    open<PickFileAndDirectoryController>();
    ASSERT_TRUE(check("b.txt"));
    ASSERT_TRUE(driver.tapBarItem("Cancel"));
    EXPECT_TRUE(opener->rows.empty()) << "Cancel empties the opener's selection";
}

TEST_F(PickersTest, MarkingAskesEveryLockedItemBelowAndSelectAllAsksToo) {
    // A itself is not locked; only the folder inside it and the file beside it are. Both ways of
    // marking therefore have to look below the item that is marked.
    write("A/in/secret.txt");
    write("A/plain.txt");
    write("top.txt");
    lock("A/in", "pi");
    lock("top.txt", "pt");
    open<PickFileAndDirectoryController>();
    // The check box of an unlocked folder with a locked folder inside.
    ASSERT_TRUE(check("A"));
    EXPECT_EQ(alertTag(), PickFileBaseDirectory::kCheckLockedTag);
    // The title names the locked item inside, not the folder whose box was pressed, so the user
    // knows which password is wanted.
    EXPECT_EQ(alertTitle(), "A/in");
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    EXPECT_TRUE(opener->rows.empty()) << "Cancel leaves the folder unmarked";
    ASSERT_TRUE(check("A"));
    ASSERT_TRUE(answerPassword("pi"));
    EXPECT_EQ(opener->rows, std::vector<std::string>{path("A")});
    ASSERT_TRUE(check("A"));
    EXPECT_TRUE(opener->rows.empty()) << "unmarking asks nothing";

    // Select all asks for each locked item it would mark, as taps do; a wrong one marks nothing.
    ASSERT_TRUE(driver.tapBarItem("SelectAll.png"));
    // The questions come one at a time, first for A/in inside A, then for top.txt.
    ASSERT_EQ(alertTag(), PickFileBaseDirectory::kCheckLockedTag);
    ASSERT_TRUE(answerPassword("pi"));
    ASSERT_EQ(alertTag(), PickFileBaseDirectory::kCheckLockedTag);
    EXPECT_EQ(alertTitle(), "top.txt");
    // The first password was right, but the selection is made as a whole: one wrong answer leaves
    // A unmarked too.
    ASSERT_TRUE(answerPassword("wrong"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    EXPECT_TRUE(opener->rows.empty());
    ASSERT_TRUE(driver.tapBarItem("SelectAll.png")) << "the button is still the select-all one";
    // Both passwords are asked again, as the right answer from the failed attempt is not
    // remembered.
    ASSERT_TRUE(answerPassword("pi"));
    ASSERT_TRUE(answerPassword("pt"));
    // The two marks are A and top.txt; the items inside A are covered by it.
    EXPECT_EQ(opener->rows.size(), 2u);
    EXPECT_TRUE(driver.tapBarItem("DeselectAll.png"));
    EXPECT_TRUE(opener->rows.empty());
}

TEST_F(PickersTest, ExtractAsOpensTheFolderPickerAndItsAnswerReachesTheBrowser) {
    // The override records the chosen folder in place of the browser's own handling, so nothing is
    // extracted and "PK" is enough content for the file.
    struct Extracting : Browser {
        std::vector<std::string> chosen;
        void selectDirectory(const std::string& rel, int64_t) override { chosen.push_back(rel); }
    };
    write("one.zip", "PK");
    folder("dest");
    auto b = show(std::make_shared<Extracting>(), "");
    ASSERT_TRUE(tapItem("one.zip"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Extract As..."))) << driver.dumpScreen();
    ASSERT_TRUE(std::dynamic_pointer_cast<PickDirectoryController>(driver.topViewController())) << driver.dumpScreen();
    ASSERT_TRUE(tapName("dest"));
    ASSERT_TRUE(driver.tapBarItem("Done"));
    EXPECT_EQ(b->chosen, std::vector<std::string>{"dest"});
    // The picker has closed itself, and the same browser that opened it is on top again.
    EXPECT_EQ(driver.topViewController(), b);
}
