// Records keyed by a path (an item's password, a file's encoding, a bookmark, a last-open position),
// and paths kept as values (the copy/cut clipboard), for names that are not UTF-8: a name on Linux is bytes, and a
// camera, an old zip or a Windows share gives such names. Each record must be found again for the very same path after
// the settings are read back from disk, as at the next launch, and a lock written under a damaged name by an earlier
// version must never be lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "LogCapture.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace {

namespace fs = std::filesystem;

struct NotUtf8Name {
    const char* what;
    std::string name;
};

const NotUtf8Name kNotUtf8Names[] = {
    {"a Latin-1 byte", "Caf\xE9"},
    {"a lone continuation byte", "x\x80y"},
    {"an overlong sequence",
     "a\xC0\xAF"
     "b"},
    {"valid UTF-8", "Caf\xC3\xA9"},
    // What a damaged name reads as: a valid name of its own, whose records must stay apart.
    {"valid UTF-8 holding U+FFFD", "Caf\xEF\xBF\xBD"},
};

std::string inDocuments(const std::string& name) { return (platform::Container::documents() / name).string(); }

// The settings read back from their file, and the purges a launch runs over them.
void relaunchWithSettingsFromDisk() {
    auto& defaults = platform::UserDefaults::standard();
    ASSERT_TRUE(defaults.synchronize());
    defaults.open(defaults.filePath());
    FileManagerUtil::checkPasswordFileIsExists();
    CommonUtil::checkBookMark();
    EncodingUtil::removeFileEncoding();
}

}  // namespace

TEST(RecordsOfNamesNotUtf8, EveryRecordFindsItsExactPathAfterARelaunch) {
    TestContainer container;
    const std::string encodings[] = {"Big5", "Shift_JIS", "GBK", "EUC-KR", "KOI8-R"};
    std::vector<std::string> cut;
    for (size_t i = 0; i < std::size(kNotUtf8Names); ++i) {
        const std::string& name = kNotUtf8Names[i].name;
        fs::create_directories(inDocuments("." + name));
        fixtures::writeText(inDocuments(name + ".zip"), "zip");
        fixtures::writeText(inDocuments(name + ".txt"), "text");
        fixtures::writeText(inDocuments(name + ".html"), "<p>page</p>");
        const std::string n = std::to_string(i);
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(inDocuments("." + name), "pw" + n));
        EncodingUtil::saveFileEncoding(inDocuments(name + ".zip"), encodings[i]);
        CommonUtil::saveBookMarkPath(inDocuments(name + ".txt"), 12, 100 + int64_t(i), true);
        UWebViewUtil::saveLastOpenPath(inDocuments(name + ".html"), 120, 200 + int64_t(i), std::nullopt);
        cut.push_back(inDocuments(name + ".txt"));
    }
    CommonUtil::saveCopySystemPath(cut, false);

    relaunchWithSettingsFromDisk();

    for (size_t i = 0; i < std::size(kNotUtf8Names); ++i) {
        SCOPED_TRACE(kNotUtf8Names[i].what);
        const std::string& name = kNotUtf8Names[i].name;
        const std::string n = std::to_string(i);
        EXPECT_TRUE(FileManagerUtil::isPasswordFile(inDocuments("." + name))) << "the album is still locked";
        EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(inDocuments("." + name), "pw" + n));
        EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(inDocuments("." + name), "pw9"));
        EXPECT_EQ(EncodingUtil::getFileEncoding(inDocuments(name + ".zip")), encodings[i]);
        auto bookmark = CommonUtil::getBookMarkByPath(inDocuments(name + ".txt"));
        ASSERT_TRUE(bookmark.has_value());
        EXPECT_EQ((*bookmark)[CommonUtil::kRecordScrollYKey], platform::Value(100 + int64_t(i)));
        auto lastOpen = UWebViewUtil::getLastOpenByPath(inDocuments(name + ".html"));
        ASSERT_TRUE(lastOpen.has_value());
        EXPECT_EQ((*lastOpen)[CommonUtil::kRecordScrollYKey], platform::Value(200 + int64_t(i)));
    }

    bool isCopy = true;
    EXPECT_EQ(CommonUtil::getCopySystemPath(isCopy), cut) << "the clipboard names the same files";
    EXPECT_FALSE(isCopy);

    // Keys of valid UTF-8 are stored as they always were; the others cannot be taken for one.
    const std::string file = fixtures::readText(platform::UserDefaults::standard().filePath());
    EXPECT_NE(file.find("\"/.Caf\xC3\xA9\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"/.Caf\xEF\xBF\xBD\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"$bytes:/.Caf%E9\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"$bytes:/a%C0%AFb.txt\""), std::string::npos) << file;
}

// An earlier version wrote each ill-formed part of a name as U+FFFD, so such a key names no item:
// the launch gives the lock back to the items it stands for, and keeps it, saying why, when none
// is found. It is never dropped as the lock of an item that is gone.
TEST(RecordsOfNamesNotUtf8, ALockStoredUnderADamagedNameIsRestoredOrKeptNeverDropped) {
    TestContainer container;
    fs::create_directories(inDocuments(".Caf\xE9"));
    fixtures::writeText(inDocuments(".Caf\xE9/a\xE9.jpg"), "jpg");
    fs::create_directories(inDocuments(".Two\xE8"));
    fs::create_directories(inDocuments(".Two\xE9"));
    fs::create_directories(inDocuments(".Relocked\xE9"));
    const std::string cipher = PasswordCipherUtil::encrypt("c");
    const std::string newer = PasswordCipherUtil::encrypt("newer");
    const std::string fffd = "\xEF\xBF\xBD";
    platform::Value::Dictionary table{
        {"/.Caf" + fffd, cipher},  {"/.Caf" + fffd + "/a" + fffd + ".jpg", cipher},
        {"/.Two" + fffd, cipher},  {"/.Relocked" + fffd, cipher},
        {"/.Relocked\xE9", newer}, {"/.Unfound" + fffd, cipher},
        {"/.Gone", cipher},
    };
    // The settings file as the earlier version left it.
    fixtures::writeText(
        platform::UserDefaults::standard().filePath(),
        platform::Value(platform::Value::Dictionary{{FileManagerUtil::kPasswordTableKey, table}}).toJSON(true));

    LogCapture log(platform::LogLevel::Warning);
    relaunchWithSettingsFromDisk();

    for (const char* name : {".Caf\xE9", ".Caf\xE9/a\xE9.jpg", ".Two\xE8", ".Two\xE9"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FileManagerUtil::isPasswordFile(inDocuments(name)));
        EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(inDocuments(name), "c"));
        EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(inDocuments(name), "d"));
    }
    EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(inDocuments(".Relocked\xE9"), "newer"))
        << "a lock given since the damage stands";
    auto stored = FileManagerUtil::getPasswordHashTable();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->contains("/.Unfound" + fffd)) << "no item found: the lock is kept";
    EXPECT_FALSE(stored->contains("/.Caf" + fffd)) << "restored under the true name";
    EXPECT_FALSE(stored->contains("/.Relocked" + fffd));
    EXPECT_FALSE(stored->contains("/.Gone")) << "an item that is gone still loses its lock";

    std::string lines;
    for (const auto& line : log.lines()) lines += line + "\n";
    EXPECT_NE(lines.find("lock of /.Caf\xE9 restored from its damaged name /.Caf" + fffd), std::string::npos) << lines;
    EXPECT_NE(lines.find("kept the lock of /.Unfound" + fffd), std::string::npos) << lines;

    // Read back again: what was restored is stored under the true names.
    relaunchWithSettingsFromDisk();
    EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(inDocuments(".Caf\xE9"), "c"));
    EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(inDocuments(".Two\xE8"), "c"));
}
