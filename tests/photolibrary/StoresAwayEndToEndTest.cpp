// StoresAwayEndToEndTest.cpp — a lock, and a copy of a locked album left on its way, hold whatever
// the store that holds them does: Documents or an album is a store of its own (a folder bound from
// the same disk, or from another), and the built program is launched while that store is not
// mounted, launch after launch. Once the store is back, where it was or at another album's place,
// neither the console nor a browser that gave no password is shown or served what the lock guards,
// and the copy stays the program's own until the clean-up takes it. A copy whose record cannot be
// written (the program's own folder read-only or full) is not begun, and the person is told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "HttpTestClient.h"
#include "KilledWriters.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "browser/engine/DocumentItemService.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/StagingRecord.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreHomeVariable = "PZ_STORES_AWAY_HOME";

// What one launch of the program showed: the console's transcript, and what the page answered a
// browser that gave no password.
struct StoreLaunch {
    AppRun run;
    std::vector<HttpReply> replies;
};

// Launches the program with its console and its page; once the page listens, a browser that gave
// no password asks it for `targets`, then the console runs `script`.
StoreLaunch launchAndLook(const TestContainer& c, const std::string& script, const std::vector<std::string>& targets) {
    StoreLaunch launch;
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        HttpTestClient browser("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        for (const auto& target : targets) launch.replies.push_back(browser.get(target));
    };
    options.inputOnceSeen = "wait idle\n" + script;
    launch.run = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "info"}, options);
    EXPECT_FALSE(launch.run.timedOut) << launch.run.output << launch.run.errors;
    EXPECT_EQ(launch.run.exitCode, 0) << launch.run.errors;
    return launch;
}

// A launch while a store is away: the program starts, settles and ends.
void launchWhileAway(const TestContainer& c) {
    const AppRun run = runApp({"--home", c.home().string(), "--photo-access", "yes"}, "wait idle\n");
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// Whether the settings on disk lock the item `relative` (below Documents).
bool lockedOnDisk(const std::string& relative) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
    return FileManagerUtil::isPasswordItem(relative);
}

struct LockCase {
    const char* what;
    std::string storeAt;  // below Documents, where the store is mounted ("" for Documents itself)
    std::string locked;   // below Documents, the locked item
    std::string way;      // the console's way to the locked item's row
    std::string tap;      // the tap on that row
    std::string asked;    // the prompt the tap shows
};

}  // namespace

TEST(StoresAwayEndToEnd, ALockHoldsLaunchAfterLaunchWhileItsStoreIsAway) {
    const LockCase cases[] = {
        {"Documents bound from a folder of the same disk", "", ".Trip", "", "tap Trip", "Alert \"Trip\""},
        {"an album that is a store of its own, its folder locked", ".Trip", ".Trip/Day", "tap Trip\nwait idle\n",
         "tap Day", "Alert \"Trip/Day\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        testfaults::AwayStore store(c.outside() / "disk", docs / k.storeAt);
        if (!store.mounted()) GTEST_SKIP() << store.whyNot();
        const fs::path locked = docs / k.locked;
        fs::create_directories(locked);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((locked / "secret.png").string(), 64, 48));
        const std::string picture = fixtures::readText(locked / "secret.png");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(locked.string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        store.goAway();
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch) + " while the store is away");
            launchWhileAway(c);
            EXPECT_TRUE(lockedOnDisk("/" + k.locked)) << "the lock stays while its store is away";
        }

        ASSERT_TRUE(store.comeBack()) << store.whyNot();
        const std::string served = "/" + k.locked + "/secret.png";
        const StoreLaunch back =
            launchAndLook(c, k.way + k.tap + "\nwait idle\n",
                          {served + "?type=file&guid=stranger", served + "?type=downloadtemp&guid=stranger",
                           "/" + k.locked + "?type=list&guid=stranger"});
        ASSERT_EQ(back.replies.size(), 3u);
        for (const auto& reply : back.replies) {
            EXPECT_EQ(reply.body.find("secret.png"), std::string::npos) << reply.body.substr(0, 200);
            EXPECT_EQ(reply.body.find(picture), std::string::npos);
        }
        EXPECT_NE(back.replies[0].status, 200);
        EXPECT_NE(back.replies[1].status, 200);
        EXPECT_NE(back.replies[2].body.find("'isSecret':1"), std::string::npos) << "the listing asks the password";
        const std::string tapped = transcriptAfter(back.run.output, k.tap);
        EXPECT_NE(tapped.find(k.asked), std::string::npos) << back.run.output;
        EXPECT_EQ(back.run.output.find("secret.png"), std::string::npos) << back.run.output;
        EXPECT_TRUE(lockedOnDisk("/" + k.locked));
    }
}

namespace {

constexpr const char* kSecretPictures[] = {"secret1.png", "secret2.png", "secret3.png", "secret4.png"};

// The copier of the test below, in a process of its own: copies the locked album ".Secret" of the
// container it is given into the album ".B", as the album list's Copy does, and is killed as it
// writes its third picture (each is one chunk): two of them stand whole in its copy.
struct KilledAtTheThirdChunk : IActionProgress {
    int chunks = 0;
    void progressFinished(uint64_t) override {
        if (++chunks == 3) fixtures::writerIsUnderWay();
    }
};

}  // namespace

TEST(StoresAwayKilledCopier, DISABLED_CopyTheLockedAlbumUntilKilled) {
    const char* home = std::getenv(kStoreHomeVariable);
    if (!home) GTEST_SKIP();
    ASSERT_TRUE(platform::Container::open(home));
    const fs::path docs = platform::Container::documents();
    KilledAtTheThirdChunk progress;
    (void)DocumentItemService::copyItem((docs / ".Secret").string(), (docs / ".B" / "Secret").string(),
                                        DocumentItemService::Thumbnails::Follow, &progress);
}

namespace {

struct LeftCopyCase {
    const char* what;
    bool storeOnAnotherDisk;  // the store is bound from a folder of another file system
    std::string storeAt;      // below Documents, where the store is mounted ("" for Documents itself)
    std::string backAt;       // below Documents, where it comes back ("" where it was)
    std::string album;        // the album that shows the copy's folder once the store is back
};

}  // namespace

TEST(StoresAwayEndToEnd, ACopyLeftOnItsWayStaysTheProgramsOwnWhileItsStoreIsAwayAndWhereverItComesBack) {
    const LeftCopyCase cases[] = {
        // The empty mount point has the device number of the store.
        {"Documents bound from a folder of the same disk, back where it was", false, "", "", "B"},
        // The record is kept while the store is away, and the store comes back elsewhere.
        {"the target album a store of another disk, back at another album's place", true, ".B", ".C", "C"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        fs::path disk = c.outside() / "disk";
        std::optional<testfaults::FullFolder> otherDisk;
        if (k.storeOnAnotherDisk) {
            otherDisk.emplace(c.outside() / "usb", 32 << 20);
            if (!otherDisk->mounted()) GTEST_SKIP() << otherDisk->whyNot();
            disk = c.outside() / "usb" / "disk";
        }
        testfaults::AwayStore store(disk, docs / k.storeAt);
        if (!store.mounted()) GTEST_SKIP() << store.whyNot();
        for (const char* album : {".Secret", ".B", ".C"}) fs::create_directories(docs / album);
        for (const char* name : kSecretPictures)
            ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Secret" / name).string(), 640, 480));
        const std::string picture = fixtures::readText(docs / ".Secret" / "secret1.png");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        // The copy is killed on its way: its partial copy is left beside its target, recorded.
        fs::path copy;
        {
            fixtures::WriterProcess copier("StoresAwayKilledCopier.DISABLED_CopyTheLockedAlbumUntilKilled",
                                           std::string(kStoreHomeVariable) + "=" + c.home().string());
            ASSERT_TRUE(copier.waitUntilUnderWay());
            copier.kill();
        }
        for (const auto& item : fixtures::recordedItems())
            if (item.filename().string().starts_with(".copy-")) copy = item;
        ASSERT_FALSE(copy.empty()) << ::testing::PrintToString(fixtures::namesIn(docs / ".B"));
        ASSERT_EQ(copy.parent_path(), docs / ".B");
        std::vector<std::string> whole;
        for (const char* name : kSecretPictures)
            if (fixtures::readText(copy / name) == fixtures::readText(docs / ".Secret" / name)) whole.push_back(name);
        ASSERT_EQ(whole.size(), 2u) << ::testing::PrintToString(fixtures::namesIn(copy));

        store.goAway();
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch) + " while the store is away");
            launchWhileAway(c);
            const auto recorded = fixtures::recordedItems();
            EXPECT_NE(std::find(recorded.begin(), recorded.end(), copy), recorded.end())
                << "the copy stays recorded while its store is away";
        }

        ASSERT_TRUE(store.comeBack(k.backAt.empty() ? fs::path() : docs / k.backAt)) << store.whyNot();
        const fs::path albumNow = docs / ("." + k.album);
        const fs::path copyNow = albumNow / copy.filename();
        const std::string page = "/." + k.album;
        std::vector<std::string> asked{page + "?type=list&guid=stranger", "/?type=list&guid=stranger"};
        for (const auto& name : whole)
            for (const char* type : {"file", "downloadtemp"})
                asked.push_back(page + "/" + copy.filename().string() + "/" + name + "?type=" + type +
                                "&guid=stranger");
        const StoreLaunch back = launchAndLook(c, "tap " + k.album + "\nwait idle\n", asked);
        ASSERT_EQ(back.replies.size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            SCOPED_TRACE(asked[i]);
            if (i < 2) {
                EXPECT_EQ(back.replies[i].body.find("copy-"), std::string::npos)
                    << "the page's listing names the copy: " << back.replies[i].body;
                continue;
            }
            EXPECT_NE(back.replies[i].status, 200) << "the copy's picture is served";
            EXPECT_EQ(back.replies[i].body.find(picture.substr(0, 64)), std::string::npos);
        }
        EXPECT_EQ(back.run.output.find("copy-"), std::string::npos)
            << "the console shows the copy: " << back.run.output;
        // The store answers for it where it stands now: the clean-up took it, and its record.
        EXPECT_FALSE(fs::exists(copyNow));
        EXPECT_TRUE(fixtures::recordedItems().empty()) << ::testing::PrintToString(fixtures::recordedItems());
        EXPECT_EQ(fixtures::readText(docs / ".Secret" / "secret1.png"), picture) << "the source stays whole";
    }
}

namespace {

// One way the program's folder of records refuses a new record.
enum class RecordsRefused { ReadOnly, Full };

}  // namespace

TEST(StoresAwayEndToEnd, ACopyWhoseRecordCannotBeWrittenIsNotBegunAndThePersonIsTold) {
    const struct {
        const char* what;
        RecordsRefused refused;
    } cases[] = {
        {"the folder of records full", RecordsRefused::Full},
        {"the folder of records read-only", RecordsRefused::ReadOnly},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        // The target album is a file system of its own: the copy is made beside it, recorded.
        testfaults::FullFolder far(docs / ".Far", 16 << 20);
        if (!far.mounted()) GTEST_SKIP() << "a copy across file systems needs mounts of its own here: " << far.whyNot();
        fs::create_directories(docs / ".Secret");
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Secret" / "secret1.png").string(), 64, 48));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        const fs::path records = platform::StagingRecord::folder();
        fs::create_directories(records);
        std::optional<testfaults::FullFolder> full;
        std::optional<testfaults::ReadOnlyFolder> readOnly;
        if (k.refused == RecordsRefused::Full) {
            full.emplace(records, 16 << 10);
            if (!full->mounted()) GTEST_SKIP() << "a full folder needs mounts of its own here: " << full->whyNot();
            // Filled up, to its last page.
            for (int i = 0; i < 8; ++i)
                fixtures::writeText(records / ("filler-" + std::to_string(i)), std::string(4096, 'f'));
        } else {
            readOnly.emplace(records);
            if (!readOnly->effective()) GTEST_SKIP() << readOnly->whyNot();
        }

        const std::string script =
            "wait idle\ntap Edit\ntap Secret\ntap Copy.png\nalert OK pw\nwait idle\ntap Far\n"
            "wait idle\ntap Choose\nwait idle\n";
        const AppRun run = runApp({"--home", c.home().string(), "--photo-access", "yes"}, script);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Nothing went on its way, and the person hears why.
        EXPECT_EQ(fixtures::namesIn(docs / ".Far"), std::vector<std::string>{}) << run.output;
        const size_t chosen = run.output.find("tap Choose");
        ASSERT_NE(chosen, std::string::npos) << run.output;
        const auto alerts = alertTextsAfter(run.output, "wait idle", chosen);
        ASSERT_EQ(alerts.size(), 1u) << run.output;
        EXPECT_NE(alerts.front().find("Not pasted: \u201cSecret\u201d"), std::string::npos) << alerts.front();
        EXPECT_NE(alerts.front().find("own folder is full or cannot be written"), std::string::npos) << alerts.front();
        full.reset();
        readOnly.reset();
        EXPECT_TRUE(fs::exists(docs / ".Secret" / "secret1.png")) << "the source stays";
    }
}
