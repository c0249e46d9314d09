// FileMoveUtilTest.cpp — the move that never replaces: a target taken at the last moment survives,
// free names are found again after a race, a move across file systems is a verified copy, and what
// a copy killed mid-way left is cleaned up, and nothing a writer still works on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "KilledWriters.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/StagingRecord.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct FileMoveUtilTest : ::testing::Test {
    TestContainer container;
    fs::path docs = FileUtil::documentDirectory();
};

}  // namespace

TEST_F(FileMoveUtilTest, TakenTargetsSurviveAndNothingMoves) {
    writeFile(docs / "a.txt", "mine");
    writeFile(docs / "b.txt", "theirs");
    fs::create_directories(docs / "dir");
    platform::Error e;
    const struct {
        fs::path from, to;
        int64_t code;
    } refused[] = {
        {docs / "a.txt", docs / "b.txt", EEXIST},
        {docs / "missing", docs / "c.txt", ENOENT},
        {docs / "dir", docs / "dir" / "inside", EINVAL},
    };
    for (auto& c : refused) {
        EXPECT_FALSE(FileMoveUtil::moveItem(c.from, c.to, &e)) << c.to;
        EXPECT_EQ(e.code, c.code) << c.to;
    }
    EXPECT_EQ(fixtures::readText(docs / "a.txt"), "mine");
    EXPECT_EQ(fixtures::readText(docs / "b.txt"), "theirs");
    EXPECT_FALSE(FileMoveUtil::copyItem((docs / "a.txt").string(), (docs / "b.txt").string(), nullptr, &e));
    EXPECT_EQ(fixtures::readText(docs / "b.txt"), "theirs");
}

TEST_F(FileMoveUtilTest, FreeNamesAndLinks) {
    writeFile(docs / "in" / "photo.jpg", "1");
    writeFile(docs / "out" / "photo.jpg", "0");
    writeFile(docs / "out" / "photo 2.jpg", "0");
    auto to =
        FileMoveUtil::moveItemToFreeName((docs / "in" / "photo.jpg").string(), (docs / "out").string(), "photo.jpg");
    EXPECT_EQ(to, (docs / "out" / "photo 3.jpg").string());
    EXPECT_EQ(fixtures::readText(to), "1");
    EXPECT_EQ(FileMoveUtil::moveItemToFreeName((docs / "out" / "photo.jpg").string(), (docs / "out").string(), "../x"),
              "");

    // A link moves as the link; what it points to stays where it is.
    fs::create_directories(docs / "target");
    fs::create_directory_symlink(docs / "target", docs / "in" / "link");
    ASSERT_TRUE(FileMoveUtil::moveItem((docs / "in" / "link").string(), (docs / "out" / "link").string()));
    EXPECT_TRUE(fs::is_symlink(docs / "out" / "link"));
    EXPECT_TRUE(fs::is_directory(docs / "target"));
}

TEST_F(FileMoveUtilTest, AcrossFileSystemsIsAVerifiedCopyThenDelete) {
    // Another file system than the container's, when the machine has one.
    fs::path other;
    struct stat home, cand;
    ::stat(docs.c_str(), &home);
    for (const char* c : {"/dev/shm", "/run/user", "/tmp", "/var/tmp"})
        if (::stat(c, &cand) == 0 && cand.st_dev != home.st_dev && ::access(c, W_OK) == 0) {
            other = c;
            break;
        }
    if (other.empty()) GTEST_SKIP() << "no second file system";
    fs::path there = other / ("pz-move-" + std::to_string(::getpid()));
    fs::create_directories(there);
    writeFile(there / "tree" / "a.txt", "alpha");
    writeFile(there / "tree" / "sub" / "b.txt", std::string(100000, 'b'));
    fs::create_symlink("a.txt", there / "tree" / "rel-link");
    ASSERT_TRUE(FileMoveUtil::moveItem((there / "tree").string(), (docs / "tree").string()));
    EXPECT_FALSE(fs::exists(there / "tree"));
    EXPECT_EQ(fixtures::readText(docs / "tree" / "a.txt"), "alpha");
    EXPECT_EQ(fs::file_size(docs / "tree" / "sub" / "b.txt"), 100000u);
    EXPECT_EQ(fs::read_symlink(docs / "tree" / "rel-link"), "a.txt");
    // No staging copy is left beside the target.
    for (auto& e : fs::directory_iterator(docs))
        EXPECT_EQ(e.path().filename().string().find(".moving-"), std::string::npos);

    // Onto a taken name across file systems: refused, both stay.
    writeFile(there / "b.txt", "new");
    writeFile(docs / "b.txt", "old");
    platform::Error err;
    EXPECT_FALSE(FileMoveUtil::moveItem((there / "b.txt").string(), (docs / "b.txt").string(), &err));
    EXPECT_EQ(err.code, EEXIST);
    EXPECT_EQ(fixtures::readText(docs / "b.txt"), "old");
    EXPECT_EQ(fixtures::readText(there / "b.txt"), "new");
    fs::remove_all(there);
}

namespace {
// The one recorded hidden copy of a folder; empty unless it is the only record besides those of
// the files being written into it (each recorded too, inside it).
fs::path onlyRecordedCopy() {
    const auto items = fixtures::recordedItems();
    std::vector<fs::path> copies;
    for (const auto& item : items)
        if (item.filename().string().starts_with(".copy-")) copies.push_back(item);
    if (copies.size() != 1) return {};
    for (const auto& item : items)
        if (item != copies.front() && item.parent_path() != copies.front()) return {};
    return copies.front();
}

// A file where the temporary folder should be, so that copies are made beside their targets, as on
// a device where that folder cannot be had.
void withoutATemporaryFolder() {
    const fs::path tmp = platform::Container::temporary();
    fs::remove_all(tmp);
    writeFile(tmp, "no folder");
}

// On the first chunk of a copy: runs `chunkWritten` once.
struct FirstChunk : IActionProgress {
    std::function<void()> chunkWritten;
    void progressFinished(uint64_t) override {
        if (auto f = std::exchange(chunkWritten, nullptr)) f();
    }
};
}  // namespace

// The copiers of the test below, each in a process of its own: each copies an item of the
// container it is given into its album .Trip and is killed once its first chunk is written.
void copyUntilKilled(const std::string& item) {
    const char* home = std::getenv("PZ_KILLED_COPY_HOME");
    if (!home) GTEST_SKIP();
    ASSERT_TRUE(platform::Container::open(home));
    withoutATemporaryFolder();
    const fs::path docs = platform::Container::documents();
    FirstChunk progress;
    progress.chunkWritten = [] { fixtures::writerIsUnderWay(); };
    // Killed after its first chunk, the copy never answers.
    (void)FileMoveUtil::copyItem((docs / item).string(), (docs / ".Trip" / fs::path(item).filename()).string(),
                                 &progress);
}

TEST(FileMoveUtilKilledCopier, DISABLED_CopyFolderUntilKilled) { copyUntilKilled("Big"); }
TEST(FileMoveUtilKilledCopier, DISABLED_CopyFileUntilKilled) { copyUntilKilled("Big/big.bin"); }

// A folder is copied as a hidden copy beside its target (here, with no temporary folder), recorded
// before it is made; a file is copied into a file without a name, which leaves nothing behind.
TEST_F(FileMoveUtilTest, WhatAKilledCopyLeftGoesAndNothingItsWriterStillWorksOn) {
    writeFile(docs / "Big" / "big.bin", std::string(3 << 20, 'b'));
    fs::create_directories(docs / ".Trip");
    withoutATemporaryFolder();

    // A copy of this process at work: its unfinished copy is recorded and stays.
    fs::path staging;
    size_t removedMeanwhile = 1;
    FirstChunk progress;
    progress.chunkWritten = [&] {
        staging = onlyRecordedCopy();
        removedMeanwhile = FileMoveUtil::removeStaleStaging();
    };
    ASSERT_TRUE(FileMoveUtil::copyItem((docs / "Big").string(), (docs / "Big copy").string(), &progress));
    EXPECT_EQ(staging.parent_path(), docs) << "recorded before a byte was written";
    EXPECT_EQ(removedMeanwhile, 0u);
    EXPECT_EQ(fs::file_size(docs / "Big copy" / "big.bin"), 3u << 20);
    EXPECT_TRUE(fixtures::recordedItems().empty()) << "the record goes with the copy's end";

    // A file: no name of its own until it is complete, so nothing to record and nothing to leave.
    std::set<std::string> namesMeanwhile;
    size_t recordsMeanwhile = 1;
    progress.chunkWritten = [&] {
        recordsMeanwhile = fixtures::recordedItems().size();
        for (const auto& e : fs::directory_iterator(docs)) namesMeanwhile.insert(e.path().filename().string());
    };
    ASSERT_TRUE(FileMoveUtil::copyItem((docs / "Big" / "big.bin").string(), (docs / "bin.copy").string(), &progress));
    EXPECT_EQ(recordsMeanwhile, 0u);
    EXPECT_EQ(namesMeanwhile, (std::set<std::string>{"Big", "Big copy", ".Trip"}));
    EXPECT_EQ(fs::file_size(docs / "bin.copy"), 3u << 20);

    // A copy of another process, while it works and once it was killed (it opens the container,
    // which makes its temporary folder again). A folder leaves its hidden copy, recorded, which the
    // clean-up takes once nobody holds it.
    {
        fs::remove(platform::Container::temporary());
        fixtures::WriterProcess copier("FileMoveUtilKilledCopier.DISABLED_CopyFolderUntilKilled",
                                       "PZ_KILLED_COPY_HOME=" + container.home().string());
        ASSERT_TRUE(copier.waitUntilUnderWay());
        staging = onlyRecordedCopy();
        EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 0u);
        copier.kill();
        EXPECT_EQ(staging.parent_path(), docs / ".Trip");
        EXPECT_TRUE(fs::exists(staging)) << "left by the killed copy";

        EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 1u);
        EXPECT_FALSE(fs::exists(staging));
        // Only the record of the file it was writing inside the copy is left, and it goes with the
        // launch's other clean-up.
        for (const auto& item : fixtures::recordedItems()) EXPECT_EQ(item.parent_path(), staging) << item;
        platform::AtomicFile::removeRecordedTemporaries();
        EXPECT_TRUE(fixtures::recordedItems().empty());
        EXPECT_EQ(fixtures::namesIn(docs / ".Trip"), std::vector<std::string>{});
    }
    // A file killed half-way leaves nothing at all: no name, no record.
    {
        fs::remove(platform::Container::temporary());
        fixtures::WriterProcess copier("FileMoveUtilKilledCopier.DISABLED_CopyFileUntilKilled",
                                       "PZ_KILLED_COPY_HOME=" + container.home().string());
        ASSERT_TRUE(copier.waitUntilUnderWay());
        EXPECT_TRUE(fixtures::recordedItems().empty());
        EXPECT_EQ(fixtures::namesIn(docs / ".Trip"), std::vector<std::string>{}) << "no name while it works";
        copier.kill();
        EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 0u);
        EXPECT_TRUE(fixtures::recordedItems().empty());
        EXPECT_EQ(fixtures::namesIn(docs / ".Trip"), std::vector<std::string>{});
    }
    EXPECT_EQ(fs::file_size(docs / "Big" / "big.bin"), 3u << 20) << "the source stays";
}

// The movers of the test below, each in a process of its own: each moves an item of the container
// it is given to another file system and is killed once its copy stands whole on its way there.
void moveUntilKilled(const std::string& item, const std::string& to) {
    const char* home = std::getenv("PZ_KILLED_MOVE_HOME");
    if (!home) GTEST_SKIP();
    ASSERT_TRUE(platform::Container::open(home));
    FileMoveUtil::setBeforeClaimForTesting(
        [](const std::string&, const std::string&) { fixtures::writerIsUnderWay(); });
    const fs::path docs = platform::Container::documents();
    // Killed on its way, the move never answers.
    (void)FileMoveUtil::moveItem((docs / item).string(), (docs / to).string());
}

TEST(FileMoveUtilKilledMover, DISABLED_MoveIntoTheOtherFileSystemUntilKilled) { moveUntilKilled("Big", ".Other/Big"); }
TEST(FileMoveUtilKilledMover, DISABLED_MoveOutOfTheOtherFileSystemUntilKilled) {
    moveUntilKilled(".Other/Far", "Near");
}

// A move across file systems killed with its copy whole on its way loses nothing: the source stays
// whole and nothing is at the target. The copy, made beside a target its temporary folder cannot
// be renamed to, was recorded before it was made, and the clean-up takes it; one made in the
// temporary folder is no item of the user's and goes with that folder at the next launch.
TEST_F(FileMoveUtilTest, AMoveKilledOnItsWayToAnotherFileSystemLosesNothingAndItsCopyGoes) {
    writeFile(docs / "Big" / "big.bin", std::string(3 << 20, 'b'));
    testfaults::FullFolder other(docs / ".Other", 16 << 20);
    if (!other.mounted()) GTEST_SKIP() << "a move across file systems needs mounts of its own here: " << other.whyNot();
    writeFile(docs / ".Other" / "Far" / "far.bin", std::string(1 << 20, 'f'));
    const std::string environment = "PZ_KILLED_MOVE_HOME=" + container.home().string();
    {
        fixtures::WriterProcess mover("FileMoveUtilKilledMover.DISABLED_MoveIntoTheOtherFileSystemUntilKilled",
                                      environment);
        ASSERT_TRUE(mover.waitUntilUnderWay());
        const auto recorded = fixtures::recordedItems();
        ASSERT_EQ(recorded.size(), 1u);
        const fs::path staging = recorded.front();
        EXPECT_EQ(staging.parent_path(), docs / ".Other");
        EXPECT_TRUE(staging.filename().string().starts_with(".moving-")) << staging;
        EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 0u) << "its writer holds it";
        mover.kill();

        EXPECT_EQ(fs::file_size(docs / "Big" / "big.bin"), 3u << 20) << "the source stays whole";
        EXPECT_FALSE(fs::exists(docs / ".Other" / "Big"));
        EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 1u);
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_EQ(fixtures::namesIn(docs / ".Other"), std::vector<std::string>{"Far"});
    }
    {
        fixtures::WriterProcess mover("FileMoveUtilKilledMover.DISABLED_MoveOutOfTheOtherFileSystemUntilKilled",
                                      environment);
        ASSERT_TRUE(mover.waitUntilUnderWay());
        EXPECT_TRUE(fixtures::recordedItems().empty()) << "nothing of the user's to record";
        mover.kill();
        EXPECT_EQ(fs::file_size(docs / ".Other" / "Far" / "far.bin"), 1u << 20) << "the source stays whole";
        EXPECT_FALSE(fs::exists(docs / "Near"));
        std::vector<std::string> inTemporary;
        for (const auto& name : fixtures::namesIn(platform::Container::temporary()))
            if (name.starts_with(".moving-")) inTemporary.push_back(name);
        EXPECT_EQ(inTemporary.size(), 1u) << "the copy was made in the temporary folder";
    }
}

namespace {
// While it lives, a hidden copy's removal after a failure is refused, as by a file system that
// will not let it go.
struct StagingRemovalRefused {
    StagingRemovalRefused() {
        FileMoveUtil::setStagingRemovalForTesting([](const std::string&) { return false; });
    }
    ~StagingRemovalRefused() { FileMoveUtil::setStagingRemovalForTesting(nullptr); }
    StagingRemovalRefused(const StagingRemovalRefused&) = delete;
    StagingRemovalRefused& operator=(const StagingRemovalRefused&) = delete;
};
}  // namespace

// A copy that fails at its end (its target taken meanwhile) and whose hidden copy cannot be
// removed leaves that copy recorded, so that the next launch's clean-up takes it.
TEST_F(FileMoveUtilTest, AHiddenCopyThatCannotBeRemovedIsLeftToTheNextCleanUp) {
    writeFile(docs / "Trip" / "a.jpg", std::string(1 << 20, 'a'));
    withoutATemporaryFolder();
    fs::path staging;
    FirstChunk progress;
    progress.chunkWritten = [&] {
        staging = onlyRecordedCopy();
        writeFile(docs / "Trip copy" / "mine.txt", "the user's");
    };
    {
        StagingRemovalRefused refused;
        platform::Error e;
        EXPECT_FALSE(FileMoveUtil::copyItem((docs / "Trip").string(), (docs / "Trip copy").string(), &progress, &e));
        EXPECT_EQ(e.code, EEXIST);
    }
    ASSERT_EQ(staging.parent_path(), docs);
    EXPECT_TRUE(fs::exists(staging / "a.jpg")) << "its removal was refused";
    EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{staging}) << "the record stays with the copy";

    EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 1u);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fixtures::recordedItems().empty());
    EXPECT_EQ(fixtures::namesIn(docs), (std::vector<std::string>{"Trip", "Trip copy"}));
    EXPECT_EQ(fixtures::readText(docs / "Trip copy" / "mine.txt"), "the user's");
    EXPECT_EQ(fs::file_size(docs / "Trip" / "a.jpg"), 1u << 20) << "the source stays";
}

// A hidden copy that stays where it was made, left by a copy that failed at its end in this run or
// by a writer that was killed (its clean-up refused at launch), is the program's own as long as its
// record stands: no listing of its folder names or counts it, and nobody reaches it or anything in
// it, not even with the lock of what it is a copy of open. Its record stays until it goes.
TEST(FileMoveUtilLeftovers, AHiddenCopyThatStaysIsListedToNobodyAndReachedByNobody) {
    const struct {
        const char* how;
        std::function<fs::path(const fs::path& docs)> leave;  // leaves the copy, and answers where it is
    } ways[] = {
        {"a copy of this run whose target was taken and whose removal was refused",
         [](const fs::path& docs) {
             fs::path staging;
             FirstChunk progress;
             progress.chunkWritten = [&] {
                 staging = onlyRecordedCopy();
                 writeFile(docs / "Trip copy" / "mine.txt", "the user's");
             };
             StagingRemovalRefused refused;
             EXPECT_FALSE(
                 FileMoveUtil::copyItem((docs / "Trip").string(), (docs / "Trip copy").string(), &progress, nullptr));
             return staging;
         }},
        {"a copy a killed writer left, which the launch's clean-up could not remove",
         [](const fs::path& docs) {
             const fs::path staging = docs / ".copy-3F2504E0-4F89-41D3-9A0C-0305E82C3301";
             writeFile(staging / "a.jpg", std::string(1 << 20, 'a'));
             struct stat folder {};
             EXPECT_EQ(::stat(docs.c_str(), &folder), 0);
             fixtures::leaveKilledWritersRecord(staging, uint64_t(folder.st_dev));
             StagingRemovalRefused refused;
             EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 0u);
             return staging;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        TestContainer container;
        const fs::path docs = FileUtil::documentDirectory();
        writeFile(docs / "Trip" / "a.jpg", std::string(1 << 20, 'a'));
        withoutATemporaryFolder();
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Trip").string(), "pw"));

        const fs::path staging = way.leave(docs);
        ASSERT_EQ(staging.parent_path(), docs);
        ASSERT_TRUE(fs::exists(staging / "a.jpg"));
        EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{staging}) << "the record stays with the copy";

        std::vector<std::string> listed;
        FolderListing::filesnameInCurrentFolder(docs.string(), listed, true, nullptr);
        for (const auto& name : listed) EXPECT_NE(name, staging.filename().string());
        EXPECT_EQ(FileUtil::getFilesNumberInFolder(docs.string(), true, nullptr), listed.size());

        const auto openedTrip = AccessGate::Opened::wayTo((docs / "Trip").string());
        for (const fs::path& p : {staging, staging / "a.jpg"}) {
            EXPECT_FALSE(AccessGate::mayReach(p.string(), openedTrip)) << p;
            EXPECT_FALSE(AccessGate::mayList(p.string(), openedTrip)) << p;
        }
        EXPECT_TRUE(AccessGate::hasOwnLock(staging.string())) << "shown as locked to whoever names it";
        EXPECT_FALSE(AccessGate::opensOwnLock(staging.string(), "pw"));
        // Nor does a screen shown inside it open it.
        EXPECT_FALSE(AccessGate::mayReach((staging / "a.jpg").string(), AccessGate::Opened::wayTo(staging.string())));
        EXPECT_EQ(fs::file_size(docs / "Trip" / "a.jpg"), 1u << 20) << "the source stays";
    }
}

// A folder into which a copy is being written right now stays where it is: the copy's writer knows
// it by its path, and would claim its place in a folder that is no longer there, leaving the copy
// unrecorded below the new name. Once the copy has taken its place, the folder moves.
TEST_F(FileMoveUtilTest, AFolderACopyIsBeingWrittenIntoStaysWhereItIsUntilTheCopyHasTakenItsPlace) {
    writeFile(docs / "Trip" / "a.jpg", std::string(1 << 20, 'a'));
    fs::create_directories(docs / "Album");
    withoutATemporaryFolder();
    bool moved = true;
    platform::Error refusal;
    FirstChunk progress;
    progress.chunkWritten = [&] {
        moved = FileMoveUtil::moveItem((docs / "Album").string(), (docs / "Renamed").string(), &refusal);
    };
    ASSERT_TRUE(FileMoveUtil::copyItem((docs / "Trip").string(), (docs / "Album" / "Trip").string(), &progress));
    EXPECT_FALSE(moved);
    EXPECT_EQ(refusal.code, EBUSY);
    EXPECT_EQ(fixtures::namesIn(docs / "Album"), std::vector<std::string>{"Trip"});
    EXPECT_EQ(fs::file_size(docs / "Album" / "Trip" / "a.jpg"), 1u << 20);
    EXPECT_TRUE(fixtures::recordedItems().empty());

    ASSERT_TRUE(FileMoveUtil::moveItem((docs / "Album").string(), (docs / "Renamed").string()));
    EXPECT_EQ(fs::file_size(docs / "Renamed" / "Trip" / "a.jpg"), 1u << 20);
}

// The renamers of the test below, each in a process of its own: each renames the album .Trip of the
// container it is given to .Renamed with the records of what was left in it carried along, and is
// killed before the rename or after it, the records of both places still held.
void renameCarryingUntilKilled(bool renamed) {
    const char* home = std::getenv("PZ_KILLED_RENAME_HOME");
    if (!home) GTEST_SKIP();
    ASSERT_TRUE(platform::Container::open(home));
    const fs::path docs = platform::Container::documents();
    platform::StagingRecord::Carried carried(docs / ".Trip", docs / ".Renamed");
    ASSERT_TRUE(carried.isCarried()) << carried.error().localizedDescription();
    if (renamed) fs::rename(docs / ".Trip", docs / ".Renamed");
    fixtures::writerIsUnderWay();
}

TEST(FileMoveUtilKilledRenamer, DISABLED_KilledBeforeTheRename) { renameCarryingUntilKilled(false); }
TEST(FileMoveUtilKilledRenamer, DISABLED_KilledAfterTheRename) { renameCarryingUntilKilled(true); }

// A copy left in a folder stays recorded where it is whenever the rename of that folder is cut
// short: before the rename, the record of its new place names nothing, and after it the old one
// does; the clean-up drops the one that names nothing and keeps the other, and holds the copy for
// the run.
TEST_F(FileMoveUtilTest, ARenameKilledAtAnyMomentLeavesTheCopyLeftInTheFolderRecordedWhereItIs) {
    const fs::path left = docs / ".Trip" / ".moving-6A1D2C3B-4E5F-4071-8293-A4B5C6D7E8F9";
    const fs::path renamed = docs / ".Renamed" / left.filename();
    writeFile(left / "a.jpg", "a copy");
    struct stat folder {};
    ASSERT_EQ(::stat(left.parent_path().c_str(), &folder), 0);
    fixtures::leaveKilledWritersRecord(left, uint64_t(folder.st_dev));
    const struct {
        const char* renamer;
        fs::path where;  // the copy once the renamer was killed
    } moments[] = {
        {"FileMoveUtilKilledRenamer.DISABLED_KilledBeforeTheRename", left},
        {"FileMoveUtilKilledRenamer.DISABLED_KilledAfterTheRename", renamed},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.renamer);
        fixtures::WriterProcess renamer(moment.renamer, "PZ_KILLED_RENAME_HOME=" + container.home().string());
        ASSERT_TRUE(renamer.waitUntilUnderWay());
        auto recorded = fixtures::recordedItems();
        std::sort(recorded.begin(), recorded.end());
        EXPECT_EQ(recorded, (std::vector<fs::path>{renamed, left})) << "meanwhile both places are recorded";
        renamer.kill();
        ASSERT_TRUE(fs::exists(moment.where / "a.jpg"));
        {
            // The clean-up cannot take the copy (its file system keeps it, say).
            StagingRemovalRefused refused;
            EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 0u);
        }
        EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{moment.where});
        EXPECT_TRUE(StagingItems::isStagingItem(moment.where.string())) << "held for the run";
    }
}
