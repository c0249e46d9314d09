// ViewerDeleteConsoleTest.cpp — a picture deleted in the viewer through the console, as a finger
// does it: the trash, then the question's OK. The screen then shows the entry that took its place,
// and no page without an entry lies on screen beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {
struct ViewerDeleteCase {
    const char* what;
    std::vector<std::string> names;  // the album's pictures, in order
    std::string opened;              // the one tapped in the album
    std::string shownAfter;          // the title on screen once it is deleted
};

class ViewerDeleteThroughTheConsole : public testing::TestWithParam<ViewerDeleteCase> {};
}  // namespace

TEST_P(ViewerDeleteThroughTheConsole, ShowsTheEntryThatTookItsPlaceAndNoEmptyPage) {
    const ViewerDeleteCase& k = GetParam();
    TestContainer c;
    const fs::path trip = platform::Container::documents() / "Trip";
    fs::create_directories(trip);
    for (const auto& name : k.names) ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));

    const std::string script = "tap 1.1\ntap " + k.opened +
                               "\nwait idle\n"
                               "touch\nwait for \"Nav: [Cancel]\"\n"
                               "tap #1000\nalert OK\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_FALSE(fs::exists(trip / k.opened)) << r.output;

    const std::string after = transcriptAfter(r.output, "wait idle", r.output.find("alert OK"));
    EXPECT_NE(after.find("Picture \"" + k.shownAfter + "\" 64x48\n"), std::string::npos) << r.output;
    EXPECT_EQ(after.find("Picture (none)"), std::string::npos) << "a page without an entry on screen\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Album, ViewerDeleteThroughTheConsole,
    testing::Values(ViewerDeleteCase{"MiddleOfThree", {"a.png", "b.png", "c.png"}, "b.png", "2 of 2 - c.png"},
                    ViewerDeleteCase{"FirstOfThree", {"a.png", "b.png", "c.png"}, "a.png", "1 of 2 - b.png"},
                    ViewerDeleteCase{"LastOfThree", {"a.png", "b.png", "c.png"}, "c.png", "2 of 2 - b.png"},
                    ViewerDeleteCase{"FirstOfTwo", {"a.png", "b.png"}, "a.png", "1 of 1 - b.png"},
                    ViewerDeleteCase{
                        "MiddleOfFive", {"a.png", "b.png", "c.png", "d.png", "e.png"}, "c.png", "3 of 4 - d.png"},
                    ViewerDeleteCase{"LastOfFour", {"a.png", "b.png", "c.png", "d.png"}, "d.png", "3 of 3 - c.png"}),
    [](const testing::TestParamInfo<ViewerDeleteCase>& info) { return std::string(info.param.what); });
