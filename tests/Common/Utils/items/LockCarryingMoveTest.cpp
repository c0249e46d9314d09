// LockCarryingMoveTest.cpp — a file made of locked items put into its folder: its name is claimed
// with the items' locks before it is made, it goes there (or to the next free name, taken
// meanwhile) with them, and a claim nothing took leaves no lock behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/LockCarryingMove.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// A locked folder "Papers/M" (password "pw") with a file, and a made file waiting in the
// container's temporary folder; the made file's path.
std::string lockedFolderAndAMadeFile(const fs::path& docs) {
    fixtures::writeText(docs / "Papers" / "M" / "m.txt", "secret");
    EXPECT_TRUE(FileManagerUtil::saveFilePassword((docs / "Papers" / "M").string(), "pw"));
    const fs::path made = platform::Container::documents().parent_path() / "tmp" / "made" / "archive.zip";
    fixtures::writeText(made, "zip");
    return made.string();
}

}  // namespace

TEST(LockCarryingMove, TheFileGoesWithTheLocksOfItsItems) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    const std::string made = lockedFolderAndAMadeFile(docs);
    {
        LockCarryingMove move({(docs / "Papers" / "M").string()}, (docs / "Papers").string(), "M.zip");
        ASSERT_TRUE(move.claim());
        // Claimed before anything is there: the name is locked already.
        EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "Papers" / "M.zip").string()).value_or(""), "pw");
        EXPECT_EQ(move.place(made), (docs / "Papers" / "M.zip").string());
    }
    EXPECT_EQ(fixtures::readText(docs / "Papers" / "M.zip"), "zip");
    EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "Papers" / "M.zip").string()).value_or(""), "pw");
    EXPECT_FALSE(AccessGate::mayReach((docs / "Papers" / "M.zip").string()));
}

TEST(LockCarryingMove, ANameTakenMeanwhileMeansTheNextWithTheLocks) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    const std::string made = lockedFolderAndAMadeFile(docs);
    {
        LockCarryingMove move({(docs / "Papers" / "M").string()}, (docs / "Papers").string(), "M.zip");
        ASSERT_TRUE(move.claim());
        fixtures::writeText(docs / "Papers" / "M.zip", "another");  // an upload, say
        EXPECT_EQ(move.place(made), (docs / "Papers" / "M 2.zip").string());
    }
    EXPECT_EQ(fixtures::readText(docs / "Papers" / "M 2.zip"), "zip");
    EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "Papers" / "M 2.zip").string()).value_or(""), "pw");
    // What took the claimed name keeps the lock rather than leave it open.
    EXPECT_EQ(fixtures::readText(docs / "Papers" / "M.zip"), "another");
    EXPECT_TRUE(FileManagerUtil::isPasswordFile((docs / "Papers" / "M.zip").string()));
}

TEST(LockCarryingMove, AClaimNothingTookLeavesNoLock) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    (void)lockedFolderAndAMadeFile(docs);
    {
        LockCarryingMove move({(docs / "Papers" / "M").string()}, (docs / "Papers").string(), "M.zip");
        ASSERT_TRUE(move.claim());
        // The file is not made (cancelled, a full disk): nothing is placed.
    }
    EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "Papers" / "M.zip").string()));
    // A file made there later by other means is not locked by it.
    fixtures::writeText(docs / "Papers" / "M.zip", "later");
    EXPECT_TRUE(AccessGate::mayReach((docs / "Papers" / "M.zip").string()));
}

TEST(LockCarryingMove, ItemsLockedWithDifferentPasswordsClaimNothing) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    (void)lockedFolderAndAMadeFile(docs);
    fixtures::writeText(docs / "Papers" / "M" / "B" / "b.txt", "other");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Papers" / "M" / "B").string(), "other"));
    LockCarryingMove move({(docs / "Papers" / "M").string()}, (docs / "Papers").string(), "M.zip");
    platform::Error error;
    EXPECT_FALSE(move.claim(&error));
    EXPECT_EQ(error.domain, AccessGate::kErrorDomain);
    EXPECT_EQ(error.code, AccessGate::kLocksNotCarried);
    EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "Papers" / "M.zip").string()));
}
