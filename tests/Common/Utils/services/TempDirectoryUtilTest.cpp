/*
 * Checks the staging folders under the container's temporary directory and the clean-ups that
 * empty the temporary, cache and System folders. The staging tests ask for folders and look at
 * their place and name, and one also fills and removes them. The clean-up tests start from Filled,
 * which puts files into every area, then run a clean-up or a listing and compare what is found
 * with what had to go or stay. The documents folder stands for what the clean-ups must leave
 * alone.
 */
#include "Common/Utils/services/TempDirectoryUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {
// Creates the missing parents first, because an output stream makes the file but not its folders.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// A container with something in every folder that the clean-ups may or may not touch.
struct Filled {
    // Must stay the first member: members are initialized in the order of declaration, and the
    // paths below have to be asked for once the container is set up.
    TestContainer box;
    fs::path tmp = platform::Container::temporary();
    fs::path caches = platform::Container::caches();
    fs::path docs = platform::Container::documents();
    fs::path system = platform::Container::applicationSupport() / "System";
    Filled() {
        touch(tmp / "wifishare/upload.bin");
        touch(tmp / "loose.txt");
        // One file deep in a tree and one loose at the top, so a clean-up has to deal with both.
        touch(caches / "c/deep/file");
        touch(caches / "top");
        touch(docs / ".Default Album/p.jpg");
        touch(docs / "a.zip");
        touch(system / "Tmp/job");
        touch(system / "LocalThumbnail/x_thumb/x_75_75.jpg");
    }
    void expectDocumentsUntouched() {
        EXPECT_TRUE(fs::exists(docs / ".Default Album/p.jpg"));
        EXPECT_TRUE(fs::exists(docs / "a.zip"));
    }
};
}  // namespace

TEST(TempDirectoryUtilStaging, EachRowNamesItsFolder) {
    TestContainer box;
    const fs::path tmp = platform::Container::temporary();
    struct Row {
        // The accessors are overloaded, and the type of each pointer picks the version: this one
        // takes no argument and creates the folder, the next one takes the flag.
        std::string (*plain)();
        std::string (*flagged)(bool);
        bool (*remove)();
        const char* name;
    };
    // The last two rows share the folder "addressBook". That works because each row ends with its
    // folder removed, so the next one finds it absent.
    const Row rows[] = {
        {&TempDirectoryUtil::ftpDirectory, &TempDirectoryUtil::ftpDirectory, &TempDirectoryUtil::deleteFtpDirectory,
         "ftp"},
        {&TempDirectoryUtil::httpServerDirectory, &TempDirectoryUtil::httpServerDirectory,
         &TempDirectoryUtil::deleteHttpServerDirectory, "wifishare"},
        {&TempDirectoryUtil::skydriveDirectory, &TempDirectoryUtil::skydriveDirectory,
         &TempDirectoryUtil::deleteSkydriveDirectory, "skydrive"},
        {&TempDirectoryUtil::googleDriveDirectory, &TempDirectoryUtil::googleDriveDirectory,
         &TempDirectoryUtil::deleteGoogleDriveDirectory, "google drive"},
        {&TempDirectoryUtil::dropboxDirectory, &TempDirectoryUtil::dropboxDirectory,
         &TempDirectoryUtil::deleteDropboxDirectory, "dropbox"},
        {&TempDirectoryUtil::iCloudDriveDirectory, &TempDirectoryUtil::iCloudDriveDirectory,
         &TempDirectoryUtil::deleteICloudDriveDirectory, "iCloud Drive"},
        {&TempDirectoryUtil::archiveDirectory, &TempDirectoryUtil::archiveDirectory,
         &TempDirectoryUtil::deleteArchiveDirectory, "archive"},
        {&TempDirectoryUtil::addressBookDirectory, &TempDirectoryUtil::addressBookDirectory,
         &TempDirectoryUtil::deleteHttpAddressBook, "addressBook"},
        {&TempDirectoryUtil::bluetoothDirectory, &TempDirectoryUtil::bluetoothDirectory,
         &TempDirectoryUtil::deletebluetoothDirectory, "addressBook"},
    };
    for (const auto& r : rows) {
        const fs::path expected = tmp / r.name;
        // Has to come before the plain call: with false the path is only named, while the plain
        // version creates the folder and would spoil the check that it is absent.
        EXPECT_EQ(r.flagged(false), expected.string()) << r.name;
        EXPECT_FALSE(fs::exists(expected)) << r.name;
        EXPECT_EQ(r.plain(), expected.string()) << r.name;
        EXPECT_TRUE(fs::is_directory(expected)) << r.name;
        // Gives the removal a folder that is not empty.
        touch(expected / "inside");
        EXPECT_TRUE(r.remove()) << r.name;
        EXPECT_FALSE(fs::exists(expected)) << r.name;
        EXPECT_TRUE(r.remove()) << r.name;  // nothing there: still true
    }
}

TEST(TempDirectoryUtilStaging, GuidFoldersAreNewEachTime) {
    TestContainer box;
    const std::string a = TempDirectoryUtil::tempDirectoryGUID(), b = TempDirectoryUtil::tempDirectoryGUID();
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_EQ(fs::path(a).parent_path(), platform::Container::temporary());
    // The text form of a GUID: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(fs::path(a).filename().string().size(), 36u);
}

TEST(TempDirectoryUtilCleanUp, LaunchCleanUpEmptiesTmpAndJobStaging) {
    Filled f;
    TempDirectoryUtil::deleteTemp();
    // The temporary folder itself must stay and only lose its contents, while System/Tmp below
    // goes as a whole.
    EXPECT_TRUE(fs::is_directory(f.tmp));
    EXPECT_TRUE(fs::is_empty(f.tmp));
    EXPECT_TRUE(fs::is_directory(f.system));
    EXPECT_FALSE(fs::exists(f.system / "Tmp"));
    // Thumbnails and caches are not part of the launch clean-up.
    EXPECT_TRUE(fs::exists(f.system / "LocalThumbnail/x_thumb/x_75_75.jpg"));
    EXPECT_TRUE(fs::exists(f.caches / "top"));
    f.expectDocumentsUntouched();
    // Again on an empty temporary folder without System/Tmp.
    TempDirectoryUtil::deleteTemp();
    EXPECT_TRUE(fs::is_empty(f.tmp));
    EXPECT_FALSE(fs::exists(f.system / "Tmp"));
}

// A job of the new run that makes its scratch while the launch clean-up is still going (a zip tapped
// at once) keeps it: the clean-up deletes what it found when it started, nothing made since.
TEST(TempDirectoryUtilCleanUp, LaunchCleanUpLeavesScratchMadeAfterItStarted) {
    Filled f;
    // The list has to be taken before the scratch folder is made, since it decides what deleteTemp
    // may delete.
    const auto leftovers = TempDirectoryUtil::tempLeftovers();
    const std::string scratch = TempDirectoryUtil::tempDirectoryGUID();
    fixtures::writeText(fs::path(scratch) / "archive.zip", "zip");
    TempDirectoryUtil::deleteTemp(leftovers);
    EXPECT_TRUE(fs::exists(fs::path(scratch) / "archive.zip"));
    // Comparing the full list of names shows both sides at once: the scratch folder is kept, while
    // wifishare and loose.txt are gone.
    EXPECT_EQ(fixtures::namesIn(f.tmp), (std::vector<std::string>{fs::path(scratch).filename().string()}));
    // The leftovers cover the job staging under System too, not just the temporary folder.
    EXPECT_FALSE(fs::exists(f.system / "Tmp"));
    f.expectDocumentsUntouched();
}

TEST(TempDirectoryUtilCleanUp, CacheClearingTakesTmpSystemAndCaches) {
    Filled f;
    FileUtil::removeSystemTempDirectory();
    FileUtil::removeSystemThumbnailDirectory();
    FileUtil::removeCacheFiles();
    EXPECT_TRUE(fs::is_empty(f.tmp));
    // System goes entirely here, thumbnails included, where the launch clean-up takes only its
    // Tmp.
    EXPECT_FALSE(fs::exists(f.system));
    EXPECT_TRUE(fs::is_directory(f.caches));
    EXPECT_TRUE(fs::is_empty(f.caches));
    f.expectDocumentsUntouched();
    // The folders come back on demand, parents included.
    EXPECT_TRUE(fs::is_directory(FileOpertion::getLocalThumbnailDirectory()));
}

TEST(TempDirectoryUtilCleanUp, DeleteCacheFilesKeepsTopLevelDSStore) {
    Filled f;
    // Placed directly in the caches folder, the one spot where this test expects the name to be
    // spared.
    touch(f.caches / ".DS_Store");
    TempDirectoryUtil::deleteCacheFiles();
    EXPECT_TRUE(fs::exists(f.caches / ".DS_Store"));
    EXPECT_FALSE(fs::exists(f.caches / "c"));
    EXPECT_FALSE(fs::exists(f.caches / "top"));
}

TEST(TempDirectoryUtilCleanUp, TempFilesListsEveryDepth) {
    Filled f;
    auto files = TempDirectoryUtil::tempFiles();
    // The result can be empty-handed, so it is checked before it is dereferenced.
    ASSERT_TRUE(files);
    // The order of a directory listing is not specified, so the names are sorted before the
    // comparison.
    std::sort(files->begin(), files->end());
    // Names are relative to the temporary folder, and folders count as entries: two files and one
    // folder make three. The job under System/Tmp is not listed.
    EXPECT_EQ(*files, (std::vector<std::string>{"loose.txt", "wifishare", "wifishare/upload.bin"}));
}
