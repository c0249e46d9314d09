// FilePropertyJobsTest.cpp — the folder-measuring jobs: sizes and counts, the delete list in
// post-order, the name search skipping locked folders, hidden names, links counted once and never
// entered, and cancels that are reported as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "browser/engine/FilePropertySearchFiles.h"
#include "browser/engine/FilePropertyTotalFiles.h"
#include "browser/engine/FilePropertyTotalSize.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, size_t bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

struct FilePropertyJobsTest : ::testing::Test {
    TestContainer container;
    fs::path docs = FileUtil::documentDirectory();
    fs::path root = docs / "m";
    fs::path outside = docs.parent_path() / "outside";

    void SetUp() override {
        writeFile(root / "a.txt", 10);
        writeFile(root / "sub" / "b.txt", 20);
        writeFile(outside / "big.bin", 5000);
        fs::create_directories(outside / "deep");
        fs::create_directory_symlink(outside, root / "link");  // a link to a folder outside
    }
    std::string p(const fs::path& x) { return x.string(); }
};

}  // namespace

TEST_F(FilePropertyJobsTest, SizesAndCountsNeverEnterLinks) {
    const uint64_t linkSize = fs::symlink_status(root / "link").type() == fs::file_type::symlink
                                  ? FileUtil::fileSizeAtPath(p(root / "link"))
                                  : 0;
    auto size = FilePropertyTotalSize::filesizeWithURL(p(root));
    EXPECT_FALSE(size.wasCancelled);
    EXPECT_EQ(size.totalSize, 30 + linkSize);  // the link counts its own size only

    auto self = FilePropertyFileNumAndSize::instanceWithFileURL(p(root))->execute();
    EXPECT_EQ(self.folderNumber, 2u);  // the folder itself and sub
    EXPECT_EQ(self.fileNumber, 3u);    // a.txt, b.txt and the link
    auto list = FilePropertyFileNumAndSize::instanceWithURLs({p(root)});
    list->setIsContainsSelf(false);
    auto noSelf = list->execute();
    EXPECT_EQ(noSelf.folderNumber, 1u);
    EXPECT_EQ(noSelf.fileNumber, 3u);
}

TEST_F(FilePropertyJobsTest, HiddenNamesCountUnlessIgnored) {
    writeFile(root / ".hidden", 100);
    writeFile(root / "hidden", 100);
    auto all = FilePropertyTotalSize::instanceWithFileURL(p(root));
    auto ignoring = FilePropertyTotalSize::instanceWithFileURL(p(root));
    ignoring->setPropertyOptions(FilePropertyOptions::instance(true));
    EXPECT_EQ(all->execute().totalSize - ignoring->execute().totalSize, 100u);
}

TEST_F(FilePropertyJobsTest, DeleteListIsPostOrderAndStaysInside) {
    auto result = FilePropertyTotalFiles::filesizeWithURL(p(root));
    EXPECT_FALSE(result.wasCancelled);
    const std::vector<std::string> expected{p(root / "a.txt"), p(root / "link"), p(root / "sub" / "b.txt"),
                                            p(root / "sub"), p(root)};
    EXPECT_EQ(result.files, expected);
    // Deleting in list order removes the tree and nothing the link points to.
    for (const auto& f : result.files) EXPECT_TRUE(FileUtil::deleteFile(f)) << f;
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside / "big.bin"));
}

TEST_F(FilePropertyJobsTest, NameSearchSkipsLockedFolders) {
    writeFile(root / "xABCy.txt", 1);
    writeFile(root / "abc1" / "abc-inside.txt", 1);
    writeFile(root / "open" / "ABC.doc", 1);
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(p(root / "abc1"), std::string("pw")));
    // The search is given the folder in another spelling of the same path: keys still match.
    auto result = FilePropertySearchFiles::searchWithURL(p(root) + "/", "abc");
    EXPECT_EQ(result.files,
              (std::vector<std::string>{p(root / "abc1"), p(root / "open" / "ABC.doc"), p(root / "xABCy.txt")}));
    EXPECT_FALSE(result.wasCancelled);
    EXPECT_FALSE(result.isTruncated);
}

TEST_F(FilePropertyJobsTest, CancelsAreReportedNotTakenForTotals) {
    for (int i = 0; i < 20; ++i) writeFile(root / ("d" + std::to_string(i)) / "f.txt", 1);
    // A notification cancels every live job.
    auto job = FilePropertyTotalSize::instanceWithFileURL(p(root));
    platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
    EXPECT_TRUE(job->isCancelled());
    auto size = job->execute();
    EXPECT_TRUE(size.wasCancelled);
    EXPECT_LT(size.totalSize, 50u);

    // A cancelled worker thread cuts its walk short too.
    FilePropertyFiles files;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto worker = jobs.start([&] {
        platform::Thread::current()->cancel();
        files = FilePropertyTotalFiles::filesizeWithURL(p(root));
    });
    ASSERT_TRUE(worker->waitUntilFinished(30));
    EXPECT_TRUE(files.wasCancelled);

    // A fresh job after the post is not affected.
    EXPECT_FALSE(FilePropertyTotalSize::filesizeWithURL(p(root)).wasCancelled);
}
