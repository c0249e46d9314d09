// PhotoZeltoManagerTest.cpp — the album list driven in process: what its three sections show, locks,
// the device's albums and access to them, the toolbar's enabling, and the album form (create,
// rename, passwords) with the thumbnails and locks that must follow an album.
#include <gtest/gtest.h>

#include "AlbumScreensFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "photolibrary/AddFolderController.h"

using namespace album_test;

namespace {

// Drives the album list screen through taps and typed text, then compares what the rows, alerts
// and toolbar show with the folders, locks and thumbnails on disk. A test prepares its files,
// locks or device albums first and calls show() afterwards, so the list's first load already finds
// them. The helpers work on whatever form the list currently presents: save() fills it through
// form(), and a null form() afterwards is how a test sees that the form closed. A refused save
// leaves the form open, so some tests call save() twice in a row without opening it again.
class AlbumList : public AlbumScreens {
protected:
    // Null comes back when nothing is presented, when the presented controller is not a navigation
    // stack, or when the stack's top is another screen. The casts pass a null pointer through, so
    // no separate check is needed.
    std::shared_ptr<AddFolderController> form() const {
        auto presented = list->presentedViewController();
        auto stack = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented);
        return stack ? std::dynamic_pointer_cast<AddFolderController>(stack->topViewController()) : nullptr;
    }
    // Fills the open form and presses Done.
    void save(const std::string& name, const std::string& pw = {}, std::optional<std::string> confirm = std::nullopt) {
        // The ASSERT macros return from save() only, not from the test that called it. A test
        // therefore runs on after a failure here and has to check the outcome itself.
        auto f = form();
        ASSERT_TRUE(f) << driver.dumpScreen();
        // A locked name field is skipped silently, so the name passed in has no effect then; the
        // local documents test relies on this.
        if (f->txtField()->isUserInteractionEnabled()) {
            ASSERT_TRUE(driver.typeIntoField(f->txtField(), name));
        }
        if (f->pwdField1()) {
            ASSERT_TRUE(driver.typeIntoField(f->pwdField1(), pw));
            // Without a confirmation the password is repeated, so the two fields agree. Passing
            // one, as in save("Secret", "pw", "px"), is how a mismatch is produced.
            ASSERT_TRUE(driver.typeIntoField(f->pwdFiled2(), confirm.value_or(pw)));
        }
        ASSERT_TRUE(driver.tapBarItem("Done")) << driver.dumpScreen();
        driver.pump();
    }
    bool toolEnabled(const char* key) const { return list->toolDictionary().at(key)->isEnabled(); }
};

TEST_F(AlbumList, ShowsAlbumsLibraryAndLocalDocuments) {
    picture(".Default Album/a.jpg");
    picture(".Default Album/b.jpg");
    // A subfolder counts as one item: a.jpg, b.jpg and Sub give the 3 in "Default Album (3)".
    fs::create_directories(path(".Default Album/Sub"));
    write(".Default Album/notes.txt");  // not a picture, video or folder: not counted
    fs::create_directories(path("Inbox"));
    fs::create_directories(path("Text files bak"));
    fs::create_directories(path("..Two dots"));
    // Only the two archives make up "Documents (2)"; the root's notes.txt adds nothing, and the
    // root's folders appear as albums instead.
    write("one.zip");
    write("two.rar");
    write("notes.txt");
    show();

    EXPECT_EQ(list->title(), FileBundleLocalizedString("PhotoLibrary"));
    auto t = list->tableView();
    EXPECT_EQ(list->titleForHeaderInSection(*t, 0).value_or(""), "Albums");
    EXPECT_EQ(list->titleForHeaderInSection(*t, 1).value_or(""), "Photo Library");
    EXPECT_EQ(list->titleForHeaderInSection(*t, 2).value_or(""), "Documents");
    // "Inbox" is not listed; one leading dot goes, the second stays.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{".Two dots (0)", "Default Album (3)", "Text files bak (0)"}));
    // Row pictures are compared only after this wait, since a cover may still be on its way when
    // the row's text is already there.
    waitForCovers();
    EXPECT_EQ(rowPicture(0, 1), "image") << "the album's thumbnail";
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"All Photos(0)"}));
    EXPECT_EQ(rowTexts(2), (std::vector<std::string>{"Documents (2)"}));

    // An archive added to the root counts after the next reload.
    write("three.zip");
    list->reloadDataAndTable();
    EXPECT_EQ(rowTexts(2), (std::vector<std::string>{"Documents (3)"}));
}

TEST_F(AlbumList, LockedAlbumOpensOnlyWithItsPassword) {
    picture(".Trip/a.jpg");
    lock(".Trip", "pw");
    show();
    // Fatal on purpose: the taps below find the row by this exact text, so a count after the name
    // would make them miss it.
    ASSERT_EQ(rowTexts(0), (std::vector<std::string>{"Trip"})) << "no count for a locked album";
    EXPECT_EQ(rowPicture(0, 0), "LockPhotoAlbum.png");

    ASSERT_TRUE(tapRow("Trip"));
    ASSERT_TRUE(driver.topAlert()) << driver.dumpScreen();
    EXPECT_EQ(driver.topAlert()->tag(), FileManagerController::kOpenTag);
    EXPECT_EQ(driver.topAlert()->title().value_or(""), "Trip");
    ASSERT_TRUE(answerPassword("wrong"));
    EXPECT_NE(alertText().find(FileBundleLocalizedString("PasswordIsError")), std::string::npos) << alertText();
    ASSERT_TRUE(answer("OK"));
    EXPECT_EQ(nav->topViewController(), list);
    // The refused row must not stay selected; the same row is tapped again next.
    EXPECT_TRUE(list->selectedRows().empty());

    ASSERT_TRUE(tapRow("Trip"));
    ASSERT_TRUE(answerPassword("pw"));
    driver.advance(1);
    auto album = std::dynamic_pointer_cast<FileManagerController>(nav->topViewController());
    // The list is related to this type, so the cast alone would not prove that a new screen was
    // pushed; comparing with the list does.
    ASSERT_TRUE(album && album != list) << driver.dumpScreen();
    EXPECT_EQ(album->fullFolderPath(), path(".Trip"));
    EXPECT_TRUE(list->selectedRows().empty());
}

TEST_F(AlbumList, DeviceAlbumsUserAlbumsByTitleThenSmartAlbums) {
    libraryAlbum("Zoo", 1);
    libraryAlbum("Alpha", 0, 1);  // videos only: listed
    libraryAlbum("Empty", 0);     // nothing in it: not listed
    // The folder itself gets no row. Its place among the titles, between Alpha and Zoo, is where
    // Paris and Rome appear, sorted by title although Rome is made first.
    const std::string trips = libraryFolder("Trips");
    libraryAlbum("Rome", 1, 0, trips);
    libraryAlbum("Paris", 2, 0, trips);
    show();
    // The folder's albums in its place, by title; the smart albums after every user album.
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"All Photos(5)", "Alpha(1)", "Paris(2)", "Rome(1)", "Zoo(1)",
                                                     "Camera Roll(5)", "Videos(1)"}));
    waitForCovers();
    // Row 1 is Alpha, which holds just a video, so this also shows that a video can supply an
    // album's cover.
    EXPECT_EQ(rowPicture(1, 1), "image");
}

TEST_F(AlbumList, LibraryAccessDeniedThenGranted) {
    libraryAlbum("Zoo", 1);
    // Set before show() so that the list's first load already meets the refusal.
    library->setAuthorizationStatus(photos::AuthorizationStatus::Denied);
    show();
    driver.pump();
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"All Photos(0)"}));
    // Denied before the screen asked: the alert tells where to allow it.
    ASSERT_TRUE(driver.topAlert()) << driver.dumpScreen();
    ASSERT_TRUE(answer(driver.topAlert()->buttonTitleAtIndex(0)));
    ASSERT_TRUE(driver.tapBarItem("Refresh"));
    driver.pump();
    EXPECT_TRUE(driver.topAlert()) << "Refresh asks again and shows the alert again";
    ASSERT_TRUE(answer(driver.topAlert()->buttonTitleAtIndex(0)));

    // Not asked yet: the system prompt; allowing rebuilds the list at once.
    library->setAuthorizationStatus(photos::AuthorizationStatus::NotDetermined);
    ASSERT_TRUE(driver.tapBarItem("Refresh"));
    driver.pump();
    ASSERT_TRUE(driver.topAlert()) << driver.dumpScreen();
    ASSERT_TRUE(answer("OK"));
    driver.pump();
    // Zoo's single picture gives every 1 here. There is no Videos row, because the library holds
    // no video.
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"All Photos(1)", "Zoo(1)", "Camera Roll(1)"}));
}

TEST_F(AlbumList, EditModeEnablesWhatTheSelectionAllows) {
    fs::create_directories(path(".A"));
    fs::create_directories(path(".B"));
    libraryAlbum("Zoo", 1);
    show();
    ASSERT_TRUE(driver.tapBarItem("Edit"));
    // While editing, a tap selects instead of opening, and the selection grows through the test:
    // A, then B, then All Photos, then Zoo.
    ASSERT_TRUE(tapRow("A (0)"));
    EXPECT_EQ(list->toolbarItems(), list->toolEditArray());
    EXPECT_TRUE(toolEnabled(PhotoZeltoManager::kEditItem));
    ASSERT_TRUE(tapRow("B (0)"));
    EXPECT_FALSE(toolEnabled(PhotoZeltoManager::kEditItem)) << "rename takes one album";
    EXPECT_TRUE(toolEnabled(PhotoZeltoManager::kCopyItem));
    // "All Photos" is not a library album.
    ASSERT_TRUE(tapRow("All Photos(1)"));
    EXPECT_TRUE(toolEnabled(PhotoZeltoManager::kCutItem));
    ASSERT_TRUE(tapRow("Zoo(1)"));
    // Zoo is a device album, and adding it turns off Cut and Copy, which were on a moment ago.
    // Rename was already off because more than one row is selected.
    for (const char* key : {PhotoZeltoManager::kCutItem, PhotoZeltoManager::kCopyItem, PhotoZeltoManager::kDeleteItem,
                            PhotoZeltoManager::kEditItem})
        EXPECT_FALSE(toolEnabled(key)) << key;
    EXPECT_TRUE(toolEnabled(PhotoZeltoManager::kZipItem));
    EXPECT_TRUE(toolEnabled(PhotoZeltoManager::kAllSelectItem));
}

TEST_F(AlbumList, NewAlbumNamesAreChecked) {
    fs::create_directories(path(".Trip"));
    show();
    // Cases share one screen and one folder tree, so an album made by an earlier case is still
    // there for the later ones. An empty message with an empty folder means the form closes
    // without an alert and makes nothing, which the two checks after the loop confirm.
    struct Case {
        std::string typed;
        std::string made;     // the folder made, "" for none
        std::string message;  // the alert's key, "" for none (the form closes)
    } cases[] = {
        {"  Home\t", ".Home", ""},
        {".Work", ".Work", ""},  // the typed dot is the system's
        {"a/b", ".b", ""},       // the last component only
        {"Trip", "", "PhotoAlbumExists"},
        {".Trip", "", "PhotoAlbumExists"},
        {"   ", "", "NameNotNull"},
        {"..", "", "NameNotValid"},  // "." after the system's dot is removed
        {"PhotoZelto_Local_Document", "", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(driver.tapBarItem("NewFolder.png")) << driver.dumpScreen();
        driver.pump();
        save(c.typed);
        if (c.message.empty()) {
            EXPECT_FALSE(form()) << c.typed << ": the form closes";
            EXPECT_FALSE(driver.topAlert()) << c.typed << " " << alertText();
        } else {
            EXPECT_EQ(alertText(), FileBundleLocalizedString(c.message)) << c.typed;
            ASSERT_TRUE(answer("OK"));
            EXPECT_TRUE(form()) << c.typed << ": the form stays";
            // The refused form is still open and has to go before the next case presses the new
            // album button.
            ASSERT_TRUE(driver.tapBarItem("Cancel"));
            driver.pump();
        }
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::is_directory(path(c.made))) << c.typed;
        }
    }
    EXPECT_FALSE(fs::exists(path("PhotoZelto_Local_Document")));
    EXPECT_FALSE(fs::exists(path(".PhotoZelto_Local_Document")));
    // The order ignores case: "b" stands before "Home", where a plain byte comparison would put it
    // last.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"b (0)", "Home (0)", "Trip (0)", "Work (0)"}));

    // A password needs its confirmation; given, it locks the new album.
    ASSERT_TRUE(driver.tapBarItem("NewFolder.png"));
    driver.pump();
    save("Secret", "pw", "px");
    EXPECT_EQ(alertText(), FileBundleLocalizedString("PasswordNotEqualConfirm"));
    ASSERT_TRUE(answer("OK"));
    // Goes into the form the mismatch left open, so both password fields are typed again.
    save("Secret", "pw");
    EXPECT_FALSE(form());
    EXPECT_EQ(password(".Secret"), "pw");
    // Row 2 is Secret, after b and Home.
    EXPECT_EQ(rowPicture(0, 2), "LockPhotoAlbum.png");
}

TEST_F(AlbumList, RenameKeepsThumbnailsAndEveryLockBelow) {
    picture(".Trip/a.jpg");
    fs::create_directories(path(".Trip/Day1/Deep"));
    fs::create_directories(path(".Home"));
    lock(".Trip", "pw");
    lock(".Trip/Day1/Deep", "deep");
    // Makes the album's thumbnail before the rename, so there is a cached file whose move can be
    // followed.
    ThumbnailCache::getFirstThumbnail(path(".Trip"));
    const std::string oldThumb = ThumbnailCache::getThumbFileForPath(path(".Trip/a.jpg"), false, false);
    ASSERT_TRUE(fs::exists(oldThumb));
    // Moving a file keeps its write time while making it again sets a new one, so this time tells
    // the two apart after the rename.
    const auto madeAt = fs::last_write_time(oldThumb);
    show();

    // The detail button asks the passwords of the album and of the locked folders in it.
    ASSERT_TRUE(tapDetail("Trip"));
    ASSERT_TRUE(driver.topAlert());
    EXPECT_EQ(driver.topAlert()->tag(), FileManagerController::kRenameTag);
    // The nested lock is asked for first and the album's own last; answering in the other order
    // would be a wrong password.
    ASSERT_TRUE(answerPassword("deep"));
    ASSERT_TRUE(answerPassword("pw"));
    auto f = form();
    ASSERT_TRUE(f) << driver.dumpScreen();
    EXPECT_EQ(f->txtField()->text(), "Trip");
    EXPECT_EQ(f->pwdField1()->text(), "pw");

    // A taken name: nothing moves.
    save("Home", "pw");
    EXPECT_EQ(alertText(), FileBundleLocalizedString("FileExists"));
    ASSERT_TRUE(answer("OK"));
    EXPECT_TRUE(fs::exists(path(".Trip/a.jpg")));

    // Name and password change in one save, in the form that the refused name left open. The
    // album's lock must end up on the new path with the new password, while the nested lock keeps
    // its old one.
    save("Journey", "new");
    EXPECT_FALSE(form());
    EXPECT_FALSE(fs::exists(path(".Trip")));
    ASSERT_TRUE(fs::exists(path(".Journey/a.jpg")));
    EXPECT_EQ(password(".Journey"), "new");
    EXPECT_EQ(password(".Journey/Day1/Deep"), "deep") << "the lock below moved with the album";
    // Passwords are looked up by path, so a leftover entry would lock any folder later made under
    // the old name.
    EXPECT_EQ(password(".Trip/Day1/Deep"), "") << "no lock left on a dead path";
    EXPECT_EQ(password(".Trip"), "");
    const std::string newThumb = ThumbnailCache::getThumbFileForPath(path(".Journey/a.jpg"), false, false);
    ASSERT_TRUE(fs::exists(newThumb)) << "the thumbnail moved with the album";
    EXPECT_EQ(fs::last_write_time(newThumb), madeAt) << "and was not made again";
    EXPECT_FALSE(fs::exists(oldThumb));
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"Home (0)", "Journey"}));

    // The same name with the password fields cleared: only the lock goes, the row redraws.
    ASSERT_TRUE(tapDetail("Journey"));
    ASSERT_TRUE(answerPassword("deep"));
    ASSERT_TRUE(answerPassword("new"));
    // Keeping the name must not raise the "FileExists" alert even though the folder is there: it
    // is the album itself.
    save("Journey", "");
    EXPECT_FALSE(form());
    EXPECT_EQ(password(".Journey"), "");
    EXPECT_EQ(password(".Journey/Day1/Deep"), "deep");
    // Unlocked, the row shows its count again: a.jpg and Day1 make 2, and Deep inside Day1 is not
    // counted.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"Home (0)", "Journey (2)"}));
}

TEST_F(AlbumList, LocalDocumentsFormChangesOnlyItsPassword) {
    write("a.zip");
    show();
    ASSERT_TRUE(tapDetail("Documents (1)"));
    auto f = form();
    ASSERT_TRUE(f) << driver.dumpScreen();
    EXPECT_EQ(f->txtField()->text(), "Documents");
    EXPECT_FALSE(f->txtField()->isUserInteractionEnabled());
    // The name field is disabled, so "Elsewhere" is never typed and only the password reaches the
    // form.
    save("Elsewhere", "doc");
    EXPECT_FALSE(form());
    // The lock is stored under the local documents' own path, while the archive it covers stays in
    // the root, as the last check shows.
    EXPECT_EQ(FileManagerUtil::getFilePassword(PhotoZeltoUtils::localDocumentFullPath()).value_or(""), "doc");
    EXPECT_EQ(rowTexts(2), (std::vector<std::string>{"Documents"}));
    EXPECT_EQ(rowPicture(2, 0), "LockPhotoAlbum.png");
    EXPECT_TRUE(fs::exists(path("a.zip")));
}

}  // namespace
