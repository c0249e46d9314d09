// PhotoZeltoManagerOpenInTest.cpp — files handed over by another application (Open-in) are moved
// out of the container's own Inbox into the albums, and never from anywhere else; a file no screen
// here shows is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "LaunchedApplication.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/URL.h"

namespace fs = std::filesystem;
using platform::ui::Application;

namespace {

// Each test starts with the application already launched, so a file arrives while it is running.
class PhotoZeltoManagerOpenIn : public LaunchedApplication {
protected:
    void SetUp() override {
        LaunchedApplication::SetUp();
        launch();
    }
    // Sends the file through the application's URL handler as a file URL, the way another
    // application would. The driver is advanced before returning, so a test can check the outcome
    // straight away.
    void handOver(const fs::path& file) {
        Application::shared().handleOpenURL(platform::URL::fileURLWithPath(file.string()).absoluteString(), "test");
        driver_.advance(1);
    }
};

}  // namespace

TEST_F(PhotoZeltoManagerOpenIn, AFileOutsideTheContainerIsNeverMovedThroughALinkedInbox) {
    const fs::path docs = platform::Container::documents();
    const fs::path album = docs / ".Default Album";
    // A sibling of the home folder whose path begins with the same text: a home of /tmp/abc gives
    // /tmp/abc-outside. Comparing paths as plain text prefixes would wrongly count it as inside.
    const fs::path outside = container_.home().parent_path() / (container_.home().filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "theirs.jpg") << "not ours";
    fs::create_directories(album);
    std::ofstream(album / "kept.jpg") << "ours";
    const struct {
        const char* what;
        fs::path target;
        fs::path file;
    } cases[] = {
        {"the Inbox a link to a folder outside the container", outside, outside / "theirs.jpg"},
        {"the Inbox a link to the default album", album, album / "kept.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the place first, as a link cannot be created over an existing entry. Where Inbox
        // is itself a link, remove_all deletes the link and leaves its target alone.
        fs::remove_all(docs / "Inbox");
        fs::create_directory_symlink(c.target, docs / "Inbox");
        const std::string before = fixtures::readText(c.file);
        handOver(docs / "Inbox" / c.file.filename());
        EXPECT_EQ(fixtures::readText(c.file), before) << "left where it was";
        // The album starts with kept.jpg alone. Renaming that file within the album would still
        // leave a count of 1, which is why its text is checked under the old name as well.
        EXPECT_EQ(std::distance(fs::directory_iterator(album), fs::directory_iterator()), 1)
            << "nothing new in the album";
        // Removes the link, not the folder behind it. If it stayed, the create_directories further
        // down would accept it and given.jpg would be written through it.
        fs::remove(docs / "Inbox");
    }
    // This folder lies outside the container, so the test removes it itself.
    fs::remove_all(outside);

    // A file in the real Inbox is taken into the default album.
    fs::create_directories(docs / "Inbox");
    std::ofstream(docs / "Inbox" / "given.jpg") << "given";
    // The counterpart to the cases above: the same kind of path, but through a real folder, so a
    // refusal of everything would not pass.
    handOver(docs / "Inbox" / "given.jpg");
    EXPECT_EQ(fixtures::readText(album / "given.jpg"), "given");
    EXPECT_FALSE(fs::exists(docs / "Inbox")) << "the emptied Inbox goes";
}

namespace {

// Follows delegate, list and navigation controller to the screen on top, and gives null if a step
// is missing.
std::shared_ptr<platform::ui::ViewController> topOf(const std::shared_ptr<AppDelegate>& app) {
    auto list = app->getFileManagerController();
    auto nav = list ? list->navigationController() : nullptr;
    return nav ? nav->topViewController() : nullptr;
}

}  // namespace

TEST_F(PhotoZeltoManagerOpenIn, ArchivesGoToTheLocalDocumentsAndPicturesAndVideosToTheDefaultAlbum) {
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Default Album");
    std::ofstream(docs / ".Default Album" / "photo.JPG") << "there before";
    // Each file holds its own name as text, so reading it at its destination shows which file
    // landed there. For photo.JPG the name is already taken, so the new one must arrive as "photo
    // 2.JPG".
    const struct {
        const char* file;
        fs::path arrived;
        const char* screen;
    } cases[] = {
        {"photo.JPG", docs / ".Default Album" / "photo 2.JPG", "PhotoZeltoViewImages"},
        {"book.zip", docs / "book.zip", "PhotoZeltoLocalDocument"},
        {"book.ZIP", docs / "book.ZIP", "PhotoZeltoLocalDocument"},  // extensions in any case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Made anew on each pass, because the Inbox goes once its last file has been taken.
        fs::create_directories(docs / "Inbox");
        std::ofstream(docs / "Inbox" / c.file) << c.file;
        handOver(docs / "Inbox" / c.file);
        EXPECT_EQ(fixtures::readText(c.arrived), c.file);
        auto top = topOf(delegate_);
        ASSERT_TRUE(top);
        EXPECT_EQ(top->className(), c.screen);
        EXPECT_FALSE(fs::exists(docs / "Inbox")) << "the emptied Inbox goes";
    }
    // A file no screen here would show is refused with a message naming what is kept, and dropped.
    const auto shown = topOf(delegate_);
    for (const char* refused : {"notes.pdf", "readme.txt"}) {
        SCOPED_TRACE(refused);
        fs::create_directories(docs / "Inbox");
        std::ofstream(docs / "Inbox" / refused) << refused;
        handOver(docs / "Inbox" / refused);
        auto alert = driver_.topAlert();
        ASSERT_TRUE(alert) << driver_.dumpScreen();
        // Title and message are both optional and are joined, so the test does not fix which of
        // them carries the text.
        const std::string text = alert->title().value_or("") + alert->message().value_or("");
        EXPECT_NE(text.find(std::string("“") + refused + "” was not kept"), std::string::npos) << text;
        // Neither refused name contains "zip" or "jpg", so a match can come only from the list of
        // what is kept.
        EXPECT_NE(text.find("zip"), std::string::npos) << text;
        EXPECT_NE(text.find("jpg"), std::string::npos) << text;
        // Answered here so that the next pass finds its own alert rather than this one.
        EXPECT_TRUE(driver_.answerAlert(0));
        driver_.pump();
        EXPECT_FALSE(fs::exists(docs / ".Default Album" / refused));
        EXPECT_FALSE(fs::exists(docs / "Inbox")) << "the emptied Inbox goes";
        // Compares the controller objects, not their class names, so even a second screen of the
        // same class would fail.
        EXPECT_EQ(topOf(delegate_), shown) << "no screen opens for it";
    }
    // An Inbox that still holds an earlier file stays.
    fs::create_directories(docs / "Inbox");
    // A text file would be refused if it were handed over. That it stays shows that only the named
    // file is dealt with, not everything in the Inbox.
    std::ofstream(docs / "Inbox" / "earlier.txt") << "earlier";
    std::ofstream(docs / "Inbox" / "late.png") << "late";
    handOver(docs / "Inbox" / "late.png");
    EXPECT_EQ(fixtures::readText(docs / ".Default Album" / "late.png"), "late");
    EXPECT_TRUE(fs::exists(docs / "Inbox" / "earlier.txt"));
}

// The file is handed over once, while the form is open, and must wait in the Inbox. Closing the
// form is what lets it through.
TEST_F(PhotoZeltoManagerOpenIn, AModalScreenClosesItsOwnWayBeforeTheHandedFileShows) {
    const fs::path docs = platform::Container::documents();
    ASSERT_TRUE(driver_.tapBarItem("NewFolder.png")) << driver_.dumpScreen();  // the album form, modal
    driver_.pump();
    ASSERT_TRUE(driver_.typeIntoField(driver_.fieldForTyping(), "typed, not saved"));
    fs::create_directories(docs / "Inbox");
    std::ofstream(docs / "Inbox" / "photo.jpg") << "photo";
    handOver(docs / "Inbox" / "photo.jpg");
    EXPECT_TRUE(fs::exists(docs / "Inbox" / "photo.jpg")) << "waits while the form is up";
    auto list = delegate_->getFileManagerController();
    ASSERT_TRUE(list->presentedViewController()) << "the form was not closed behind the user's back";

    // Nothing is handed over again after this tap, so the picture that arrives below is the one
    // that was waiting.
    ASSERT_TRUE(driver_.tapBarItem("Cancel"));
    driver_.advance(1);
    driver_.pump();
    EXPECT_EQ(fixtures::readText(docs / ".Default Album" / "photo.jpg"), "photo");
    EXPECT_EQ(topOf(delegate_)->className(), "PhotoZeltoViewImages");
}
