// FileMoveUtilTest.cpp — the move that never replaces: a target taken at the last moment survives,
// free names are found again after a race, and a move across file systems is a verified copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"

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
