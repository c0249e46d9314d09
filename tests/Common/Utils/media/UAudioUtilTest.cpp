/*
 * Checks the text made from a length in seconds, and the first frame and length read from a video
 * file. The second test passes the measured length back through the text function, so one value,
 * 3725 s, ties both together.
 */
#include "Common/Utils/media/UAudioUtil.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MediaFixtures.h"
#include "TestContainer.h"

TEST(UAudioUtil, DurationTextCutsTowardZeroAndAddsHoursFrom3600) {
    // 3725 s is 1 h, 2 min and 5 s, hence 1:02:05.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},       {7, "0:07"},       {7.99, "0:07"},     {65, "1:05"},      {725, "12:05"},
        {3599.9, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"},  {3725, "1:02:05"}, {360000, "100:00:00"},
        {-5, "0:00"},      {NAN, "0:00"},     {INFINITY, "0:00"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(UAudioUtil::getDurationText(seconds), text) << seconds;
}

TEST(UAudioUtil, FirstFrameAndDurationOfAVideo) {
    TestContainer tc;
    const std::string path = (tc.home() / "a.m4v").string();
    ASSERT_TRUE(fixtures::writeTestVideo(path.substr(0, path.size() - 3) + "mp4", 32, 32, 3725, 0, 3));
    std::filesystem::rename(path.substr(0, path.size() - 3) + "mp4", path);
    double seconds = -1;
    platform::Image frame = UAudioUtil::getGenerateThumbNailDataWithVideo(path, &seconds);
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(UAudioUtil::getDurationText(seconds), "1:02:05");
    // Reset so that the 0 expected below must come from the failing call itself.
    seconds = -1;
    EXPECT_TRUE(UAudioUtil::getGenerateThumbNailDataWithVideo((tc.home() / "none.mov").string(), &seconds).isNull());
    EXPECT_EQ(seconds, 0);
}
