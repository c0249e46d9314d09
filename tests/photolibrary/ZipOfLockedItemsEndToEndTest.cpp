// ZipOfLockedItemsEndToEndTest.cpp — in the built program, through the console: a zip made of
// locked items carries their lock. Compress of a locked folder (its password given) puts a zip
// into the root of Documents that is locked with the folder's password, and Compress of a locked
// archive among the local documents a zip locked with the archive's: the sharing page then
// refuses either without the password, and the program asks it before it opens the zip. A zip of
// items whose locks have different passwords could carry neither: it is not made, and the alert
// says why. A zip of the album list's Documents entry holds its archives, and so their locks.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The stored password of the item at `path`; "" when it has none.
std::string lockedZipPasswordOf(const fs::path& path) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
    return FileManagerUtil::getFilePassword(path.string()).value_or("");
}

}  // namespace

TEST(ZipOfLockedItemsEndToEnd, AZipOfALockedItemIsLockedWithItsPassword) {
    const struct {
        const char* what;
        const char* locked;  // Documents-relative: the item the password guards
        // To the list that shows it, then its Compress and the password asked for it.
        const char* steps;
        const char* zip;     // Documents-relative: the zip made
        const char* target;  // the page's download of the zip
        const char* entry;   // an entry of the zip
    } cases[] = {
        {"a locked folder of the backup folder", "Text files bak/M",
         "tap \"Text files bak\"\nwait idle\nhold M\nalert Compress\nalert OK pw\n", "M.zip",
         "/M.zip?type=downloadtemp", "M/m.txt"},
        {"a locked archive among the local documents", "a.zip",
         "tap Documents\nwait idle\ntap Edit\ntap a.zip\ntap Compression.png\nalert OK pw\n", "a 2.zip",
         "/a%202.zip?type=downloadtemp", "a.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        fixtures::writeText(docs / "Text files bak" / "M" / "m.txt", "secret");
        ASSERT_TRUE(fixtures::writeStoredZip((docs / "a.zip").string(), {{"m.txt", "secret"}}));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / c.locked).string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        AppRun r = runApp({"--home", container.home().string()},
                          std::string(c.steps) + "wait for \"Compressed successfully.\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        ASSERT_TRUE(fs::exists(docs / c.zip)) << r.output;
        const auto entries = fixtures::entriesReadByUnzip((docs / c.zip).string());
        EXPECT_NE(std::find(entries.begin(), entries.end(), c.entry), entries.end())
            << ::testing::PrintToString(entries);
        EXPECT_EQ(lockedZipPasswordOf(docs / c.zip), "pw");

        // The page does not give it to a browser that gave no password, and the program asks for
        // it before it opens the zip.
        EXPECT_EQ(statusesServedToAStranger(container.home().string(), {c.target}), std::vector<int>{403});
        AppRun opened = runApp({"--home", container.home().string()},
                               std::string("tap Documents\nwait idle\ntap \"") + c.zip + "\"\nscreen\nalert Cancel\n");
        ASSERT_FALSE(opened.timedOut) << opened.output;
        const std::string asked = transcriptAfter(opened.output, "screen");
        EXPECT_NE(asked.find(std::string("Alert \"") + c.zip + "\""), std::string::npos) << asked;
        EXPECT_NE(asked.find("TextField [Password]"), std::string::npos) << asked;
    }
}

TEST(ZipOfLockedItemsEndToEnd, AZipOfItemsLockedWithDifferentPasswordsIsNotMade) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    // A locked folder holding another, locked with another password.
    fixtures::writeText(docs / "Text files bak" / "P" / "p.txt", "one");
    fixtures::writeText(docs / "Text files bak" / "P" / "B" / "b.txt", "two");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Text files bak" / "P").string(), "one"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Text files bak" / "P" / "B").string(), "two"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    // Each password is asked (the inner folder's first), and given; the zip is then refused.
    AppRun r = runApp({"--home", container.home().string()},
                      "tap \"Text files bak\"\nwait idle\nhold P\nalert Compress\nalert OK two\nalert OK one\n"
                      "wait for \"could not be made\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string told = transcriptAfter(r.output, "wait for \"could not be made\"");
    EXPECT_NE(told.find("The zip archive could not be made: what it is made of is locked with different passwords."),
              std::string::npos)
        << told;
    EXPECT_EQ(fixtures::namesIn(docs), std::vector<std::string>{"Text files bak"});
    EXPECT_EQ(fixtures::namesIn(docs / "Text files bak"), std::vector<std::string>{"P"});
}

TEST(ZipOfLockedItemsEndToEnd, AZipAmongTheLockedLocalDocumentsIsGuardedByTheirLockAlone) {
    // Compress of an archive of the locked local documents: the zip lands among them, where their
    // lock guards it already; it needs no password of its own.
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "a.zip").string(), {{"m.txt", "secret"}}));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    AppRun r = runApp({"--home", container.home().string()},
                      "tap Documents\nalert OK pw\nwait idle\ntap Edit\ntap a.zip\ntap Compression.png\n"
                      "wait for \"Compressed successfully.\"\ntap \"a 2.zip\"\nscreen\nalert Cancel\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    ASSERT_TRUE(fs::exists(docs / "a 2.zip")) << r.output;
    EXPECT_EQ(lockedZipPasswordOf(docs / "a 2.zip"), "");
    // Opened in the list its password opened, it asks for none: its sheet shows at once.
    const std::string opened = transcriptAfter(r.output, "screen");
    EXPECT_NE(opened.find("[View File]"), std::string::npos) << opened;
    EXPECT_EQ(statusesServedToAStranger(container.home().string(), {"/a%202.zip?type=downloadtemp"}),
              std::vector<int>{403});
}

TEST(ZipOfLockedItemsEndToEnd, AZipOfTheDocumentsEntryCarriesTheLocksOfTheArchivesItHolds) {
    const struct {
        const char* what;
        const char* otherPassword;  // the second archive's own lock; none when null
        bool made;
    } cases[] = {
        {"one archive locked of its own", nullptr, true},
        {"two archives locked with different passwords", "other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        ASSERT_TRUE(fixtures::writeStoredZip((docs / "Trip.zip").string(), {{"Trip/S.jpg", "the locked picture"}}));
        ASSERT_TRUE(fixtures::writeStoredZip((docs / "other.zip").string(), {{"o.txt", "open"}}));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Trip.zip").string(), "trip"));
        if (c.otherPassword) {
            ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "other.zip").string(), c.otherPassword));
        }
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        const std::string told = c.made ? "Compressed successfully." : "could not be made";
        AppRun r = runApp({"--home", container.home().string()},
                          "tap Edit\ntap Documents\ntap Compression.png\nwait for \"" + told + "\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        if (!c.made) {
            const std::string shown = transcriptAfter(r.output, "wait for \"" + told + "\"");
            EXPECT_NE(shown.find("what it is made of is locked with different passwords"), std::string::npos) << shown;
            EXPECT_EQ(fixtures::namesIn(docs), (std::vector<std::string>{"Trip.zip", "other.zip"}));
            continue;
        }
        ASSERT_TRUE(fs::exists(docs / "Documents.zip")) << r.output;
        auto entries = fixtures::entriesReadByUnzip((docs / "Documents.zip").string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"Trip.zip", "other.zip"}));
        EXPECT_EQ(lockedZipPasswordOf(docs / "Documents.zip"), "trip");
        EXPECT_EQ(statusesServedToAStranger(container.home().string(), {"/Documents.zip?type=downloadtemp"}),
                  std::vector<int>{403});
    }
}
