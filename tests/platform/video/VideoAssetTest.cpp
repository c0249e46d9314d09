/*
 * Checks how a video path becomes a still image and a length in seconds, using small clips that
 * each test writes into its own temporary container. The clips are light on the left and dark on
 * the right, so sampling a few pixels tells whether the frame was decoded and which way it was
 * turned. Files that cannot be read must give a null image and a zero duration, and FFmpeg's
 * complaints about them must go through the program's log.
 */
#include "platform/video/VideoAsset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "TestContainer.h"

using platform::VideoAsset;

TEST(VideoAsset, FirstFrameAndDurationOfAnMp4AndAMov) {
    TestContainer tc;
    for (const char* name : {"clip.mp4", "clip.mov"}) {
        const std::string path = (tc.home() / name).string();
        ASSERT_TRUE(fixtures::writeTestVideo(path, 64, 48, 65)) << name;
        auto r = VideoAsset::firstFrameAndDuration(path);
        ASSERT_FALSE(r.image.isNull()) << name;
        EXPECT_EQ(r.image.pixelWidth(), 64);
        EXPECT_EQ(r.image.pixelHeight(), 48);
        EXPECT_NEAR(r.duration, 65.0, 0.5) << name;
        EXPECT_NEAR(VideoAsset::duration(path), 65.0, 0.5) << name;
        // Both samples lie far from the boundary at column 32, and the limits are loose, so small
        // colour shifts do not matter.
        EXPECT_GT(r.image.pixelAt(5, 24).red, 0.7);   // light left half
        EXPECT_LT(r.image.pixelAt(58, 24).red, 0.3);  // dark right half
    }
}

TEST(VideoAsset, DisplayMatrixTurnsTheFrame) {
    TestContainer tc;
    struct Case {
        int cw;
        bool lightTop;  // after a quarter turn the light half is at the top or bottom
    } cases[] = {{90, true}, {270, false}};
    // A clockwise quarter turn carries the light left half to the top; three quarter turns carry
    // it to the bottom. Either way 64 by 32 becomes 32 by 64.
    for (const Case& c : cases) {
        const std::string path = (tc.home() / ("r" + std::to_string(c.cw) + ".mp4")).string();
        ASSERT_TRUE(fixtures::writeTestVideo(path, 64, 32, 3, c.cw));
        auto r = VideoAsset::firstFrameAndDuration(path);
        ASSERT_FALSE(r.image.isNull());
        EXPECT_EQ(r.image.pixelWidth(), 32) << c.cw;
        EXPECT_EQ(r.image.pixelHeight(), 64) << c.cw;
        // Column 16 is the middle of the turned frame, and rows 5 and 58 lie in opposite halves of
        // its 64 rows.
        const double top = r.image.pixelAt(16, 5).red, bottom = r.image.pixelAt(16, 58).red;
        EXPECT_EQ(top > bottom, c.lightTop) << c.cw;
    }
}

TEST(VideoAsset, UnreadableFilesGiveNoFrameAndZeroDuration) {
    TestContainer tc;
    const std::string pdf = (tc.home() / "notes.pdf").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(pdf) << "%PDF-1.4 not a video";
    for (const std::string& p : {pdf, (tc.home() / "missing.mp4").string(), std::string()}) {
        auto r = VideoAsset::firstFrameAndDuration(p);
        EXPECT_TRUE(r.image.isNull()) << p;
        EXPECT_EQ(r.duration, 0.0) << p;
        EXPECT_EQ(VideoAsset::duration(p), 0.0) << p;
    }
}

TEST(VideoAsset, FFmpegsOwnMessagesFollowTheLogLevel) {
    TestContainer tc;
    // An mp4 cut short before its index: FFmpeg complains as it opens it.
    const std::string broken = (tc.home() / "cut.mp4").string();
    ASSERT_TRUE(fixtures::writeTestVideo(broken, 32, 32, 5));
    std::filesystem::resize_file(broken, 64);
    {
        LogCapture log(platform::LogLevel::Warning);
        EXPECT_EQ(VideoAsset::duration(broken), 0.0);
        // FFmpeg's default callback prints to standard error, so text here would mean its messages
        // were not redirected.
        EXPECT_EQ(log.standardError(), "") << "nothing bypasses the log";
        bool fromFFmpeg = false;
        for (const auto& line : log.lines()) fromFFmpeg |= line.starts_with("FFmpeg:log ");
        EXPECT_TRUE(fromFFmpeg) << "the complaint reaches the log";
    }
    LogCapture silent(platform::LogLevel::Off, false);
    EXPECT_EQ(VideoAsset::duration(broken), 0.0);
    EXPECT_EQ(silent.standardError(), "") << "--log off is silent";
}
