// CopyJobsTest.cpp — the chunked copy of one file (sizes at the chunk edges, order, progress, the
// memory bound, a copy onto itself, a source that shrinks, a full disk, a cancel) and the staged
// copy of several items (free names, same names, links, all-or-nothing on cancel and failure).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "FileSystemFaults.h"
#include "KilledWriters.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "browser/engine/FilePropertyBase.h"
#include "browser/engine/FilePropertyCopyFile.h"
#include "browser/engine/FilePropertyCopyURLS.h"
#include "platform/foundation/NotificationCenter.h"

namespace fs = std::filesystem;

namespace {

// The tests run the two copy jobs on real files in a container of their own and judge them by what
// is on disk afterwards: contents, names, link texts and error codes. pattern() makes the same
// bytes for the same size and seed, so expected content can be built again instead of being kept.
// names() shows leftovers as well as results, and Progress both adds up the reports and lets a
// test step in while a copy is under way. Cancels go through the notification center, not through
// the job object.
std::string pattern(size_t bytes, unsigned seed = 1) {
    std::string s(bytes, '\0');
    std::mt19937 gen(seed);
    for (auto& c : s) c = char(gen());
    return s;
}
// Creates the parent folders and replaces any earlier content. The stream is a temporary that
// closes at the end of the statement, so the bytes are written out when the function returns.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// Lists direct entries only, hidden ones included, which is how a forgotten temporary file shows
// up. A missing folder gives the same empty set as an empty one.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    if (fs::exists(folder))
        for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// Adds up the progress; runs `onFirst` at the first report.
struct Progress : IActionProgress {
    std::atomic<uint64_t> bytes{0};
    // Runs inside the report, on the thread that makes it, so it acts in the middle of the copy.
    // It has to be set before the job starts.
    std::function<void()> onFirst;
    std::atomic<bool> first{true};
    void progressFinished(uint64_t n) override {
        bytes += n;
        // exchange() lets exactly one report through, even if several threads report at once.
        if (first.exchange(false) && onFirst) onFirst();
    }
};

struct CopyJobsTest : ::testing::Test {
    TestContainer container;
    // Members are built in the order they are declared, so the container is in place before the
    // documents folder is asked for.
    fs::path root = fs::path(FileUtil::documentDirectory()) / "copy";
    void SetUp() override { fs::create_directories(root); }
    void postCancel() {
        platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
    }
};

}  // namespace

TEST_F(CopyJobsTest, ChunkedCopyIsByteExactAtTheChunkEdges) {
    constexpr uint64_t C = FilePropertyCopyFile::kChunkSize;
    // reads is the size divided by the chunk size, rounded up: 10 * C + 1 needs 11 reads, 6 * C -
    // 1 needs 6, and an empty file needs none.
    struct Case {
        uint64_t size;
        uint64_t reads;
    } cases[] = {{0, 0}, {1, 1}, {C, 1}, {C + 1, 2}, {10 * C + 1, 11}, {6 * C - 1, 6}, {40 * C + 7, 41}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.size);
        // dst.bin stays from one case to the next, so every case after the first also replaces an
        // existing file. The size as seed gives each case its own bytes.
        const std::string bytes = pattern(size_t(c.size), unsigned(c.size));
        writeFile(root / "src.bin", bytes);
        Progress progress;
        // The job object is kept, instead of using the static execute(), because its counters are
        // read after the run.
        auto copy = FilePropertyCopyFile::instance((root / "src.bin").string(), (root / "dst.bin").string(), true,
                                                   false, &progress);
        platform::Error error;
        ASSERT_TRUE(copy->execute(&error)) << error.localizedDescription();
        EXPECT_EQ(fixtures::readText(root / "dst.bin"), bytes);
        EXPECT_EQ(copy->readOperations(), c.reads);
        EXPECT_EQ(progress.bytes.load(), c.size) << "the progress reports add up to the size";
        EXPECT_LE(copy->peakChunksHeld(), FilePropertyCopyFile::kMaxChunksInFlight);
    }
    EXPECT_EQ(names(root), (std::set<std::string>{"src.bin", "dst.bin"})) << "no temporary file stays";
}

TEST_F(CopyJobsTest, CopyOntoItselfKeepsTheFileAndNoReplaceRefusesAnExistingOne) {
    const std::string bytes = pattern(3 * FilePropertyCopyFile::kChunkSize + 5);
    writeFile(root / "self.bin", bytes);
    // Source and destination are one file here: emptying the destination before reading would lose
    // the content.
    ASSERT_TRUE(FilePropertyCopyFile::execute((root / "self.bin").string(), (root / "self.bin").string(), true, false,
                                              nullptr));
    EXPECT_EQ(fixtures::readText(root / "self.bin"), bytes);

    writeFile(root / "other.bin", "keep");
    platform::Error error;
    // The third argument is now false, so an existing destination is an error and must keep its
    // content.
    EXPECT_FALSE(FilePropertyCopyFile::execute((root / "self.bin").string(), (root / "other.bin").string(), false,
                                               false, nullptr, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(fixtures::readText(root / "other.bin"), "keep");
}

TEST_F(CopyJobsTest, AShrinkingSourceACancelAndAFullDiskAnswerNoAndLeaveTheDestinationAlone) {
    // 8 chunks: most are still uncopied at the first progress report.
    const std::string bytes = pattern(8 * FilePropertyCopyFile::kChunkSize);
    struct Case {
        const char* what;
        // The test is passed in as an argument because the lambdas in the table capture nothing.
        std::function<void(CopyJobsTest&)> atFirstWrite;
    } cases[] = {
        {"source shrinks", [](CopyJobsTest& t) { fs::resize_file(t.root / "src.bin", 1000); }},
        {"cancel notification", [](CopyJobsTest& t) { t.postCancel(); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written anew for each case, since the first case leaves src.bin cut down
        // to 1000 bytes.
        writeFile(root / "src.bin", bytes);
        writeFile(root / "dst.bin", "old");
        Progress progress;
        progress.onFirst = [&] { c.atFirstWrite(*this); };
        platform::Error error;
        EXPECT_FALSE(FilePropertyCopyFile::execute((root / "src.bin").string(), (root / "dst.bin").string(), true,
                                                   false, &progress, &error));
        EXPECT_NE(error.code, 0);
        EXPECT_EQ(fixtures::readText(root / "dst.bin"), "old") << "the destination keeps what it had";
        EXPECT_EQ(names(root), (std::set<std::string>{"src.bin", "dst.bin"})) << "the partial copy is removed";
    }

    fs::path full = root / "full";
    writeFile(root / "src.bin", bytes);  // before the fault: it may limit every write of this program
    // The folder takes 512 * 1024 = 524288 bytes, so the 8 chunks of the source have to come to
    // more than that for the copy to fail. effective() is asserted first, because a fault that did
    // not take hold would look like an error of the copy.
    testfaults::FullFolder fault(full, 512 * 1024);
    ASSERT_TRUE(fault.effective()) << fault.whyNot();
    EXPECT_FALSE(
        FilePropertyCopyFile::execute((root / "src.bin").string(), (full / "dst.bin").string(), true, false, nullptr));
    EXPECT_TRUE(names(full).empty());
}

TEST_F(CopyJobsTest, StagedCopyTakesFreeNamesKeepsSameNamesApartAndRecreatesLinks) {
    // This file already has the name that two of the copied items want, so they have to become "a
    // 2.txt" and "a 3.txt", in the order of the source list.
    writeFile(root / "dest/a.txt", "there");
    writeFile(root / "one/a.txt", "first");
    writeFile(root / "two/a.txt", "second");
    writeFile(root / "tree/sub/deep.bin", pattern(250000));
    writeFile(root / "tree/.hidden", "h");
    fs::create_symlink("sub/deep.bin", root / "tree/rel-link");
    // The target does not exist, so a copy that followed the link instead of recreating it would
    // have nothing to read.
    fs::create_symlink("/nowhere/at/all", root / "dangling");
    Progress progress;
    auto job = FilePropertyCopyURLS::instanceWithURLS(
        {(root / "one/a.txt").string(), "file://" + (root / "two/a.txt").string(), (root / "tree").string(),
         (root / "dangling").string()},
        (root / "dest").string(), &progress);
    // The staging folder exists from the creation of the job, before execute() is called.
    const std::string staging = job->tempFolder();
    EXPECT_TRUE(fs::exists(staging));
    platform::Error error;
    ASSERT_TRUE(job->execute(&error)) << error.localizedDescription();
    EXPECT_EQ(names(root / "dest"), (std::set<std::string>{"a.txt", "a 2.txt", "a 3.txt", "tree", "dangling"}));
    EXPECT_EQ(fixtures::readText(root / "dest/a 2.txt"), "first");
    EXPECT_EQ(fixtures::readText(root / "dest/a 3.txt"), "second") << "two items of one name both arrive";
    EXPECT_EQ(fixtures::readText(root / "dest/a.txt"), "there");
    EXPECT_EQ(fixtures::readText(root / "dest/tree/sub/deep.bin"), pattern(250000));
    EXPECT_EQ(fixtures::readText(root / "dest/tree/.hidden"), "h");
    EXPECT_EQ(fs::read_symlink(root / "dest/tree/rel-link"), "sub/deep.bin") << "the link text stays relative";
    EXPECT_EQ(fs::read_symlink(root / "dest/dangling"), "/nowhere/at/all") << "a top-level link stays a link";
    // 5 bytes of "first", 6 of "second", 250000 of deep.bin and 1 of .hidden; the two links add
    // nothing.
    EXPECT_EQ(progress.bytes.load(), 5u + 6u + 250000u + 1u);
    EXPECT_FALSE(fs::exists(staging)) << "the staging folder goes";
}

TEST_F(CopyJobsTest, StagedCopyCancelledOrFailedMovesNothingIntoPlace) {
    // 120 files of 20000 bytes make 2400000 bytes, so nearly everything is still to be copied when
    // the first report sends the cancel.
    for (int i = 0; i < 120; ++i) writeFile(root / "big" / ("f" + std::to_string(i) + ".bin"), pattern(20000, i));
    writeFile(root / "small.txt", "s");
    writeFile(root / "dest/keep.txt", "k");
    const auto before = names(root / "dest");

    Progress progress;
    progress.onFirst = [&] { postCancel(); };
    auto job = FilePropertyCopyURLS::instanceWithURLS({(root / "small.txt").string(), (root / "big").string()},
                                                      (root / "dest").string(), &progress);
    EXPECT_FALSE(job->execute());
    EXPECT_EQ(names(root / "dest"), before) << "a cancelled copy leaves the destination untouched";
    // The job object is still alive here, so it is execute() that removes the folder, not the
    // destructor.
    EXPECT_FALSE(fs::exists(job->tempFolder()));

    // This job is created after the cancel was posted and is not touched by it; it fails only
    // because "missing" does not exist.
    job = FilePropertyCopyURLS::instanceWithURLS({(root / "small.txt").string(), (root / "missing").string()},
                                                 (root / "dest").string(), nullptr);
    platform::Error error;
    EXPECT_FALSE(job->execute(&error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(names(root / "dest"), before) << "one failing item: nothing is placed";
    EXPECT_FALSE(fs::exists(job->tempFolder()));
}

// A copy left in a folder on its way to its place, which the launch's clean-up could not take (a
// writer of an older kind still holds it), is no content of the folder: the staged copy of the
// folder leaves it out, as the listings do.
TEST_F(CopyJobsTest, StagedCopyOfAFolderLeavesOutACopyLeftThereOnItsWay) {
    writeFile(root / "tree/mine.txt", "mine");
    fs::create_directories(root / "dest");
    const fs::path left = root / "tree" / ".copy-5B6C7D8E-9FA0-4B1C-8D2E-3F4A5B6C7D8E";
    writeFile(left / "locked.jpg", "a copy of a locked picture");
    struct stat folder {};
    ASSERT_EQ(::stat((root / "tree").c_str(), &folder), 0);
    // The record is given the device number of the folder the copy lies in, which is why the
    // folder is passed to stat() above.
    fixtures::leaveKilledWritersRecord(left, uint64_t(folder.st_dev));
    // The holder has to live to the end of the test, as it is what keeps the clean-up from taking
    // the copy.
    fixtures::ItemHeldByAnOlderWriter holder(left);
    ASSERT_TRUE(holder.held());
    // Zero removed items proves that the leftover is still in the tree when the staged copy reads
    // it.
    EXPECT_EQ(FileMoveUtil::removeStaleStaging(), 0u);

    auto job = FilePropertyCopyURLS::instanceWithURLS({(root / "tree").string()}, (root / "dest").string(), nullptr);
    platform::Error error;
    ASSERT_TRUE(job->execute(&error)) << error.localizedDescription();
    // The paths are listed at every depth, so the leftover folder or its picture would show up
    // here.
    EXPECT_EQ(fixtures::pathsBelow(root / "dest"), (std::set<std::string>{"tree", "tree/mine.txt"}));
    EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{left}) << "the copy stays the program's own";
}
