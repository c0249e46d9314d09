// Folder listings against a fixture folder, the walks, bookmarks and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "TestContainer.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

// Creates the parent folders first, as ofstream does not. The temporary stream is closed at the
// end of its statement, so the file is complete on return.
void touchFile(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Takes a copy and sorts it, so that comparisons do not depend on the order in which a folder is
// listed.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A folder with A.JPG, b.png, .hidden.jpg, README (no extension), a subfolder x holding two
// files, and x/y holding one.
class ListingFixture : public testing::Test {
protected:
    // `tc` is a member, so the container is already in place when the documents folder is asked
    // for, and it lasts until the fixture is destroyed.
    void SetUp() override {
        root = FileUtil::documentDirectory() + "/album";
        for (const char* f : {"A.JPG", "b.png", ".hidden.jpg", "README", "x/c.jpg", "x/d.txt", "x/y/e.JPEG"})
            touchFile(root + "/" + f);
    }
    TestContainer tc;
    std::string root;
};

}  // namespace

TEST_F(ListingFixture, OneLevelListingsFilterFilesByLowerCasedExtension) {
    const FolderListing::Filter jpg{"jpg"};
    struct Case {
        const FolderListing::Filter* filter;
        bool folders;
        std::vector<std::string> names;
    };
    // An empty extension in the filter selects files that have none, here only README; it does not
    // act as "no filter".
    const FolderListing::Filter withEmpty{""};
    // The filter applies to files only: with folders requested, "x" is listed although it has no
    // "jpg" extension. The extension is lower-cased before the comparison, so "A.JPG" matches, and
    // hidden files are listed like others.
    const Case cases[] = {
        {&jpg, false, {".hidden.jpg", "A.JPG"}},
        {&jpg, true, {".hidden.jpg", "A.JPG", "x"}},
        {nullptr, false, {".hidden.jpg", "A.JPG", "README", "b.png"}},
        {nullptr, true, {".hidden.jpg", "A.JPG", "README", "b.png", "x"}},
        {&withEmpty, false, {"README"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names{"kept"}, paths;
        FolderListing::filesnameInCurrentFolder(root, names, c.folders, c.filter);
        auto expected = c.names;
        expected.push_back("kept");  // out lists are appended to, never emptied
        EXPECT_EQ(sorted(names), sorted(expected));
        FolderListing::filesInCurrentFolder(root, paths, c.folders, c.filter);
        // `paths` started out empty, so its size must match the expected names exactly; the loop
        // after it checks that entries are full paths below root.
        ASSERT_EQ(paths.size(), c.names.size());
        for (const auto& p : paths) EXPECT_EQ(p.rfind(root + "/", 0), 0u) << p;
        EXPECT_EQ(FolderListing::getFilesNumberInFolder(root, c.folders, c.filter), c.names.size());
    }
    std::vector<std::string> folders;
    FolderListing::foldersOfCurrentDirectory(root, folders);
    // Only the direct subfolder is returned; x/y is one level too deep.
    EXPECT_EQ(folders, std::vector<std::string>{root + "/x"});
    std::vector<std::string> none;
    // A folder that does not exist leaves the list empty and counts as zero instead of failing.
    FolderListing::filesInCurrentFolder(root + "/missing", none, true, nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(FolderListing::getFilesNumberInFolder(root + "/missing", true, nullptr, true), 0u);
}

TEST_F(ListingFixture, CountsAddSubfoldersAtEveryDepth) {
    const std::string dir = root + "/x";  // c.jpg, d.txt, y/e.JPEG
    // Flags are "count folders" and "descend". Directly in x are c.jpg and d.txt, which makes 2.
    // Counting y gives 3, descending to y/e.JPEG without counting y also gives 3, and both
    // together give 4.
    const std::tuple<bool, bool, uint64_t> cases[] = {
        {false, false, 2}, {true, false, 3}, {false, true, 3}, {true, true, 4}};
    for (auto [folders, child, count] : cases)
        EXPECT_EQ(FolderListing::getFilesNumberInFolder(dir, folders, nullptr, child), count) << folders << child;
}

TEST_F(ListingFixture, WalksSkipMacFoldersAndReportFoldersBeforeTheirContents) {
    // Its extension matches the filter used below, so its absence from the result can only come
    // from skipping the folder.
    touchFile(root + "/__MACOSX/junk.jpg");
    touchFile(root + "/.DS_Store");
    const FolderListing::Filter jpg{"jpg", "jpeg"};
    std::vector<std::string> files, folders;
    FolderListing::filesFoldersInFolder(root, files, folders, &jpg, true);
    EXPECT_EQ(sorted(files), sorted({root + "/.hidden.jpg", root + "/A.JPG", root + "/x/c.jpg", root + "/x/y/e.JPEG"}));
    EXPECT_EQ(sorted(folders), sorted({root + "/x", root + "/x/y"}));
    // The walks append, so both lists must be emptied before the second call.
    files.clear(), folders.clear();
    // Without descending, x itself is still reported but x/y is not.
    FolderListing::filesFoldersInFolder(root, files, folders, &jpg, false);
    EXPECT_EQ(folders, std::vector<std::string>{root + "/x"});

    std::vector<std::string> all;
    FolderListing::foldersOfDirectoryDate(root, all);
    // The positions are compared as iterators, so both searches must have succeeded first; a
    // missing entry would give end() and make the comparison meaningless.
    auto x = std::find(all.begin(), all.end(), root + "/x"), y = std::find(all.begin(), all.end(), root + "/x/y");
    ASSERT_NE(x, all.end());
    ASSERT_NE(y, all.end());
    EXPECT_LT(x, y);

    std::vector<std::string> matched;
    // The predicate gets the bare name, as the match on "x" shows, and it is applied to folders as
    // well as files.
    FileManagerUtil::filesMatchInFolder(
        root, matched, true, [](const std::string& n) { return n.find('c') != std::string::npos || n == "x"; }, true);
    EXPECT_EQ(sorted(matched), sorted({root + "/x", root + "/x/c.jpg"}));
}

TEST_F(ListingFixture, MatchWalkStopsOnACancelledThread) {
    std::vector<std::string> matched;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    // The job cancels its own thread before it starts the walk, so the outcome does not depend on
    // timing.
    auto thread = jobs.start([&] {
        platform::Thread::current()->cancel();
        FileManagerUtil::filesMatchInFolder(root, matched, true, nullptr, true);
    });
    // Must come before `matched` is read, since the job writes to it from its own thread.
    thread->waitUntilFinished();
    EXPECT_TRUE(matched.empty());
}

TEST_F(ListingFixture, MusicWalkLeavesLyricsAlone) {
    touchFile(root + "/lyrics/song.lrc");
    std::vector<std::string> files;
    FolderListing::filesInMusicFolder(root, files, false, nullptr);
    // Looks for the name anywhere in each path, so the file would be noticed in whatever form it
    // was listed.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.find("song.lrc") != std::string::npos; }),
              0);
    // Shows that the walk does go down two levels, so the missing lyrics file is not just a matter
    // of depth.
    EXPECT_NE(std::find(files.begin(), files.end(), root + "/x/y/e.JPEG"), files.end());
}

TEST_F(ListingFixture, RemoveNullFoldersGoesInnermostFirst) {
    const std::string a = root + "/a", b = root + "/a/b";
    fs::create_directories(b);
    // The parent is listed before its child, and a holds nothing but b. It can only go once b has
    // been removed, so the list has to be worked through from the inside out.
    FolderListing::removeNullFolders({a, b, root + "/x"});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(root + "/x"));  // not empty
}

TEST_F(ListingFixture, DateWalks) {
    // A name of 36 characters, the length of a UUID text, with no extension. It is the only entry
    // filesByModDate picks out of the fixture; README and the pictures are passed over.
    const std::string uuid = "0123456789ABCDEF0123456789ABCDEF0123";
    touchFile(root + "/" + uuid);
    std::vector<CommonUtil::Dictionary> items;
    FolderListing::filesByModDate(root, items);
    ASSERT_EQ(items.size(), 1u);
    // "filepath" holds the bare name, not the full path.
    EXPECT_EQ(items[0]["filepath"], Value(uuid));
    std::map<std::string, platform::Date> dates;
    FolderListing::filesOfDirectoryDate(root, dates);
    // This walk covers all depths and is keyed by full path.
    EXPECT_EQ(dates.count(root + "/x/y/e.JPEG"), 1u);
    touchFile(root + "/DownloadTemp/t.mp3");
    std::map<std::string, std::string> upper;
    FolderListing::filesOfAllDirectoryDate(root, upper);
    std::string key = root + "/X/Y/E.JPEG";
    // The whole path is upper-cased, root included, because that is the form of the keys; the
    // value keeps the real spelling.
    std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    EXPECT_EQ(upper[key], root + "/x/y/e.JPEG");
    // Files below DownloadTemp must be left out, even though one was created just before the walk.
    for (const auto& [k, v] : upper) EXPECT_EQ(v.find("DownloadTemp"), std::string::npos);
}

TEST(CommonUtilBookmarks, RoundTripReplaceRemoveAndCheck) {
    TestContainer tc;
    const std::string docs = FileUtil::documentDirectory();
    // Two files with the same name in different folders, so records that were keyed by name alone
    // would overwrite each other.
    touchFile(docs + "/a/same.txt");
    touchFile(docs + "/b/same.txt");
    CommonUtil::saveBookMarkPath(docs + "/a/same.txt", 14, 300, true);
    CommonUtil::saveBookMarkPathZoom(docs + "/b/same.txt", 120, 40, std::nullopt);
    auto a = CommonUtil::getBookMarkByPath(docs + "/a/same.txt");
    ASSERT_TRUE(a);
    // Compares the whole record, so an additional key would fail the test as well.
    EXPECT_EQ(*a, (CommonUtil::Dictionary{{"SYSTEM_BOOKMARK_FONT_SIZE", Value(14)},
                                          {"SYSTEM_BOOKMARK_SCROLLY", Value(300)},
                                          {"isSource", Value(true)}}));
    auto b = CommonUtil::getBookMarkByPath(docs + "/b/same.txt");
    ASSERT_TRUE(b);
    // A zoom that was not given leaves no key behind, rather than a zero or null entry.
    EXPECT_EQ(b->count("ZOOM_SIZE"), 0u);
    EXPECT_EQ(CommonUtil::getBookMark()->size(), 2u);

    // Old and new paths are paired by position. Only the record moves; no file is renamed on disk,
    // which the check further down makes use of.
    CommonUtil::replaceBookMarks({docs + "/b/same.txt"}, {docs + "/b/renamed.txt"});
    EXPECT_FALSE(CommonUtil::getBookMarkByPath(docs + "/b/same.txt"));
    EXPECT_TRUE(CommonUtil::getBookMarkByPath(docs + "/b/renamed.txt"));
    CommonUtil::replaceBookMarks({docs + "/a/same.txt"}, {});  // unequal lengths: nothing
    EXPECT_TRUE(CommonUtil::getBookMarkByPath(docs + "/a/same.txt"));

    // renamed.txt does not exist on disk: the check drops it and keeps the other.
    CommonUtil::checkBookMark();
    EXPECT_FALSE(CommonUtil::getBookMarkByPath(docs + "/b/renamed.txt"));
    EXPECT_TRUE(CommonUtil::getBookMarkByPath(docs + "/a/same.txt"));

    CommonUtil::removeBookMarks({docs + "/a/same.txt"});
    // Removing the last record leaves an empty dictionary stored, unlike a container where none
    // was ever saved, which answers nullopt.
    EXPECT_TRUE(CommonUtil::getBookMark()->empty());
    CommonUtil::saveBookMarkPath(docs + "/a/same.txt", 1, 2, true);
    // Removal takes the path relative to Documents, whereas saving took the full one. Both must
    // lead to the same record.
    CommonUtil::removeBookMarkPath("/a/same.txt");
    EXPECT_FALSE(CommonUtil::getBookMarkByPath(docs + "/a/same.txt"));
}

TEST(CommonUtilBookmarks, FilesOutsideDocumentsShareNoRecord) {
    TestContainer tc;
    // A path outside Documents has no relative part to serve as a key. Were it stored under "",
    // one.txt and two.txt would share a record, so nothing is stored.
    CommonUtil::saveBookMarkPath("/tmp/one.txt", 20, 5, true);
    EXPECT_EQ(CommonUtil::getBookMark(), std::nullopt);
    EXPECT_EQ(CommonUtil::getBookMarkByPath("/tmp/two.txt"), std::nullopt);
    // A record someone stored under "" before is not handed out either.
    platform::UserDefaults::standard().setObject(
        Value(CommonUtil::Dictionary{{"", Value(CommonUtil::Dictionary{{"SYSTEM_BOOKMARK_SCROLLY", Value(1)}})}}),
        "SYSTEM_BOOKMARK");
    EXPECT_EQ(CommonUtil::getBookMarkByPath("/tmp/two.txt"), std::nullopt);
}

TEST(CommonUtilBookmarks, ChmBookmarksNestByBook) {
    TestContainer tc;
    const std::string book = FileUtil::documentDirectory() + "/b.chm";
    // Saving takes the book's full path, while reading and removing use the part after the
    // documents folder. Below the book, each page has its own value.
    CommonUtil::saveCHMBookMark(Value(12), book, "ch1.htm");
    CommonUtil::saveCHMBookMark(Value(30), book, "ch2.htm");
    EXPECT_EQ(CommonUtil::getCHMBookMark("/b.chm", "ch2.htm"), Value(30));
    CommonUtil::removeCHMBookMarkPath("/b.chm", "ch1.htm");
    EXPECT_EQ(CommonUtil::getCHMBookMark("/b.chm")->size(), 1u);
    // Taking away the last page also drops the book's own entry, so the lookup gives nullopt,
    // while the outer dictionary remains and is empty.
    CommonUtil::removeCHMBookMarkPath("/b.chm", "ch2.htm");
    EXPECT_EQ(CommonUtil::getCHMBookMark("/b.chm"), std::nullopt);
    EXPECT_TRUE(CommonUtil::getCHMBookMark()->empty());
}

TEST(CommonUtilClipboard, RoundTripAndClear) {
    TestContainer tc;
    bool isCopy = true;
    // The paths are deliberately unsorted: the order in which they were put on the clipboard has
    // to survive.
    CommonUtil::saveCopySystemPath(std::vector<std::string>{"/d/3", "/d/1", "/d/2"}, false);
    EXPECT_EQ(CommonUtil::getCopySystemPath(isCopy), (std::vector<std::string>{"/d/3", "/d/1", "/d/2"}));
    EXPECT_FALSE(isCopy);
    CommonUtil::saveCopySystemPath(std::vector<std::string>{"/d/4"});
    EXPECT_EQ(CommonUtil::getCopySystemPath(isCopy), (std::vector<std::string>{"/d/4"}));
    // Leaving out the second argument when saving means "copy".
    EXPECT_TRUE(isCopy);
    CommonUtil::saveCopySystemPath(std::nullopt, true);
    // Set to the opposite of the `true` just passed. With an empty clipboard the getter leaves the
    // variable alone, so callers must initialise it themselves.
    isCopy = false;
    EXPECT_EQ(CommonUtil::getCopySystemPath(isCopy), std::nullopt);
    EXPECT_FALSE(isCopy);  // untouched
    // A record whose "files" is no array reads as an empty clipboard.
    platform::UserDefaults::standard().setObject(Value(CommonUtil::Dictionary{{"files", Value("x")}}),
                                                 "TransferFilesPaths");
    EXPECT_EQ(CommonUtil::getCopySystemPath(isCopy), std::nullopt);
}
