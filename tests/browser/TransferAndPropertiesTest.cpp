// TransferAndPropertiesTest.cpp — "Copy To..." / "Cut To..." through the destination picker, the
// properties screen of a file, a folder and a link, and the bookmark list's rows.
#include <unistd.h>

#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/BookMarkController.h"
#include "browser/FileTransferController.h"
#include "browser/PropertyViewController.h"
#include "platform/ui/controllers/NavigationController.h"

using namespace browser_test;

namespace {

// The tests drive the real browser screens: they write items below the Documents folder, call
// show() to list them, then select rows, tap bar items and answer alerts as a user would. Results
// are read in two places, the controller on top of the screen and the files, passwords and
// bookmarks behind it. The helpers look up the top controller at the moment of the call, so a tap
// has to be followed by a pump or a wait before they are asked again.
class PickerTest : public BrowserScreenTest {
public:
    // The cast gives null when another kind of controller is on top, so this one call tells
    // whether the picker is open, which of its levels is showing and whether it has closed.
    std::shared_ptr<FileTransferController> picker() const {
        return std::dynamic_pointer_cast<FileTransferController>(driver.topViewController());
    }
    // Ends a running edit first, so that each call starts from the plain list, then goes through
    // the Action menu. The result is null when the properties screen did not come up, so callers
    // assert it before use. The local screen hides the fixture's member of that name only from its
    // declaration on; the editing check above it still asks the browser's list.
    std::shared_ptr<PropertyViewController> properties(const std::string& name) {
        if (screen->isEditing()) {
            EXPECT_TRUE(driver.tapBarItem("Done"));
        }
        select({name});
        EXPECT_TRUE(driver.tapBarItem("Action"));
        EXPECT_TRUE(answer(FileBundleLocalizedString("Property")));
        auto screen = std::dynamic_pointer_cast<PropertyViewController>(driver.topViewController());
        // A file ends the wait at once because isDir() is false; a folder is measured first and
        // needs isLoaded(). Running out of time is not reported here, so a test of a folder checks
        // isLoaded() itself.
        if (screen) driver.runUntil([&] { return !screen->isDir() || screen->isLoaded(); }, 10);
        driver.pump();
        return screen;
    }
    static std::vector<std::string> titles(const PropertyViewController& p) {
        std::vector<std::string> out;
        for (auto& row : p.preferences().at(0)) out.push_back(row.text);
        return out;
    }
    // Takes the unlocalized key and compares the localized title. The "?" tells a row that is not
    // there from a row whose detail is empty.
    static std::string detail(const PropertyViewController& p, const std::string& key) {
        for (auto& row : p.preferences().at(0))
            if (row.text == FileBundleLocalizedString(key)) return row.detail;
        return "?";
    }
};

}  // namespace

TEST_F(PickerTest, CutToMovesALockedFolderKeepingEveryLockBelowIt) {
    write("A/in/x.txt", "x");
    folder("B/C");
    lock("A", "pa");
    lock("A/in", "pi");
    show();
    select({"A"});
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cut To...")));
    // The cut asks for the password of A and then for that of the locked folder inside it, and the
    // picker comes up only after both answers.
    ASSERT_TRUE(answerPassword("pa"));
    ASSERT_TRUE(answerPassword("pi"));
    auto p = picker();
    ASSERT_TRUE(p) << driver.dumpScreen();
    const std::string prompt = FileBundleLocalizedString("Cut") + " " + FileBundleLocalizedString("From") + " /";
    EXPECT_EQ(p->navigationItem().prompt(), prompt);
    EXPECT_EQ(p->fullFolderPath(), docs) << "the picker starts at the Documents root";
    ASSERT_TRUE(driver.tapRowWithText("B"));
    driver.pump();
    // p still holds the first level, so a different pointer here proves that a new controller was
    // opened for B.
    ASSERT_NE(picker(), p) << "a folder opens the next level of the picker";
    EXPECT_EQ(picker()->navigationItem().prompt(), prompt) << "every level shows the same prompt";
    ASSERT_TRUE(driver.tapBarItem("Paste.png"));
    ASSERT_TRUE(driver.runUntil([&] { return !picker() && !exists(path("A")); }, 10)) << driver.dumpScreen();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(driver.topViewController(), screen) << "the whole picker closed";
    EXPECT_TRUE(exists(path("B/A/in/x.txt")));
    // Passwords are looked up by path, so both have to be found under the new paths. A lost one
    // reads as "" and fails the comparison.
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("B/A")).value_or(""), "pa");
    EXPECT_EQ(FileManagerUtil::getFilePassword(path("B/A/in")).value_or(""), "pi");
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("A/in")));
    EXPECT_FALSE(rowOf("A")) << "the opener's list follows";
}

TEST_F(PickerTest, APasteThePickerRefusesLeavesItOpenAndCancelKeepsTheClipboard) {
    write("A/x.txt");
    show("");
    select({"A"});
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Copy To...")));
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->navigationItem().prompt(),
              FileBundleLocalizedString("Copy") + " " + FileBundleLocalizedString("From") + " /");
    // Going into A makes the copied folder its own destination: a paste here would have to create
    // A/A.
    ASSERT_TRUE(driver.tapRowWithText("A"));
    driver.pump();
    ASSERT_TRUE(driver.tapBarItem("Paste.png"));
    driver.pump();
    EXPECT_NE(alertMessage().find("cannot take a folder"), std::string::npos) << driver.dumpScreen();
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(picker()) << "still open";
    ASSERT_TRUE(driver.tapBarItem("Cancel"));
    driver.pump();
    EXPECT_FALSE(picker());
    bool isCopy = false;
    // Neither the refused paste nor Cancel uses up the clipboard: it still names A, so a paste
    // elsewhere remains possible.
    EXPECT_EQ(CommonUtil::getCopySystemPath(isCopy), std::vector<std::string>{path("A")});
    EXPECT_FALSE(exists(path("A/A")));
}

TEST_F(PickerTest, PropertiesOfAFileAFolderAndALink) {
    write("a.txt", std::string(10, 'a'));
    write("Dir/a.txt", std::string(10, 'a'));
    write("Dir/sub/b.txt", std::string(20, 'b'));
    ASSERT_EQ(::symlink(path("a.txt").c_str(), path("link.txt").c_str()), 0);
    write("empty.txt", "");
    show();
    auto L = [](const char* k) { return FileBundleLocalizedString(k); };

    auto file = properties("a.txt");
    ASSERT_TRUE(file) << driver.dumpScreen();
    EXPECT_EQ(file->title(), "a.txt");
    EXPECT_EQ(titles(*file),
              (std::vector<std::string>{L("Name"), L("File Path"), L("Size"), L("Created"), L("Modified")}));
    EXPECT_EQ(detail(*file, "File Path"), path("a.txt"));
    EXPECT_EQ(detail(*file, "Size"), FileUtil::formatSize(10) + "/10 " + L("bytes"));
    EXPECT_FALSE(detail(*file, "Modified").empty());
    // The next properties() call works on the browser's list, so this screen has to go first.
    file->dismissViewController(false);
    driver.pump();

    auto dir = properties("Dir");
    ASSERT_TRUE(dir && dir->isLoaded());
    // Dir holds 10 + 20 = 30 bytes in two files. The one folder is sub; Dir does not count itself.
    EXPECT_EQ(detail(*dir, "Size"),
              FileUtil::formatSize(30) + "/30 " + L("bytes") + "; 1 " + L("folders") + ",2 " + L("files"));
    dir->dismissViewController(false);
    driver.pump();

    auto link = properties("link.txt");
    ASSERT_TRUE(link);
    // A link has one row more than a file, "Original", between the size and the dates.
    EXPECT_EQ(titles(*link), (std::vector<std::string>{L("Name"), L("File Path"), L("Size"), L("Original"),
                                                       L("Created"), L("Modified")}));
    EXPECT_EQ(detail(*link, "Original"), path("a.txt"));
    link->dismissViewController(false);
    driver.pump();

    auto empty = properties("empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_EQ(detail(*empty, "Size"), FileUtil::formatSize(0) + "/0 " + L("bytes"));
}

TEST_F(PickerTest, TheBookmarkListOpensAFolderInPlaceAndASwipeRemovesOnlyTheBookmark) {
    write("F/inside.txt");
    write("notes.txt");
    CommonUtil::saveBookMark({}, path("F"));
    CommonUtil::saveBookMark({}, path("notes.txt"));
    show();
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Bookmarks")));
    auto list = std::dynamic_pointer_cast<BookMarkController>(driver.topViewController());
    ASSERT_TRUE(list) << driver.dumpScreen();
    const std::string shown = driver.dumpScreen();
    EXPECT_NE(shown.find("\"F\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"/notes.txt\""), std::string::npos) << "the key is the detail text\n" << shown;
    // Row 1 is notes.txt, the bookmark saved second.
    ASSERT_TRUE(driver.swipeToDelete(0, 1));
    driver.pump();
    EXPECT_FALSE(CommonUtil::getBookMarkByPath(path("notes.txt")));
    EXPECT_TRUE(exists(path("notes.txt")));
    ASSERT_TRUE(driver.tapRowWithText("F"));
    driver.pump();
    auto opened = std::dynamic_pointer_cast<FileManagerController>(driver.topViewController());
    // The cast alone might also accept the bookmark list, so the second condition makes sure that
    // another controller is on top.
    ASSERT_TRUE(opened && opened != list) << driver.dumpScreen();
    EXPECT_EQ(opened->fullFolderPath(), path("F"));
    EXPECT_EQ(opened->navigationController(), list->navigationController()) << "pushed inside the list's stack";
}
