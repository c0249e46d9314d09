// ViewerConsoleEndToEndTest.cpp — a picture opened from the browser or an album in the built
// program, used through the console: the tap's screen shows it full screen with its name, place
// and size, a tap shows the bars with the toolbar's tags, the toolbar pages, a double tap zooms, a
// zoomed picture dragged past its edge turns to the next, and a page re-used from a zoomed one
// takes taps.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(ViewerConsoleEndToEnd, APictureOpensFullScreenPagesAndZooms) {
    TestContainer c;
    const fs::path trip = platform::Container::documents() / "Trip";
    fs::create_directories(trip);
    for (auto name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));

    const std::string script =
        "tap 1.1\ntap b.png\nwait idle\n"
        "touch\nwait for \"Nav: [Cancel]\"\n"
        "tap #1003\nwait idle\n"
        "doubletap\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    const std::string opened = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(opened.find("Picture \"2 of 3 - b.png\" 64x48\n"), std::string::npos) << r.output;
    EXPECT_EQ(opened.find("Nav:"), std::string::npos) << "the bars start hidden\n" << r.output;
    const std::string bars = transcriptAfter(r.output, "wait for \"Nav: [Cancel]\"");
    EXPECT_NE(bars.find("Nav: [Cancel] \"2 of 3 - b.png\""), std::string::npos) << r.output;
    // Its items show the tags they are tapped by.
    EXPECT_NE(
        bars.find("Toolbar ~ [Action] #1001 ~ [Rewind] #1002 ~ [Play] #1004 ~ [FastForward] #1003 ~ [Trash] #1000 ~"),
        std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap #1003").find("Picture \"3 of 3 - c.png\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "doubletap").find("Picture \"3 of 3 - c.png\" 64x48 zoom 2x"),
              std::string::npos)
        << r.output;
}

TEST(ViewerConsoleEndToEnd, AZoomedPictureDraggedPastItsEdgeTurnsToTheNextPicture) {
    TestContainer c;
    const fs::path trip = platform::Container::documents() / "Trip";
    fs::create_directories(trip);
    for (auto name : {"a.png", "b.png"}) ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
    AppRun r =
        runApp({"--home", c.home().string()}, "tap 1.1\ntap a.png\nwait idle\ndoubletap\nwait idle\nswipe left\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "doubletap").find("Picture \"1 of 2 - a.png\" 64x48 zoom 2x"),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "swipe left").find("Picture \"2 of 2 - b.png\""), std::string::npos)
        << r.output;
}

TEST(ViewerConsoleEndToEnd, TheTapsScreenShowsThePictureItOpened) {
    // In a new container and again in the same one, opened before (the album's thumbnails are made
    // first: their overlay takes the touches meanwhile).
    TestContainer c;
    const fs::path album = platform::Container::documents() / ".Trip";
    fs::create_directories(album);
    for (auto name : {"A1.jpg", "A2.jpg"}) ASSERT_TRUE(fixtures::writeQuadrantPicture((album / name).string(), 64, 48));
    for (const char* launch : {"first", "second"}) {
        AppRun r = runApp({"--home", c.home().string()}, "tap Trip\nwait idle\ntap A1.jpg\n");
        ASSERT_FALSE(r.timedOut) << launch << "\n" << r.output;
        EXPECT_EQ(r.exitCode, 0) << launch << "\n" << r.errors;
        EXPECT_NE(transcriptAfter(r.output, "tap A1.jpg").find("Picture \"1 of 2 - A1.jpg\" 64x48\n"),
                  std::string::npos)
            << launch << "\n"
            << r.output;
    }
}

TEST(ViewerConsoleEndToEnd, APageReusedFromAZoomedOneTakesTapsAndDoubleTaps) {
    // The first page, zoomed and dragged on past its edge, is the one that shows the fourth picture.
    TestContainer c;
    const fs::path album = platform::Container::documents() / ".Five";
    fs::create_directories(album);
    for (auto name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((album / name).string(), 64, 48));
    AppRun r =
        runApp({"--home", c.home().string()},
               "tap Five\nwait idle\ntap a.png\nwait idle\ndoubletap\nswipe left\nswipe left\nswipe left\nwait idle\n"
               "touch\ndoubletap\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "doubletap").find("Picture \"1 of 5 - a.png\" 64x48 zoom 2x"),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.find("> swipe left"))
                  .find("Picture \"4 of 5 - d.png\" 64x48\n"),
              std::string::npos)
        << r.output;
    const size_t reused = r.output.find("> touch");
    const std::string tapped = transcriptAfter(r.output, "touch", reused);
    EXPECT_NE(tapped.find("Nav: <[Five(5)] \"4 of 5 - d.png\""), std::string::npos) << "a tap shows the bars\n"
                                                                                    << r.output;
    EXPECT_NE(transcriptAfter(r.output, "doubletap", reused).find("Picture \"4 of 5 - d.png\" 64x48 zoom 2x"),
              std::string::npos)
        << "a double tap zooms\n"
        << r.output;
}
