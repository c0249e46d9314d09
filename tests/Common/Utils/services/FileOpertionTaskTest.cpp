// Download-task records: naming from the URL and the given information, unsafe names refused,
// archives round-tripping through the three lists, and the music companions and clean-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "TestContainer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {
// Creates the missing parent folders and replaces a file that is already there. The stream is a
// temporary, so the bytes are written and the file closed before the function returns.
void touch(const std::string& path, const std::string& bytes = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
// Turns a path relative to Documents into an absolute one. The tests call it after building their
// TestContainer.
std::string docs(const std::string& rel) { return FileUtil::documentDirectory() + "/" + rel; }
}  // namespace

TEST(FileOpertionTask, NamesTheTaskFromTheUrlOrTheGivenInformation) {
    TestContainer tc;
    // The expected filePath is relative to Documents and ends in ".Download", while fullname is
    // the bare name without that suffix. userName tells whether the name given in the information
    // was taken.
    struct Case {
        const char* what;
        std::string url;
        Value::Dictionary info;
        int64_t type;
        std::string filePath, fullname;
        bool userName;
    };
    // A given name without extension borrows the one of the url: "Mine" with b.mp3 becomes
    // Mine.mp3. Type 1 selects the Music Online folder instead of Downloads. When a given name is
    // refused, the task falls back to the url name and isUserFileName stays false.
    const Case cases[] = {
        {"url name", "http://h/a/song.mp3?x=1", {}, 0, "Downloads/song.mp3.Download", "song.mp3", false},
        {"no extension", "http://h/a/readme", {}, 0, "Downloads/readme.Download", "readme", false},
        {"online music folder", "http://h/b.mp3", {}, 1, "Music Online/b.mp3.Download", "b.mp3", false},
        {"given name and path",
         "http://h/b.mp3",
         {{"FileName", Value("Mine")}, {"Path", Value("Music/Rock")}},
         0,
         "Music/Rock/Mine.mp3.Download",
         "Mine.mp3",
         true},
        {"nothing left of the url", "http://h/", {}, 0, "Downloads/Untitle.Download", "Untitle", false},
        // Names and folders that could leave Documents are not taken.
        {"escaping name",
         "http://h/b.mp3",
         {{"FileName", Value("../../evil")}},
         0,
         "Downloads/b.mp3.Download",
         "b.mp3",
         false},
        {"escaping path",
         "http://h/b.mp3",
         {{"Path", Value("../../etc")}},
         0,
         "Downloads/b.mp3.Download",
         "b.mp3",
         false},
        {"escaped slash in url: only the last name counts",
         "http://h/%2E%2E%2Fx.mp3",
         {},
         0,
         "Downloads/x.mp3.Download",
         "x.mp3",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileOpertion task(c.url, c.info, c.type);
        EXPECT_EQ(task.filePath(), c.filePath);
        EXPECT_EQ(task.fullname(), c.fullname);
        EXPECT_EQ(task.isUserFileName(), c.userName);
        EXPECT_EQ(task.state(), 0);
        EXPECT_TRUE(task.isSupportBrokenDownload());
        EXPECT_FALSE(task.isLoadFromDisk());
        // 36 is the length of a UUID in text form: 32 hex digits and 4 hyphens.
        EXPECT_EQ(task.guid().size(), 36u);
        EXPECT_TRUE(FileUtil::hasPrefix(task.fullpath(), FileUtil::documentDirectory()));
    }
}

TEST(FileOpertionTask, FileCreateFindsAFreeNameAndRenameTakesTheServersName) {
    TestContainer tc;
    FileOpertion task("http://h/song.mp3", {});
    // Occupies the name the task chose at construction, so FileCreate has to move on to another
    // one.
    touch(task.fullpath());
    EXPECT_TRUE(task.FileCreate());
    // The number goes before the real extension, not before ".Download", and counting starts at 2
    // because the unnumbered file is the first.
    EXPECT_EQ(task.filePath(), "Downloads/song 2.mp3.Download");
    // Builds the name for a given number and returns it without the folder.
    EXPECT_EQ(task.getNewFilefullname(3), "song 3.mp3.Download");

    struct Case {
        const char* what;
        std::string url;
        Value::Dictionary info;
        std::string filePath, fileName, extension;
    };
    // The information dictionary carries the response headers next to the user's own FileName. The
    // header's parameter name is matched in any case, quotes are removed and percent escapes
    // decoded before the last path part is taken: "..%2F..%2Fevil.sh" becomes "../../evil.sh" and
    // then "evil.sh". A user's name wins over the server's but still takes its extension, so
    // "Mine" with "b.doc" gives Mine.doc.
    const Case cases[] = {
        {"quoted disposition",
         "http://h/get?id=1",
         {{"Content-Disposition", Value("attachment; FILENAME=\"Report%20One.pdf\"")}},
         "Downloads/Report One.pdf",
         "Report One",
         "pdf"},
        {"bare disposition",
         "http://h/get",
         {{"Content-Disposition", Value("attachment; filename=a.zip")}},
         "Downloads/a.zip",
         "a",
         "zip"},
        {"content type only",
         "http://h/get",
         {{"Content-Type", Value("Image/JPEG; charset=x")}},
         "Downloads/Untitle.jpg",
         "Untitle",
         "jpg"},
        {"content type ignored when the url has an extension",
         "http://h/x.txt",
         {{"Content-Type", Value("image/png")}},
         "Downloads/x.txt",
         "x",
         "txt"},
        {"user name kept",
         "http://h/get",
         {{"FileName", Value("Mine")}, {"Content-Disposition", Value("filename=b.doc")}},
         "Downloads/Mine.doc",
         "Mine",
         "doc"},
        {"an escaping server name keeps only its last name",
         "http://h/s.mp3",
         {{"Content-Disposition", Value("filename=\"..%2F..%2Fevil.sh\"")}},
         "Downloads/evil.sh",
         "evil",
         "sh"},
        {"a server name of dots is not taken",
         "http://h/s.mp3",
         {{"Content-Disposition", Value("filename=..")}},
         "Downloads/s.mp3",
         "s",
         "mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileOpertion t(c.url, c.info);
        // The expected paths no longer end in ".Download": rename switches the task from its
        // partial name to the final one. No partial file is created for these rows, so only the
        // names are checked.
        t.rename();
        EXPECT_EQ(t.filePath(), c.filePath);
        EXPECT_EQ(t.fileName(), c.fileName);
        EXPECT_EQ(t.extension(), c.extension);
    }
}

TEST(FileOpertionTask, ListsKeepArchivedTasksByUrl) {
    TestContainer tc;
    // With nothing saved yet the result is an empty optional, not an empty list.
    EXPECT_FALSE(FileOpertion::getDownloadList());
    FileOpertion task("http://h/a.mp3", {});
    task.setState(3);
    // A size of 2^40 does not fit in 32 bits, so it shows that the archive keeps the full width.
    // The cast comes first because shifting a plain int that far is undefined.
    task.setFilesize(uint64_t(1) << 40);
    task.setResumeData({1, 2, 3});
    task.setAlbum("Al");
    ASSERT_TRUE(FileOpertion::saveDownloadItem(task));

    auto back = FileOpertion::getDownloadItem("http://h/a.mp3");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isLoadFromDisk());
    // Comparing the encoded forms covers every archived field at once. The loaded-from-disk flag
    // differs between the two tasks, so it cannot be part of the archive.
    EXPECT_EQ(back->encodeWithCoder(), task.encodeWithCoder());

    FileOpertion::removeDownloadItem(task);  // running -> finished, same key
    EXPECT_FALSE(FileOpertion::getDownloadItem("http://h/a.mp3"));
    auto had = FileOpertion::getHadDownloadList();
    // Fatal, since the optional is dereferenced right below.
    ASSERT_TRUE(had);
    ASSERT_EQ(had->size(), 1u);
    EXPECT_EQ((*had)[0].mp3Url(), "http://h/a.mp3");
    // The running list exists but is empty: no list.
    EXPECT_FALSE(FileOpertion::getDownloadList());
    FileOpertion::removeHadDownloadAllItem();
    EXPECT_FALSE(FileOpertion::getHadDownloadList());

    // A task without URL would share the empty key with every other such task: refused.
    FileOpertion nameless("", {});
    EXPECT_FALSE(FileOpertion::saveOnlineItem(nameless));
    // The refusal must also leave the store untouched: no online list may appear, not even an
    // empty one.
    EXPECT_FALSE(SettingsStore::dictionary(FileOpertion::kOnlineListKey));

    // Cancelling removes the record and the partial file.
    FileOpertion partial("http://h/p.mp3", {});
    // The partial file has to exist first, otherwise the check that cancelling deletes it would
    // pass without proving anything.
    touch(partial.fullpath());
    FileOpertion::saveDownloadItem(partial);
    FileOpertion::cancelDownloadItem(partial);
    EXPECT_FALSE(fs::exists(partial.fullpath()));
    EXPECT_FALSE(FileOpertion::getDownloadItem("http://h/p.mp3"));
}

TEST(FileOpertionMusic, CompanionPathsStayInTheirFolders) {
    TestContainer tc;
    // The companion name replaces the extension of the music file and stays in the same folder.
    EXPECT_EQ(FileOpertion::getDownloadCoverPath("/a/song.mp3"), "/a/song_cover.png");
    EXPECT_EQ(FileOpertion::getDownloadNOCoverPath("/a/song.mp3"), "/a/song_nocover.png");
    // The dot in the folder name must not be taken for the start of an extension; the file has
    // none, so the suffix is simply appended.
    EXPECT_EQ(FileOpertion::getDownloadCoverPath("/a.b/song"), "/a.b/song_cover.png");
    EXPECT_EQ(FileOpertion::getIpodLyricFullPath("Tune"), docs("Music/LrcFiles/Tune.lrc"));
    // Must follow the call above: once a lyric path has been asked for, its folder has to exist so
    // that a caller can write there.
    EXPECT_TRUE(fs::is_directory(docs("Music/LrcFiles")));
    // Only the base name of the music file counts, so lyrics of online music share the folder used
    // for the other lyrics.
    EXPECT_EQ(FileOpertion::getOnlineLyricPath("/x/Music Online/Tune.mp3"), docs("Music/LrcFiles/Tune.lrc"));
    EXPECT_EQ(FileOpertion::getMusicArtwork("/x/Tune.mp3"), docs("Music/MusicArtwork/Tune.png"));
    // A title that holds a slash or is empty yields an empty path, so callers have to check for
    // that before using the result.
    for (const char* bad : {"../x", "a/b", ""}) EXPECT_EQ(FileOpertion::getIpodLyricFullPath(bad), "") << bad;
}

TEST(FileOpertionMusic, CoverCompanionsRecordThePictureOrItsAbsence) {
    TestContainer tc;
    const std::string song = docs("Music/a.mp3");
    touch(song);
    // The width of 3 pixels serves as the mark by which the picture is recognised when it comes
    // back below.
    auto png = platform::Image::filled(3, 2, platform::Color::redColor()).pngData();
    // The reader stays installed beyond this call and refers to the local png, so it has to be
    // removed before the test returns. It finds a picture for a.mp3 and reports none for other
    // files.
    FileOpertion::setAttachedPictureReader([&png](const std::string& path) -> std::optional<std::vector<uint8_t>> {
        if (path.find("a.mp3") != std::string::npos) return png;
        return std::nullopt;
    });
    // The flag tells whether an earlier save left a companion file, not whether there is a
    // picture. Together with the returned image it separates three cases: not looked at yet,
    // picture stored, and known to have none.
    bool saved = false;
    EXPECT_TRUE(FileOpertion::getCoverData(song, saved).isNull());
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileOpertion::saveCoverData(song).pixelWidth(), 3);
    EXPECT_EQ(FileOpertion::getCoverData(song, saved).pixelWidth(), 3);
    EXPECT_TRUE(saved);

    const std::string bare = docs("Music/b.mp3");
    touch(bare);
    // No picture is found, so the image is null, but a "_nocover.png" marker is written. The next
    // getCoverData therefore reports saved as true with a null image, and the music file need not
    // be read again.
    EXPECT_TRUE(FileOpertion::saveCoverData(bare).isNull());
    // Cleared because it is still true from the first song; otherwise the check below could pass
    // on the old value.
    saved = false;
    EXPECT_TRUE(FileOpertion::getCoverData(bare, saved).isNull());
    EXPECT_TRUE(saved);
    // Removes the marker as well as a real cover, which makes the song count as not looked at
    // again.
    FileOpertion::removeCoverImage(bare);
    EXPECT_FALSE(fs::exists(FileOpertion::getDownloadNOCoverPath(bare)));
    // The checks in this test are all non-fatal, so this line is reached even after one of them
    // fails.
    FileOpertion::setAttachedPictureReader(nullptr);
}

TEST(FileOpertionMusic, OnlineCleanUpKeepsFreshRecordsAndTheKeptFile) {
    TestContainer tc;
    // Puts a record into the online list with a download date the given number of seconds in the
    // past. It edits the encoded form and writes the list directly, since the date has to be
    // backdated. The filePath is set without ".Download", so it points at the files created below.
    auto record = [](const std::string& name, double age) {
        FileOpertion t("http://h/" + name, {}, FileOpertion::kTaskTypeOnlineMusic);
        Value::Dictionary a = t.encodeWithCoder();
        a["filePath"] = Value("Music Online/" + name);
        a["downloadDate"] = Value(platform::Date::now().dateByAddingTimeInterval(-age));
        // The first call finds no list and starts from an empty one; later calls add to what is
        // stored.
        auto list = SettingsStore::dictionary(FileOpertion::kOnlineListKey).value_or(Value::Dictionary{});
        list[t.mp3Url()] = Value(a);
        SettingsStore::set(FileOpertion::kOnlineListKey, Value(list));
    };
    touch(docs("Music Online/fresh.mp3"));
    touch(docs("Music Online/old.mp3"));
    touch(docs("Music Online/keep.mp3"));
    // A file in a subfolder that no record mentions.
    touch(docs("Music Online/stray/orphan.mp3"));
    touch(docs("Music/LrcFiles/old.lrc"));
    record("fresh.mp3", 5);
    // Ten minutes counts as old and five seconds as fresh. The limit lies somewhere between and is
    // not pinned here.
    record("old.mp3", 600);
    record("keep.mp3", 600);
    // A fresh record whose file is never created; the clean-up must drop it although its age alone
    // would keep it.
    record("gone.mp3", 5);
    // The file to keep is passed in capitals, so it must be matched without regard to case. It is
    // as old as old.mp3, and only this argument saves it.
    FileOpertion::removeSystemVisualOnlineMusic(docs("MUSIC ONLINE/KEEP.MP3"));

    EXPECT_TRUE(fs::exists(docs("Music Online/fresh.mp3")));
    EXPECT_TRUE(fs::exists(docs("Music Online/keep.mp3")));
    EXPECT_FALSE(fs::exists(docs("Music Online/old.mp3")));
    // The lyric goes together with the music file it belongs to, although it lies in another
    // folder.
    EXPECT_FALSE(fs::exists(docs("Music/LrcFiles/old.lrc")));
    // The whole subfolder has to disappear, not just the file inside it.
    EXPECT_FALSE(fs::exists(docs("Music Online/stray")));
    auto list = SettingsStore::dictionary(FileOpertion::kOnlineListKey);
    ASSERT_TRUE(list);
    std::vector<std::string> urls;
    for (const auto& [url, v] : *list) urls.push_back(url);
    // The records of old.mp3 and gone.mp3 are dropped. The urls are compared in the order the
    // dictionary yields them, so that order matters here too.
    EXPECT_EQ(urls, (std::vector<std::string>{"http://h/fresh.mp3", "http://h/keep.mp3"}));
}

TEST(FileOpertionMusic, ExtensionByContentType) {
    // Capitals and anything after the semicolon are ignored, so "Image/JPEG; charset=x" is looked
    // up as image/jpeg. An unknown or empty type gives an empty extension rather than a default.
    const std::pair<const char*, const char*> cases[] = {
        {"Image/JPEG; charset=x", "jpg"},
        {"application/octet-stream", "xls"},
        {"application/x-none", ""},
        {"", ""},
        {"audio/mpeg", "mp3"},
        {"application/rss+xml", "rss"},
    };
    for (auto [type, ext] : cases) EXPECT_EQ(FileOpertion::extensionByContentType(type), ext) << type;
}
