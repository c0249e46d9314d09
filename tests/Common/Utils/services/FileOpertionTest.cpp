/*
 * Checks where the application's folders lie inside its container, which accessors create them on
 * disk, and what the file operations leave behind when they replace, fail or remove. Each test
 * makes a TestContainer before it asks for a path, and most expected paths are built from
 * platform::Container. The layout tests compare the returned strings and then look at the disk.
 * The file tests act through FileOpertion and read the result back through FileUtil or
 * std::filesystem.
 */
#include "Common/Utils/services/FileOpertion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Common/Utils/files/FileUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(FileOpertionLayout, PathsLiveInTheContainer) {
    TestContainer box;
    const fs::path support = platform::Container::applicationSupport();
    EXPECT_EQ(FileOpertion::applicationDocumentsDirectory(), platform::Container::documents().string());
    EXPECT_EQ(FileOpertion::getSystemDirectory(), (support / "System").string());
    EXPECT_EQ(FileUtil::tempDirectory(), platform::Container::temporary().string());
    EXPECT_EQ(FileUtil::cachePath(), platform::Container::caches().string());
    EXPECT_EQ(FileOpertion::importedPath(), (platform::Container::documents() / "Imported").string());
    // Asking for the path on the line above must only name the folder, not create it.
    EXPECT_FALSE(fs::exists(FileOpertion::importedPath()));
    EXPECT_EQ(FileOpertion::getSoftApplicationDirectory(), platform::Container::library().string());
    // The remainder keeps its leading slash, so a caller can append it straight to the documents
    // directory.
    EXPECT_EQ(FileOpertion::getDocumentRelativePath(FileOpertion::applicationDocumentsDirectory() + "/a"), "/a");
}

TEST(FileOpertionLayout, CreateOnDemandRules) {
    TestContainer box;
    const fs::path system = platform::Container::applicationSupport() / "System";
    struct Case {
        std::string (*accessor)();
        const char* leaf;
        // Whether the call leaves the leaf folder on disk; the path comes back either way.
        bool createsLeaf;
    };
    const Case cases[] = {
        {&FileOpertion::getTempDirectory, "Tmp", true},
        {&FileUtil::getUITempDirectory, "Tmp", true},
        {&FileOpertion::getEpubDirectory, "Epub", true},
        {&FileOpertion::getLocalThumbnailDirectory, "LocalThumbnail", true},
        {&FileOpertion::getSysThumbnailDirectory, "SysThumbnail", true},
        {&FileOpertion::GetImageDirectory, "Images", false},
        {&FileOpertion::GetPlayBackgroundDirectory, "Images/PlayBackgroundImages", false},
        {&FileOpertion::GetOtherBackgroundDirectory, "Images/OtherBackgroundImages", false},
    };
    for (const auto& c : cases) {
        // Each row starts without System, so an accessor that creates its leaf has to make the
        // parent too. It also stops the Tmp made by the first row from satisfying the second,
        // which names the same folder.
        fs::remove_all(system);
        EXPECT_EQ(c.accessor(), (system / c.leaf).string()) << c.leaf;
        EXPECT_EQ(fs::is_directory(system / c.leaf), c.createsLeaf) << c.leaf;
    }
    // The background accessors create Images, not the leaf.
    fs::remove_all(system);
    FileOpertion::GetPlayBackgroundDirectory();
    EXPECT_TRUE(fs::is_directory(system / "Images"));
    EXPECT_TRUE(fs::is_empty(system / "Images"));
}

TEST(FileOpertionLayout, TempDirectoryComesBackAfterRemoval) {
    TestContainer box;
    const std::string tmp = FileOpertion::getTempDirectory();
    FileOpertion::removeTempDirectory();
    EXPECT_FALSE(fs::exists(tmp));
    // The path is the same string as before, but the folder exists again only because the accessor
    // was called; a string kept from before the removal is not enough.
    EXPECT_EQ(FileOpertion::getTempDirectory(), tmp);
    EXPECT_TRUE(fs::is_directory(tmp));
}

TEST(FileOpertionFiles, SaveBackgroundImageCreatesTheLeafAndReplaces) {
    TestContainer box;
    const std::string folder = FileOpertion::GetOtherBackgroundDirectory();
    // The accessor above made Images but not the leaf, so this first save has to create the folder
    // itself.
    EXPECT_TRUE(FileOpertion::SaveBackgroundImage({1, 2, 3, 4}, folder, "bg.jpg"));
    EXPECT_TRUE(FileOpertion::SaveBackgroundImage({9}, folder, "bg.jpg"));
    // An overwrite that did not truncate would leave 9, 2, 3, 4; the shorter second picture must
    // stand alone.
    EXPECT_EQ(FileUtil::readFileData(folder + "/bg.jpg", 10), std::vector<uint8_t>{9});
    EXPECT_FALSE(FileOpertion::SaveBackgroundImage({9}, folder, "../escape.jpg"));
    // The parent of the folder is Images, which is where "../escape.jpg" would have landed.
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "escape.jpg"));
}

TEST(FileOpertionFiles, SaveBackgroundImageThatFailsKeepsWhatWasThere) {
    TestContainer box;
    const std::string folder = FileOpertion::GetOtherBackgroundDirectory();
    // 2 MiB is twice the limit set below, so the write cannot fit.
    const std::vector<uint8_t> big(2 * 1048576, 7);
    const struct {
        const char* what;
        bool full;
    } cases[] = {{"the file system full after 1 MiB", true}, {"a folder standing at the name", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // c is a reference into the array, so the subtraction gives the row's index: case0, then
        // case1.
        const std::string place = folder + "/case" + std::to_string(&c - cases);
        fs::create_directories(place);
        // Lives for one pass of the loop, so the fault of the first row is gone before the second
        // runs.
        std::optional<testfaults::FullFolder> full;
        if (c.full) full.emplace(place, 1048576);
        if (c.full) std::ofstream(place + "/Default1.png") << "old picture";
        else fs::create_directories(place + "/Default1.png/inside");
        EXPECT_FALSE(FileOpertion::SaveBackgroundImage(big, place, "Default1.png"));
        if (c.full)
            EXPECT_EQ(FileUtil::readFileToChar(place + "/Default1.png"), std::optional<std::string>("old picture"));
        else EXPECT_TRUE(fs::is_directory(place + "/Default1.png/inside"));
        // Counts direct entries without descending: Default1.png is the one expected, and a
        // leftover beside it would make two.
        EXPECT_EQ(std::distance(fs::directory_iterator(place), fs::directory_iterator()), 1)
            << "no temporary file left";
    }
}

TEST(FileOpertionFiles, SmallOperations) {
    TestContainer box;
    const std::string d = FileOpertion::applicationDocumentsDirectory();
    FileOpertion::createDirectory(d + "/a/b");
    EXPECT_TRUE(FileOpertion::isDirectory(d + "/a/b"));
    // The unnamed stream closes at the end of the statement, so the four bytes are in the file
    // before createFile empties it.
    std::ofstream(d + "/a/f") << "data";
    FileOpertion::createFile(d + "/a/f");
    EXPECT_EQ(FileUtil::getFileSize(d + "/a/f"), 0u);
    FileOpertion::createDirectory(d + "/a/f");  // something is there: nothing happens
    EXPECT_FALSE(FileOpertion::isDirectory(d + "/a/f"));
    // The path is a folder here: the call takes the whole tree, with b and f in it.
    FileOpertion::deleteFile(d + "/a");
    EXPECT_FALSE(fs::exists(d + "/a"));
    EXPECT_EQ(FileOpertion::getSupportDirectory(), platform::Container::applicationSupport().string());
}
