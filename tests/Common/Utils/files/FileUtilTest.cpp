/*
 * Runs the FileUtil helpers against real files and compares their answers, and what is left on
 * disk, with worked-out values. Tests that touch the disk first create a TestContainer and then
 * ask FileUtil for the Documents path, so the container has to come before the paths. Cancellation
 * belongs to a platform thread, so those tests run their work through onJobThread, where
 * RecordingProgress can cancel the very thread that reports to it. Results are captured by
 * reference and read only after the helper has waited for the job. Copy tests check the
 * destination as well as the returned bool, because a refused or broken copy must not damage what
 * was there.
 */
#include "Common/Utils/files/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "Common/Utils/files/FileListItem.h"
#include "Common/Utils/files/IActionProgress.h"
#include "FileSystemFaults.h"
#include "JobsEnd.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;

namespace {
// Makes the missing parent folders first, so a test can lay out a tree just by naming its files.
// An existing file is truncated.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// Byte i is (i * 131 + i / 7) & 0xFF, so byte 7 is 918 & 0xFF = 150. The i / 7 term keeps the data
// from repeating every 256 bytes: bytes one 1 MiB chunk apart differ by 36 or 37 modulo 256, so a
// chunk that is swapped, repeated or dropped shows in a comparison.
std::string patterned(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}
// Makes comparisons independent of listing order; a multiset rather than a set, so that an entry
// listed twice still fails the test.
std::multiset<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Notes the size of each reported chunk and can cancel the copy from inside it. The cancel hits
// whichever platform thread makes the report, so a test that sets cancelAfterFirst has to run the
// copy on a job thread.
struct RecordingProgress : IActionProgress {
    std::vector<uint64_t> chunks;
    bool cancelAfterFirst = false;
    void progressFinished(uint64_t bytes) override {
        chunks.push_back(bytes);
        // The flag is set while the copy is still inside its progress call, so the copy can notice
        // it only after the first chunk has been handled.
        if (cancelAfterFirst) platform::Thread::current()->cancel();
    }
};

// Runs `job` on a platform thread of its own (so that it may be cancelled) and waits for it.
template <typename F>
void onJobThread(F job) {
    platform::JobOwner jobs;  // ends the job before what it uses goes
    // Waiting here is what lets callers read variables their job captured by reference as soon as
    // this helper returns. A job that takes more than 60 seconds fails the test.
    auto t = jobs.start(job, "test");
    ASSERT_TRUE(t->waitUntilFinished(60));
}
}  // namespace

// ---- Names and extensions ----

TEST(FileUtilNames, ComponentsAndExtensionsKeepCase) {
    struct Case {
        const char* path;
        const char* name;
        const char* noExt;
        const char* ext;
        const char* dir;
    };
    // The rows fix three rules: the extension starts at the last dot (`archive.tar.gz` gives
    // `gz`), a leading dot alone starts none (`.Default Album` has no extension, `.hidden.png` has
    // `png`), and one trailing slash is ignored. A bare name has an empty directory, while `/top`
    // has "/".
    const Case cases[] = {
        {"/a/b/Photo.JPG", "Photo.JPG", "Photo", "JPG", "/a/b"},
        // Only "/" separates: a backslash is a character of a name, with or without a folder.
        {"a\\b\\c.txt", "a\\b\\c.txt", "a\\b\\c", "txt", ""},
        {"/a/end\\.jpg", "end\\.jpg", "end\\", "jpg", "/a"},
        // A path of this device: a backslash is a character of the stored name.
        {"/a/x\\b.jpg", "x\\b.jpg", "x\\b", "jpg", "/a"},
        {"/a\\b/c\\d", "c\\d", "c\\d", "", "/a\\b"},
        {"/Documents/.Default Album", ".Default Album", ".Default Album", "", "/Documents"},
        {"/x/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", "/x"},
        {"/x/folder/", "folder", "folder", "", "/x"},
        {"/top", "top", "top", "", "/"},
        {"plain", "plain", "plain", "", ""},
        {"", "", "", "", ""},
        {"/x/.hidden.png", ".hidden.png", ".hidden", "png", "/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtil::getFileName(c.path), c.name) << c.path;
        EXPECT_EQ(FileUtil::getFileNameNoExtension(c.path), c.noExt) << c.path;
        EXPECT_EQ(FileUtil::getFileExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(FileUtil::getFileDirectory(c.path), c.dir) << c.path;
    }
}

TEST(FileUtilNames, UrlExtensionIgnoresQuery) {
    // Only the last component of the path counts, with the query cut off: the dot in the folder
    // `a.b` gives no extension, and `?x=1` does not become part of `zip`. A bare file name works
    // too, and case is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/dir/file.zip?x=1", "zip"},
        {"http://h/download?id=3", ""},
        {"http://h/a.b/file", ""},
        {"file.PDF", "PDF"},
    };
    for (auto [url, ext] : cases) EXPECT_EQ(FileUtil::getUrlExtension(url), ext) << url;
}

TEST(FileUtilNames, MimeTypeByExtensionOfAReadableFile) {
    TestContainer tc;
    const std::string docs = FileUtil::documentDirectory();
    // The test puts no contents in these files, so the type has to come from the extension. `PNG`
    // matches whatever its case, and an unknown extension falls back to the general binary type.
    const std::pair<const char*, const char*> cases[] = {
        {"b.PNG", "image/png"}, {"b.txt", "text/plain"}, {"b.unknownext", "application/octet-stream"}};
    for (auto [name, type] : cases) {
        ASSERT_TRUE(FileUtil::createFile(docs + "/" + name));
        EXPECT_EQ(FileUtil::getMimeType(docs + "/" + name), type) << name;
    }
    // The extension alone is not enough: a missing file gets an empty type although `.png` is
    // known, and so does a folder.
    EXPECT_EQ(FileUtil::getMimeType(docs + "/missing.png"), "");
    EXPECT_EQ(FileUtil::getMimeType(docs), "");
}

// ---- Relative paths ----

TEST(FileUtilRelative, RelativePathIsComponentwise) {
    struct Case {
        const char* path;
        const char* base;
        const char* rel;
    };
    // An empty answer stands both for the base itself and for a path outside it, so callers cannot
    // tell the two apart by the result. Otherwise it starts with "/" and has no trailing slash.
    // `/r/Docsa/b` shares the letters of `/r/Docs` but not the component, and `/r/docs` differs in
    // case, so both count as outside.
    const Case cases[] = {
        {"/r/Docs/a/b/", "/r/Docs", "/a/b"},
        {"/r/Docs", "/r/Docs", ""},
        {"/r/Docs", "/r/Docs/", ""},
        {"/r/Other/a", "/r/Docs", ""},
        {"/r/docs/a", "/r/Docs", ""},
        {"/r/Docsa/b", "/r/Docs", ""},
        {"/a", "/", "/a"},
        {"", "/r", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUtil::getRelativePath(c.path, c.base), c.rel) << c.path << " " << c.base;
}

TEST(FileUtilRelative, DocumentRelativePath) {
    TestContainer box;
    const std::string docs = FileUtil::documentDirectory();
    EXPECT_EQ(FileUtil::getDocumentRelativePath(docs), "");
    EXPECT_EQ(FileUtil::getDocumentRelativePath(docs + "/a/b/"), "/a/b");
    EXPECT_EQ(FileUtil::getDocumentRelativePath(docs + "/.Default Album/p.jpg"), "/.Default Album/p.jpg");
    EXPECT_EQ(FileUtil::getDocumentRelativePath(FileUtil::cachePath() + "/x"), "");
    std::string upper = docs;
    // Overwrites the last nine characters, the length of the name Documents, so that the path
    // differs only in letter case; such a path is not treated as lying below the folder.
    upper.replace(upper.size() - 9, 9, "DOCUMENTS");
    EXPECT_EQ(FileUtil::getDocumentRelativePath(upper + "/a"), "");
    // Shows where the system folder lies: directly in the application support folder, under the
    // name `System`.
    EXPECT_EQ(FileUtil::getApplicationSupportRelativePath(FileUtil::systemPath() + "/Tmp"), "/System/Tmp");
}

TEST(FileUtilRelative, HasPrefixIsAnchoredByComponents) {
    struct Case {
        const char* path;
        const char* prefix;
        bool yes;
    };
    // Prefixes are matched component by component from the start: `/a/bc` is not below `/a/b`, and
    // `/a` found in the middle of `/x/a/b` does not count. A trailing slash on either side changes
    // nothing, and a path is a prefix of itself.
    const Case cases[] = {
        {"/a/b/c", "/a/b", true}, {"/a/b", "/a/b/", true}, {"/a/b/", "/a/b", true}, {"/a/bc", "/a/b", false},
        {"/b/a/c", "/a", false},  {"/x/a/b", "/a", false}, {"/a", "/a/b", false},   {"/anything", "/", true},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUtil::hasPrefix(c.path, c.prefix), c.yes) << c.path << " " << c.prefix;
}

// ---- Unique names ----

TEST(FileUtilUniqueNames, FileNamesCountUpBeforeTheExtension) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    // A free name is given back without a number. The test then creates the file itself, and only
    // that makes the next call count on; the first number used is 2.
    EXPECT_EQ(FileUtil::getCreateFileName(d, "a", "txt"), d + "/a.txt");
    writeFile(d + "/a.txt", "1");
    EXPECT_EQ(FileUtil::getCreateFileName(d, "a", "txt"), d + "/a 2.txt");
    writeFile(d + "/a 2.txt", "2");
    EXPECT_EQ(FileUtil::getCreateFileName(d, "a", "txt"), d + "/a 3.txt");

    writeFile(d + "/archive.tar.gz", "");
    // The number goes before the whole ending `.tar.gz`, although the stem passed in is
    // `archive.tar` and only `gz` is given as the extension.
    EXPECT_EQ(FileUtil::getCreateFileName(d, "archive.tar", "gz"), d + "/archive 2.tar.gz");
    writeFile(d + "/report.txt", "");
    // With an empty extension the whole of `report.txt` is the stem, so the number lands after it.
    // getCreateName, tested below, splits the name itself and gives `photo 2.jpg`.
    EXPECT_EQ(FileUtil::getCreateFileName(d, "report.txt", ""), d + "/report.txt 2");
}

TEST(FileUtilUniqueNames, FolderAndGenericNames) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    fs::create_directories(d + "/New Folder");
    fs::create_directories(d + "/.Album");
    writeFile(d + "/photo.jpg", "");
    EXPECT_EQ(FileUtil::getCreateFolderName(d, "New Folder"), d + "/New Folder 2");
    // The leading dot starts no extension, so the number goes to the end; in the next line `.jpg`
    // does count as one, even though a folder is being named.
    EXPECT_EQ(FileUtil::getCreateFolderName(d, ".Album"), d + "/.Album 2");
    EXPECT_EQ(FileUtil::getCreateFolderName(d, "photo.jpg"), d + "/photo 2.jpg");
    EXPECT_EQ(FileUtil::getCreateName(d, "fresh"), d + "/fresh");
    // `New Folder 2` is answered a second time because the earlier call only chose the name and
    // made nothing. A caller has to create the item before asking for another name, or it gets the
    // same one again.
    EXPECT_EQ(FileUtil::getCreateName(d, "New Folder"), d + "/New Folder 2");
    EXPECT_EQ(FileUtil::getCreateName(d, "photo.jpg"), d + "/photo 2.jpg");
    // A dangling link occupies its name too.
    fs::create_symlink(d + "/nowhere", d + "/link");
    EXPECT_EQ(FileUtil::getCreateName(d, "link"), d + "/link 2");
}

// The names the program keeps for its own items in the root of Documents are never chosen there
// for a new item, though nothing lies there yet; elsewhere they are names like others.
TEST(FileUtilUniqueNames, TheNamesTheProgramKeepsAreTakenInTheRootOfDocuments) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    fs::create_directories(d + "/Files");
    for (const std::string kept : {"Inbox", "PhotoZelto_Local_Document"}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(FileUtil::getCreateFolderName(d, kept), d + "/" + kept + " 2");
        // The trailing slash must neither hide that this is the root of Documents nor leave a
        // double slash in the answer.
        EXPECT_EQ(FileUtil::getCreateName(d + "/", kept), d + "/" + kept + " 2");
        EXPECT_EQ(FileUtil::getCreateFileName(d, kept, ""), d + "/" + kept + " 2");
        EXPECT_EQ(FileUtil::getCreateFolderName(d + "/Files", kept), d + "/Files/" + kept);
    }
}

TEST(FileUtilUniqueNames, NamesThatWouldLeaveTheFolderAreRefused) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    // The empty string is the refusal, so callers have to check for it before using the path. The
    // refused names are empty, point at a folder itself or its parent, or hold a slash, which
    // would place the item somewhere other than directly in `d`.
    for (const char* bad : {"", ".", "..", "a/b", "../x", "/etc"}) {
        EXPECT_EQ(FileUtil::getCreateFileName(d, bad, ""), "") << bad;
        EXPECT_EQ(FileUtil::getCreateFolderName(d, bad), "") << bad;
        EXPECT_EQ(FileUtil::getCreateName(d, bad), "") << bad;
    }
    // With an extension, "." and ".." are stems of one name ("..txt"): below.
    for (const char* bad : {"", "a/b", "../x", "/etc"})
        EXPECT_EQ(FileUtil::getCreateFileName(d, bad, "txt"), "") << bad;
    // The extension is checked as well as the stem: `a.x/../../y` would climb out of the folder
    // through its second half.
    EXPECT_EQ(FileUtil::getCreateFileName(d, "a", "x/../../y"), "");
    // The explicit length 3 keeps the zero byte in the string; built from the literal alone it
    // would end after `a`. System calls stop at that byte, so the file made would not have the
    // name that was checked.
    EXPECT_EQ(FileUtil::getCreateFileName(d, std::string("a\0b", 3), "txt"), "");
}

// "..jpg" is one name, of the stem "." and the extension "jpg": it and its numbered names stay in
// the folder, whichever helper names it.
TEST(FileUtilUniqueNames, AStemOfDotsBeforeAnExtensionIsPartOfOneName) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    EXPECT_EQ(FileUtil::getCreateFileName(d, ".", "jpg"), d + "/..jpg");
    EXPECT_EQ(FileUtil::getCreateFileName(d, "..", "jpg"), d + "/...jpg");
    writeFile(d + "/..jpg", "");
    EXPECT_EQ(FileUtil::getCreateFileName(d, ".", "jpg"), d + "/. 2.jpg");
    // getCreateName gets the name in one piece and has to split `..jpg` at its last dot, into "."
    // and `jpg`, to reach the same answer as the call above.
    EXPECT_EQ(FileUtil::getCreateName(d, "..jpg"), d + "/. 2.jpg");
}

TEST(FileUtilUniqueNames, NewNameNotInNames) {
    EXPECT_EQ(FileUtil::getNewNameNotInNames({"y"}, "x"), "x");
    // Both `x` and `x_2` are taken, so counting goes on to 3. The optional third argument, in the
    // next line, goes between the underscore and the number.
    EXPECT_EQ(FileUtil::getNewNameNotInNames({"x", "x_2"}, "x"), "x_3");
    EXPECT_EQ(FileUtil::getNewNameNotInNames({"x", "x_c2"}, "x", "c"), "x_c3");
}

// ---- Sizes ----

TEST(FileUtilSizes, FormatSizeAtEachUnitBoundary) {
    // The unit is chosen from the byte count, not from the rounded text: 1048575 is still below 1
    // MiB, so it is divided by 1024 to 1023.999 and printed as `1024.0K`. K, M and G have one, two
    // and three decimals, G is the largest unit (5 TiB gives 5120), and zero has no unit.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {1, "1B"},
        {1023, "1023B"},
        {1024, "1.0K"},
        {1048575, "1024.0K"},
        {1048576, "1.00M"},
        {1073741823, "1024.00M"},
        {1073741824, "1.000G"},
        {5ULL * 1099511627776ULL, "5120.000G"},
    };
    for (auto [bytes, text] : cases) EXPECT_EQ(FileUtil::formatSize(bytes), text) << bytes;
}

TEST(FileUtilSizes, EntrySizesAndFolderTotals) {
    TestContainer box;
    const fs::path d = FileUtil::documentDirectory();
    writeFile(d / "f/a.bin", std::string(100, 'a'));
    writeFile(d / "f/sub/b.bin", std::string(23, 'b'));
    EXPECT_EQ(FileUtil::getFileSize((d / "f/a.bin").string()), 100u);
    EXPECT_EQ(FileUtil::getHandleFileSize((d / "f/a.bin").string()), 100u);
    EXPECT_EQ(FileUtil::getFileSize((d / "missing").string()), 0u);
    EXPECT_EQ(FileUtil::getHandleFileSize((d / "missing").string()), 0u);

    uint64_t items = 0;
    // The size of a folder entry depends on the file system, so it is read here instead of being
    // written as a number in the sums below.
    const uint64_t subSize = FileUtil::getFileSize((d / "f/sub").string());
    EXPECT_EQ(FileUtil::folderSize((d / "f").string(), items), 123u + subSize);
    // The items are `a.bin`, `sub` and `b.bin`; the folder asked about is not counted. Their sizes
    // give 100 + 23 = 123 plus the entry of `sub`.
    EXPECT_EQ(items, 3u);
    // Paths that overlap are added separately: `a.bin` counts once inside `f` and once by itself,
    // 123 + 100 = 223.
    EXPECT_EQ(FileUtil::getFileSizeFiles({(d / "f").string(), (d / "f/a.bin").string()}), 223u + subSize);
    EXPECT_EQ(FileUtil::folderSize((d / "missing").string()), 0u);

    // A link is counted by its own size and never followed, not even to a folder: the folder it
    // leads to (here, one holding the link) is not counted again.
    fs::create_directory_symlink(d / "f", d / "f/sub/back");
    const uint64_t linkSize = FileUtil::getFileSize((d / "f/sub/back").string());
    items = 0;
    // Compared with the first total, only the link's own size and one more item are added.
    // Following `back` would lead into `f` again, and from there to the link once more.
    EXPECT_EQ(FileUtil::folderSize((d / "f").string(), items), 123u + subSize + linkSize);
    EXPECT_EQ(items, 4u);
}

// ---- Listings ----

class FileUtilListings : public ::testing::Test {
protected:
    // The counts in the tests below come from this tree: five entries directly in `root` (two
    // pictures, `.DS_Store`, `sub` and `linkdir`) and three in `sub`, eight in all. `linkdir`
    // leads to `sub`, so a listing that follows links shows the contents of `sub` twice.
    void SetUp() override {
        root = (fs::path(FileUtil::documentDirectory()) / "t").string();
        writeFile(root + "/a.JPG", "1");
        writeFile(root + "/b.png", "2");
        writeFile(root + "/.DS_Store", "x");
        writeFile(root + "/sub/c.jpg", "3");
        writeFile(root + "/sub/.DS_Store", "x");
        fs::create_directories(root + "/sub/deep");
        fs::create_directory_symlink(root + "/sub", root + "/linkdir");
    }
    // As a member it is constructed before SetUp runs, which already needs the container's
    // Documents folder.
    TestContainer box;
    std::string root;
};

TEST_F(FileUtilListings, OneLevel) {
    EXPECT_EQ(asSet(FileUtil::getCurrentFilesFullPath(root)),
              asSet({root + "/a.JPG", root + "/b.png", root + "/.DS_Store"}));
    // `linkdir` is missing here: this listing takes real folders only, and the file listing above
    // leaves the link out too. The combined listing in the next line does include it, which makes
    // five.
    EXPECT_EQ(asSet(FileUtil::getCurrentFoldersFullPath(root)), asSet({root + "/sub"}));
    EXPECT_EQ(FileUtil::getCurrentFilesAndFoldersFullPath(root).size(), 5u);
    EXPECT_EQ(FileUtil::getFileCountInDirectory(root), 5u);
    // The filter is called with two strings, of which the second is the entry's name; returning
    // true keeps the entry.
    auto onlyPng = FileUtil::getCurrentFilesAndFoldersFullPath(
        root, [](const std::string&, const std::string& name) { return name.ends_with(".png"); });
    EXPECT_EQ(onlyPng, std::vector<std::string>{root + "/b.png"});

    std::vector<std::string> names;
    FileUtil::foldersnameOfCurrentDirectory(root, names);
    // Unlike getCurrentFoldersFullPath above, this listing counts a link to a folder as a folder.
    EXPECT_EQ(asSet(names), asSet({"sub", "linkdir"}));

    const FileUtil::ExtensionFilter jpg{"jpg"};
    std::vector<std::string> contents;
    // The filter `jpg` also takes `a.JPG`, so case does not matter, and the results are bare names
    // rather than full paths.
    FileUtil::contentsOfFolder(root, contents, &jpg);
    EXPECT_EQ(contents, std::vector<std::string>{"a.JPG"});
    contents.clear();
    FileUtil::contentsOfFolder(root, contents, nullptr);
    EXPECT_EQ(contents.size(), 5u);
    EXPECT_EQ(FileUtil::getFilesNumberInFolder(root, false, &jpg), 1u);
    EXPECT_EQ(FileUtil::getFilesNumberInFolder(root, true, &jpg), 3u);
    // A missing folder counts as empty, here and in the next line; callers get no sign that it was
    // not there.
    EXPECT_EQ(FileUtil::getFilesNumberInFolder(root + "/missing", true, nullptr), 0u);
    EXPECT_TRUE(FileUtil::getCurrentFilesFullPath(root + "/missing").empty());
}

TEST_F(FileUtilListings, EveryDepth) {
    const FileUtil::ExtensionFilter jpg{"jpg"};
    std::vector<std::string> files;
    // With the third argument false, only files are collected, from every depth. With true, as
    // below, folders and links to folders are listed as well.
    FileUtil::filesInFolder(root, files, false, &jpg);
    EXPECT_EQ(asSet(files), asSet({root + "/a.JPG", root + "/sub/c.jpg"}));

    files.clear();
    FileUtil::filesInFolder(root, files, true, nullptr);
    // Each folder comes before its contents; .DS_Store files are left out; the link is not entered.
    auto pos = [&](const std::string& p) { return std::find(files.begin(), files.end(), p) - files.begin(); };
    // find gives the end position for a path that is missing, so these order checks prove
    // something only together with the full comparison that follows them.
    EXPECT_LT(pos(root + "/sub"), pos(root + "/sub/c.jpg"));
    EXPECT_LT(pos(root + "/sub"), pos(root + "/sub/deep"));
    EXPECT_EQ(asSet(files), asSet({root + "/a.JPG", root + "/b.png", root + "/sub", root + "/sub/c.jpg",
                                   root + "/sub/deep", root + "/linkdir"}));

    EXPECT_EQ(asSet(FileUtil::getSubFilesInFolder(root)),
              asSet({"a.JPG", "b.png", ".DS_Store", "sub", "sub/c.jpg", "sub/.DS_Store", "sub/deep", "linkdir"}));
    // Only the top-level .DS_Store is left out by the full-path collectors.
    auto all = FileUtil::subpathsFullPathAtPath(root);
    // Eight entries less the `.DS_Store` directly in `root`; the one in `sub` stays in the list.
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(std::count(all.begin(), all.end(), root + "/.DS_Store"), 0);
    EXPECT_TRUE(FileUtil::subpathsFullPathAtPath(root + "/a.JPG").empty());
    // The link to a folder is neither listed as a folder nor entered.
    EXPECT_EQ(asSet(FileUtil::getTotalFoldersFullPath(root)), asSet({root + "/sub", root + "/sub/deep"}));
    // `sub` gives `c.jpg`, `.DS_Store` and `deep`. A plain file has nothing below it and adds
    // nothing, not even itself.
    EXPECT_EQ(FileUtil::subpathsAtPaths({root + "/sub", root + "/a.JPG"}).size(), 3u);
    // Each listed folder drops its own top-level .DS_Store.
    EXPECT_EQ(FileUtil::subpathsFullPathAtPaths({root, root + "/sub"}).size(), 9u);
}

TEST_F(FileUtilListings, CancelledThreadStopsTheCollectors) {
    std::vector<std::string> got;
    // Starts at 1 so that the zero checked below has to come from the call; the default value
    // would pass without it.
    uint64_t total = 1;
    onJobThread([&] {
        // The thread is cancelled before the collectors start, so they have to look at the flag
        // before their first entry. Otherwise `a.JPG` alone would give a total of 1.
        platform::Thread::current()->cancel();
        got = FileUtil::subpathsAtPaths({root});
        total = FileUtil::getFileSizeFiles({root + "/a.JPG"});
    });
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(total, 0u);
}

TEST_F(FileUtilListings, FileTreeSkipsDSStoreAndKeepsParents) {
    auto node = FileListItem::instanceWithPath(root + "/sub");
    FileUtil::recuriseFileModelList(node);
    // `sub` holds three entries; without `.DS_Store`, the nodes for `c.jpg` and `deep` remain.
    ASSERT_EQ(node->childrens().size(), 2u);
    for (auto& child : node->childrens()) {
        EXPECT_EQ(child->parent(), node);
        EXPECT_NE(child->filename(), ".DS_Store");
    }
    auto file = FileListItem::instanceWithPath(root + "/a.JPG");
    // A node for a plain file is accepted too and simply stays without children.
    FileUtil::recuriseFileModelList(file);
    EXPECT_TRUE(file->childrens().empty());
}

// ---- Creating and reading ----

TEST(FileUtilCreate, FoldersFilesAndData) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    ::umask(022);
    EXPECT_TRUE(FileUtil::createFolder(d + "/x/y/z"));
    EXPECT_TRUE(FileUtil::isDirectoryFileType(d + "/x/y/z"));
    // `x/y` was made only on the way to `z`, so folders created in between get the same
    // permissions under the 022 mask as any other.
    EXPECT_EQ(fs::status(d + "/x/y").permissions() & fs::perms::all, fs::perms(0755));

    const platform::Date when(1300000000.5);
    EXPECT_TRUE(FileUtil::createFolder(d + "/dated", when));
    ASSERT_TRUE(FileUtil::getFileMidified(d + "/dated"));
    // The date has a half second, and the tolerance of one millisecond would catch an
    // implementation that keeps whole seconds only.
    EXPECT_NEAR(FileUtil::getFileMidified(d + "/dated")->timeIntervalSince1970(), 1300000000.5, 1e-3);

    EXPECT_TRUE(FileUtil::createFile(d + "/f.txt"));
    EXPECT_EQ(fs::status(d + "/f.txt").permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_FALSE(FileUtil::createFile(d + "/x"));  // a folder is not replaced by a file

    EXPECT_EQ(FileUtil::appendDataToFile(d + "/g.bin", {1, 2, 3}), 3u);
    // The answer is the size of the whole file after the append, 3 + 2 = 5, not the number of
    // bytes just added.
    EXPECT_EQ(FileUtil::appendDataToFile(d + "/g.bin", {4, 5}), 5u);
    // The second argument is an upper limit: 4 gives the first four bytes, while 100 gives the
    // five there are.
    EXPECT_EQ(FileUtil::readFileData(d + "/g.bin", 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(FileUtil::readFileData(d + "/g.bin", 100)->size(), 5u);
    EXPECT_FALSE(FileUtil::readFileData(d + "/none", 1));
    EXPECT_EQ(*FileUtil::readFileToChar(d + "/g.bin"), std::string("\1\2\3\4\5"));
    FileUtil::emptyFile(d + "/g.bin");
    EXPECT_EQ(FileUtil::getFileSize(d + "/g.bin"), 0u);
    // An empty file gives no value, just as a missing one does, so a caller that must tell them
    // apart has to look at the file itself.
    EXPECT_FALSE(FileUtil::readFileToChar(d + "/g.bin"));
    EXPECT_FALSE(FileUtil::readFileToChar(d + "/none"));
}

TEST(FileUtilAttributes, PermissionsTypesAndLinks) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/f", "x");
    fs::permissions(d + "/f", fs::perms(0600));
    // The bits are added to 0644, not to the current 0600: 0644 | 0100 = 0744, where adding to the
    // old mode would give 0700.
    EXPECT_TRUE(FileUtil::setFilePermission(d + "/f", 0100));
    EXPECT_EQ(fs::status(d + "/f").permissions() & fs::perms::all, fs::perms(0744));
    fs::permissions(d + "/f", fs::perms(0777));
    EXPECT_TRUE(FileUtil::setfullPermission(d + "/f"));
    // Despite its name, the call sets exactly 0644, so from 0777 it also takes permissions away.
    EXPECT_EQ(fs::status(d + "/f").permissions() & fs::perms::all, fs::perms(0644));
    platform::Error error;
    EXPECT_FALSE(FileUtil::setfullPermission(d + "/missing", &error));
    EXPECT_EQ(error.code, ENOENT);

    // This makes a symbolic link, link path first and target second. It is not the alias file that
    // createAlias writes, which is why fileIsAlias and resolvingAlias refuse it further down.
    EXPECT_TRUE(FileUtil::createAliasPath(d + "/link", d));
    std::string target;
    EXPECT_TRUE(FileUtil::isSybolicLinkPath(d + "/link", &target));
    EXPECT_EQ(target, d);
    // The two similar names differ on links: isDirectoryFilePath follows the link and sees a
    // folder, isDirectoryFileType looks at the link itself. isReguralFilePath answers no for the
    // link as well.
    EXPECT_TRUE(FileUtil::isDirectoryFilePath(d + "/link"));
    EXPECT_FALSE(FileUtil::isDirectoryFileType(d + "/link"));
    EXPECT_TRUE(FileUtil::isReguralFilePath(d + "/f"));
    EXPECT_FALSE(FileUtil::isReguralFilePath(d + "/link"));
    EXPECT_TRUE(FileUtil::isReguralFileURL(platform::URL::fileURLWithPath(d + "/f")));
    EXPECT_TRUE(FileUtil::isDirectoryFileURL(platform::URL::fileURLWithPath(d)));
    EXPECT_FALSE(FileUtil::fileIsAlias(d + "/link"));
    EXPECT_FALSE(FileUtil::resolvingAlias(d + "/link"));

    EXPECT_TRUE(FileUtil::setFileModifiedDate(std::nullopt, d + "/f"));
    EXPECT_TRUE(FileUtil::setFileModifiedDate(platform::Date(1000), d + "/f"));
    EXPECT_DOUBLE_EQ(FileUtil::getFileMidified(d + "/f")->timeIntervalSince1970(), 1000);
    EXPECT_FALSE(FileUtil::setFileModifiedDate(platform::Date(1000), d + "/missing"));
    EXPECT_FALSE(FileUtil::getFileMidified(d + "/missing"));
    EXPECT_FALSE(FileUtil::getFileCreated(d + "/missing"));
    // The birth time is read where the file system records one.
    if (auto born = FileUtil::getFileCreated(d + "/f")) {
        EXPECT_GT(born->timeIntervalSince1970(), 0);
    }
}

// ---- Copying ----

TEST(FileUtilCopy, ReportsEachChunkOfTwoAndAHalfMebibytes) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    // Two and a half times 1048576 bytes. A copy reports after each chunk of at most 1 MiB, so the
    // expected list is two full chunks and a rest of 524288.
    const std::string data = patterned(2621440);
    writeFile(d + "/src.bin", data);
    RecordingProgress progress;
    EXPECT_TRUE(FileUtil::copyFile(d + "/src.bin", d + "/dst.bin", true, false, &progress));
    EXPECT_EQ(progress.chunks, (std::vector<uint64_t>{1048576, 1048576, 524288}));
    EXPECT_EQ(fixtures::readText(d + "/dst.bin"), data);
}

TEST(FileUtilCopy, OverwriteReplacesAndAppendFollowsExistingBytes) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/src", "new");
    writeFile(d + "/dst", "old-old-old");
    EXPECT_TRUE(FileUtil::copyFile(d + "/src", d + "/dst", true, false, nullptr));
    // The new contents are 3 bytes and the old ones 11, so an overwrite that did not shorten the
    // file would leave old text at the end.
    EXPECT_EQ(fixtures::readText(d + "/dst"), "new");
    EXPECT_TRUE(FileUtil::copyFile(d + "/src", d + "/dst", false, true, nullptr));
    EXPECT_EQ(fixtures::readText(d + "/dst"), "newnew");
    writeFile(d + "/empty", "");
    // An empty source has no data to write, yet the destination still has to be created.
    EXPECT_TRUE(FileUtil::copyFile(d + "/empty", d + "/e2", true, false, nullptr));
    EXPECT_TRUE(fs::exists(d + "/e2"));
}

// A large file replaced by a copy is let go after the rename on a job: readers see the whole new
// file at once, and once the job has ended nothing of this process holds the old one (its blocks
// are freed).
TEST(FileUtilCopy, ALargeReplacedFileIsLetGoOnceItsJobEnds) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    // Three bytes more than nine full chunks, so the comparison below also covers a very short
    // last chunk.
    const std::string data = patterned(9 * 1048576 + 3);
    writeFile(d + "/src.bin", data);
    writeFile(d + "/dst.bin", std::string(10 * 1048576, 'o'));
    EXPECT_TRUE(FileUtil::copyFile(d + "/src.bin", d + "/dst.bin", true, false, nullptr));
    EXPECT_EQ(fixtures::readText(d + "/dst.bin"), data);
    // Without this wait, the job that lets go of the old file could still hold it open while the
    // descriptors are inspected.
    waitForJobsToEnd();
    // Linux shows a descriptor whose file has lost its name as the old path followed by `
    // (deleted)`. The path is made canonical first because /proc gives it with links resolved.
    const std::string replaced = fs::canonical(d + "/dst.bin").string() + " (deleted)";
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor that cannot be read as a link gives an empty path,
        // which differs from `replaced`, instead of throwing.
        std::error_code ec;
        EXPECT_NE(fs::read_symlink(entry.path(), ec).string(), replaced);
    }
}

TEST(FileUtilCopy, FailuresAnswerNoAndLeaveNoPartialDestination) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/src", patterned(3 * 1048576));
    writeFile(d + "/keep", "keep");

    // An unreadable source leaves an existing destination alone.
    EXPECT_FALSE(FileUtil::copyFile(d + "/missing", d + "/keep", true, false, nullptr));
    EXPECT_EQ(fixtures::readText(d + "/keep"), "keep");
    EXPECT_FALSE(FileUtil::copyFile(d, d + "/fromfolder", true, false, nullptr));
    EXPECT_FALSE(fs::exists(d + "/fromfolder"));
    // A destination that cannot be opened.
    EXPECT_FALSE(FileUtil::copyFile(d + "/src", d + "/no/such/folder/dst", true, false, nullptr));
    // A write that fails midway (a full device).
    if (fs::exists("/dev/full")) {
        // Every write to this device fails as if the disk were full, so the source opens normally
        // and the copy fails only while writing.
        EXPECT_FALSE(FileUtil::copyFile(d + "/src", "/dev/full", false, false, nullptr));
    }

    // Onto itself, directly or through a hard link: refused, file intact.
    const std::string before = fixtures::readText(d + "/src");
    EXPECT_FALSE(FileUtil::copyFile(d + "/src", d + "/src", true, false, nullptr));
    // A hard link is a second name for the same file, so comparing paths is not enough to notice
    // it. Emptying the destination would also empty the source before it was read.
    fs::create_hard_link(d + "/src", d + "/hard");
    EXPECT_FALSE(FileUtil::copyFile(d + "/src", d + "/hard", true, false, nullptr));
    EXPECT_FALSE(FileUtil::copyItem(d + "/src", d + "/hard", nullptr));
    EXPECT_EQ(fixtures::readText(d + "/src"), before);
}

TEST(FileUtilCopy, CancelAnswersNoAndUndoesTheDestination) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/src", patterned(3 * 1048576));
    writeFile(d + "/appended", "head");
    RecordingProgress fresh, append;
    // Both flags are set in one chained assignment; the two copies need their own recorders
    // because each counts its own chunks.
    fresh.cancelAfterFirst = append.cancelAfterFirst = true;
    bool freshOk = true, appendOk = true;
    onJobThread([&] { freshOk = FileUtil::copyFile(d + "/src", d + "/dst", true, false, &fresh); });
    onJobThread([&] { appendOk = FileUtil::copyFile(d + "/src", d + "/appended", false, true, &append); });
    EXPECT_FALSE(freshOk);
    // The source would give three reports of 1 MiB; the copy looks at the cancel flag between
    // chunks and stops after the first.
    EXPECT_EQ(fresh.chunks.size(), 1u);
    EXPECT_FALSE(fs::exists(d + "/dst"));
    EXPECT_FALSE(appendOk);
    // A chunk had already been appended when the cancel came, so the file has to be cut back to
    // its earlier length of four bytes rather than removed.
    EXPECT_EQ(fixtures::readText(d + "/appended"), "head");
}

TEST(FileUtilCopy, FolderTrees) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/tree/a.txt", "a");
    writeFile(d + "/tree/s/b.txt", "bb");
    fs::create_directories(d + "/tree/s/empty");
    fs::create_symlink("/etc/hostname", d + "/tree/outside");

    EXPECT_TRUE(FileUtil::copyItem(d + "/tree", d + "/copy", nullptr));
    EXPECT_EQ(fixtures::readText(d + "/copy/s/b.txt"), "bb");
    EXPECT_TRUE(fs::is_directory(d + "/copy/s/empty"));
    // The link is copied as a link, so the copy neither reads nor needs the file it points to,
    // which lies outside the tree.
    EXPECT_TRUE(fs::is_symlink(d + "/copy/outside"));

    fs::create_directories(d + "/emptyfolder");
    EXPECT_TRUE(FileUtil::copyItem(d + "/emptyfolder", d + "/emptycopy", nullptr));
    EXPECT_TRUE(fs::is_directory(d + "/emptycopy"));
    EXPECT_FALSE(FileUtil::copyItem(d + "/missing", d + "/x", nullptr));

    // Into its own subtree, or onto itself: refused, nothing written.
    EXPECT_FALSE(FileUtil::copyItem(d + "/tree", d + "/tree/s/inner", nullptr));
    EXPECT_FALSE(fs::exists(d + "/tree/s/inner"));
    // The trailing slash must not disguise that source and destination are the same folder.
    EXPECT_FALSE(FileUtil::copyItem(d + "/tree", d + "/tree/", nullptr));
    EXPECT_TRUE(FileUtil::copyItem(d + "/tree", d + "/treecopy", nullptr));  // a sibling with the same prefix is fine
}

TEST(FileUtilCopy, CancelledFolderCopyStopsBeforeTheNextEntry) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    for (int i = 0; i < 5; ++i) writeFile(d + "/tree/f" + std::to_string(i), "x");
    RecordingProgress progress;
    progress.cancelAfterFirst = true;
    bool ok = true;
    onJobThread([&] { ok = FileUtil::copyItem(d + "/tree", d + "/copy", &progress); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(progress.chunks.size(), 1u);
    // Each one-byte file gives one report, so the cancel comes with the first file. That file is
    // kept: a cancelled folder copy leaves its finished entries, whereas a cancelled single-file
    // copy removes its destination.
    EXPECT_EQ(FileUtil::getFileCountInDirectory(d + "/copy"), 1u);
}

namespace {
// The names in a folder that a copy may have left behind besides `keep`.
std::vector<std::string> leftovers(const fs::path& folder, const std::set<std::string>& keep) {
    // Hidden names are included, since the iterator skips only "." and "..", so a temporary file
    // with a leading dot is found too.
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder))
        if (!keep.count(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
}

// A bound Unix socket at `path` (left in place when the descriptor closes).
bool makeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof addr.sun_path) return false;
    // The extra byte is the terminating zero; it fits because the check above turned away paths
    // that fill sun_path completely. The bind that follows is what creates the socket's entry in
    // the folder.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Runs `job` on a job thread; false when it has not ended after a generous wait (it hangs).
template <typename F>
bool endsOnJobThread(F job) {
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto t = jobs.start(job, "test");
    // Returns the outcome instead of asserting it, so the caller can stop its own test and say
    // what the hang means.
    return t->waitUntilFinished(30);
}
}  // namespace

TEST(FileUtilCopy, OverwriteThatFailsKeepsTheOldFile) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/src", patterned(3 * 1048576));
    const struct {
        const char* name;
        bool cancelAfterFirstChunk;
        bool fullAfterOneMebibyte;
    } cases[] = {
        {"cancelled after the first chunk", true, false},
        {"the file system full after 1 MiB", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop variable is a reference into the array, so the pointer difference is the index:
        // `case0`, then `case1`. Separate folders keep one case from seeing the other's files.
        const std::string folder = d + "/case" + std::to_string(&c - cases);
        fs::create_directories(folder);
        std::optional<testfaults::FullFolder> full;
        // The optional leaves the first case without a fault and ends the second one's with its
        // loop turn. The fault is set up before `dst` is written, so the old file lies in the
        // folder as the copy will find it. The source is 3 MiB and stays outside, so with 1 MiB of
        // room the copy must fail on the way.
        if (c.fullAfterOneMebibyte) full.emplace(folder, 1048576);
        writeFile(folder + "/dst", "the old contents");
        RecordingProgress progress;
        progress.cancelAfterFirst = c.cancelAfterFirstChunk;
        bool ok = true;
        onJobThread([&] { ok = FileUtil::copyFile(d + "/src", folder + "/dst", true, false, &progress); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(fixtures::readText(folder + "/dst"), "the old contents");
        // Catches a partial file under any other name, which checking `dst` alone would miss.
        EXPECT_EQ(leftovers(folder, {"dst"}), std::vector<std::string>{}) << "nothing half-written stays";
    }
}

TEST(FileUtilCopy, OnlyARegularFileAtTheDestinationIsReplaced) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/src", "new");
    writeFile(d + "/target.txt", "a file a link points to");
    // `make` puts the item in place and answers false when it could not, and `type` is what must
    // still stand there after the refused copies.
    const struct {
        const char* name;
        std::function<bool(const std::string&)> make;
        fs::file_type type;
    } cases[] = {
        {"a folder with contents",
         [](const std::string& p) {
             writeFile(p + "/inside.txt", "kept");
             return true;
         },
         fs::file_type::directory},
        {"a named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, fs::file_type::fifo},
        {"a socket", [](const std::string& p) { return makeSocket(p); }, fs::file_type::socket},
        // The null device's numbers: harmless should it ever be opened. Only root may make one.
        {"a device node", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         fs::file_type::character},
        {"a link to a file",
         [&](const std::string& p) {
             fs::create_symlink(d + "/target.txt", p);
             return true;
         },
         fs::file_type::symlink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dst = d + "/dst" + std::to_string(&c - cases);
        if (!c.make(dst)) continue;  // a device node needs root
        EXPECT_FALSE(FileUtil::copyFile(d + "/src", dst, true, false, nullptr));
        // Neither overwriting nor appending is asked for here, and the item is still refused;
        // copyItem refuses it as well.
        EXPECT_FALSE(FileUtil::copyFile(d + "/src", dst, false, false, nullptr));
        EXPECT_FALSE(FileUtil::copyItem(d + "/src", dst, nullptr));
        // symlink_status looks at the entry itself. Plain status would follow the link in the last
        // case and report a regular file.
        EXPECT_EQ(fs::symlink_status(dst).type(), c.type) << "left as it was";
    }
    // `dst0` belongs to the first case, the folder with contents. An unchanged type does not prove
    // that what lies inside a folder or behind a link survived, so both are read.
    EXPECT_EQ(fixtures::readText(d + "/dst0/inside.txt"), "kept");
    EXPECT_EQ(fixtures::readText(d + "/target.txt"), "a file a link points to");
}

TEST(FileUtilCopy, PipesSocketsAndDevicesInATreeAreSkippedWithoutWaiting) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/tree/a.txt", "a");
    writeFile(d + "/tree/sub/b.txt", "b");
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here. That is why the copies below run on a job thread with a time limit.
    ASSERT_EQ(::mkfifo((d + "/tree/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((d + "/tree/sub/pipe2").c_str(), 0644), 0);
    ASSERT_TRUE(makeSocket(d + "/tree/socket"));
    const bool device = ::mknod((d + "/tree/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    // Each flag starts at the opposite of what is expected, so a job that never sets it cannot
    // pass the checks.
    bool treeOk = false, pipeOk = true;
    ASSERT_TRUE(endsOnJobThread([&] { treeOk = FileUtil::copyItem(d + "/tree", d + "/copy", nullptr); }))
        << "the copy waits for a writer on the pipe";
    ASSERT_TRUE(
        endsOnJobThread([&] { pipeOk = FileUtil::copyFile(d + "/tree/pipe", d + "/p", true, false, nullptr); }));
    // Skipping special items does not make the copy of a tree fail, while copying a pipe by itself
    // is refused, as `pipeOk` shows.
    EXPECT_TRUE(treeOk);
    EXPECT_EQ(fixtures::readText(d + "/copy/a.txt"), "a");
    EXPECT_EQ(fixtures::readText(d + "/copy/sub/b.txt"), "b");
    // When the device node could not be made, `null` was never in the tree and its check holds
    // anyway, so the result of mknod need not be asserted.
    for (const char* special : {"pipe", "sub/pipe2", "socket", "null"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(d + "/copy/" + special))) << special;
    EXPECT_FALSE(pipeOk);
    EXPECT_FALSE(fs::exists(d + "/p"));
    (void)device;
}

TEST(FileUtilCreate, FoldersThatCannotBeMadeAreReported) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    // The tree holds no files, so a failure reported for its copy has to come from creating a
    // folder, not from writing data.
    fs::create_directories(d + "/tree/a/b");
    fs::create_directories(d + "/tree/c");
    writeFile(d + "/afile", "in the way");
    // The fault lasts to the end of the test, so everything else is written beside this folder.
    // Where it cannot take effect, `applies` is false and its row is skipped.
    testfaults::ReadOnlyFolder readOnly(d + "/readonly");
    const struct {
        const char* name;
        std::string place;
        bool applies;
    } cases[] = {
        {"a file in the way", d + "/afile", true},
        {"a read-only folder", d + "/readonly", readOnly.effective()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.applies) continue;
        EXPECT_FALSE(FileUtil::createFolder(c.place + "/new/sub"));
        EXPECT_FALSE(FileUtil::createFolder(c.place + "/dated", platform::Date(1300000000)));
        EXPECT_FALSE(FileUtil::copyItem(d + "/tree", c.place + "/copy", nullptr)) << "a tree of folders only";
        EXPECT_FALSE(fs::exists(c.place + "/copy"));
    }
    EXPECT_FALSE(FileUtil::createFolder(d + "/afile")) << "a file is not a folder";
    // A folder copied over a file in the tree is reported too.
    writeFile(d + "/over/a", "a file where the tree has a folder");
    // `over` exists already and holds a file `a` where the tree has the folder `a`. The copy has
    // to report this clash instead of replacing the file or passing over it.
    EXPECT_FALSE(FileUtil::copyItem(d + "/tree", d + "/over", nullptr));
    EXPECT_EQ(fixtures::readText(d + "/over/a"), "a file where the tree has a folder");
    EXPECT_TRUE(FileUtil::createFolder(d + "/tree/a")) << "an existing folder is fine";
}

// ---- Deleting ----

TEST(FileUtilDelete, DeletesItemsNotLinkTargets) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    writeFile(d + "/keep/k.txt", "k");
    writeFile(d + "/gone/g.txt", "g");
    // The link lies inside the folder to be deleted and leads out to `keep`, so a delete that
    // followed it would take `k.txt` along.
    fs::create_directory_symlink(d + "/keep", d + "/gone/link");
    EXPECT_TRUE(FileUtil::deleteFile(d + "/gone"));
    EXPECT_FALSE(fs::exists(d + "/gone"));
    EXPECT_TRUE(fs::exists(d + "/keep/k.txt"));
    // Deleting something that is not there counts as success, so callers need not check first.
    EXPECT_TRUE(FileUtil::deleteFile(d + "/never"));

    writeFile(d + "/bulk/a/b", "x");
    writeFile(d + "/bulk/c", "x");
    // The two deletes run on threads of their own, so both are waited for before the disk is
    // checked. This one empties `bulk` but leaves the folder itself, while the other removes
    // `keep` entirely.
    auto bulk = FileUtil::deleteSubFilesInThread(d + "/bulk");
    auto keep = FileUtil::deleteFileInThread(d + "/keep");
    ASSERT_TRUE(bulk->waitUntilFinished(60));
    ASSERT_TRUE(keep->waitUntilFinished(60));
    EXPECT_TRUE(fs::is_directory(d + "/bulk"));
    EXPECT_TRUE(fs::is_empty(d + "/bulk"));
    EXPECT_FALSE(fs::exists(d + "/keep"));
}

TEST(FileUtilSizes, SizeTexts) {
    const std::pair<uint64_t, const char*> all[] = {
        {0, "0"},
        {1023, "1023B"},
        {1024, "1.0K"},
        {1048575, "1024.0K"},
        {1048576, "1.00M"},
        {1073741824, "1.000G"},
        {5368709120ull, "5.000G"},
    };
    for (auto [bytes, text] : all) EXPECT_EQ(FileUtil::formatSize(bytes), text) << bytes;
    // 1572864 is 1.5 times 1048576. This form stays in megabytes with two decimals and a space
    // before the unit, so zero is written out in full, unlike the bare "0" of formatSize.
    EXPECT_EQ(FileUtil::formatMegabytes(1572864), "1.50 MB");
    EXPECT_EQ(FileUtil::formatMegabytes(0), "0.00 MB");
}
