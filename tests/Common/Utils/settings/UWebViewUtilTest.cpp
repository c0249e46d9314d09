// Last-open records: per whole relative path, never for files outside Documents.
#include <gtest/gtest.h>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "TestContainer.h"

using platform::Value;

// Two files with the same name in different folders must not share a record, so the folder has to
// be part of the key.
TEST(UWebViewUtil, RecordsAreKeptPerRelativePath) {
    TestContainer tc;
    const std::string docs = FileUtil::documentDirectory();
    UWebViewUtil::saveLastOpenPath(docs + "/a/page.html", 120, 300, std::nullopt);
    UWebViewUtil::saveLastOpenPath(docs + "/b/page.html", 90, 10, 2.0);
    // The whole record is compared, so a zoom of nullopt must leave its entry out instead of
    // storing an empty one.
    EXPECT_EQ(
        UWebViewUtil::getLastOpenByPath(docs + "/a/page.html"),
        (UWebViewUtil::Dictionary{{"SYSTEM_BOOKMARK_FONT_SIZE", Value(120)}, {"SYSTEM_BOOKMARK_SCROLLY", Value(300)}}));
    EXPECT_EQ((*UWebViewUtil::getLastOpenByPath(docs + "/b/page.html"))["ZOOM_SIZE"], Value(2.0));

    UWebViewUtil::saveLastOpen(docs + "/a/page.html", 14, 5, true);  // a newer record replaces
    EXPECT_EQ((*UWebViewUtil::getLastOpenByPath(docs + "/a/page.html"))["isSource"], Value(true));
    // Three saves over two paths leave two records, as the third save replaced the first.
    EXPECT_EQ(UWebViewUtil::getLastOpen()->size(), 2u);
}

// A save for a file in the temporary folder is dropped silently.
TEST(UWebViewUtil, CopiesOutsideDocumentsHaveNoRecord) {
    TestContainer tc;
    const std::string copy = FileUtil::tempDirectory() + "/entry.txt";
    UWebViewUtil::saveLastOpen(UWebViewUtil::Dictionary{{"SYSTEM_BOOKMARK_SCROLLY", Value(9)}}, copy);
    EXPECT_EQ(UWebViewUtil::getLastOpenByPath(copy), std::nullopt);
    // A path that was never saved gives the same answer as the one whose save was dropped.
    EXPECT_EQ(UWebViewUtil::getLastOpenByPath(FileUtil::tempDirectory() + "/other.txt"), std::nullopt);
    // The dropped save does not even create an empty table.
    EXPECT_EQ(UWebViewUtil::getLastOpen(), std::nullopt);
}

// Writes through one class and reads through the other, so a change of key or layout in only one
// of them fails here.
TEST(UWebViewUtil, BookmarkTwinsShareCommonUtilsStore) {
    TestContainer tc;
    const std::string path = FileUtil::documentDirectory() + "/t.txt";
    UWebViewUtil::saveBookMarkPath(path, 12, 34, true);
    EXPECT_EQ(CommonUtil::getBookMarkByPath(path), (UWebViewUtil::Dictionary{{"SYSTEM_BOOKMARK_FONT_SIZE", Value(12)},
                                                                             {"SYSTEM_BOOKMARK_SCROLLY", Value(34)},
                                                                             {"isSource", Value(true)}}));
    // This record replaces the earlier one whole and is not merged into it, so the font size is
    // gone afterwards.
    UWebViewUtil::saveBookMark({{"SYSTEM_BOOKMARK_PAGEINDEX", Value(3)}}, path);
    EXPECT_EQ(UWebViewUtil::getBookMark(), CommonUtil::getBookMark());
    EXPECT_EQ((*CommonUtil::getBookMarkByPath(path)).count("SYSTEM_BOOKMARK_FONT_SIZE"), 0u);
}
