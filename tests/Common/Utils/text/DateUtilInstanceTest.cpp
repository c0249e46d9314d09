// The two instance operations of DateUtil: a date in a formatter's words, and the same reached
// through a bound call with now, written to the log.
#include <gtest/gtest.h>

#include <string>

#include "Common/Utils/text/DateUtil.h"
#include "LogCapture.h"
#include "TestContainer.h"

TEST(DateUtilInstance, StringForDateIsTheFormattersText) {
    TestContainer tc;
    const DateUtil util;
    const platform::Date date(1330837567);  // 2012-03-04 05:06:07 UTC
    const DateFormatter pattern("yyyy-MM-dd HH:mm", std::string("GMT"));
    EXPECT_EQ(util.stringForDate(date, pattern), "2012-03-04 05:06");
    const DateFormatter medium(DateFormatter::Style::Medium, DateFormatter::Style::None);
    EXPECT_EQ(util.stringForDate(date, medium), medium.stringFromDate(date));
    EXPECT_FALSE(util.stringForDate(date, medium).empty());
}

TEST(DateUtilInstance, DynamicMethodLogsTodayInTheMediumStyle) {
    TestContainer tc;
    const DateFormatter medium(DateFormatter::Style::Medium, DateFormatter::Style::None);
    LogCapture log(platform::LogLevel::Info);
    // Today before and after: the call may fall on either side of midnight.
    const std::string before = medium.stringFromDate(platform::Date::now());
    DateUtil().dynamicMethod();
    const std::string after = medium.stringFromDate(platform::Date::now());
    bool found = false;
    for (const auto& line : log.lines())
        found |= line.find("The result is: " + before) != std::string::npos ||
                 line.find("The result is: " + after) != std::string::npos;
    EXPECT_TRUE(found) << "no line names " << before;
}
