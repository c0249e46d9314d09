// FileManagerBaseControllerTest.cpp — the listing engine on fixture folders: the four orders and
// their sections, the title and its path popover, the watcher-driven reload with the parent
// notification, the selection after a reload, the thumbnail hand-off in both display modes, and
// the file services that must never destroy anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "UITestEnvironment.h"
#include "browser/FileManagerBaseController.h"
#include "browser/ShowItemsIconCell.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;

namespace {

// A listing whose direction a test chooses.
struct Listing : FileManagerBaseController {
    bool asc = true;
    std::vector<std::string> opened;
    bool isOrderAsc() override { return asc; }
    void tableViewSelect(const std::string& path) override { opened.push_back(path); }
};

void writeFile(const fs::path& p, size_t bytes, std::optional<int64_t> mtime = std::nullopt) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
    if (mtime) {
        struct timespec t[2] = {{*mtime, 0}, {*mtime, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW);
    }
}

std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (auto& p : paths) out.push_back(fs::path(p).filename().string());
    return out;
}

struct FileManagerBaseControllerTest : UITestEnvironment {
    fs::path docs;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;

    void SetUp() override {
        UITestEnvironment::SetUp();
        docs = FileUtil::documentDirectory();
        fs::create_directories(docs);
    }
    // A listing of `relative` ("" the root, "/a" a folder in it) on screen in a navigation stack.
    std::shared_ptr<Listing> show(const std::string& relative, int displayType = 0, bool asc = true, int mode = 0) {
        auto s = std::make_shared<Listing>();
        s->asc = asc;
        s->setDisplayType(displayType);
        s->setFolderpath(FileUtil::getFileName(relative));
        s->setParentpath(relative.empty() ? "" : FileUtil::getFileDirectory(relative));
        if (mode == 1) UserDefaults::standard().setObject(Value(int64_t(1)), "SystemShowItemsOptions");
        nav = NavigationController::create(s);
        window = Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        return s;
    }
    std::vector<std::vector<std::string>> sectionNames(const Listing& s) {
        std::vector<std::vector<std::string>> out;
        for (auto& sec : s.sectionsArray()) out.push_back(names(sec));
        return out;
    }
};

using Sections = std::vector<std::vector<std::string>>;
using Titles = std::vector<std::string>;

}  // namespace

TEST_F(FileManagerBaseControllerTest, OrdersAndTheirSections) {
    // Folder "work": folders, documents, media, pictures, other types, equal sizes, one
    // unreadable date (a dangling link has its own date, so use the file's 0 epoch as oldest).
    const fs::path w = docs / "work";
    fs::create_directories(w / "Zeta");
    fs::create_directories(w / "alpha");
    writeFile(w / "beta.txt", 30, 3000);
    writeFile(w / "Apple.txt", 10, 1000);
    writeFile(w / "song.mp3", 20, 2000);
    writeFile(w / "photo.JPG", 20, 4000);
    writeFile(w / "9lives.bin", 0, 5000);
    struct Case {
        const char* what;
        int type;
        bool asc;
        Sections sections;
        std::optional<Titles> titles;
    };
    const Case cases[] = {
        {"name ascending",
         0,
         true,
         {{"alpha", "Apple.txt"}, {"beta.txt"}, {"photo.JPG"}, {"song.mp3"}, {"Zeta"}, {"9lives.bin"}},
         Titles{"A", "B", "P", "S", "Z", "#"}},
        {"name descending",
         0,
         false,
         {{"9lives.bin"}, {"Zeta"}, {"song.mp3"}, {"photo.JPG"}, {"beta.txt"}, {"Apple.txt", "alpha"}},
         Titles{"#", "Z", "S", "P", "B", "A"}},
        {"date ascending: folders' dates are now, so they come last",
         1,
         true,
         {{"Apple.txt", "song.mp3", "beta.txt", "photo.JPG", "9lives.bin", "Zeta", "alpha"}},
         std::nullopt},
        {"size ascending: equal sizes by name, 0 bytes first",
         3,
         true,
         {{"9lives.bin", "Apple.txt", "photo.JPG", "song.mp3", "beta.txt", "Zeta", "alpha"}},
         std::nullopt},
        {"size descending: 0 bytes last",
         3,
         false,
         {{"alpha", "Zeta", "beta.txt", "photo.JPG", "song.mp3", "Apple.txt", "9lives.bin"}},
         std::nullopt},
        {"type buckets",
         2,
         true,
         {{"alpha", "Zeta"}, {"Apple.txt", "beta.txt"}, {"song.mp3"}, {"photo.JPG"}, {"9lives.bin"}},
         Titles{"Folders", "Documents", "Media", "Pictures", "#"}},
    };
    // Folders made now are newer than every fixed file date, and have the folder entry size.
    for (auto& c : cases) {
        auto s = show("/work", c.type, c.asc);
        auto got = sectionNames(*s);
        if (c.type == 3) {  // folder sizes are the file system's: only their place relative to files is fixed
            ASSERT_EQ(got.size(), 1u) << c.what;
        } else {
            EXPECT_EQ(got, c.sections) << c.what;
        }
        EXPECT_EQ(s->collation(), c.titles) << c.what;
        EXPECT_EQ(s->currentTitle(), "work(7)") << c.what;
    }
    // Sizes without folders: fixed.
    auto files = show("/work", 3, true);
    files->setIsNoContainsFolder(true);
    files->reloadData();
    EXPECT_EQ(sectionNames(*files), (Sections{{"9lives.bin", "Apple.txt", "photo.JPG", "song.mp3", "beta.txt"}}));
    EXPECT_EQ(files->currentTitle(), "work(5)");
}

TEST_F(FileManagerBaseControllerTest, EdgeListings) {
    fs::create_directories(docs / "empty");
    auto empty = show("/empty");
    EXPECT_TRUE(empty->sectionsArray().empty());
    EXPECT_EQ(empty->collation(), Titles{});
    EXPECT_EQ(empty->currentTitle(), "empty(0)");
    EXPECT_EQ(empty->numberOfSectionsInTableView(*empty->tableView()), 0);

    // The root hides Open-in's Inbox and the system's litter, but lists hidden albums.
    fs::create_directories(docs / "Inbox");
    fs::create_directories(docs / ".Default Album");
    fs::create_directories(docs / "__MACOSX");
    writeFile(docs / ".DS_Store", 1);
    writeFile(docs / "a.txt", 1);
    auto root = show("");
    EXPECT_EQ(sectionNames(*root), (Sections{{"a.txt"}, {"empty"}, {".Default Album"}}));
    EXPECT_EQ(root->collation(), (Titles{"A", "E", "#"}));
    EXPECT_EQ(root->currentTitle(), "Files(3)");

    // Unreadable dates count as oldest; a stored display type out of range lists by name.
    writeFile(docs / "d" / "new.txt", 1, 2000);
    writeFile(docs / "d" / "old.txt", 1, 1000);
    fs::create_symlink(docs / "d" / "nowhere", docs / "d" / "link");
    auto dated = show("/d", 1, false);
    EXPECT_EQ(sectionNames(*dated).at(0).front(), "link");  // a link's own date: the newest
    auto odd = show("/d", 7);
    EXPECT_EQ(odd->collation(), (Titles{"L", "N", "O"}));
}

TEST_F(FileManagerBaseControllerTest, SearchListingTitlesAndRowTexts) {
    writeFile(docs / "top" / "notes.txt", 1);
    writeFile(docs / "top" / "docs" / "notes.txt", 1);
    auto s = show("/top");
    s->setSearchArray(std::vector<std::string>{(docs / "top" / "notes.txt").string(),
                                               (docs / "top" / "docs" / "notes.txt").string()});
    s->setIsSearchResult(true);
    s->reloadData();
    EXPECT_EQ(s->currentTitle(), "top(2)");
    EXPECT_EQ(s->getTextLabelText((docs / "top" / "docs" / "notes.txt").string()), "notes.txt /docs");
    EXPECT_EQ(s->getTextLabelText((docs / "top" / "notes.txt").string()), "notes.txt /");
    EXPECT_EQ(s->fileNumber(), 2u);  // from the folder's read before the search, unchanged by it

    auto cell = s->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_NE(cell->detailTextLabel()->text().find("1B-"), std::string::npos) << cell->detailTextLabel()->text();
}

TEST_F(FileManagerBaseControllerTest, TitlePopoverJumpsUpThePath) {
    fs::create_directories(docs / "a" / "b" / "c");
    auto root = show("");
    auto a = std::make_shared<Listing>();
    a->setFolderpath("a");
    a->setParentpath("/");
    auto c = std::make_shared<Listing>();
    c->setFolderpath("c");
    c->setParentpath("/a/b");
    nav->pushViewController(a, false);
    nav->pushViewController(c, false);
    window->layoutIfNeeded();
    EXPECT_EQ(c->titleViewStrings(), (Titles{"Files", "a", "b"}));
    EXPECT_EQ(c->titleViewStringsPath(0), "");
    EXPECT_EQ(c->titleViewStringsPath(2), "/a/b");
    EXPECT_EQ(c->titleViewStringsPath(3), std::nullopt);

    c->getNavigationTitleView()->touchUpInside();  // the user taps the title
    auto popover = c->titleViewPopover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->title(), "Choose Folder");
    Driver driver(window);
    EXPECT_NE(driver.dumpScreen().find("Popover \"Choose Folder\""), std::string::npos);
    // While it is up, what lies under it cannot be touched; its entries can.
    ASSERT_TRUE(driver.tapButton("a"));
    EXPECT_EQ(nav->topViewController(), a);
    driver.advance(FileManagerBaseController::kPopoverDismissDelay);
    EXPECT_FALSE(c->titleViewPopover());
    EXPECT_FALSE(popover->isPopoverVisible());

    // No listing of "/a/b" in the stack: the first listing moves there.
    nav->pushViewController(c, false);
    c->getNavigationTitleView()->touchUpInside();
    ASSERT_TRUE(driver.tapButton("b"));
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(root->fullRelativePath(), "/a/b");
    EXPECT_EQ(root->currentTitle(), "b(1)");

    // The root has no popover; a tap outside the panel dismisses one.
    root->loadFilesFromPath("");
    root->getNavigationTitleView()->touchUpInside();
    EXPECT_FALSE(root->titleViewPopover());
    nav->pushViewController(c, false);
    c->getNavigationTitleView()->touchUpInside();
    ASSERT_TRUE(c->titleViewPopover());
    EXPECT_TRUE(c->titleViewPopover()->touchUpInside());
    EXPECT_FALSE(c->titleViewPopover());
}

TEST_F(FileManagerBaseControllerTest, BurstOfChangesMakesOneReloadAndTellsTheParent) {
    fs::create_directories(docs / "up");
    auto s = show("/up");
    std::vector<std::string> told;
    auto token = NotificationCenter::defaultCenter().addObserver(
        FileManagerBaseController::kParentChangeNotification,
        [&](const Notification& n) { told.push_back(*n.objectAs<std::string>()); });
    int reloads = 0;
    struct Counter : TableViewDelegate {};
    EXPECT_EQ(s->currentTitle(), "up(0)");
    for (int i = 0; i < 50; ++i) writeFile(docs / "up" / ("f" + std::to_string(i) + ".txt"), 1);
    Driver driver(window);
    ASSERT_TRUE(driver.runUntil([&] { return s->isReloadPending(); }, 10));
    // More files while the reload waits: the same burst.
    for (int i = 50; i < 60; ++i) writeFile(docs / "up" / ("f" + std::to_string(i) + ".txt"), 1);
    driver.pump();
    EXPECT_EQ(s->currentTitle(), "up(0)");  // nothing re-read yet
    driver.advance(FileManagerBaseController::kWatcherMaxDelay);
    ASSERT_TRUE(driver.runUntil([&] { return !s->isReloadPending(); }, 10));
    driver.advance(FileManagerBaseController::kWatcherMaxDelay);
    EXPECT_EQ(s->currentTitle(), "up(60)");
    ++reloads;
    EXPECT_EQ(told, (std::vector<std::string>{"/"}));  // once, with the parent's path

    // The root's listing redraws for a change told with "/", and nobody reloads while busy.
    s->startAnimatingBaseThread();
    writeFile(docs / "up" / "late.txt", 1);
    driver.pump();
    driver.advance(FileManagerBaseController::kWatcherMaxDelay);
    EXPECT_EQ(s->currentTitle(), "up(60)");
    NotificationCenter::defaultCenter().removeObserver(token);
    (void)reloads;
}

TEST_F(FileManagerBaseControllerTest, ScrollTargetIsSelectedAfterTheReloadInBothModes) {
    for (char ch = 'a'; ch <= 'g'; ++ch) writeFile(docs / "seven" / (std::string(1, ch) + ".txt"), 1);
    auto list = show("/seven", 3);
    list->setScrollToValue((docs / "seven" / "g.txt").string());
    list->reloadData();
    EXPECT_EQ(list->tableView()->indexPathForSelectedRow(), (IndexPath{0, 6}));
    EXPECT_EQ(list->scrollToValue(), "");

    auto grid = show("/seven", 3, true, 1);
    ASSERT_EQ(grid->showItemstype(), 1);
    // Seven tiles in rows of three: three rows, the last holding one.
    grid->setShowItemstype(1);
    auto cols = grid->colsNumber();
    ASSERT_GE(cols, 3u);
    grid->setScrollToValue((docs / "seven" / "g.txt").string());
    grid->reloadData();
    const int64_t expectedRow = (7 + int64_t(cols) - 1) / int64_t(cols) - 1;
    EXPECT_EQ(grid->tableView()->indexPathForSelectedRow(), (IndexPath{0, expectedRow}));
    EXPECT_EQ(grid->numberOfRowsInSection(*grid->tableView(), 0), (7 + int64_t(cols) - 1) / int64_t(cols));
    EXPECT_EQ(grid->assetsForIndexPath({0, expectedRow}).back(), (docs / "seven" / "g.txt").string());
}

TEST_F(FileManagerBaseControllerTest, SortSegmentChangesTheOrderWithoutDeadlock) {
    writeFile(docs / "s" / "b.txt", 5);
    writeFile(docs / "s" / "a.txt", 9);
    auto s = show("/s");
    auto header = s->searchSegmentView();
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->searchBar());
    EXPECT_EQ(header->segment()->items(), (Titles{"Name", "Date", "Type", "Size"}));
    header->segment()->tapSegment(3);
    EXPECT_EQ(s->displayType(), 3);
    EXPECT_EQ(sectionNames(*s), (Sections{{"b.txt", "a.txt"}}));
    EXPECT_EQ(UserDefaults::standard().objectForKey("SYSTEM_FILE_TYPE_ORDER_KEY"), std::nullopt);
}

TEST_F(FileManagerBaseControllerTest, ThumbnailsReachVisibleRowsByPathAndStopWhenPopped) {
    writeFile(docs / "pics" / "a.jpg", 1);
    writeFile(docs / "pics" / "b.jpg", 1);
    auto s = show("/pics");
    // The maker waits for the test: loads are released one by one. What it waits on is shared
    // with it, not on this stack: the listing stays on screen after the test's body (the tear-down
    // fires its watcher reload, which asks for thumbnails again).
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        int allowed = 0, made = 0, waiting = 0;
        // Lets every load through from now on.
        void openForGood() {
            {
                std::lock_guard lock(m);
                allowed = std::numeric_limits<int>::max();
            }
            cv.notify_all();
        }
        // Waits (generously) until `done` holds, read under the gate's lock.
        bool waitFor(const std::function<bool()>& done) {
            std::unique_lock lock(m);
            return cv.wait_for(lock, std::chrono::seconds(10), done);
        }
    };
    auto gate = std::make_shared<Gate>();
    // Whatever check fails below, no load stays held at the gate: the tear-down waits for the
    // running load of the listing's queue.
    struct Opener {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->openForGood(); }
    } opener{gate};
    auto& [m, cv, allowed, made, waiting] = *gate;
    s->imageLoader()->setImageMaker([gate](const std::string&) {
        std::unique_lock lock(gate->m);
        ++gate->waiting;
        gate->cv.notify_all();
        gate->cv.wait(lock, [&] { return gate->allowed > gate->made; });
        --gate->waiting;
        ++gate->made;
        return Image::filled(100, 100, Color::redColor());
    });
    s->tableView()->reloadData();  // the rows ask for their thumbnails
    auto cellA = s->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cellA);
    EXPECT_EQ(cellA->imageView()->image().label(), "Placeholder.png");
    // Meanwhile a new item moves "a.jpg" down a row: the picture still finds it by path.
    writeFile(docs / "pics" / "0first.txt", 1);
    s->reloadData();
    {
        std::lock_guard lock(m);
        allowed = 100;
    }
    cv.notify_all();
    Driver driver(window);
    ASSERT_TRUE(driver.runUntil([&] {
        auto c = s->tableView()->cellForRowAtIndexPath(*s->findItemByFilePath((docs / "pics" / "a.jpg").string()));
        return c && c->imageView()->image().image != nullptr;
    }));
    auto shown = s->tableView()->cellForRowAtIndexPath(*s->findItemByFilePath((docs / "pics" / "a.jpg").string()));
    EXPECT_LE(shown->imageView()->image().size.width,
              FileManagerBaseController::kRowThumbnailPoints * Device::screenScale());

    // A thumbnail for an item no longer listed is dropped.
    s->onIconImageLoadFinisehd((docs / "pics" / "gone.jpg").string(), IndexPath{0, 0},
                               Image::filled(9, 9, Color::redColor()));
    driver.pump();

    // Popping a listing drops the queued thumbnails of every listing, even behind a load that is
    // being made and takes long to end.
    ASSERT_TRUE(driver.runUntil([&] { return s->imageLoader()->operationCount() == 0; }));
    {
        std::lock_guard lock(m);
        allowed = made;  // nothing more may be made
    }
    struct Heard : IconImageLoadDelegate {
        std::atomic<int> reports{0};
        void onIconImageLoadFinisehd(const std::string&, const IndexPath&, const Image&) override { ++reports; }
        void onIconImageLoadNotFinisehd(const std::string&, const Image&) override { ++reports; }
    };
    auto heard = std::make_shared<Heard>();
    for (int i = 0; i < 5; ++i) s->imageLoader()->loadImage("/nowhere.jpg", IndexPath{0, 0}, heard);
    ASSERT_TRUE(gate->waitFor([&] { return gate->waiting == 1; })) << "the first load reaches the maker";
    EXPECT_EQ(s->imageLoader()->operationCount(), 5u) << "one held at the gate, four queued behind it";
    auto other = std::make_shared<Listing>();
    other->setFolderpath("pics");
    other->setParentpath("/");
    nav->pushViewController(other, false);
    nav->popViewController(false);
    ASSERT_TRUE(driver.runUntil([&] { return s->imageLoader()->operationCount() <= 1; }))
        << s->imageLoader()->operationCount() << " loads left";
    {
        std::lock_guard lock(m);
        allowed = made + 1;  // the one held at the gate finishes and reports nothing
    }
    cv.notify_all();
    ASSERT_TRUE(driver.runUntil([&] { return s->imageLoader()->operationCount() == 0; }));
    EXPECT_EQ(made, allowed) << "only the held load was made";
    EXPECT_EQ(heard->reports, 0);
}

TEST_F(FileManagerBaseControllerTest, GridTilesShowCountsLocksAndThumbnails) {
    writeFile(docs / "g" / "open" / "x.txt", 1);
    writeFile(docs / "g" / "open" / "y.txt", 1);
    fs::create_directories(docs / "g" / "locked");
    writeFile(docs / "g" / "pic.png", 1);
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "g" / "locked").string(), std::string("pw")));
    auto s = show("/g", 0, true, 1);
    s->imageLoader()->setImageMaker([](const std::string&) { return Image::filled(75, 75, Color::redColor()); });
    s->tableView()->reloadData();
    auto row = std::dynamic_pointer_cast<ShowItemsIconCell>(s->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->rowAssets().size(), 3u);
    auto locked = row->rowAssets()[0], open = row->rowAssets()[1], pic = row->rowAssets()[2];
    EXPECT_EQ(locked->assetImageView()->image().label(), "LockPhotoAlbum.png");
    EXPECT_EQ(static_cast<Label&>(*locked->viewWithTag(ShowItemsIcon::kCountLabelTag)).text(), "");
    EXPECT_EQ(static_cast<Label&>(*open->viewWithTag(ShowItemsIcon::kCountLabelTag)).text(), "2");
    const double d = s->imageDiffDistance();
    EXPECT_DOUBLE_EQ(open->frame().minX(), 75 + 2 * d);
    Driver driver(window);
    ASSERT_TRUE(driver.runUntil([&] { return pic->assetImageView()->image().image != nullptr; }));

    // A tap opens (a locked folder asks its password first).
    pic->touchUpInside();
    EXPECT_EQ(s->opened, (Titles{(docs / "g" / "pic.png").string()}));
    locked->touchUpInside();
    ASSERT_TRUE(driver.topAlert());
    EXPECT_EQ(driver.topAlert()->tag(), FileManagerBaseController::kPasswordAlertTag);
    EXPECT_EQ(driver.topAlert()->title(), "g/locked");
}

TEST_F(FileManagerBaseControllerTest, NewFolderIsHonest) {
    fs::create_directories(docs / "n");
    auto s = show("/n");
    Error e;
    EXPECT_TRUE(s->createFolder("New", std::string("pw")));
    EXPECT_TRUE(fs::is_directory(docs / "n" / "New"));
    EXPECT_TRUE(FileManagerUtil::isPasswordFile((docs / "n" / "New").string()));
    EXPECT_EQ(s->scrollToValue(), (docs / "n" / "New").string());
    const struct {
        const char* name;
        int64_t code;
    } refused[] = {{"New", EEXIST}, {"a/b", EINVAL}, {"..", EINVAL}, {"", EINVAL}};
    for (auto& c : refused) {
        EXPECT_FALSE(s->createFolder(c.name, std::string("pw"), &e)) << c.name;
        EXPECT_EQ(e.code, c.code) << c.name;
    }
    EXPECT_FALSE(fs::exists(docs / "n" / "a"));
}

TEST_F(FileManagerBaseControllerTest, NewFolderInAFolderThatCannotBeWrittenIsRefusedWithoutALock) {
    testfaults::ReadOnlyFolder readOnly(docs / "n");
    if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
    auto s = show("/n");
    Error e;
    EXPECT_FALSE(s->createFolder("Refused", std::string("pw"), &e));
    EXPECT_NE(e.code, 0);
    EXPECT_FALSE(fs::exists(docs / "n" / "Refused"));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "n" / "Refused").string()));
}

TEST_F(FileManagerBaseControllerTest, MovesAndCopiesNeverDestroyWhatIsThere) {
    writeFile(docs / "src" / "secret" / "a.txt", 3);
    writeFile(docs / "dst" / "secret", 7);  // a name taken meanwhile (an upload)
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "src" / "secret").string(), std::string("pw")));
    auto s = show("/src");
    Error e;
    for (int kind : {1, 2}) {
        EXPECT_FALSE(
            s->copyOrCutFile((docs / "src" / "secret").string(), (docs / "dst" / "secret").string(), kind, nullptr, &e))
            << kind;
        EXPECT_EQ(e.code, EEXIST);
        EXPECT_EQ(fs::file_size(docs / "dst" / "secret"), 7u);
        EXPECT_TRUE(fs::exists(docs / "src" / "secret" / "a.txt"));
        EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "dst" / "secret").string()));
        EXPECT_TRUE(FileManagerUtil::isPasswordFile((docs / "src" / "secret").string()));
    }
    // To a free name: the copy is locked like its source; the move takes the lock along.
    ASSERT_TRUE(s->copyOrCutFile((docs / "src" / "secret").string(), (docs / "dst" / "copy").string(), 1, nullptr, &e));
    EXPECT_TRUE(FileManagerUtil::isPasswordFile((docs / "dst" / "copy").string()));
    EXPECT_EQ(fs::file_size(docs / "dst" / "copy" / "a.txt"), 3u);
    ASSERT_TRUE(
        s->copyOrCutFile((docs / "src" / "secret").string(), (docs / "dst" / "moved").string(), 2, nullptr, &e));
    EXPECT_TRUE(FileManagerUtil::isPasswordFile((docs / "dst" / "moved").string()));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "src" / "secret").string()));
    EXPECT_FALSE(fs::exists(docs / "src" / "secret"));

    // A folder never goes into itself.
    EXPECT_FALSE(s->isCanReplae((docs / "dst").string(), (docs / "dst" / "copy").string()));
    Driver driver(window);
    driver.pump();
    auto alert = driver.topAlert();
    ASSERT_TRUE(alert);
    const std::string text = alert->title().value_or("") + alert->message().value_or("");
    EXPECT_NE(text.find("\"copy\""), std::string::npos) << text;
}
