// AccessGateTest.cpp — the one gate's answers for every kind of lock it knows: an item's own
// password, a locked folder's over what it holds, the local documents' over the archives of the
// root, and a copy out of a guarded archive carrying its archive's; what each asker reaches and may
// list, and the locks a file made of guarded ones takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

class AccessGateTest : public ::testing::Test {
protected:
    TestContainer container;
    fs::path docs = platform::Container::documents();
    std::string at(const std::string& relative) const { return (docs / relative).string(); }

    void SetUp() override {
        // A locked album with a locked folder in it, a locked file of an open album, the locked
        // local documents with an archive, and an archive's copy in the temporary folder.
        fixtures::writeText(docs / ".Trip" / "a.jpg", "a");
        fixtures::writeText(docs / ".Trip" / "Inner" / "b.jpg", "b");
        fixtures::writeText(docs / ".Open" / "c.jpg", "c");
        fixtures::writeText(docs / ".Open" / "locked.jpg", "d");
        fixtures::writeText(docs / "notes.zip", "zip");
        fixtures::writeText(docs / "Papers" / "x.txt", "x");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(at(".Trip"), "trip"));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(at(".Trip/Inner"), "inner"));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(at(".Open/locked.jpg"), "file"));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(at(FileManagerUtil::kLocalDocumentName), "docs"));
    }
};

}  // namespace

TEST_F(AccessGateTest, EachItemIsGuardedByEveryLockOnItsWayOutermostFirst) {
    const std::string docsLock = AccessGate::localDocumentsLock();
    const std::pair<std::string, std::vector<AccessGate::Lock>> cases[] = {
        {".Trip", {"/.Trip"}},
        {".Trip/a.jpg", {"/.Trip"}},
        {".Trip/Inner/b.jpg", {"/.Trip", "/.Trip/Inner"}},
        {".Open/c.jpg", {}},
        {".Open/locked.jpg", {"/.Open/locked.jpg"}},
        {"notes.zip", {docsLock}},  // an archive of the root: one of the local documents
        {"Papers/x.txt", {}},       // a root folder's file is no local document
        {FileManagerUtil::kLocalDocumentName, {docsLock}},
    };
    for (const auto& [item, locks] : cases) EXPECT_EQ(AccessGate::locksOn(at(item)), locks) << item;
    EXPECT_EQ(AccessGate::locksOn(docs.string()), std::vector<AccessGate::Lock>{});
    EXPECT_EQ(AccessGate::locksOn("/etc/passwd"), std::vector<AccessGate::Lock>{});
}

TEST_F(AccessGateTest, AnAskerReachesWhatItOpenedAndListsWhatOnlyItsOwnLockGuards) {
    // Nobody: the album list, a picker.
    EXPECT_FALSE(AccessGate::mayReach(at(".Trip/a.jpg")));
    EXPECT_TRUE(AccessGate::mayList(at(".Trip")));         // shown as locked
    EXPECT_FALSE(AccessGate::mayList(at(".Trip/a.jpg")));  // inside it: not even named
    EXPECT_FALSE(AccessGate::mayList(at("notes.zip")));    // the local documents' archives
    EXPECT_TRUE(AccessGate::mayReach(at(".Open/c.jpg")));
    // The screen inside the album: the album's lock opened, not its folder's.
    const auto inTrip = AccessGate::Opened::wayTo(at(".Trip"));
    EXPECT_TRUE(AccessGate::mayReach(at(".Trip/a.jpg"), inTrip));
    EXPECT_TRUE(AccessGate::mayList(at(".Trip/Inner"), inTrip));
    EXPECT_FALSE(AccessGate::mayReach(at(".Trip/Inner/b.jpg"), inTrip));
    // The local documents' list, opened with their password; and a browser of the page.
    const auto docsOpened = AccessGate::Opened::wayTo(docs.string()).with(AccessGate::localDocumentsLock());
    EXPECT_TRUE(AccessGate::mayReach(at("notes.zip"), docsOpened));
    const AccessGate::Opened page([](const AccessGate::Lock& lock) { return lock == "/.Trip"; });
    EXPECT_TRUE(AccessGate::mayReach(at(".Trip/a.jpg"), page));
    EXPECT_FALSE(AccessGate::mayReach(at("notes.zip"), page));
    EXPECT_TRUE(AccessGate::hasOwnLock(at(".Trip/Inner")));
    EXPECT_FALSE(AccessGate::hasOwnLock(at(".Trip/a.jpg")));
    EXPECT_TRUE(AccessGate::areLocalDocumentsLocked());
}

TEST_F(AccessGateTest, ACopyOutOfAGuardedArchiveCarriesItsLocksUntilForgotten) {
    const fs::path copies = docs.parent_path() / "tmp" / "archive" / "X1";
    fixtures::writeText(copies / "secret.txt", "s");
    const std::string copy = (copies / "secret.txt").string();
    EXPECT_TRUE(AccessGate::mayReach(copy));
    AccessGate::guardCopies(copies.string(), at("notes.zip"));
    EXPECT_EQ(AccessGate::locksOn(copy), std::vector<AccessGate::Lock>{AccessGate::localDocumentsLock()});
    EXPECT_FALSE(AccessGate::mayReach(copy));
    // A page of the copy reaches the copy's folder as its archive's: nothing more.
    EXPECT_TRUE(AccessGate::mayReach(copy, AccessGate::Opened::wayTo(copies.string())));
    AccessGate::guardCopies(copies.string(), at(".Trip/Inner/b.jpg"));
    EXPECT_EQ(AccessGate::lockedFolderHolding(copy), at(".Trip/Inner"));
    AccessGate::forgetCopies(copies.string());
    EXPECT_TRUE(AccessGate::mayReach(copy));
}

TEST_F(AccessGateTest, AFileMadeOfGuardedOnesTakesTheLockItsPlaceDoesNotGive) {
    // A copy of the locked file made in its own album: it takes the file's password.
    ASSERT_TRUE(AccessGate::carryLocks({at(".Open/locked.jpg")}, at(".Open/copy.jpg")));
    EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(at(".Open/copy.jpg"), "file"));
    // A zip of the album made in the album itself needs nothing: its place is behind the lock.
    ASSERT_TRUE(AccessGate::carryLocks({at(".Trip/a.jpg")}, at(".Trip/a.zip")));
    EXPECT_FALSE(FileManagerUtil::getFilePassword(at(".Trip/a.zip")).has_value());
    // Two locks of different passwords cannot go on one file: refused, nothing stored.
    platform::Error why;
    EXPECT_FALSE(AccessGate::carryLocks({at(".Trip/a.jpg"), at(".Open/locked.jpg")}, at("Papers/both.zip"), &why));
    EXPECT_EQ(why.code, AccessGate::kLocksNotCarried);
    EXPECT_FALSE(FileManagerUtil::getFilePassword(at("Papers/both.zip")).has_value());
}
