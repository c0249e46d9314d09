// LocksOnTheWayEndToEndTest.cpp — the program, driven through console scripts, leaves for the
// background and comes back while what is in sight lies behind more than one lock: an archive of
// the locked local documents with a lock of its own, a locked album's sub-folder with a lock of its
// own, a locked album opened after the lock password. The login asks every one of those locks in
// turn, the innermost first, and a password opens its own lock only: that of the innermost lock
// does not open those on the way to it. Once every one is given, the screens under the one in sight
// show again as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

void lockItemOnTheWay(const fs::path& item, const std::string& password) {
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(item.string(), password)) << item;
}

// One small picture named `name` in the folder `folder` (made when missing).
void writePictureOnTheWay(const fs::path& folder, const std::string& name) {
    const fs::path made = fixtures::writePictures(folder / ".made", 1) / "p100.png";
    fs::rename(made, folder / name);
    fs::remove_all(folder / ".made");
}

// The transcript of the `nth` (from 0) echo of `command` at or after `from` on.
std::string transcriptOfNthFrom(const std::string& output, const std::string& command, int nth, size_t from) {
    size_t at = from;
    for (int i = 0; i <= nth; ++i) {
        at = output.find("> " + command + "\n", i == 0 ? at : at + 1);
        if (at == std::string::npos) return {};
    }
    return transcriptAfter(output, command, at);
}

struct LockAsked {
    const char* header;    // how the login names it
    const char* password;  // its own
};

// Something in sight behind several locks, reached as a person reaches it.
struct BehindLocks {
    const char* what;
    std::function<void(const fs::path& docs)> layOut;
    const char* reach;             // the commands that bring it into sight, every password given
    const char* shown;             // what it shows of what the locks guard
    std::vector<LockAsked> asked;  // in the order the login asks them
    const char* under;             // once open, the commands that bring a screen under it into sight
    const char* underShows;        // what that one shows
};

const BehindLocks kBehindLocks[] = {
    {"an archive with its own lock among the locked local documents",
     [](const fs::path& docs) {
         ASSERT_TRUE(fixtures::writeStoredZip((docs / "Trip.zip").string(), {{"trip-notes.txt", "the notes"}}));
         ASSERT_TRUE(fixtures::writeStoredZip((docs / "docs.zip").string(), {{"docs-text.txt", "the words"}}));
         lockItemOnTheWay(docs / "Trip.zip", "tp");
         lockItemOnTheWay(docs / FileManagerUtil::kLocalDocumentName, "dp");
     },
     "tap Documents\nalert OK dp\nwait idle\ntap Trip.zip\nalert OK tp\nalert \"View File\"\nwait idle\n",
     "\"trip-notes.txt\"",
     {{"  Section \"/Trip.zip\"\n", "tp"}, {"  Section \"/Documents\"\n", "dp"}},
     "tap Cancel\nwait idle\n",
     "docs.zip"},
    {"a sub-folder with its own lock in a locked album",
     [](const fs::path& docs) {
         writePictureOnTheWay(docs / ".Trip", "trip.png");
         writePictureOnTheWay(docs / ".Trip" / "Day1", "day.png");
         lockItemOnTheWay(docs / ".Trip", "tp");
         lockItemOnTheWay(docs / ".Trip" / "Day1", "dp");
     },
     "tap Trip\nalert OK tp\nwait idle\ntap Day1\nalert OK dp\nwait idle\n",
     "Tile \"day.png\"",
     {{"  Section \"/Trip/Day1\"\n", "dp"}, {"  Section \"/Trip\"\n", "tp"}},
     "back\nwait idle\n",
     "Tile \"trip.png\""},
    {"a locked album opened after the lock password",
     [](const fs::path& docs) {
         writePictureOnTheWay(docs / ".Trip", "trip.png");
         lockItemOnTheWay(docs / ".Trip", "tp");
         ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lk"));
     },
     "type lk\ntap Login\ntap Trip\nalert OK tp\nwait idle\n",
     "Tile \"trip.png\"",
     {{"  Section \"Passcode Lock\"\n", "lk"}, {"  Section \"/Trip\"\n", "tp"}},
     "back\nwait idle\n",
     "\"Trip\""},
};

}  // namespace

TEST(LocksOnTheWayEndToEnd, AfterTheReturnEveryLockOnWhatIsInSightAsksItsOwnPassword) {
    for (const auto& behind : kBehindLocks) {
        SCOPED_TRACE(behind.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        behind.layOut(docs);
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        // Away and back; each lock in turn, the one before's password tried on it first.
        std::string script = std::string(behind.reach) + "background\nforeground\n";
        for (size_t i = 0; i < behind.asked.size(); ++i) {
            if (i > 0) script += "type " + std::string(behind.asked[i - 1].password) + "\ntap Login\nalert OK\n";
            script += "type " + std::string(behind.asked[i].password) + "\ntap Login\n";
        }
        script += behind.under;
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;

        const size_t foreground = r.output.find("> foreground\n");
        ASSERT_NE(foreground, std::string::npos) << r.output;
        EXPECT_NE(r.output.substr(0, foreground).find(behind.shown), std::string::npos) << "it shows before it leaves\n"
                                                                                        << r.output;
        const std::string back = transcriptAfter(r.output, "foreground");
        EXPECT_NE(back.find(behind.asked.front().header), std::string::npos) << back;
        EXPECT_EQ(back.find(behind.shown), std::string::npos) << back;
        for (size_t i = 1; i < behind.asked.size(); ++i) {
            SCOPED_TRACE(behind.asked[i].header);
            // The lock before opened: the next one is asked, and nothing it guards shows.
            const std::string next = transcriptOfNthFrom(r.output, "tap Login", int(2 * i - 2), foreground);
            EXPECT_NE(next.find(behind.asked[i].header), std::string::npos) << r.output;
            EXPECT_NE(next.find("Button \"Login\""), std::string::npos) << next;
            EXPECT_EQ(next.find(behind.shown), std::string::npos) << next;
            // The password of the lock before does not open this one.
            const std::string refused = transcriptOfNthFrom(r.output, "tap Login", int(2 * i - 1), foreground);
            EXPECT_NE(refused.find("The password is incorrect."), std::string::npos) << r.output;
        }
        // Every lock given: the screen is back as it was, and the one under it shows too.
        const std::string opened =
            transcriptOfNthFrom(r.output, "tap Login", int(2 * behind.asked.size() - 2), foreground);
        EXPECT_EQ(opened.find("Button \"Login\""), std::string::npos) << opened;
        EXPECT_NE(opened.find(behind.shown), std::string::npos) << opened;
        EXPECT_NE(r.output.find(behind.underShows, r.output.rfind("\n> wait idle\n")), std::string::npos) << r.output;
    }
}
