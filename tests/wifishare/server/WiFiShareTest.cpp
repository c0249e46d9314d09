// WiFiShareTest.cpp — the share server holder's side effects and how it follows the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/Application.h"
#include "wifishare/server/FileShareUtil.h"
#include "wifishare/server/WiFiShare.h"

namespace fs = std::filesystem;

namespace {
// Missing parent folders are created on each call, so a test can plant a file again after the
// server has deleted its whole folder. The stream is a temporary, closed by the end of the
// statement, so the file is on disk when this returns.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Member order matters: the container is built first and destroyed last, the listen address is set
// before the share is created, and the counter exists before the observer that increments it.
struct ShareFixture : ::testing::Test {
    TestContainer container;
    // Port 0 lets the system pick a free port, so runs do not collide. The result is kept because
    // a member initialiser cannot assert; the first test checks it.
    bool listening = WiFiShare::setListenAddress("127.0.0.1:0");
    std::shared_ptr<WiFiShare> share = WiFiShare::create();
    int changes = 0;
    platform::NotificationCenter::Token token = platform::NotificationCenter::defaultCenter().addObserver(
        WiFiShare::kFileShareChangeNotification, [this](const platform::Notification&) { ++changes; });
    // The Wi-Fi zips' own folder of the job staging folder, and another job's file beside it.
    fs::path staging = fs::path(ShareZipJobs::zipDirectory()) / "job.part";
    fs::path otherJob = fs::path(FileOpertion::getTempDirectory()) / "other-job.part";
    fs::path uploads = platform::Container::temporary() / "wifishare" / "upload.bin";

    // The observer captures this fixture, so it is removed in the destructor body, while the
    // counter still exists. The application object is shared between tests and is reset for the
    // next one.
    ~ShareFixture() override {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        platform::ui::Application::shared().reset();
    }
};
}  // namespace

TEST_F(ShareFixture, StartAndStopEmptyTheWifiZipFolderAndStartIsAnnouncedOnce) {
    ASSERT_TRUE(listening);
    EXPECT_EQ(share->port(), 0) << "a free port, asked for";
    EXPECT_FALSE(share->isRunning()) << "creation does not serve";
    touch(staging);
    touch(otherJob);
    share->startHttpServer();
    EXPECT_TRUE(share->isRunning());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fs::exists(otherJob)) << "other jobs' files are theirs";
    EXPECT_EQ(changes, 1);
    // Planted again after the first start emptied the folder: if a second start cleared it too,
    // this file would be gone.
    touch(staging);
    share->startHttpServer();  // already serving: nothing
    EXPECT_TRUE(fs::exists(staging));
    EXPECT_EQ(changes, 1);

    // The port reads 0 until the server is bound, so the address is only checked once it is
    // running.
    EXPECT_NE(share->port(), 0);
    EXPECT_EQ(share->addressURL(), "http://127.0.0.1:" + std::to_string(share->port()));

    share->addDownloadItem(WifiDownloadItem::instanceWithPath("a.zip", "zip-1", 10));
    share->stopHttpServer();
    EXPECT_FALSE(share->isRunning());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fs::exists(otherJob));
    EXPECT_EQ(share->downloadItemCount(), 0u);
    share->addDownloadItem(WifiDownloadItem::instanceWithPath("b.zip", "zip-2", 10));
    share->stopHttpServer();  // not serving: the records still go
    EXPECT_EQ(share->downloadItemCount(), 0u);
}

TEST_F(ShareFixture, BackgroundForgetsLoginsAndUploadsAndForegroundResumesOnlyARunningServer) {
    auto& app = platform::ui::Application::shared();
    const struct {
        bool runningBefore;
        bool runningAfter;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        // The server from the first case is still running when the second begins, so that case has
        // to stop it explicitly.
        if (c.runningBefore) share->startHttpServer();
        else share->stopHttpServer();
        WiFiShareBase::addLoginGuid("browser-1", "");
        // Recreates the upload folder that the previous pass saw deleted; the check below is on
        // the folder, not just the file.
        touch(uploads);

        app.enterBackground();
        EXPECT_FALSE(share->isRunning());
        EXPECT_EQ(WiFiShareBase::loginGuidCount(), 0u);
        EXPECT_FALSE(fs::exists(uploads.parent_path()));
        EXPECT_EQ(share->wasRunningBeforeBackground(), c.runningBefore);

        app.enterForeground();
        EXPECT_EQ(share->isRunning(), c.runningAfter) << "running before: " << c.runningBefore;
    }
}

TEST(FileShareUtil, AutomaticallyOpenShareIsOnUntilTurnedOff) {
    TestContainer container;
    EXPECT_TRUE(FileShareUtil::isAutomaticallyOpenShare());
    FileShareUtil::setAutomaticallyOpenShare(false);
    EXPECT_FALSE(FileShareUtil::isAutomaticallyOpenShare());
    FileShareUtil::setAutomaticallyOpenShare(true);
    EXPECT_TRUE(FileShareUtil::isAutomaticallyOpenShare());
}

TEST(WiFiShareBaseLogins, ListsHoldNoDuplicatesStayBoundedAndGoWhenAPasswordChanges) {
    TestContainer container;
    // The logins are static and not tied to a share object, so entries left by an earlier test
    // would upset the counts.
    WiFiShareBase::removeAllLoginGuid();
    WiFiShareBase::addLoginGuid("", "/a");
    EXPECT_EQ(WiFiShareBase::loginGuidCount(), 0u) << "nothing for an empty guid";
    WiFiShareBase::addLoginGuid("g", "/a");
    WiFiShareBase::addLoginGuid("g", "/a");
    EXPECT_TRUE(WiFiShareBase::isLoginGuid("g", "/a"));
    EXPECT_FALSE(WiFiShareBase::isLoginGuid("g", "/a/b")) << "a path, not a prefix";
    EXPECT_FALSE(WiFiShareBase::isLoginGuid("other", "/a"));
    // With a limit of N, "/a" plus "/p0" to "/p(N-1)" makes N+1 paths, one too many: "/a" drops
    // out and "/p0" just stays.
    for (size_t i = 0; i < WiFiShareBase::kMaxPathsPerLogin; ++i)
        WiFiShareBase::addLoginGuid("g", "/p" + std::to_string(i));
    EXPECT_FALSE(WiFiShareBase::isLoginGuid("g", "/a")) << "the oldest goes first";
    EXPECT_TRUE(WiFiShareBase::isLoginGuid("g", "/p0"));
    // Together with "g" this is six logins over the limit. If the oldest go first, "g" and "b0" to
    // "b4" are dropped, leaving "b7" for the lookup below.
    for (size_t i = 0; i < WiFiShareBase::kMaxLogins + 5; ++i) WiFiShareBase::addLoginGuid("b" + std::to_string(i), "");
    EXPECT_EQ(WiFiShareBase::loginGuidCount(), WiFiShareBase::kMaxLogins);

    fs::create_directories(platform::Container::documents() / "x");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((platform::Container::documents() / "x").string(), "pw"));
    // Saving a password does not touch the list; the next lookup notices the change and clears it.
    // The order of these three checks therefore matters, and a count taken before a lookup can
    // include stale logins.
    EXPECT_EQ(WiFiShareBase::loginGuidCount(), WiFiShareBase::kMaxLogins) << "read lazily";
    EXPECT_FALSE(WiFiShareBase::isLoginGuid("b7", "")) << "a password changed: every login is dropped";
    EXPECT_EQ(WiFiShareBase::loginGuidCount(), 0u);
}

TEST(WiFiShareBaseAccess, EveryLockedItemOnTheWayMustBeUnlocked) {
    TestContainer container;
    WiFiShareBase::removeAllLoginGuid();
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / "a" / "b" / "c");
    EXPECT_TRUE(WiFiShareBase::isAccessible("g", "/a/b/c"));
    // Only the middle folder is locked: "/a" above it stays open, while "/a/b/c" is closed without
    // having a password of its own.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "a" / "b").string(), "pw"));
    EXPECT_TRUE(WiFiShareBase::isAccessible("g", "/a"));
    EXPECT_FALSE(WiFiShareBase::isAccessible("g", "/a/b"));
    EXPECT_FALSE(WiFiShareBase::isAccessible("g", "/a/b/c"));
    // Logins match exact paths, yet this one opens "/a/b/c" too, because access depends on the
    // locked folders along the way and "/a/b" is the only one.
    WiFiShareBase::addLoginGuid("g", "/a/b");
    EXPECT_TRUE(WiFiShareBase::isAccessible("g", "/a/b/c"));
    // An empty guid is never stored as a login, so it cannot pass a locked folder.
    EXPECT_FALSE(WiFiShareBase::isAccessible("", "/a/b/c"));
}
