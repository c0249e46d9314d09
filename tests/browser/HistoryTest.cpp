// HistoryTest.cpp — the action history: records written under the type's folders (checked names,
// two in one second both kept), read back, listed newest first across display names, removed one
// by one or all; description lines of both key sets; the detail screen's segments and images.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "browser/history/ActionHistoryUtil.h"
#include "browser/history/HistoryBase.h"
#include "browser/history/HistoryController.h"
#include "browser/history/HistoryDetailController.h"
#include "browser/history/HistoryUtil.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/TableViewCell.h"

using namespace browser_test;
using platform::Value;
using Dictionary = Value::Dictionary;

namespace {
// Entries are built with the createHistory calls, saved under the display name that `info`
// supplies, and read back through the store's listing calls. The first test follows records from
// saving to removal, including names and paths that must be refused. The second compares the text
// made from entries and writes no record. The third puts a store behind the list screen as its
// delegate and moves by taps from the list to a record's detail and back. `touch` fixes file times
// there, so the expected order does not hang on how quickly two records were written.
class HistoryTest : public BrowserScreenTest {
public:
    static Dictionary info(const std::string& name) { return {{HistoryBase::kDisplayNameKey, Value(name)}}; }
    static void touch(const std::string& path, int64_t seconds) {
        // utimensat takes the access time first and the modification time second; both get the
        // same whole second.
        struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), t, 0);
    }
};
}  // namespace

TEST_F(HistoryTest, RecordsAreKeptPerRunReadBackAndRemoved) {
    auto store = HistoryBase::history();
    EXPECT_EQ(store->ActionHistoryDirectory(), FileUtil::appliationSupportDirectory() + "/type/History");
    Value::Array entries = {Value(HistoryBase::createHistoryItem(HistoryBase::kCopy, "/a.txt", "/b", "")),
                            Value(HistoryBase::createHistoryItem(HistoryBase::kDelete, "/c.txt", "", "refused"))};
    // The saves follow one another without a pause, so two records for "Phone" can fall in the
    // same second and must still become two files. With the one for "Laptop", which has no entries
    // and is a record all the same, the total is three.
    ASSERT_TRUE(store->saveHistory(info("Phone"), entries));
    ASSERT_TRUE(store->saveHistory(info("Phone"), entries)) << "a second record in the same second";
    ASSERT_TRUE(store->saveHistory(info("Laptop"), {}));
    EXPECT_EQ(store->getActionHistoryListByHost("Phone").size(), 2u) << "the second did not replace the first";
    EXPECT_EQ(store->getActionHistoryFiles().size(), 3u);

    // The display name becomes part of the record's path, so an empty name or one with path parts
    // must be refused before anything is written. From <support>/type/History, "../../escape"
    // would lead to <support>/escape, the path looked for below.
    for (const char* bad : {"", "..", "a/b", "../../escape"}) {
        platform::Error error;
        EXPECT_FALSE(store->saveHistory(info(bad), entries, &error)) << bad;
    }
    EXPECT_EQ(store->getActionHistoryFiles().size(), 3u);
    EXPECT_FALSE(fs::exists(FileUtil::appliationSupportDirectory() + "/escape"));

    // Either "Phone" record will do here, as both were saved with the same entries.
    const std::string record = store->getActionHistoryListByHost("Phone").front();
    auto read = store->getActionHistoryByFullPath(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(HistoryBase::getHistoryDisplayName(*read), "Phone");
    const auto& list = *read->at(HistoryBase::kListKey).asArray();
    ASSERT_EQ(list.size(), 2u);
    // Success is read from the message alone: the copy was saved with "" and the delete with
    // "refused".
    EXPECT_TRUE(HistoryBase::isHistorySuccess(*list[0].asDictionary())) << "no message: a success";
    EXPECT_FALSE(HistoryBase::isHistorySuccess(*list[1].asDictionary()));
    EXPECT_EQ(HistoryBase::getMessage(*list[1].asDictionary()), "refused");

    // Two kinds of foreign path are refused: one that names no file, and a real file outside the
    // history, which must still exist afterwards.
    EXPECT_FALSE(store->removeActionHistoryByPlist(docs + "/not-a-record.plist"));
    write("outside.plist", "x");
    EXPECT_FALSE(store->removeActionHistoryByPlist(path("outside.plist"))) << "only records are removed";
    EXPECT_TRUE(exists(path("outside.plist")));
    EXPECT_TRUE(store->removeActionHistoryByPlist(record));
    EXPECT_FALSE(store->getActionHistoryByFullPath(record));
    // One "Phone" and one "Laptop" record are left at this point, so this clears more than one
    // display name.
    EXPECT_TRUE(store->removeActionHistoryAll());
    EXPECT_TRUE(store->getActionHistoryFiles().empty());

    // The Dropbox records have a list of their own: two saves in a row give two files there, and
    // the iCloud Drive list stays empty.
    ASSERT_TRUE(HistoryUtil::saveDropboxHistory(info("x"), entries));
    ASSERT_TRUE(HistoryUtil::saveDropboxHistory(info("x"), entries));
    EXPECT_EQ(HistoryUtil::getDropboxHistoryFiles().size(), 2u);
    EXPECT_TRUE(HistoryUtil::getICloudDriveHistoryFiles().empty());
}

TEST_F(HistoryTest, DescriptionLinesOfBothKeySets) {
    HistoryBase store("type");
    auto L = [](const char* k) { return BasicLocalizedString(k); };
    // A line is the verb, the quoted source, the target and the message, joined by spaces that
    // stay when a part is empty. So an empty message leaves a trailing space, and type 0, which
    // has no verb, leaves a leading one. An upload without a source names the photo library
    // instead.
    struct Case {
        Dictionary entry;
        std::string want;
    } cases[] = {
        {HistoryBase::createHistoryItem(7, "/a.txt", "/b", "ok"), L("Copy") + " '/a.txt' " + L("To") + " '/b' ok"},
        {HistoryBase::createHistoryItem(5, "/gone", "", ""), L("Delete") + " '/gone' "},
        {HistoryBase::createHistoryItem(9, "", "/Pictures", ""),
         L("Upload") + " " + L("From") + " '" + L("PhotoLibrary") + "' " + L("to") + " '/Pictures' "},
        {HistoryBase::createHistoryItem(0, "/x", "/y", ""), " '/x' " + L("To") + " '/y' "},
    };
    for (auto& c : cases) EXPECT_EQ(store.textLabelValue(c.entry, {}), c.want);

    write("in/x.txt");
    // For an upload the local file is the second path of the pair and is shown as the source. For
    // the download below it is the separate target argument and is shown as the destination. Both
    // lose the Documents prefix but keep the leading slash.
    auto up =
        HistoryBase::createHistory(HistoryBase::kUpload, {"/remote/x.txt", path("in/x.txt")}, "/remote", "", true);
    EXPECT_EQ(HistoryBase::getFromPath(up), "/in/x.txt") << "a local path is shown relative to Documents";
    auto down = HistoryBase::createHistory(HistoryBase::kDownload, {"/remote/x.txt", ""}, path("in/x.txt"), "", true);
    EXPECT_EQ(HistoryBase::getToPath(down), "/in/x.txt");

    // With the other key set, paths are put together from parts. The rename joins "/p" with the
    // old and the new name. The download's target joins client path, relative folder and name:
    // "/C", "r" and "n" give "/C/r/n".
    const Dictionary clientInfo = {{"Action_Client_Path", Value("/C")}, {"relative", Value("r")}};
    const Dictionary rename = {
        {"type", Value(8)}, {"Action_Path", Value("/p")}, {"name", Value("n")}, {"Action_New_Name", Value("m")}};
    // The rename has no "msg" key, so its line ends at the closing quote, without the trailing
    // space an empty message leaves in the other key set.
    EXPECT_EQ(ActionHistoryUtil::textLabelValue(rename, clientInfo), L("Rename") + " '/p/n' " + L("To") + " '/p/m'");
    const Dictionary download = {
        {"type", Value(3)}, {"Action_Path", Value("/p")}, {"name", Value("n")}, {"msg", Value("done")}};
    EXPECT_EQ(ActionHistoryUtil::textLabelValue(download, clientInfo),
              L("Download") + " '/p/n' " + L("To") + " '/C/r/n' done");
}

TEST_F(HistoryTest, ScreensListRecordsNewestFirstAndFilterEntries) {
    auto store = HistoryBase::historyWithHistoryType("Transfers");
    Value::Array entries;
    // Entries 0 to 2 have no message and count as successes, 3 and 4 failed; that gives the 5, 3
    // and 2 in the segment titles.
    for (int i = 0; i < 5; ++i)
        entries.push_back(
            Value(HistoryBase::createHistoryItem(7, "/f" + std::to_string(i), "/d", i < 3 ? "" : "failed")));
    ASSERT_TRUE(store->saveHistory(info("Older"), entries));
    ASSERT_TRUE(store->saveHistory(info("Newer"), {}));
    touch(store->getActionHistoryListByHost("Older").front(), 1000);
    touch(store->getActionHistoryListByHost("Newer").front(), 2000);

    auto list = HistoryController::instance();
    // The store is set before the screen is mounted, so the screen has its records to list when it
    // appears.
    list->setDelegate(store);
    mount(list);
    ASSERT_EQ(list->records().size(), 2u);
    EXPECT_EQ(HistoryController::displayname(list->records()[0]), "Newer");
    EXPECT_EQ(HistoryController::displayname(list->records()[1]), "Older");

    ASSERT_TRUE(driver.tapRowWithText("Older")) << driver.dumpScreen();
    driver.pump();
    auto detail = std::dynamic_pointer_cast<HistoryDetailController>(driver.topViewController());
    ASSERT_TRUE(detail);
    auto seg = detail->segmentControl();
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->items(), (std::vector<std::string>{FileBundleLocalizedString("All") + "(5)",
                                                      FileBundleLocalizedString("Successful") + "(3)",
                                                      FileBundleLocalizedString("Failed") + "(2)"}));
    EXPECT_EQ(detail->entries().size(), 5u);
    // Segment 1 leaves the successes and segment 2 the failures. The cell is fetched again after
    // each switch, because the row then stands for another entry.
    ASSERT_TRUE(driver.tapSegment(seg, 1));
    EXPECT_EQ(detail->entries().size(), 3u);
    auto cell = driver.table()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->imageView()->image().name, "select.png");
    ASSERT_TRUE(driver.tapSegment(seg, 2));
    EXPECT_EQ(detail->entries().size(), 2u);
    cell = driver.table()->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->imageView()->image().name, "delete.png");

    ASSERT_TRUE(driver.back());
    driver.pump();
    // Row 0 is "Newer", the record with the later file time, so "Older" is the one left for Clear.
    ASSERT_TRUE(driver.swipeToDelete(0, 0));
    driver.pump();
    ASSERT_EQ(list->records().size(), 1u) << "a swipe removes the record";
    // Clear acts without a question, and it must empty the store's files as well as the rows on
    // screen.
    ASSERT_TRUE(driver.tapBarItem(FileBundleLocalizedString("Clear")));
    EXPECT_TRUE(list->records().empty());
    EXPECT_TRUE(store->getActionHistoryFiles().empty());
}
