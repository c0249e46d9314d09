// SlideShowConsoleEndToEndTest.cpp — the slide show in the built program, driven through the
// console: a picture that no loader reads comes in as the default picture, with no size of its
// own and never the size of the picture before it; `wait idle` waits while a step's picture comes in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(SlideShowConsoleEndToEnd, APictureNoLoaderReadsShowsNoSizeOfAnother) {
    TestContainer c;
    const fs::path show = platform::Container::documents() / ".Show";
    fs::create_directories(show);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((show / "A.png").string(), 64, 48));
    std::ofstream(show / "B.jpg") << "not a picture at all";
    AppRun r = runApp({"--home", c.home().string()},
                      "tap Show\nwait idle\ntap A.png\nwait idle\ntouch\nwait for Play\ntap Play\n"
                      "wait for \"2 of 2\"\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Play").find("Picture \"1 of 2 - A.png\" 64x48"), std::string::npos)
        << r.output;
    for (const char* step : {"wait for \"2 of 2\"", "wait idle"}) {
        const std::string shown = transcriptAfter(r.output, step, r.output.find("> tap Play"));
        EXPECT_NE(shown.find("Picture \"2 of 2 - B.jpg\""), std::string::npos) << step << "\n" << r.output;
        EXPECT_EQ(shown.find("B.jpg\" 64x48"), std::string::npos) << step << "\n" << r.output;
        EXPECT_EQ(shown.find("(loading)"), std::string::npos) << "the default picture shows\n" << r.output;
    }
}

TEST(SlideShowConsoleEndToEnd, WaitIdleWaitsForTheNextPictureToComeIn) {
    TestContainer c;
    const fs::path show = platform::Container::documents() / ".Show";
    fs::create_directories(show);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((show / "A.png").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((show / "B.png").string(), 32, 24));
    AppRun r = runApp({"--home", c.home().string()},
                      "tap Show\nwait idle\ntap A.png\nwait idle\ntouch\nwait for Play\ntap Play\n"
                      "wait for \"(push\"\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    const size_t from = r.output.find("> tap Play");
    EXPECT_NE(transcriptAfter(r.output, "wait for \"(push\"", from).find("\"2 of 2 - B.png\" 32x24 (push fromTop 3s)"),
              std::string::npos)
        << r.output;
    // The step's transition is the show still moving: the wait ends once it has come in.
    const std::string settled = transcriptAfter(r.output, "wait idle", from);
    EXPECT_NE(settled.find("\"2 of 2 - B.png\""), std::string::npos) << settled;
    EXPECT_EQ(settled.find("(push"), std::string::npos) << settled;
}
