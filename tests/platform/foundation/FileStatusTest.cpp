// What the file system records about a path: the entry itself unless the caller asks to follow a
// link, and nothing at all for an empty path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestContainer.h"
#include "platform/foundation/FileStatus.h"

using platform::FileStatus;
namespace fs = std::filesystem;

TEST(FileStatus, TellsTheEntryFromWhatItLeadsTo) {
    TestContainer container;
    const fs::path home = container.home();
    fs::create_directories(home / "folder");
    std::ofstream(home / "file.txt") << "text";
    fs::create_symlink(home / "folder", home / "link-to-folder");
    fs::create_symlink(home / "file.txt", home / "link-to-file");
    fs::create_symlink(home / "gone", home / "dangling");

    struct Case {
        const char* name;
        bool exists, isFolder, isFile, leadsToFolder, leadsToFile;
    };
    const Case cases[] = {
        {"folder", true, true, false, true, false},          {"file.txt", true, false, true, false, true},
        {"link-to-folder", true, false, false, true, false}, {"link-to-file", true, false, false, false, true},
        {"dangling", true, false, false, false, false},      {"missing", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string path = (home / c.name).string();
        EXPECT_EQ(FileStatus::exists(path), c.exists) << c.name;
        EXPECT_EQ(FileStatus::isFolder(path), c.isFolder) << c.name;
        EXPECT_EQ(FileStatus::isFile(path), c.isFile) << c.name;
        EXPECT_EQ(FileStatus::leadsToFolder(path), c.leadsToFolder) << c.name;
        EXPECT_EQ(FileStatus::leadsToFile(path), c.leadsToFile) << c.name;
        EXPECT_EQ(FileStatus::entry(path).has_value(), c.exists) << c.name;
        EXPECT_EQ(FileStatus::target(path).has_value(), c.leadsToFolder || c.leadsToFile) << c.name;
        // The size of the file a path leads to: "text" through the file and its link, none elsewhere.
        EXPECT_EQ(FileStatus::fileSize(path), c.leadsToFile ? std::optional<uint64_t>(4) : std::nullopt) << c.name;
    }
    const auto file = FileStatus::entry((home / "file.txt").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->st_size, 4);

    EXPECT_FALSE(FileStatus::exists(""));
    EXPECT_FALSE(FileStatus::entry(""));
    EXPECT_FALSE(FileStatus::target(""));
    EXPECT_FALSE(FileStatus::fileSize(""));
}
