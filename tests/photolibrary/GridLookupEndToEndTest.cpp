// GridLookupEndToEndTest.cpp — in the built program, driven through the console: a name looked for
// in a large album's grid is looked up by the titles of its rows, without drawing the rows out of
// sight, and no tile's picture is read on the main loop, whether the name is there or not. The
// program's debug log counts the tiles it builds and where each picture was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(GridLookupEndToEnd, ANameLookedForInALargeAlbumIsFoundByTitleWithoutDrawingTheRowsOutOfSight) {
    TestContainer c;
    constexpr int kPictures = 600;
    fixtures::writePictures(platform::Container::documents() / ".Big", kPictures);

    // The last picture lies far out of sight: found, it is tapped and its viewer opens.
    const std::string script =
        "tap Big\nwait idle\ntap nosuchname\nscreen\ntap p" + std::to_string(100 + kPictures - 1) + "\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string(), "--log", "debug"}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "only the look for a name that is not there fails\n" << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "tap nosuchname").find("error: line 3: nothing titled \"nosuchname\""),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.find("> tap p699")).find("p699.png"), std::string::npos)
        << "the picture out of sight was found and opened\n"
        << r.output;

    // Only the tiles that came in sight were built: those of the first screen and of the last one.
    const LoggedPlaces built = placesLogged(r.errors, "ELCAsset:loadViews");
    EXPECT_GT(built.all, 0u) << r.errors;
    EXPECT_LT(built.all, size_t(kPictures / 2)) << "tiles drawn though out of sight";
    // Their pictures were read or made off the main loop.
    EXPECT_EQ(placesLogged(r.errors, "ELCAsset:cachedPicture").onMain, 0u);
    EXPECT_EQ(placesLogged(r.errors, "ThumbnailCache:generateThumbnailAndScreen").onMain, 0u);
}
