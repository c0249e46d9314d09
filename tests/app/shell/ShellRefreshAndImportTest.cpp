// What the application shell does for the rest of the program without a screen of its own: the
// redraw of an item that changed in the listings of the first tab, the generic import of what
// other applications left in the Inbox, and the end of the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/services/FileOpertion.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/IFileExplorer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"

namespace fs = std::filesystem;

namespace {

// A listing of one folder that records the redraws the shell asks of it.
struct Listing : platform::ui::ViewController, IFileExplorer {
    // The two strings are kept exactly as given, so a test can name one folder with differently
    // placed slashes, as "/" with ".Trip" or "" with ".Trip/".
    Listing(std::string parent, std::string folder) : parent_(std::move(parent)), folder_(std::move(folder)) {}
    std::string parentpath() const override { return parent_; }
    std::string folderpath() const override { return folder_; }
    void refreshChangedItem(const std::string& path, bool isLocalDocumentEntry) override {
        // The suffix puts the flag into the recorded text, so one comparison of strings checks
        // both the path and the flag.
        redrawn.push_back(path + (isLocalDocumentEntry ? " (documents)" : ""));
    }
    std::vector<std::string> redrawn;
    std::string parent_, folder_;
};

// A screen of the stack that lists nothing.
struct Other : platform::ui::ViewController {};

}  // namespace

TEST(AppDelegateRowRefresh, TheFirstListingOfTheItemsFolderRedrawsItWithFreshThumbnails) {
    TestContainer tc;
    const std::string docs = FileUtil::documentDirectory();
    auto root = std::make_shared<Listing>("", "");
    // trip and tripAgain name the same folder with different slashes. The table below expects only
    // trip, the lower of the two in the stack, to redraw.
    auto trip = std::make_shared<Listing>("/", ".Trip");
    auto tripAgain = std::make_shared<Listing>("", ".Trip/");
    auto day = std::make_shared<Listing>("/.Trip", "Day 1");
    auto nav = platform::ui::NavigationController::create(root);
    // From the bottom the stack is root, Other, trip, tripAgain, day. Other is no IFileExplorer,
    // so the search has to pass over it to reach the listings above.
    for (std::shared_ptr<platform::ui::ViewController> s :
         std::vector<std::shared_ptr<platform::ui::ViewController>>{std::make_shared<Other>(), trip, tripAgain, day})
        nav->pushViewController(s, false);
    auto app = AppDelegate::create();
    app->setNavController(nav);

    // Each row holds the changed item, the listing that must redraw it (nullptr for none) and the
    // text that listing records. The flag is set for PhotoZelto_Local_Document directly in the
    // documents folder, but not for the same name inside .Trip.
    const struct {
        std::string item;
        Listing* who;
        std::string redrawn;
    } cases[] = {
        {docs + "/.Trip", root.get(), docs + "/.Trip"},
        {docs + "/PhotoZelto_Local_Document", root.get(), docs + "/PhotoZelto_Local_Document (documents)"},
        {docs + "/.Trip/Day 1", trip.get(), docs + "/.Trip/Day 1"},
        {docs + "/.Trip/PhotoZelto_Local_Document", trip.get(), docs + "/.Trip/PhotoZelto_Local_Document"},
        {docs + "/.Trip/Day 1/a.jpg", day.get(), docs + "/.Trip/Day 1/a.jpg"},
        {docs + "/.Elsewhere/b.jpg", nullptr, ""},
        {docs, nullptr, ""},
        {"/tmp/outside.jpg", nullptr, ""},
    };
    for (const auto& c : cases) {
        // The records are emptied first, so each case is judged by its own redraws alone.
        for (auto* l : {root.get(), trip.get(), tripAgain.get(), day.get()}) l->redrawn.clear();
        const std::string thumbs = ThumbnailCache::getThumbFileDirectory(c.item, false, true);
        const bool cached = !thumbs.empty() && fs::is_directory(thumbs);
        // The planted file makes sure there is something to remove: the folder has to go together
        // with its contents.
        if (cached) std::ofstream(fs::path(thumbs) / "old_75_75.jpg") << "stale";
        app->updateControllerTableViewCell(c.item);
        for (auto* l : {root.get(), trip.get(), tripAgain.get(), day.get()}) {
            // The chosen listing must hold exactly one entry and the others none, so a second
            // redraw fails the test just as a missing one does.
            const std::vector<std::string> expected =
                l == c.who ? std::vector<std::string>{c.redrawn} : std::vector<std::string>{};
            EXPECT_EQ(l->redrawn, expected) << c.item << " in " << l->folderKey();
        }
        if (cached) {
            // The thumbnail folder must be gone exactly when a listing redrew the item. For an
            // item that none of them shows it stays.
            EXPECT_EQ(fs::exists(thumbs), c.who == nullptr) << c.item << ": its cached thumbnails";
        }
    }
}

TEST(CommonApplicationInbox, WhatOtherApplicationsLeftMovesIntoImportedUnderFreeNames) {
    TestContainer tc;
    const fs::path docs = FileUtil::documentDirectory();
    const fs::path inbox = docs / "Inbox", imported = FileOpertion::importedPath();
    EXPECT_EQ(imported, docs / "Imported");
    int told = 0;
    std::string object = "none";
    // The callback writes to told and object by reference, so the observer has to be removed
    // before these locals go.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        IFileExplorer::kParentChangeNotification, [&](const platform::Notification& n) {
            ++told;
            // The text changes only when the notification carries a string. Starting from "none"
            // therefore tells an empty string apart from no string.
            if (auto text = n.objectAs<std::string>()) object = *text;
        });
    auto app = AppDelegate::create();

    // Nothing there: nothing made, nobody told.
    app->handleOpenURL("file://" + (inbox / "x.pdf").string());
    EXPECT_FALSE(fs::exists(imported));
    EXPECT_EQ(told, 0);

    // Scans and report.pdf will exist on both sides and notes.txt only in the Inbox, which gives
    // one folder clash, one file clash and one free name.
    fs::create_directories(inbox / "Scans");
    std::ofstream(inbox / "Scans" / "p1.jpg") << "page";
    std::ofstream(inbox / "report.pdf") << "new";
    std::ofstream(inbox / "notes.txt") << "notes";
    fs::create_directories(imported / "Scans");
    std::ofstream(imported / "report.pdf") << "old";
    app->handleOpenURL("");
    // Three items moved, but one notification covers them all.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(object, "");
    EXPECT_TRUE(fs::is_empty(inbox));
    EXPECT_EQ(fixtures::readText(imported / "report.pdf"), "old") << "nothing there is replaced";
    // For a file the number goes before the extension, so report.pdf becomes "report 2.pdf".
    EXPECT_EQ(fixtures::readText(imported / "report 2.pdf"), "new");
    EXPECT_TRUE(fs::is_regular_file(imported / "notes.txt"));
    // A folder whose name is taken is not merged into the existing one: the whole folder moves to
    // "Scans 2", and the old Scans stays empty.
    EXPECT_TRUE(fs::is_regular_file(imported / "Scans 2" / "p1.jpg"));
    EXPECT_TRUE(fs::is_empty(imported / "Scans"));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(AppDelegateTerminate, TheStagingFolderGoesAndTheProcessEndsWithStatusZero) {
    TestContainer tc;
    auto app = AppDelegate::create();
    const fs::path staging = FileOpertion::getTempDirectory();
    std::ofstream(staging / "job.part") << "x";
    app->saveStateWhenTerminate();
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fs::is_directory(FileUtil::documentDirectory())) << "only the staging folder goes";

    // The folder was just removed and a stream creates no folders, so getTempDirectory has to make
    // it again before the file can be written.
    std::ofstream(fs::path(FileOpertion::getTempDirectory()) / "job.part") << "x";
    // The exit runs in a child process, so this test goes on afterwards, and what the child
    // removed from disk is visible here.
    EXPECT_EXIT(app->exitCurrentApplication(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(staging)) << "the ended process took the staging folder with it";
}
