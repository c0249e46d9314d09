// CopiesOnTheirWayConsoleTest.cpp — a locked folder or album cut or copied to another file system,
// through the console of the application launched in this test's process, while a browser that
// gave no password asks the sharing page for what it can: while the copy is on its way (held,
// complete, just before it takes its place), the page's listings name nothing of it, and neither
// the copy nor anything in it is served, whatever path the browser tries. Once there, the item is
// locked at its place as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "HttpTestClient.h"
#include "LaunchedConsole.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "archive/screens/ArchiveBrowserService.h"
#include "browser/BrowserServices.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/PercentCoding.h"
#include "wifishare/server/WiFiShare.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSecret = "bank pin 1234";
constexpr const char* kStranger = "guid-of-a-browser-that-gave-no-password";

// What a browser that gave no password got from the sharing page while a copy was on its way.
struct LookOnTheWay {
    uint16_t port = 0;
    fs::path docs;
    std::vector<std::string> listed;  // Documents-relative folders whose listings are asked for
    bool locked = true;               // a lock guards what is on its way
    std::mutex mutex;
    int looks = 0;
    std::vector<std::string> leaks;  // what it should not have got, each said in a line
};
LookOnTheWay* look = nullptr;

// The page's address of `path`, a Documents-relative path ("/a/b").
std::string pageAddress(const std::string& relative) {
    return platform::PercentCoding::encodePath(relative.empty() ? "/" : relative);
}

// Asks the page for everything a stranger could about the copy at `staging` on its way: the
// listings of the folders the test names and of the copy itself, and every file in the copy
// (where it lies in Documents, the page has a path to it) as a view and as a download.
void askForTheCopyOnItsWay(const std::string& staging, const std::string& /*target*/) {
    LookOnTheWay& l = *look;
    std::vector<std::string> leaks;
    HttpTestClient browser("127.0.0.1", l.port);
    const std::string stagingName = fs::path(staging).filename().string();
    const std::string docs = l.docs.string();
    const bool inDocuments = staging.rfind(docs + "/", 0) == 0;
    for (const auto& folder : l.listed) {
        const HttpReply reply = browser.get(pageAddress(folder) + "?type=list&guid=" + kStranger);
        if (reply.body.find(stagingName) != std::string::npos)
            leaks.push_back("the listing of \"" + folder + "\" names the copy: " + reply.body);
    }
    if (inDocuments && l.locked) {
        const std::string own = staging.substr(docs.size());
        const HttpReply reply = browser.get(pageAddress(own) + "?type=list&guid=" + kStranger);
        if (reply.body.find("'items':[{") != std::string::npos)
            leaks.push_back("the copy's own listing names what is in it: " + reply.body);
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(staging, ec); inDocuments && l.locked && !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string relative = it->path().string().substr(docs.size());
        for (const char* type : {"file", "downloadtemp"}) {
            const HttpReply reply = browser.get(pageAddress(relative) + "?type=" + type + "&guid=" + kStranger);
            if (reply.status == 200 || reply.body.find(kSecret) != std::string::npos)
                leaks.push_back(std::string(type) + " of \"" + relative + "\" answered " +
                                std::to_string(reply.status) + ": " + reply.body.substr(0, 80));
        }
    }
    std::lock_guard lock(l.mutex);
    ++l.looks;
    l.leaks.insert(l.leaks.end(), leaks.begin(), leaks.end());
}

class CopiesOnTheirWay : public LaunchedConsole {
protected:
    void SetUp() override {
        LaunchedConsole::SetUp();
        // The archives' screens, as the program gives them to the browser.
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
        look_.docs = platform::Container::documents();
        look = &look_;
        FileMoveUtil::setBeforeClaimForTesting(askForTheCopyOnItsWay);
    }
    void TearDown() override {
        FileMoveUtil::setBeforeClaimForTesting(nullptr);
        if (auto s = share()) s->stopHttpServer();
        LaunchedConsole::TearDown();
        BrowserServices::reset();
        look = nullptr;
    }

    std::shared_ptr<WiFiShare> share() const {
        return delegate_ ? std::dynamic_pointer_cast<WiFiShare>(delegate_->httpServer()) : nullptr;
    }

    // The application with its sharing page, as the program launches it, on a free loopback port.
    void startSharing() {
        ASSERT_TRUE(WiFiShare::setListenAddress("127.0.0.1:0"));
        start([](AppDelegate& delegate) {
            delegate.setShareServerFactory(
                [] { return WiFiShare::create([] { return std::make_shared<QVHttpConnection>(); }); });
            delegate.setShareServerAutoStart([] { return true; });
        });
        ASSERT_TRUE(driver_.runUntil([&] { return share() && share()->isRunning(); }, testSeconds(30)))
            << "the sharing page never served";
        look_.port = share()->port();
    }

    LookOnTheWay look_;
};

// One locked item taken to another place.
struct WayCase {
    const char* what;
    std::string item;                 // Documents-relative: the locked item
    std::vector<std::string> inside;  // its files
    std::string other;                // Documents-relative: the folder that is another file system
    std::string arrives;              // Documents-relative: the item where it arrives
    std::vector<std::string> listed;  // the folders a stranger lists meanwhile
    std::vector<std::string> script;  // the console's commands, from the album list on
    bool cut;
};

void PrintTo(const WayCase& c, std::ostream* os) { *os << c.what; }

class LockedCopiesOnTheirWay : public CopiesOnTheirWay, public testing::WithParamInterface<WayCase> {};

}  // namespace

TEST_P(LockedCopiesOnTheirWay, AreNeitherListedNorServedToABrowserWithoutThePassword) {
    const WayCase& c = GetParam();
    const fs::path docs = platform::Container::documents();
    // The other file system first, so that what the test puts in it lies there.
    testfaults::FullFolder other(docs / c.other, 8 << 20);
    if (!other.mounted()) GTEST_SKIP() << "a move across file systems needs mounts of its own here: " << other.whyNot();
    for (const auto& file : c.inside) fixtures::writeText(docs / c.item / file, kSecret);
    fs::create_directories((docs / c.arrives).parent_path());
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / c.item).string(), "pw"));
    look_.listed = c.listed;
    startSharing();

    for (const auto& line : c.script) ASSERT_TRUE(type(line)) << line << "\n" << transcript_ << screen();

    const fs::path arrived = docs / c.arrives;
    for (const auto& file : c.inside) EXPECT_EQ(fixtures::readText(arrived / file), kSecret) << file;
    EXPECT_EQ(fs::exists(docs / c.item), !c.cut) << transcript_;
    EXPECT_EQ(FileManagerUtil::getFilePassword(arrived.string()).value_or(""), "pw") << "locked at its place";
    std::lock_guard lock(look_.mutex);
    EXPECT_EQ(look_.looks, 1) << "the copy was held on its way once\n" << transcript_;
    for (const auto& leak : look_.leaks) ADD_FAILURE() << leak;
}

INSTANTIATE_TEST_SUITE_P(
    CutAndCopied, LockedCopiesOnTheirWay,
    testing::Values(WayCase{"a locked folder cut from the album list into a folder on another file system",
                            "Papers",
                            {"secret.txt", "scan.jpg"},
                            "Other",
                            "Other/Papers",
                            {"", "/Other"},
                            {"tap Edit", "tap Papers", "tap Cut.png", "alert OK pw", "wait idle", "tap Other",
                             "tap Choose", "wait idle"},
                            true},
                    WayCase{"a locked folder copied from the album list into a folder on another file system",
                            "Papers",
                            {"secret.txt", "scan.jpg"},
                            "Other",
                            "Other/Papers",
                            {"", "/Other"},
                            {"tap Edit", "tap Papers", "tap Copy.png", "alert OK pw", "wait idle", "tap Other",
                             "tap Choose", "wait idle"},
                            false},
                    WayCase{"a locked album cut from the album list into an album on another file system",
                            ".Secret",
                            {"pin.jpg"},
                            ".Other",
                            ".Other/Secret",  // an album put in an album is one of its folders
                            {"", "/.Other"},
                            {"tap Edit", "tap Secret", "tap Cut.png", "alert OK pw", "wait idle", "tap Other",
                             "tap Choose", "wait idle"},
                            true},
                    WayCase{"a locked folder pasted after a cut into a folder on another file system",
                            "Work/Papers",
                            {"secret.txt", "scan.jpg"},
                            "Other",
                            "Other/Papers",
                            {"", "/Other", "/Work"},
                            {"tap Work (1)", "wait idle", "tap Edit", "tap Papers", "tap Cut.png", "alert OK pw",
                             "back", "tap Other (0)", "wait idle", "tap Paste.png", "wait idle"},
                            true},
                    WayCase{"a locked folder cut from another file system into a folder of Documents",
                            "Other/Papers",
                            {"secret.txt", "scan.jpg"},
                            "Other",
                            "Work/Papers",
                            {"", "/Work", "/Other"},
                            {"tap Other (1)", "wait idle", "tap Edit", "tap Papers", "tap Cut.png", "alert OK pw",
                             "back", "tap Work (0)", "wait idle", "tap Paste.png", "wait idle"},
                            true}));

// An archive of the local documents extracted as a new album while the temporary folder, where it is
// unpacked, lies on another file system: the album goes to the root of Documents as a copy on its
// way, whose hidden name would make an album of it there. The page's root lists the albums, and
// never that copy.
TEST_F(CopiesOnTheirWay, AnAlbumOnItsWayToTheRootIsNoAlbumOfThePage) {
    const fs::path docs = platform::Container::documents();
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "trip.zip").string(), {{"Trip/a.jpg", "picture"}}));
    fs::create_directories(docs / ".Beach");
    testfaults::FullFolder temporary(platform::Container::temporary(), 8 << 20);
    if (!temporary.mounted())
        GTEST_SKIP() << "a move across file systems needs mounts of its own here: " << temporary.whyNot();
    look_.listed = {""};
    look_.locked = false;
    startSharing();

    for (const char* line : {"tap Documents", "wait idle", "tap trip.zip", "alert Extract", "wait idle"})
        ASSERT_TRUE(type(line)) << line << "\n" << transcript_ << screen();

    EXPECT_EQ(fixtures::readText(docs / ".Trip" / "a.jpg"), "picture");
    std::lock_guard lock(look_.mutex);
    EXPECT_EQ(look_.looks, 1) << "the album was held on its way once\n" << transcript_;
    for (const auto& leak : look_.leaks) ADD_FAILURE() << leak;
}
