// FileActionsTest.cpp — copy, cut and paste (of the clipboard and of the device pasteboard's text
// and pictures), delete and the writing of text files, driven as a finger drives them: paste never
// replaces anything, locks travel with their items and never stay behind, a cancelled copy takes
// back exactly what it made, and failures are reported with the clipboard kept.
#include <sys/stat.h>
#include <unistd.h>

#include "BrowserScreenFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "FileSystemFaults.h"
#include "OpenCounter.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Pasteboard.h"

using namespace browser_test;

namespace {

std::optional<std::vector<std::string>> clipboard(bool* isCopy = nullptr) {
    bool copy = true;
    auto list = CommonUtil::getCopySystemPath(copy);
    if (isCopy) *isCopy = copy;
    return list;
}

// A browser whose copies and moves can be held at the n-th item, and that records its status line.
struct HeldBrowser : Browser {
    std::shared_ptr<Latch> latch;
    int holdAt = -1;
    std::atomic<int> calls{0};
    std::vector<std::string> statuses;

    bool copyOrCutFile(const std::string& path, const std::string& desPath, int pType, IActionProgress* progress,
                       platform::Error* error) override {
        if (calls++ == holdAt && latch) latch->wait();
        return Browser::copyOrCutFile(path, desPath, pType, progress, error);
    }
    size_t cancelAtStatus = 0;
    std::shared_ptr<platform::Thread>
        cancelledThread;  // the Cancel of the overlay at this status line (1 is the first)
    void showJobStatus(float done, const std::string& text) override {
        statuses.push_back(jobFrame().actionObject());
        Browser::showJobStatus(done, text);
        if (statuses.size() == cancelAtStatus) {
            cancelledThread = currentThread();
            cancelAction();
        }
    }
};

class FileActionsTest : public BrowserScreenTest {
public:
    void SetUp() override {
        BrowserScreenTest::SetUp();
        workIn("Files");
        platform::ui::Pasteboard::general().clear();
    }
    void TearDown() override {
        platform::ui::Pasteboard::general().clear();
        BrowserScreenTest::TearDown();
    }
    std::shared_ptr<HeldBrowser> showHeld(const std::string& relative = "") {
        held = show(std::make_shared<HeldBrowser>(), relative);
        return held;
    }
    // Selects the items and taps a toolbar item of the edit toolbar.
    void selectAnd(const std::vector<std::string>& names, const std::string& item) {
        select(names);
        ASSERT_TRUE(driver.tapBarItem(item)) << item << "\n" << driver.dumpScreen();
        driver.pump();
    }
    bool pasteItem() {
        bool ok = driver.tapBarItem("Paste.png");
        driver.pump();
        return ok;
    }
    bool pasteEnabled() const {
        auto it = top()->toolDictionary().find(FileManagerController::kPasteItem);
        return it != top()->toolDictionary().end() && it->second->isEnabled();
    }
    std::shared_ptr<HeldBrowser> held;
};

}  // namespace

TEST_F(FileActionsTest, CopiesPastedIntoTheirOwnFolderTakeTheNextFreeNames) {
    write("a.txt", "alpha");
    show();
    EXPECT_FALSE(pasteEnabled()) << "nothing to paste yet";
    for (const char* expected : {"a 2.txt", "a 3.txt"}) {
        selectAnd({"a.txt"}, "Copy.png");
        bool isCopy = false;
        ASSERT_EQ(clipboard(&isCopy), std::vector<std::string>{path("a.txt")});
        EXPECT_TRUE(isCopy);
        EXPECT_FALSE(screen->isEditing()) << "storing the selection ends edit mode";
        EXPECT_TRUE(pasteEnabled());
        ASSERT_TRUE(pasteItem());
        ASSERT_TRUE(waitIdle());
        driver.pump();
        EXPECT_EQ(fixtures::readText(path(expected)), "alpha") << expected;
        EXPECT_FALSE(clipboard()) << "a finished paste empties the clipboard";
        EXPECT_FALSE(pasteEnabled());
        EXPECT_TRUE(rowOf(expected)) << driver.dumpScreen();
    }
    EXPECT_EQ(fixtures::readText(path("a.txt")), "alpha");
}

TEST_F(FileActionsTest, AFolderIsNeverPastedIntoItselfAndTheClipboardStays) {
    write("A/sub/x.txt");
    show();
    selectAnd({"A"}, "Cut.png");
    ASSERT_TRUE(tapItem("A"));
    ASSERT_TRUE(tapItem("sub"));
    ASSERT_TRUE(pasteItem());
    EXPECT_NE(alertMessage().find("cannot take a folder"), std::string::npos) << driver.dumpScreen();
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    EXPECT_FALSE(top()->isExecuting()) << "refused before any job starts";
    EXPECT_TRUE(exists(path("A/sub/x.txt")));
    EXPECT_FALSE(exists(path("A/sub/A")));
    EXPECT_EQ(clipboard(), std::vector<std::string>{path("A")});
}

TEST_F(FileActionsTest, ALockedFolderMovedByCutAndPasteKeepsEveryLockBelowIt) {
    write("A/in/x.txt");
    folder("B");
    lock("A", "pa");
    lock("A/in", "pi");
    show();
    selectAnd({"A"}, "Cut.png");
    // The gate asks both passwords before the selection becomes the clipboard.
    ASSERT_EQ(alertTag(), FileManagerController::kCutTag);
    ASSERT_TRUE(answerPassword("pa"));
    ASSERT_TRUE(answerPassword("pi"));
    bool isCopy = true;
    ASSERT_EQ(clipboard(&isCopy), std::vector<std::string>{path("A")});
    EXPECT_FALSE(isCopy);
    ASSERT_TRUE(tapItem("B"));
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exists(path("A")));
    EXPECT_TRUE(exists(path("B/A/in/x.txt")));
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("B/A")).value_or(""), "pa");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("B/A/in")).value_or(""), "pi");
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("A")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("A/in")));
}

TEST_F(FileActionsTest, AFailedCopyOfALockedFolderLeavesNoCopyAndNoLockBehind) {
    write("L/in/big.bin", std::string(512 * 1024, 'x'));
    lock("L", "p");
    lock("L/in", "q");
    // The copy goes into a folder that cannot hold it. Made after the test's own files: where it
    // cannot be mounted it limits every write of this program.
    testfaults::FullFolder full(path("Full"), 64 * 1024);
    ASSERT_TRUE(full.effective()) << full.whyNot();
    show();
    selectAnd({"L"}, "Copy.png");
    ASSERT_TRUE(answerPassword("p"));
    ASSERT_TRUE(answerPassword("q"));
    ASSERT_TRUE(tapItem("Full"));
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_FALSE(exists(path("Full/L")));
    EXPECT_TRUE(std::filesystem::is_empty(path("Full"))) << "nothing of the copy is left there";
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Full/L")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Full/L/in")));
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("L/in")).value_or(""), "q") << "the source keeps its locks";
    EXPECT_EQ(clipboard(), std::vector<std::string>{path("L")}) << "kept for another try";
    // The failure is told in the paste's alert: the folder and why.
    const std::string told = alertMessage();
    EXPECT_NE(told.find("“L”"), std::string::npos) << driver.dumpScreen();
    if (full.mounted()) {
        EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    }
}

// The locks of a moved folder are stored for its new place before it goes there: a move that then
// fails (another file system with no room) takes them back, and the folder keeps its own.
TEST_F(FileActionsTest, AFailedMoveOfALockedFolderLeavesNoLockWhereItWouldHaveGone) {
    write("L/in/big.bin", std::string(512 * 1024, 'x'));
    lock("L", "p");
    lock("L/in", "q");
    testfaults::FullFolder full(path("Full"), 64 * 1024);
    if (!full.mounted()) GTEST_SKIP() << "a move that fails needs another, small file system here: " << full.whyNot();
    show();
    selectAnd({"L"}, "Cut.png");
    ASSERT_TRUE(answerPassword("p"));
    ASSERT_TRUE(answerPassword("q"));
    ASSERT_TRUE(tapItem("Full"));
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_TRUE(exists(path("L/in/big.bin")));
    EXPECT_FALSE(exists(path("Full/L")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Full/L")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Full/L/in")));
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("L")).value_or(""), "p");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("L/in")).value_or(""), "q");
    const std::string told = alertMessage();
    EXPECT_NE(told.find("“L” (No space left on device)"), std::string::npos) << driver.dumpScreen();
}

// A move to another file system whose original cannot be removed entirely (a folder in it will not
// be deleted): the copy stands whole at the new place, locked as the original was, what is left of
// the original keeps its locks, and the alert says so rather than that nothing was pasted.
TEST_F(FileActionsTest, AMovedFolderWhoseOriginalIsPartlyLeftIsLockedInBothPlaces) {
    if (!testfaults::canMount()) GTEST_SKIP() << "a move across file systems needs mounts of its own here";
    write("L/a.txt", "a");
    write("L/in/keep.txt", "k");
    lock("L", "p");
    lock("L/in", "q");
    testfaults::FullFolder other(path("Other"), 4 * 1024 * 1024);
    ASSERT_TRUE(other.mounted()) << other.whyNot();
    testfaults::ReadOnlyFolder pinned(path("L/in"));
    ASSERT_TRUE(pinned.effective()) << pinned.whyNot();
    show();
    selectAnd({"L"}, "Cut.png");
    ASSERT_TRUE(answerPassword("p"));
    ASSERT_TRUE(answerPassword("q"));
    ASSERT_TRUE(tapItem("Other"));
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_EQ(fixtures::readText(path("Other/L/a.txt")), "a");
    EXPECT_EQ(fixtures::readText(path("Other/L/in/keep.txt")), "k");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("Other/L")).value_or(""), "p");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("Other/L/in")).value_or(""), "q");
    EXPECT_TRUE(exists(path("L/in/keep.txt"))) << "what could not be removed stays";
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("L")).value_or(""), "p");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("L/in")).value_or(""), "q");
    const std::string told = alertMessage();
    EXPECT_EQ(told.rfind("Moved, but the original could not be removed entirely: “L” (", 0), 0u) << driver.dumpScreen();
    EXPECT_NE(told.find("What is left of it stays where it was, locked as it was."), std::string::npos) << told;
    EXPECT_EQ(told.find("Not pasted"), std::string::npos) << told;
}

TEST_F(FileActionsTest, ACancelledCopyTakesBackExactlyWhatItMade) {
    write("one.txt", "1");
    write("two.txt", "2");
    write("one 2.txt", "theirs");
    showHeld();
    held->latch = std::make_shared<Latch>();
    held->holdAt = 1;  // the second item waits until the test lets it go
    selectAnd({"one.txt", "two.txt"}, "Copy.png");
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(driver.runUntil([&] { return held->latch->isReached(); }, 10));
    EXPECT_EQ(fixtures::readText(path("one 3.txt")), "1") << "the first copy is done, beside the name already taken";
    screen->cancelAction();
    held->latch->release();
    ASSERT_TRUE(driver.runUntil([&] { return !exists(path("one 3.txt")); }, 10)) << "its own copy goes";
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exists(path("two 2.txt")));
    EXPECT_EQ(fixtures::readText(path("one 2.txt")), "theirs") << "what it did not make stays";
    EXPECT_EQ(fixtures::readText(path("one.txt")), "1");
    EXPECT_EQ(fixtures::readText(path("two.txt")), "2");
}

// A paste of many files costs in step with their number: the folder it writes into is looked at
// for what killed copies left once, not once per item. The same holds inside a pasted folder.
TEST_F(FileActionsTest, APasteOfManyFilesReadsTheFolderItWritesIntoOnce) {
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        write("Src/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
        write("Src/Big/g" + std::to_string(i) + ".txt", "inner " + std::to_string(i));
    }
    folder("Dst");
    const struct {
        const char* what;
        std::vector<std::string> chosen;  // empty: SelectAll.png
        std::string pasted;               // a file the paste brings, and what it holds
        std::string text;
        fs::path watched;  // the folder written into, and the folders inside it counted
        std::string inside;
    } cases[] = {
        {"the files of a folder", {}, "Dst/f199.txt", "file 199", path("Dst"), ""},
        // A folder is copied in the temporary folder first.
        {"a folder of files", {"Big"}, "Dst/Big/g199.txt", "inner 199", platform::Container::temporary(), ".copy-"},
    };
    for (const auto& c : cases) {
        show("Src");
        if (c.chosen.empty()) {
            ASSERT_TRUE(driver.tapBarItem("Edit")) << driver.dumpScreen();
            ASSERT_TRUE(driver.tapBarItem("SelectAll.png")) << driver.dumpScreen();
            // The folder Big is not one of the files.
            ASSERT_TRUE(tapItem("Big"));
            driver.pump();
            ASSERT_TRUE(driver.tapBarItem("Copy.png")) << driver.dumpScreen();
        } else {
            selectAnd(c.chosen, "Copy.png");
        }
        show("Dst");
        fixtures::OpenCounter reads(c.watched, c.inside);
        ASSERT_TRUE(reads.watching()) << c.what;
        ASSERT_TRUE(pasteItem()) << c.what;
        ASSERT_TRUE(waitIdle(60)) << c.what;
        EXPECT_EQ(fixtures::readText(path(c.pasted)), c.text) << c.what;
        EXPECT_LE(reads.opens(), 5u) << c.what;
        fs::remove_all(path("Dst"));
        folder("Dst");
    }
}

TEST_F(FileActionsTest, DeletingALinkLeavesWhatItPointsTo) {
    write("Target/keep.txt", "k");
    show();
    ASSERT_EQ(::symlink(path("Target").c_str(), path("link").c_str()), 0);
    screen->reloadData();
    driver.pump();
    selectAnd({"link"}, "Trash");
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exists(path("link")));
    EXPECT_EQ(fixtures::readText(path("Target/keep.txt")), "k");
}

TEST_F(FileActionsTest, DeletingAFolderOf250FilesReportsEveryHundredAndDropsItsLocks) {
    for (int i = 0; i < 250; ++i) write("Big/f" + std::to_string(1000 + i) + ".txt");
    lock("Big", "b");
    lock("Big/f1000.txt", "f");
    write("other.txt");
    lock("other.txt", "o");
    showHeld();
    selectAnd({"Big"}, "Trash");
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(answerPassword("b"));
    ASSERT_TRUE(answerPassword("f"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exists(path("Big")));
    ASSERT_EQ(held->statuses.size(), 3u) << "entries 1, 101 and 201 of 251";
    for (const auto& s : held->statuses) EXPECT_FALSE(s.empty());
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Big")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Big/f1000.txt")));
    EXPECT_TRUE(FileManagerUtil::isPasswordFile(path("other.txt")));
}

TEST_F(FileActionsTest, PasteboardTextBecomesPasteTxtAndPicturesBecomeJpegs) {
    write("Paste.txt", "older");
    show();
    auto& board = platform::ui::Pasteboard::general();
    board.setString("héllo\n");
    screen->setPasteItemEnabled();
    EXPECT_TRUE(pasteEnabled());
    ASSERT_TRUE(pasteItem());
    EXPECT_EQ(fixtures::readText(path("Paste 2.txt")), "héllo\n");
    EXPECT_EQ(fixtures::readText(path("Paste.txt")), "older");
    EXPECT_FALSE(board.string()) << "the pasteboard's text is used up";
    EXPECT_FALSE(pasteEnabled());

    // Pictures: one decoded picture (encoded by the worker), one file's bytes kept as they were,
    // and one entry of neither kind, skipped.
    const auto red = platform::Image::filled(8, 6, platform::Color{1, 0, 0, 1});
    const std::vector<uint8_t> jpeg = red.jpegData(0.5);
    board.setImages({{red, {}}, {platform::Image(), jpeg}, {}});
    screen->setPasteItemEnabled();
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(waitIdle());
    driver.pump();
    auto first = platform::Image::contentsOfFile(path("Picture.jpg"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size().width, 8);
    const std::string second = fixtures::readText(path("Picture 2.jpg"));
    EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.end()), jpeg);
    EXPECT_FALSE(exists(path("Picture 3.jpg")));
    EXPECT_FALSE(board.hasImages());
    EXPECT_TRUE(rowOf("Picture 2.jpg"));
}

TEST_F(FileActionsTest, ASaveUnderANewNameWritesFirstAndKeepsTheLock) {
    write("old.txt", "before");
    lock("old.txt", "k");
    write("taken.txt", "mine");
    show();
    platform::Error error;
    EXPECT_FALSE(screen->fileActions().writeTextFile("taken.txt", "x", 0, "", &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(fixtures::readText(path("taken.txt")), "mine");
    EXPECT_FALSE(screen->fileActions().writeTextFile("taken.txt", "x", 1, "old.txt"));
    EXPECT_EQ(fixtures::readText(path("old.txt")), "before") << "a refused save changes nothing";
    for (const char* bad : {"", "  ", ".", "..", "a/b"})
        EXPECT_FALSE(screen->fileActions().writeTextFile(bad, "x", 0, "")) << bad;

    ASSERT_TRUE(screen->fileActions().writeTextFile("new.txt", "after", 1, "old.txt"));
    EXPECT_FALSE(exists(path("old.txt")));
    EXPECT_EQ(fixtures::readText(path("new.txt")), "after");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("new.txt")).value_or(""), "k");
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("old.txt")));
    ASSERT_TRUE(screen->fileActions().writeTextFile("new.txt", "again", 1, "new.txt"));
    EXPECT_EQ(fixtures::readText(path("new.txt")), "again");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("new.txt")).value_or(""), "k");
}

// A save under a new name whose lock cannot be stored (the settings not writable) changes nothing:
// the old file stays with its lock, and no copy of it is left open under the new name.
TEST_F(FileActionsTest, ASaveUnderANewNameWhoseLockCannotBeStoredChangesNothing) {
    write("old.txt", "before");
    lock("old.txt", "k");
    show();
    testfaults::ReadOnlyFolder readOnly(platform::UserDefaults::standard().filePath().parent_path());
    if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
    platform::Error error;
    EXPECT_FALSE(screen->fileActions().writeTextFile("new.txt", "after", 1, "old.txt", &error));
    EXPECT_EQ(error.domain, FileManagerUtil::kErrorDomain);
    EXPECT_EQ(fixtures::readText(path("old.txt")), "before");
    EXPECT_FALSE(exists(path("new.txt")));
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("old.txt")).value_or(""), "k");
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("new.txt")));
}

TEST_F(FileActionsTest, ACancelledDeleteDropsTheLocksOfWhatItRemovedOnly) {
    for (int i = 0; i < 250; ++i) write("Big/f" + std::to_string(1000 + i) + ".txt");
    lock("Big", "b");
    lock("Big/f1000.txt", "f");
    lock("Big/f1200.txt", "g");
    showHeld();
    held->cancelAtStatus = 2;  // Cancel while entry 101 is reported
    selectAnd({"Big"}, "Trash");
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    for (const char* p : {"b", "f", "g"}) ASSERT_TRUE(answerPassword(p));
    // The cancelled job runs on to its next look at the flag, then tidies up the locks.
    ASSERT_TRUE(driver.runUntil([&] { return held->cancelledThread && held->cancelledThread->isFinished(); }, 10));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(exists(path("Big/f1200.txt"))) << "entries not reached stay";
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Big/f1000.txt"))) << "its item is gone";
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("Big/f1200.txt")).value_or(""), "g");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("Big")).value_or(""), "b");
}

TEST_F(FileActionsTest, ACancelledMoveStillDropsTheBookmarksOfWhatItMoved) {
    write("one.txt", "1");
    write("two.txt", "2");
    write("stay.txt", "s");
    folder("B");
    for (const char* name : {"one.txt", "two.txt", "stay.txt"}) CommonUtil::saveBookMark({}, path(name));
    // Cut in the root, pasted in B by a screen whose second move waits until the test lets it go.
    show();
    selectAnd({"one.txt", "two.txt"}, "Cut.png");
    ASSERT_EQ(clipboard(), (std::vector<std::string>{path("one.txt"), path("two.txt")}));
    showHeld("B");
    held->latch = std::make_shared<Latch>();
    held->holdAt = 1;
    ASSERT_TRUE(pasteItem());
    ASSERT_TRUE(driver.runUntil([&] { return held->latch->isReached(); }, 10));
    EXPECT_EQ(fixtures::readText(path("B/one.txt")), "1") << "the first move is done";
    held->cancelledThread = held->currentThread();
    held->cancelAction();
    held->latch->release();
    ASSERT_TRUE(driver.runUntil([&] { return held->cancelledThread->isFinished(); }, 10));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exists(path("one.txt")));
    EXPECT_FALSE(CommonUtil::getBookMarkByPath(path("one.txt"))) << "a bookmark of a moved item is dropped";
    EXPECT_EQ(exists(path("two.txt")), CommonUtil::getBookMarkByPath(path("two.txt")).has_value())
        << "the second item's bookmark stays exactly while the item does";
    EXPECT_TRUE(CommonUtil::getBookMarkByPath(path("stay.txt")));
}

TEST_F(FileActionsTest, ACancelledDeleteDropsTheBookmarksOfWhatItRemoved) {
    for (int i = 0; i < 250; ++i) write("Big/f" + std::to_string(1000 + i) + ".txt");
    CommonUtil::saveBookMark({}, path("Big/f1000.txt"));
    CommonUtil::saveBookMark({}, path("Big/f1200.txt"));
    showHeld();
    held->cancelAtStatus = 2;  // Cancel while entry 101 is reported
    selectAnd({"Big"}, "Trash");
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(driver.runUntil([&] { return held->cancelledThread && held->cancelledThread->isFinished(); }, 10));
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(exists(path("Big/f1000.txt")));
    ASSERT_TRUE(exists(path("Big/f1200.txt")));
    EXPECT_FALSE(CommonUtil::getBookMarkByPath(path("Big/f1000.txt"))) << "its item is gone";
    EXPECT_TRUE(CommonUtil::getBookMarkByPath(path("Big/f1200.txt"))) << "its item was not reached";
}

TEST_F(FileActionsTest, DeletingAFolderRemovesItsOwnCachedCoverAndThoseOfItsContents) {
    write("A/pic.jpg");
    const std::string cover = ThumbnailCache::getThumbFileDirectory(path("A"), false, true);
    const std::string inner = ThumbnailCache::getThumbFileDirectory(path("A/pic.jpg"), false, true);
    ASSERT_FALSE(cover.empty());
    ASSERT_FALSE(inner.empty());
    write("keep.jpg");
    const std::string kept = ThumbnailCache::getThumbFileDirectory(path("keep.jpg"), false, true);
    show();
    selectAnd({"A"}, "Trash");
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(exists(path("A")));
    EXPECT_FALSE(exists(cover)) << "a later folder of that name would show this one's cover";
    EXPECT_FALSE(exists(inner));
    EXPECT_TRUE(exists(kept));
}
