/*
 * Checks date parsing, formatting and duration texts, mostly around one fixed instant. Parsed
 * dates are compared as seconds since 1970, formatted ones as text. Tests that depend on language
 * or time zone create a TestContainer first, and some then change the device's zone to tell UTC
 * from local time. The duration tests work on plain seconds and need no such setup.
 */
#include "Common/Utils/text/DateUtil.h"

#include <gtest/gtest.h>

#include "TestContainer.h"
#include "platform/foundation/Device.h"

// 2012-03-04 05:06:07 UTC
static constexpr double kInstant = 1330837567;

TEST(DateUtilParse, FixedPatterns) {
    TestContainer box;  // en_US, UTC
    // Tokyo is nine hours ahead of UTC, so 14:06:07 there is 05:06:07 UTC. The GMT parser has to
    // ignore this setting and the plain one has to follow it.
    platform::Device::setTimeZoneName("Asia/Tokyo");
    ASSERT_TRUE(DateUtil::stringToDateGMT("2012-03-04 05:06:07"));
    EXPECT_DOUBLE_EQ(DateUtil::stringToDateGMT("2012-03-04 05:06:07")->timeIntervalSince1970(), kInstant);
    EXPECT_DOUBLE_EQ(DateUtil::stringToDate("2012-03-04 14:06:07")->timeIntervalSince1970(), kInstant);
    // The pattern has no seconds, so they become 0 and the result lies 7 seconds before the
    // instant. The day comes first: 04/03 is 4 March.
    EXPECT_DOUBLE_EQ(
        DateUtil::stringToDate("04/03/2012 05:06", "dd/MM/yyyy HH:mm", std::string("UTC"))->timeIntervalSince1970(),
        kInstant - 7);

    // The text must fit the pattern from start to end; a missing time or trailing words make the
    // parse fail.
    const char* refused[] = {"2012-03-04", "", "2012-03-04 05:06:07 trailing", "not a date"};
    for (const char* text : refused) EXPECT_FALSE(DateUtil::stringToDateGMT(text)) << text;

    // The same instant in two layouts, which the parser tells apart without being given a pattern.
    const char* parsed[] = {"2012-03-04T05:06:07+0000", "04 Mar 2012 05:06:07 +0000"};
    for (const char* text : parsed) {
        ASSERT_TRUE(DateUtil::parseDateString(text)) << text;
        EXPECT_DOUBLE_EQ(DateUtil::parseDateString(text)->timeIntervalSince1970(), kInstant) << text;
    }
    EXPECT_FALSE(DateUtil::parseDateString("yesterday"));
    EXPECT_DOUBLE_EQ(DateUtil::stringDateFromString("04 Mar 2012 05:06:07.250 +0000")->timeIntervalSince1970(),
                     kInstant + 0.25);
}

TEST(DateUtilFormat, PatternsAndStyles) {
    TestContainer box;
    // A quarter of a second is exact in binary, so the milliseconds come out as 250 with no
    // rounding error.
    const platform::Date d(kInstant + 0.25);
    EXPECT_EQ(DateUtil::stringDateFromDate(d), "04 Mar 2012 05:06:07.250 +0000");
    EXPECT_EQ(DateUtil::stringDateFromDate(d, "yyyyMMdd-HHmmss"), "20120304-050607");
    EXPECT_EQ(DateUtil::stringDateFormatter().stringFromDate(d), "04 Mar 2012 05:06:07.250 +0000");
    EXPECT_EQ(DateUtil::shortTimeString(std::nullopt), "");
    EXPECT_EQ(DateUtil::fullTimeString(std::nullopt), "");
    const std::string shortText = DateUtil::shortTimeString(d);
    // Only the date and time parts are looked for, leaving the text around them free to differ.
    EXPECT_NE(shortText.find("3/4/12"), std::string::npos) << shortText;
    EXPECT_NE(shortText.find("5:06"), std::string::npos) << shortText;
    EXPECT_NE(DateUtil::fullTimeString(d).find("Sunday, March 4, 2012"), std::string::npos);
    // In early March Paris is on winter time, one hour ahead of UTC, so 05:06 becomes 06:06.
    platform::Device::setTimeZoneName("Europe/Paris");
    EXPECT_EQ(DateUtil::stringDateFromDate(d, "HH:mm ZZZ"), "06:06 +0100");
}

TEST(DateUtilFormat, Durations) {
    // Parts are not padded with zeros, and the hours appear only when needed: 65 is "1:5", while
    // 3605 is "1:0:5" and keeps its zero minutes. 90061 is 86400 + 3600 + 60 + 1, one of each
    // unit.
    const std::pair<double, const char*> cases[] = {
        {5, "0:5"}, {65, "1:5"}, {3605, "1:0:5"}, {3665, "1:1:5"}, {59.6, "0:60"}, {0, "0:0"}, {90061, "1 d 1:1:1"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(DateUtil::formattedTime(seconds), text) << seconds;
}

TEST(DateUtilFormat, DurationTexts) {
    // Leading units that are zero are left out, but a zero between others stays, as in 3605. From
    // one day on only days and hours are given. A negative duration counts as 0.
    const std::pair<double, const char*> spoken[] = {
        {3725, "1 h 2 m 5 s"}, {86400 + 3600 + 61, "1 d 1 h "},
        {3605, "1 h 0 m 5 s"}, {75, "1 m 15 s"},
        {30, "30 s"},          {0, "0 s"},
        {-5, "0 s"},
    };
    for (auto [s, text] : spoken) EXPECT_EQ(DateUtil::formattedDurationInUnits(s), text) << s;
    // Minutes are shown even when zero, so 30 is "0:30", while hours appear only from 3600 seconds
    // on.
    const std::pair<double, const char*> clock[] = {
        {75, "1:15"},
        {30, "0:30"},
        {3605, "1:0:5"},
        {2 * 86400 + 7200 + 5, "2 d 2:"},
    };
    for (auto [s, text] : clock) EXPECT_EQ(DateUtil::formattedDurationAsClock(s), text) << s;
}

TEST(DateUtilFormat, DatesAndParsing) {
    TestContainer tc;
    EXPECT_EQ(DateUtil::dateToString(std::nullopt), "");
    EXPECT_EQ(DateUtil::dateToString(std::nullopt, "yyyy"), "");
    EXPECT_EQ(DateUtil::dateToString(platform::Date(0), "yyyy-MM-dd HH:mm"), "1970-01-01 00:00");
    EXPECT_FALSE(DateUtil::dateToString(platform::Date(0)).empty());

    auto short5 = DateUtil::stringToTime(std::string("03:25"));
    ASSERT_TRUE(short5);
    // The short text is read as minutes and seconds, equal to the longer pattern with a zero
    // fraction.
    EXPECT_EQ(short5, DateUtil::stringToDate("03:25.00", "mm:ss.SSS"));
    EXPECT_EQ(DateUtil::stringDateFromDate(*short5, "mm:ss"), "03:25");
    EXPECT_FALSE(DateUtil::stringToTime(std::nullopt));
    // Starts with a date in it, so the check below can see that a failed parse clears it.
    std::optional<platform::Date> out = platform::Date(1);
    EXPECT_TRUE(DateUtil::stringToTime(out, "garbage"));
    EXPECT_FALSE(out);
    // Exactly one day after the epoch, so the text was read as UTC.
    EXPECT_EQ(DateUtil::stringToDateTime(std::string("1970-01-02 00:00:00")), platform::Date(86400));
    EXPECT_FALSE(DateUtil::stringToDateTime(std::nullopt));

    // The date is 100 seconds old, far from both limits, 50 and 1000, so the test's own running
    // time cannot change the answer.
    EXPECT_TRUE(DateUtil::isMoreTime(platform::Date::now().dateByAddingTimeInterval(-100), 50));
    EXPECT_FALSE(DateUtil::isMoreTime(platform::Date::now().dateByAddingTimeInterval(-100), 1000));
}
