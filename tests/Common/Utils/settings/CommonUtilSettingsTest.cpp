// The settings accessors: defaults of a fresh install, text and number forms of the integer
// settings, locale-independent "%f" text, the backgrounds and the web-view text settings.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"

using platform::Value;

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// Reads the preferences file itself, so that a test sees what reached the disk.
std::optional<Value> onDisk(const std::string& key) {
    platform::UserDefaults fresh(defaults().filePath());
    // Gives an empty optional when the key is absent from the file, which tests below use to show
    // that nothing was written.
    return fresh.objectForKey(key);
}

// Writes a real 4 by 4 PNG, because the background getters load the picture and do not just look
// for the file. Binary mode keeps the bytes unchanged.
void writePicture(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto data = platform::Image::filled(4, 4, platform::Color::redColor()).pngData();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

}  // namespace

// Nothing is stored beforehand, so each answer is the built-in default. Lists and records that
// were never saved read as nullopt, not as empty ones. The date getters are left out because they
// store a value on first read, which would break the closing check that the store is still empty.
TEST(CommonUtilSettings, FreshInstallAnswersEveryDefault) {
    TestContainer tc;
    EXPECT_EQ(CommonUtil::getFileDisplayType(), 0);
    EXPECT_EQ(CommonUtil::getFileDisplayTypeString(CommonUtil::getFileDisplayType()), "Name");
    EXPECT_EQ(CommonUtil::getShowItemsOptionsValue(), 0);
    EXPECT_EQ(CommonUtil::getShowItemsOptionsValueObj(), Value(0));
    EXPECT_FALSE(CommonUtil::isLockOrientation());
    EXPECT_EQ(CommonUtil::getLockOrientation(), 1);
    EXPECT_EQ(CommonUtil::getSystemDefaultEncoding(), "Automatic");
    EXPECT_FALSE(BackgroundSettings::isCustomBackgroundImage());
    EXPECT_EQ(BackgroundSettings::getOtherBackgroundArray(), std::nullopt);
    EXPECT_DOUBLE_EQ(BackgroundSettings::getSystemTransparency(), 0.5);
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundArray(), std::nullopt);
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundIndex(), 0);
    EXPECT_EQ(CommonUtil::getPlayModeEnum(), 0);
    EXPECT_EQ(CommonUtil::getCategoryType(), 0);
    EXPECT_EQ(CommonUtil::getSearchWebSiteEnum(), 4);
    EXPECT_EQ(CommonUtil::getLyricWebSiteEnum(), 1);
    EXPECT_EQ(CommonUtil::getEQValue(), 0);
    EXPECT_EQ(CommonUtil::getHomePage(), std::nullopt);
    EXPECT_FALSE(CommonUtil::getHomePageDefaultLoading());
    EXPECT_EQ(CommonUtil::getDefaultWebViewFontSize(), 100);
    EXPECT_EQ(CommonUtil::getWebViewFontSize("text/html"), std::nullopt);
    EXPECT_EQ(CommonUtil::getLastOpenChmInfo(), std::nullopt);
    bool copy = true;
    EXPECT_EQ(CommonUtil::getCopySystemPath(copy), std::nullopt);
    EXPECT_EQ(CommonUtil::getBookMark(), std::nullopt);
    EXPECT_EQ(CommonUtil::getCHMBookMark(), std::nullopt);
    // The getters of a fresh install wrote nothing.
    EXPECT_TRUE(defaults().dictionaryRepresentation().empty());
}

TEST(CommonUtilSettings, IntegerSettingsReadTextAndNumbersAlike) {
    TestContainer tc;
    struct Case {
        const char* key;
        Value stored;
        // Points to the static getter under test, so one loop can serve settings with different
        // keys.
        int (*read)();
        int expected;
    };
    // Text is read like a leading integer: " 2abc" gives 2 and "junk" gives 0. Numbers are taken
    // as they are, so 3.0 gives 3. No range check applies to the file order, where 7 comes back as
    // 7.
    const Case cases[] = {
        {"SYSTEM_FILE_TYPE_ORDER_KEY", Value("3"), CommonUtil::getFileDisplayType, 3},
        {"SYSTEM_FILE_TYPE_ORDER_KEY", Value(7), CommonUtil::getFileDisplayType, 7},
        {"SYSTEM_FILE_TYPE_ORDER_KEY", Value(" 2abc"), CommonUtil::getFileDisplayType, 2},
        {"SYSTEM_FILE_TYPE_ORDER_KEY", Value("junk"), CommonUtil::getFileDisplayType, 0},
        {"System_play_mode_key", Value("2"), CommonUtil::getPlayModeEnum, 2},
        {"System_play_mode_key", Value(3.0), CommonUtil::getPlayModeEnum, 3},
        {"SYSTEM_CATEGORY_DISPLAY_TYPE", Value("5"), CommonUtil::getCategoryType, 5},
        {"System_Search_WebsiteType", Value(int64_t(1)), CommonUtil::getSearchWebSiteEnum, 1},
        {"SYSTEM_EQVALUE_KEY", Value("-4"), CommonUtil::getEQValue, -4},
        // Only a number counts for the display mode, and only 0 or 1.
        {"SystemShowItemsOptions", Value("1"), CommonUtil::getShowItemsOptionsValue, 0},
        {"SystemShowItemsOptions", Value(1), CommonUtil::getShowItemsOptionsValue, 1},
        {"SystemShowItemsOptions", Value(true), CommonUtil::getShowItemsOptionsValue, 1},
        {"SystemShowItemsOptions", Value(5), CommonUtil::getShowItemsOptionsValue, 0},
        {"SystemShowItemsOptions", Value(-1), CommonUtil::getShowItemsOptionsValue, 0},
    };
    for (const auto& c : cases) {
        // Overwrites whatever an earlier row stored under the same key, so the order of the rows
        // does not matter.
        defaults().setObject(c.stored, c.key);
        EXPECT_EQ(c.read(), c.expected) << c.key << " " << c.stored.toJSON();
    }
    EXPECT_EQ(CommonUtil::getFileDisplayTypeString(3), "Size");
    // An index without a label of its own falls back to "Name", the label of index 0.
    EXPECT_EQ(CommonUtil::getFileDisplayTypeString(7), "Name");
    defaults().setObject(Value("12"), "SYSTEM_PLAY_BACKGROUND_IMAGE_INDEX");
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundIndex(), 12);
    // A stored zero must be told apart from a missing value, for which the getter answers 1.
    defaults().setObject(Value("0"), "SYSTEM_LOCKORIENTATION_Interface");
    EXPECT_EQ(CommonUtil::getLockOrientation(), 0);
    defaults().setObject(Value("YES"), "SYSTEM_LOCKORIENTATION");
    EXPECT_TRUE(CommonUtil::isLockOrientation());
}

TEST(CommonUtilSettings, WritersStoreDecimalTextAndReachTheDisk) {
    TestContainer tc;
    CommonUtil::savePlayMode(3);
    BackgroundSettings::savePlayBackgoundIndex(-2);
    CommonUtil::saveCategoryDisplayType(1);
    CommonUtil::saveSearchWebSite(2);
    CommonUtil::saveLyricWebSite(3);
    CommonUtil::saveEQValue(9);
    // Read back from the file, so a writer that only changed the values in memory would fail here.
    // The number is stored as text.
    EXPECT_EQ(onDisk("System_play_mode_key"), Value("3"));
    EXPECT_EQ(onDisk("SYSTEM_PLAY_BACKGROUND_IMAGE_INDEX"), Value("-2"));
    EXPECT_EQ(onDisk("SYSTEM_CATEGORY_DISPLAY_TYPE"), Value("1"));
    EXPECT_EQ(onDisk("System_lyric_webSiteType"), Value("3"));
    EXPECT_EQ(CommonUtil::getPlayModeEnum(), 3);
    EXPECT_EQ(CommonUtil::getSearchWebSiteEnum(), 2);
    EXPECT_EQ(CommonUtil::getLyricWebSiteEnum(), 1);  // never read back
    EXPECT_EQ(CommonUtil::getEQValue(), 9);

    CommonUtil::saveShowItemsOptionsValueType(1);
    // This setting is stored as a number and not as text. Its getter ignores text, so storing "1"
    // would read back as 0.
    EXPECT_EQ(onDisk("SystemShowItemsOptions"), Value(1));
    EXPECT_EQ(CommonUtil::getShowItemsOptionsValue(), 1);
    CommonUtil::saveHomePageDefaultLoading(true);
    // The flag reaches the disk as the number 1.
    EXPECT_EQ(onDisk("SYSTEM_HOMEPAGE_LOADING_KEY"), Value(1));
    EXPECT_TRUE(CommonUtil::getHomePageDefaultLoading());
    CommonUtil::saveHomePage("http://example.com/");
    EXPECT_EQ(CommonUtil::getHomePage(), "http://example.com/");
}

TEST(CommonUtilSettings, TransparencyTextIgnoresTheLocale) {
    TestContainer tc;
    // A locale with a decimal comma must not leak into the stored text or its reading.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    std::string saved = previous ? previous : "C";
    // setlocale returns null when the locale is not installed and then changes nothing. The checks
    // still run in that case, but they prove less.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    BackgroundSettings::saveSystemTransparency(0.25);
    // "%f" writes six decimals. With the comma of the German locale the text would be "0,250000",
    // which a reader expecting a point would cut to 0.
    EXPECT_EQ(onDisk("SYSTEM_TRANSPARENCY"), Value("0.250000"));
    EXPECT_DOUBLE_EQ(BackgroundSettings::getSystemTransparency(), 0.25);
    // The locale belongs to the whole process, so it must be put back before other tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed; checked in the C locale only";
    // A plain number under the key is accepted as well as text.
    defaults().setObject(Value(0.75), "SYSTEM_TRANSPARENCY");
    EXPECT_DOUBLE_EQ(BackgroundSettings::getSystemTransparency(), 0.75);
}

TEST(CommonUtilSettings, EncodingAndLabels) {
    TestContainer tc;
    // Stored empty text counts as "not set" and gives the default.
    defaults().setObject(Value(""), "SYSTEM_DEFAULT_Encoding");
    EXPECT_EQ(CommonUtil::getSystemDefaultEncoding(), "Automatic");
    CommonUtil::saveSystemDefaultEncoding("Shift_JIS");
    EXPECT_EQ(CommonUtil::getSystemDefaultEncoding(), "Shift_JIS");
    EXPECT_EQ(CommonUtil::getShowItemOptionsObjects(), (std::vector<Value>{Value(0), Value(1)}));
    auto labels = CommonUtil::getShowItemOptionsStrings();
    // Fatal, because labels[1] and labels[0] are read below.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(CommonUtil::getShowItemOptionsString(1), labels[1]);
    EXPECT_EQ(CommonUtil::getShowItemOptionsString(2), "");
    // Without an argument the label follows the stored option, which is the default 0 here.
    EXPECT_EQ(CommonUtil::getShowItemOptionsString(), labels[0]);
    // Values just past either end, 4 and -1, give empty text rather than a neighbouring label.
    const std::pair<int, const char*> modes[] = {{0, "PlayModeGeneralMode"},
                                                 {1, "PlayModeCategoryRepeat"},
                                                 {2, "PlayModeOneRepeat"},
                                                 {3, "PlayModeRandom"},
                                                 {4, ""},
                                                 {-1, ""}};
    for (auto [mode, label] : modes) EXPECT_EQ(CommonUtil::getPlayModeString(mode), label) << mode;
}

TEST(CommonUtilSettings, ScreenBackgroundFallsBackToTheBundlePicture) {
    TestContainer tc;
    // Seeded with the opposite of the expected answer, so the check shows that the call really
    // wrote to it.
    bool isDefault = false;
    BackgroundSettings::getOtherBackgroundImagePath(isDefault);
    EXPECT_TRUE(isDefault);

    const std::string folder = FileOpertion::GetOtherBackgroundDirectory();
    writePicture(folder + "/bg.png");
    // The landscape variant is found through its name prefix alone. It is not registered anywhere,
    // yet it has to go when bg.png is removed.
    writePicture(folder + "/Landscape-bg.png");
    BackgroundSettings::saveOtherBackgroundName("bg.png");
    EXPECT_TRUE(BackgroundSettings::isCustomBackgroundImage());
    EXPECT_EQ(BackgroundSettings::getOtherBackgroundArray(), (std::vector<std::string>{"bg.png"}));
    auto picture = BackgroundSettings::getOtherBackgroundImagePath(isDefault);
    EXPECT_FALSE(isDefault);
    EXPECT_TRUE(picture);

    // A name that would leave the folder is never stored; one found in the settings reads nothing.
    BackgroundSettings::saveOtherBackgroundName("../../bg.png");
    EXPECT_EQ(BackgroundSettings::getOtherBackgroundArray(), (std::vector<std::string>{"bg.png"}));
    // Writes directly to the store, as saveOtherBackgroundName would refuse this name.
    defaults().setObject(Value("../../bg.png"), BackgroundSettings::kOtherBackgroundKey);
    EXPECT_FALSE(BackgroundSettings::getOtherBackgroundImagePath(isDefault));
    // An unusable entry is still a custom setting: the caller gets no picture and isDefault is
    // false, not the bundled one.
    EXPECT_FALSE(isDefault);
    // Removing such an entry, or one stored as "", forgets it and deletes nothing.
    BackgroundSettings::removeOtherBackgroundImage("../../bg.png");
    defaults().setObject(Value(""), BackgroundSettings::kOtherBackgroundKey);
    // Appended to the folder path, an empty name would mean the folder itself, hence the check
    // that the folder still exists.
    BackgroundSettings::removeOtherBackgroundImage("");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(BackgroundSettings::isCustomBackgroundImage());
    // The removals above cleared the setting, so the name is saved again for the normal removal
    // that follows. The picture files were never touched.
    BackgroundSettings::saveOtherBackgroundName("bg.png");

    // One call clears the setting and deletes both the picture and its landscape variant.
    BackgroundSettings::removeOtherBackgroundImage("bg.png");
    EXPECT_FALSE(BackgroundSettings::isCustomBackgroundImage());
    EXPECT_FALSE(std::filesystem::exists(folder + "/bg.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Landscape-bg.png"));
}

TEST(CommonUtilSettings, LandscapeTwinNeedsAFolderPart) {
    TestContainer tc;
    const std::string docs = FileUtil::documentDirectory();
    // Only the twin is created; p.png itself need not exist for the twin to be removed.
    writePicture(docs + "/Landscape-p.png");
    // Run from inside Documents: a bare name must not delete the twin beside the working folder.
    auto cwd = std::filesystem::current_path();
    // Within Documents the relative name "Landscape-p.png" would lead to the very file created
    // above. That makes a wrong deletion visible.
    std::filesystem::current_path(docs);
    BackgroundSettings::removeBackgroundLandscape("p.png");
    // The working folder is shared by the whole process, so it is restored before anything is
    // checked.
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::exists(docs + "/Landscape-p.png"));
    BackgroundSettings::removeBackgroundLandscape(docs + "/p.png");
    EXPECT_FALSE(std::filesystem::exists(docs + "/Landscape-p.png"));
}

TEST(CommonUtilSettings, PlayerBackgroundsRotateAndAdvanceTheIndex) {
    TestContainer tc;
    bool isSystem = false;
    // With no pictures registered the system picture is used, and the index is not advanced.
    BackgroundSettings::getPlayBackgroundName(0, isSystem);
    EXPECT_TRUE(isSystem);
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundIndex(), 0);  // nothing stored without pictures

    const std::string folder = FileOpertion::GetPlayBackgroundDirectory();
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        writePicture(folder + "/" + name);
        // The full path is passed, but only the file name ends up in the list, as the comparison
        // below shows.
        BackgroundSettings::savePlayBackgroundName(folder + "/" + name);
    }
    const std::string docs = FileUtil::documentDirectory();
    writePicture(docs + "/d.png");
    BackgroundSettings::savePlayBackgroundName(docs + "/d.png");        // not in the background folder: not added
    BackgroundSettings::savePlayBackgroundName(folder + "/sub/e.png");  // nor below it
    BackgroundSettings::savePlayBackgroundName("/outside/d.png");
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundArray(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));

    // The index wraps around the three pictures: 3 leads to position 0, and the position for the
    // next call, 1, is stored.
    EXPECT_TRUE(BackgroundSettings::getPlayBackgroundName(3, isSystem));
    EXPECT_FALSE(isSystem);
    EXPECT_EQ(onDisk("SYSTEM_PLAY_BACKGROUND_IMAGE_INDEX"), Value("1"));
    BackgroundSettings::getPlayBackgroundName(1, isSystem);
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundIndex(), 2);
    // A negative index starts at position 0, so 1 is stored next. Wrapping it around would lead to
    // position 1 and store 2.
    BackgroundSettings::getPlayBackgroundName(-5, isSystem);
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundIndex(), 1);

    writePicture(folder + "/Landscape-b.png");
    // The list now holds b.png twice. A single removal must drop both entries, or one would be
    // left pointing to a deleted file.
    BackgroundSettings::savePlayBackgroundName(folder + "/b.png");  // a duplicate entry
    BackgroundSettings::removePlayBackgroundImage("b.png");
    EXPECT_EQ(BackgroundSettings::getPlayBackgroundArray(), (std::vector<std::string>{"a.png", "c.png"}));
    EXPECT_FALSE(std::filesystem::exists(folder + "/b.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Landscape-b.png"));

    // Entries that name no file of the folder delete nothing: not the folder, not Documents, not
    // what lies beside them.
    const std::string outside = tc.home().string() + "/victim.png";
    writePicture(outside);
    // "" and "." would resolve to the folder itself and ".." to its parent. "/bg/a.png" ends in a
    // name that is registered, so matching on the last part alone would delete a.png, which is
    // checked below.
    for (const char* entry : {"", ".", "..", "../victim.png", "/../victim.png", "/bg/a.png"})
        BackgroundSettings::removePlayBackgroundImage(entry);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::exists(folder + "/a.png"));
    EXPECT_TRUE(std::filesystem::is_directory(docs));
    EXPECT_TRUE(std::filesystem::exists(docs + "/d.png"));
}

TEST(CommonUtilSettings, WithoutPlayerBackgroundsTheBundledPictureIsAnswered) {
    for (auto idiom : {platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad}) {
        // A new container for each idiom, so that neither round sees what the other one stored.
        TestContainer tc;
        platform::Device::setIdiom(idiom);
        bool isSystem = false;
        platform::Image picture = BackgroundSettings::getPlayBackgroundName(0, isSystem);
        EXPECT_TRUE(isSystem);
        ASSERT_FALSE(picture.isNull()) << (idiom == platform::UserInterfaceIdiom::Pad ? "pad" : "phone");
        // The expected picture is looked up under the same idiom, so the comparison holds for
        // whichever variant the device gets.
        EXPECT_EQ(picture.size(), UIImageCategory::bundleImageName("Background.png").size());
    }
}

TEST(CommonUtilSettings, DateGettersStoreNowOnFirstRead) {
    TestContainer tc;
    auto first = CommonUtil::getRemoveOnlinePlayKeyDate();
    // The value returned must equal the one on disk, so the date has to survive being written and
    // read without loss.
    EXPECT_EQ(onDisk("SYSTEM_REMOVE_ONLINE_PLAY_DATE"), Value(first));
    // A getter that answered the current time again would return a later date here; equality shows
    // that the stored one is used.
    EXPECT_EQ(CommonUtil::getRemoveOnlinePlayKeyDate(), first);
    CommonUtil::saveRemoveDownloadMusicDate(platform::Date(1000));
    EXPECT_EQ(CommonUtil::getRemoveDownloadMusicDate(), platform::Date(1000));
}

TEST(CommonUtilSettings, SameTimeComparesTheClockToTheSecond) {
    TestContainer tc;
    auto now = platform::Date::now();
    // Whole days away is the same time of day (UTC has no daylight saving); a minute away is not.
    // The clock may pass a second boundary between two readings, so the first check gets a retry.
    bool same = CommonUtil::isSameTime(now.dateByAddingTimeInterval(-86400 * 3)) ||
                CommonUtil::isSameTime(platform::Date::now().dateByAddingTimeInterval(-86400 * 3));
    EXPECT_TRUE(same);
    // A minute away differs in the minutes field, and a clock that moves on by a second between
    // the readings cannot hide that, so no retry is needed.
    EXPECT_FALSE(CommonUtil::isSameTime(now.dateByAddingTimeInterval(60)));
}

TEST(CommonUtilSettings, WebViewTextSettingsAreKeptPerType) {
    TestContainer tc;
    CommonUtil::saveWebViewFontsize(120, "text/html", 1.5);
    // Without a zoom the record has only the font size. The two types must not affect each other.
    CommonUtil::saveWebViewFontsize(90, "text/plain", std::nullopt);
    auto html = CommonUtil::getWebViewFontSize("text/html");
    ASSERT_TRUE(html);
    // The size is passed as a whole number but kept as a floating-point one.
    EXPECT_EQ((*html)["FONT_SIZE"], Value(120.0));
    EXPECT_EQ((*html)["ZOOM_SIZE"], Value(1.5));
    auto plain = CommonUtil::getWebViewFontSize("text/plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->count("ZOOM_SIZE"), 0u);
    // The default size is a setting of its own, apart from the records per type, and answers 100
    // until it is saved.
    CommonUtil::saveDefaultWebViewFontSize(130);
    EXPECT_EQ(CommonUtil::getDefaultWebViewFontSize(), 130);
}

TEST(CommonUtilSettings, ChmRecordsByBookAndNeverUnderTheEmptyKey) {
    TestContainer tc;
    const std::string book = FileUtil::documentDirectory() + "/books/a.chm";
    // With nothing to remove the call returns false and must not create an empty record, which the
    // check of the file confirms.
    EXPECT_FALSE(CommonUtil::removeLastOpehCHMInfoList(book));
    EXPECT_EQ(onDisk("SYSTEM_LASYLOAD_CHMPATH_List"), std::nullopt);  // nothing written
    CommonUtil::saveLastOpenChmInfoList(Value("page-3"), book);
    EXPECT_EQ(CommonUtil::getLastCHMInfoList(book), Value("page-3"));
    // A book outside Documents has no key. If it were kept under "", the lookup for a different
    // outside book on the next line would find it.
    CommonUtil::saveLastOpenChmInfoList(Value("x"), "/tmp/outside.chm");
    EXPECT_EQ(CommonUtil::getLastCHMInfoList("/tmp/other.chm"), std::nullopt);
    EXPECT_TRUE(CommonUtil::removeLastOpehCHMInfoList(book));
    EXPECT_EQ(CommonUtil::getLastCHMInfoList(book), std::nullopt);
    // Saving "no value" leaves the setting absent instead of storing an empty entry.
    CommonUtil::saveLashOpenChmInfo(std::nullopt);
    EXPECT_EQ(CommonUtil::getLastOpenChmInfo(), std::nullopt);
    CommonUtil::saveLashOpenChmInfo(Value("b"));
    EXPECT_EQ(CommonUtil::getLastOpenChmInfo(), Value("b"));
}
