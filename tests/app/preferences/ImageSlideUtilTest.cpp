// ImageSlideUtilTest.cpp — the slide-show and export-format settings: defaults of a fresh install,
// what is stored, how text and out-of-range values read, and the names of the values.
#include <gtest/gtest.h>

#include "TestContainer.h"
#include "app/preferences/ImageSlideUtil.h"
#include "platform/foundation/UserDefaults.h"

using platform::UserDefaults;
using platform::Value;

// Checks the slide-show and export settings through the static functions of ImageSlideUtil, with
// the backing UserDefaults store read or written directly where the stored form matters. Each test
// first creates a TestContainer, so that it starts from settings of its own. The tests go from the
// defaults, through saving and reading back, to values the setters would not write, and end with
// the value-to-name tables.
TEST(ImageSlideUtil, FreshInstallDefaults) {
    TestContainer container;
    EXPECT_EQ(ImageSlideUtil::getSlideInterval(), 3);
    EXPECT_FALSE(ImageSlideUtil::isRepeatShow());
    EXPECT_EQ(ImageSlideUtil::getSlideTypeInt(), 0);
    EXPECT_EQ(ImageSlideUtil::getSlideDirectionTypeInt(), 0);
    EXPECT_EQ(ImageSlideUtil::getExportPicureFormat(), 0);
    EXPECT_EQ(ImageSlideUtil::getSlideTypeString(), "Push") << "the localized \"Erase\"";
    EXPECT_EQ(ImageSlideUtil::getSlideDirectionTypeString(), "Top");
    EXPECT_EQ(ImageSlideUtil::getExportPicureFormatString(), "JPG");
}

TEST(ImageSlideUtil, WritesStoreNumbersAndReachTheDisk) {
    TestContainer container;
    ImageSlideUtil::saveSlideInterval(12);
    ImageSlideUtil::saveRepeateShow(true);
    ImageSlideUtil::saveSlideType(5);
    ImageSlideUtil::saveSlideDirectionType(2);
    ImageSlideUtil::saveExportPictureFormat(1);
    // The raw store is inspected under its literal keys, because a getter and setter that agreed
    // on a wrong key would still pass a round trip.
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.objectForKey("SYSTEM_SLIDE_INTERVAL"), Value(12));
    EXPECT_EQ(d.objectForKey("SYSTEM_SLIDE_REPEAT"), Value(true));
    EXPECT_EQ(d.objectForKey("SYSTEM_SLIDE_TYPE"), Value(5));
    EXPECT_EQ(d.objectForKey("SYSTEM_SLIDE_DIRECTION_TYPE"), Value(2));
    EXPECT_EQ(d.objectForKey("SYSTEM_EXPORT_PICTURE_FORMAT"), Value(1));
    // Another reader of the same file sees them.
    UserDefaults reread(d.filePath());
    EXPECT_EQ(reread.objectForKey("SYSTEM_SLIDE_INTERVAL"), Value(12));
    // The form without an argument must name the stored value: type 5 was saved above, so both
    // calls have to give the same text.
    EXPECT_EQ(ImageSlideUtil::getSlideTypeString(), ImageSlideUtil::getSlideTypeString(5));
    EXPECT_EQ(ImageSlideUtil::getSlideDirectionTypeString(), "Left");
    EXPECT_EQ(ImageSlideUtil::getExportPicureFormatString(), "PNG");
}

TEST(ImageSlideUtil, IntervalBelowOneIsStoredAsThree) {
    TestContainer container;
    // Zero and a negative number both become 3, the same value a fresh install reports; 1 below is
    // the smallest interval kept as given.
    for (int64_t v : {0, -4}) {
        ImageSlideUtil::saveSlideInterval(v);
        EXPECT_EQ(ImageSlideUtil::getSlideInterval(), 3) << v;
    }
    ImageSlideUtil::saveSlideInterval(1);
    EXPECT_EQ(ImageSlideUtil::getSlideInterval(), 1);
}

TEST(ImageSlideUtil, StoredTextAndStrangeValuesRead) {
    TestContainer container;
    auto& d = UserDefaults::standard();
    // Written straight to the store, past the setters, so only the reading side is tested: the
    // text "7" must come back as the number 7.
    d.setObject(Value("7"), "SYSTEM_SLIDE_INTERVAL");
    d.setObject(Value("1"), "SYSTEM_SLIDE_REPEAT");
    d.setObject(Value(2), "SYSTEM_EXPORT_PICTURE_FORMAT");
    EXPECT_EQ(ImageSlideUtil::getSlideInterval(), 7);
    EXPECT_TRUE(ImageSlideUtil::isRepeatShow());
    EXPECT_EQ(ImageSlideUtil::getExportPicureFormat(), 0) << "only 1 means PNG";
}

TEST(ImageSlideUtil, NamesOfEveryValue) {
    TestContainer container;
    // The types run from 0 to 7; 8 and -1 lie just outside on either side and must fall back to
    // the name of type 0.
    const std::pair<int64_t, const char*> types[] = {{0, "Erase"},      {1, "Ripple"},   {2, "Fade"},       {3, "Flip"},
                                                     {4, "SuckEffect"}, {5, "PageCurl"}, {6, "PageUnCurl"}, {7, "Cube"},
                                                     {8, "Erase"},      {-1, "Erase"}};
    for (auto [v, key] : types) EXPECT_STREQ(ImageSlideUtil::slideTypeKey(v), key) << v;
    // Direction 4 is one past the last and falls back to "Top", the name of 0.
    const std::pair<int64_t, const char*> directions[] = {
        {0, "Top"}, {1, "Bottom"}, {2, "Left"}, {3, "Right"}, {4, "Top"}};
    for (auto [v, key] : directions) EXPECT_STREQ(ImageSlideUtil::slideDirectionTypeKey(v), key) << v;
    EXPECT_EQ(ImageSlideUtil::getExportPicureFormatString(1), "PNG");
    EXPECT_EQ(ImageSlideUtil::getExportPicureFormatString(7), "JPG");
}
