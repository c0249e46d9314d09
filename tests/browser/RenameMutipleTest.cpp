// RenameMutipleTest.cpp — the rename-many form and the new-folder form: every name is checked
// before anything changes, swaps pass through temporary names with each lock staying on its item,
// and a save that fails or is cancelled halfway is undone completely.
#include <filesystem>

#include "BrowserScreenFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "FileSystemFaults.h"
#include "TestFiles.h"
#include "browser/RenameMutipleController.h"

using namespace browser_test;

namespace {

// Directory iteration has no set order, so the names are sorted to compare with a literal list. A
// leftover temporary item in the folder would show up as an extra name.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Renames with rename(2) and fails the n-th rename (counted from 0), and the one of failAgainAt;
// records every call and the count each save ends with.
struct FailingDelegate : RenameMutipleDelegate {
    std::string folder;
    // Both count from 0 against `calls`, so -1 matches no call and means that nothing fails.
    int failAt = -1, failAgainAt = -1;
    int calls = 0;
    std::vector<std::string> log;
    std::vector<int64_t> finished;
    void finishedMutipleAction(int64_t count) override { finished.push_back(count); }
    // For a creation `p` is a bare name and is looked up inside `folder`; otherwise it is already
    // a full path.
    bool isExists(const std::string& p, bool isCreate) override {
        return BrowserScreenTest::exists(isCreate ? folder + "/" + p : p);
    }
    bool isDirectory(const std::string& p) override { return fs::is_directory(p); }
    std::string listedFolder() override { return folder; }
    bool createFolder(const std::string& name, const std::string&, platform::Error* error) override {
        // The counter moves on before the outcome is known, so a failed call uses up its number
        // too. Folder creations and renames share the one count.
        if (calls++ == failAt) return platform::setError(error, platform::Error::posix(EIO, name));
        return fs::create_directory(folder + "/" + name);
    }
    bool renameFile(const std::string& newName, const std::string& oldName, const std::string&, bool,
                    const std::string& directory, platform::Error* error) override {
        // Logged ahead of the failure check, so the log printed by a failing test also shows the
        // refused renames and those of the undo.
        log.push_back(oldName + ">" + newName);
        if (const int call = calls++; call == failAt || call == failAgainAt)
            return platform::setError(error, platform::Error::posix(EIO, oldName));
        // rename(2) silently replaces an existing file, so a swap done without a temporary name
        // would lose one file's content here, and the content checks would notice.
        return ::rename((directory + "/" + oldName).c_str(), (directory + "/" + newName).c_str()) == 0;
    }
};

class RenameFormTest : public BrowserScreenTest {
public:
    void SetUp() override {
        BrowserScreenTest::SetUp();
        workIn("Files");
    }
    // Null when the top screen is not a rename form; waitClosed relies on this to see that the
    // form has gone.
    std::shared_ptr<RenameMutipleController> form() const {
        return std::dynamic_pointer_cast<RenameMutipleController>(driver.topViewController());
    }
    // The form for the selected items, through the sheet's "Rename" row.
    std::shared_ptr<RenameMutipleController> openRename(const std::vector<std::string>& names) {
        // The result can be null although the row was answered: for locked items the passwords are
        // asked first, and the caller has to fetch the form again with form() afterwards.
        select(names);
        EXPECT_TRUE(driver.tapBarItem("Action"));
        EXPECT_TRUE(answer(FileBundleLocalizedString("Rename")));
        return form();
    }
    // A form on its own in the window, with a stand-in delegate, working on the main thread.
    std::shared_ptr<RenameMutipleController> showForm(std::shared_ptr<RenameMutipleDelegate> d,
                                                      const std::vector<std::string>& paths) {
        // Everything is set before the mount. Working on the main thread lets a test call save(),
        // pump once and look at the outcome, with no waiting for a background job.
        auto f = RenameMutipleController::instance();
        f->setRenameDelegate(std::move(d));
        f->setIsMainThread(true);
        f->setFilesName(paths);
        mount(f);
        return f;
    }
    // A tag is a field's base constant plus the index of its group, so kNameFieldTag + 1 is the
    // name field of the second item.
    bool type(int64_t tag, const std::string& text) {
        bool ok = driver.typeIntoTag(tag, text);
        driver.pump();
        return ok;
    }
    bool done() {
        bool ok = driver.tapBarItem("Done");
        driver.pump();
        return ok;
    }
    // The form leaving the screen is not enough, since work may still be running; both must be
    // over before the files are looked at. False after ten seconds.
    bool waitClosed() {
        return driver.runUntil([&] { return !form() && !anyExecuting(); }, 10);
    }
};

}  // namespace

TEST_F(RenameFormTest, SwappingTwoLockedFilesKeepsEachLockOnItsItem) {
    write("A.txt", "a");
    write("B.txt", "b");
    lock("A.txt", "pa");
    lock("B.txt", "pb");
    show();
    auto f = openRename({"A.txt", "B.txt"});
    ASSERT_EQ(alertTag(), FileManagerController::kRenameTag);
    // The passwords are asked one item at a time in the order of the selection, A.txt before
    // B.txt, and the form opens after the second.
    ASSERT_TRUE(answerPassword("pa"));
    ASSERT_TRUE(answerPassword("pb"));
    f = form();
    ASSERT_TRUE(f) << driver.dumpScreen();
    EXPECT_EQ(f->numberOfGroups(), 2);
    EXPECT_EQ(f->nameView(0)->tField()->text(), "A");
    EXPECT_EQ(f->nameView(0)->extField()->text(), "txt");
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, "B"));
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 1, "A"));
    ASSERT_TRUE(done());
    ASSERT_TRUE(waitClosed()) << driver.dumpScreen();
    // Content and password must cross together: the file holding "a" was locked with "pa", so
    // after the swap B.txt has both. A lock that stayed with its path would leave "pa" on A.txt.
    EXPECT_EQ(fixtures::readText(path("A.txt")), "b");
    EXPECT_EQ(fixtures::readText(path("B.txt")), "a");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("A.txt")).value_or(""), "pb");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("B.txt")).value_or(""), "pa");
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"A.txt", "B.txt"})) << "no temporary name is left";
    EXPECT_FALSE(screen->isEditing());
}

TEST_F(RenameFormTest, NamesAreCheckedBeforeAnythingChanges) {
    write("a.txt");
    write("other.txt");
    folder("F");
    show();
    auto f = openRename({"a.txt", "F"});
    ASSERT_TRUE(f);
    // Group 0 is the file a.txt and group 1 the folder F. "other" clashes with other.txt on disk,
    // while "b" plus "txt" clashes with the folder's new name "b.txt", which exists nowhere yet
    // and can only be found by comparing the new names with each other.
    struct Case {
        std::string file, folder, password, confirm, key;
    } cases[] = {
        {"x/y", "F", "", "", "NameNotValid"}, {"..", "F", "", "", "NameNotValid"},
        {"a", "   ", "", "", "NameNotNull"},  {"other", "G", "", "", "FileExists"},
        {"b", "b.txt", "", "", "FileExists"}, {"b", "G", "p", "q", "PasswordNotEqualConfirm"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, c.file)) << c.file << driver.dumpScreen();
        // For ".." the extension is emptied so that the whole name is ".."; with "txt" it would
        // become "...txt", an ordinary file name.
        ASSERT_TRUE(type(RenameMutipleController::kExtensionFieldTag + 0, c.file == ".." ? "" : "txt"));
        // The same form stays open for all the cases, so every field is typed again each round;
        // otherwise a value from the case before could cause the alert.
        ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 1, c.folder));
        ASSERT_TRUE(type(RenameMutipleController::kPasswordFieldTag + 1, c.password));
        ASSERT_TRUE(type(RenameMutipleController::kConfirmFieldTag + 1, c.confirm));
        ASSERT_TRUE(done());
        // The check may end after the tap returns, so this waits until the alert is up and the
        // form is no longer busy before reading the message.
        driver.runUntil(
            [&] {
                auto shown = form();
                return driver.topAlert() != nullptr && shown && !shown->isSearching();
            },
            10);
        EXPECT_EQ(alertMessage(), FileBundleLocalizedString(c.key)) << c.file << " " << c.folder;
        ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
        EXPECT_TRUE(form()) << "the form stays";
        EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"F", "a.txt", "other.txt"}));
    }
}

TEST_F(RenameFormTest, AFailureHalfwayUndoesEveryStepIncludingTheTemporaryNames) {
    write("A.txt", "a");
    write("B.txt", "b");
    write("C.txt", "c");
    auto d = std::make_shared<FailingDelegate>();
    d->folder = docs;
    // These are calls 0 to 3. The undo goes through the same delegate and counts on from 4, so
    // none of its renames is refused and all three files can get their names back.
    d->failAt = 3;  // A -> temporary, B -> A, C -> D, then the temporary -> B fails
    auto f = showForm(d, {path("A.txt"), path("B.txt"), path("C.txt")});
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, "B"));
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 1, "A"));
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 2, "D"));
    f->save();
    driver.pump();
    // Names alone would not tell a finished swap from an undone one, as A.txt and B.txt exist
    // either way; the contents read below settle it.
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"A.txt", "B.txt", "C.txt"})) << ::testing::PrintToString(d->log);
    EXPECT_EQ(fixtures::readText(path("A.txt")), "a");
    EXPECT_EQ(fixtures::readText(path("B.txt")), "b");
    EXPECT_EQ(fixtures::readText(path("C.txt")), "c");
    EXPECT_FALSE(f->isSearching()) << "the overlay is gone";
    ASSERT_TRUE(f->noticeLbl()) << "the failure is told";
    EXPECT_NE(f->noticeLbl()->text().find(":"), std::string::npos) << "name:reason";
}

// A step the undo cannot take back (its old name taken meanwhile, say) is not left unsaid behind
// the failure: the notice names it as it now is, and the opener lists again.
TEST_F(RenameFormTest, AStepThatCannotBeUndoneIsSaidAndTheOpenerListsAgain) {
    write("A.txt", "a");
    write("B.txt", "b");
    auto d = std::make_shared<FailingDelegate>();
    d->folder = docs;
    d->failAt = 1;       // A -> C, then B -> D fails
    // Call 0 is A to C, call 1 the refused B to D, and call 2 the undo's C to A, refused as well.
    // C.txt therefore keeps its new name.
    d->failAgainAt = 2;  // and C cannot be put back as A
    auto f = showForm(d, {path("A.txt"), path("B.txt")});
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, "C"));
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 1, "D"));
    f->save();
    driver.pump();
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"B.txt", "C.txt"})) << ::testing::PrintToString(d->log);
    ASSERT_TRUE(f->noticeLbl()) << "the failure is told";
    const std::string told = f->noticeLbl()->text();
    // rfind at position 0 tests for a prefix: the item whose rename failed comes first, and the
    // step that could not be undone is told after it.
    EXPECT_EQ(told.rfind("B.txt:", 0), 0u) << told;
    EXPECT_NE(told.find("“C.txt” could not be put back as “A.txt”."), std::string::npos) << told;
    // A single report with a count of 1, for the one item left under a new name.
    EXPECT_EQ(d->finished, std::vector<int64_t>{1}) << "the opener lists again";
    EXPECT_TRUE(form()) << "the form stays";
}

TEST_F(RenameFormTest, NewFoldersSkipEmptyGroupsAndLockWithTheirPassword) {
    show();
    ASSERT_TRUE(driver.tapBarItem("NewFolder.png"));
    driver.pump();
    auto f = form();
    ASSERT_TRUE(f) << driver.dumpScreen();
    EXPECT_EQ(f->title(), FileBundleLocalizedString("CreateFolder"));
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, "One"));
    // Return in the last group adds a group whose field takes the keyboard.
    f->nameView(0)->tField()->pressReturn();
    driver.pump();
    ASSERT_EQ(f->numberOfGroups(), 2);
    // The group's view is checked for null before it is asked whether it is being edited.
    ASSERT_TRUE(f->nameView(1) && f->nameView(1)->isEditing());
    // Return on the still empty group 1 adds another, which leaves a nameless group between "One"
    // and "Two". Saving must pass over it and create just two folders.
    f->nameView(1)->tField()->pressReturn();
    driver.pump();
    ASSERT_EQ(f->numberOfGroups(), 3);
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 2, "Two"));
    ASSERT_TRUE(type(RenameMutipleController::kPasswordFieldTag + 2, "s"));
    ASSERT_TRUE(type(RenameMutipleController::kConfirmFieldTag + 2, "s"));
    ASSERT_TRUE(done());
    ASSERT_TRUE(waitClosed()) << driver.dumpScreen();
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"One", "Two"}));
    // No password was typed for "One", so it must come out unlocked although "Two" is locked in
    // the same save.
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("One")));
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("Two")).value_or(""), "s");
    EXPECT_TRUE(rowOf("Two")) << driver.dumpScreen();
}

TEST_F(RenameFormTest, ARenamedFolderTakesTheCachedPicturesOfItsContentsAlong) {
    write("F/pic.jpg");
    // Taken while the folder is still called F, because the cache's place follows from the
    // picture's path and the old one is needed for the last check.
    const std::string before = ThumbnailCache::getThumbFileDirectory(path("F/pic.jpg"), false, true);
    ASSERT_FALSE(before.empty());
    show();
    auto f = openRename({"F"});
    ASSERT_TRUE(f) << driver.dumpScreen();
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, "G"));
    ASSERT_TRUE(done());
    ASSERT_TRUE(waitClosed()) << driver.dumpScreen();
    ASSERT_TRUE(exists(path("G/pic.jpg")));
    const std::string after = ThumbnailCache::getThumbFileDirectory(path("G/pic.jpg"), false, false);
    EXPECT_TRUE(exists(after)) << "the contents' cache moved with the folder";
    EXPECT_FALSE(exists(before)) << "nothing stays under the old name for a later folder of that name";
}

// A save that is undone leaves what hangs on the items' paths as it was: the bookmark of a text in
// a renamed folder is there again once the folder has its old name back. Lk is a mount point, which
// the file system will not rename: its rename fails after Dst's.
TEST_F(RenameFormTest, AnUndoneRenameLeavesTheBookmarksAsTheyWere) {
    // Skipped, not failed, where mounting is impossible: without the mount nothing would refuse
    // the second rename and there would be no undo to test.
    if (!testfaults::canMount()) GTEST_SKIP() << "a folder that will not be renamed needs a mount of its own here";
    write("Dst/n.txt", "n");
    write("Lk/l.txt", "l");
    CommonUtil::saveBookMarkPath(path("Dst/n.txt"), 18, 240, false);
    CommonUtil::saveBookMarkPath(path("Lk/l.txt"), 12, 60, false);
    // Declared after the files and bookmarks are written, and kept in a local so that Lk stays
    // pinned through the save and the checks. The assertion below stops the test if the pinning
    // did not take effect.
    testfaults::ReadOnlyFolder pinned(path("Lk"));
    ASSERT_TRUE(pinned.effective()) << pinned.whyNot();
    show();
    // The order matters: Dst is renamed first and succeeds, then Lk fails, which gives the undo a
    // finished step to take back. The other way round nothing would have changed yet.
    auto f = openRename({"Dst", "Lk"});
    ASSERT_TRUE(f) << driver.dumpScreen();
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 0, "Dst2"));
    ASSERT_TRUE(type(RenameMutipleController::kNameFieldTag + 1, "Lk2"));
    ASSERT_TRUE(done());
    // waitClosed would not do here, as the form stays open after a failure; the end shows as no
    // running job and a form that is no longer busy.
    ASSERT_TRUE(driver.runUntil(
        [&] {
            auto shown = form();
            return !anyExecuting() && shown && !shown->isSearching();
        },
        10))
        << driver.dumpScreen();
    f = form();
    ASSERT_TRUE(f && f->noticeLbl()) << "the failure is told";
    EXPECT_EQ(f->noticeLbl()->text().rfind("Lk:", 0), 0u) << f->noticeLbl()->text();
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"Dst", "Lk"}));
    for (const char* text : {"Dst/n.txt", "Lk/l.txt"}) {
        const auto mark = CommonUtil::getBookMarkByPath(path(text));
        ASSERT_TRUE(mark) << text << " lost its bookmark";
    }
    // The 240 given to saveBookMarkPath comes back as the scroll position, so the bookmark must
    // return with its content and not merely exist.
    EXPECT_EQ(CommonUtil::getBookMarkByPath(path("Dst/n.txt"))->at(CommonUtil::kRecordScrollYKey).integerValue(), 240);
}
