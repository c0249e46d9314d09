// NestedArchiveEndToEndTest.cpp — in the built program, driven through the console: an archive
// inside an archive of the local documents, tapped in the album archive browser, gets the archive
// sheet, and every answer of it acts on that inner archive: "Extract" and "Extract To..." extract
// it (into the albums, as the outer one would be), "View File" browses it, and its own "Extract"
// places what it extracts where the outer one's would go, never in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(NestedArchiveEndToEnd, TheSheetOfAnInnerArchiveActsOnIt) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const fs::path picture = c.outside() / "p.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(picture.string(), 16, 16));
    const std::string bytes = fixtures::readText(picture);
    const fs::path inner = c.outside() / "inner.zip";
    ASSERT_TRUE(fixtures::writeStoredZip(inner.string(), {{"a.jpg", bytes}, {"b.jpg", bytes}}));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "outer.zip").string(),
                                         {{"inner.zip", fixtures::readText(inner)}, {"c.jpg", bytes}}));
    fs::create_directories(docs / ".C");

    const std::string script =
        "tap Documents\ntap outer.zip\nalert \"View File\"\nwait idle\n"
        // Extract: the inner archive's two pictures become an album.
        "tap inner.zip\nwait idle\nalert Extract\nwait idle\n"
        // Extract To...: into the album chosen in the picker.
        "tap inner.zip\nwait idle\nalert \"Extract To...\"\ntap \"C (0)\"\nwait idle\ntap Choose\nwait idle\n"
        // View File: a browser of the inner archive, whose Extract places it as the outer's would.
        "tap inner.zip\nwait idle\nalert \"View File\"\nwait idle\ntap Extract\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    const std::vector<std::string> pictures{"a.jpg", "b.jpg"};
    EXPECT_EQ(fixtures::namesIn(docs / ".inner"), pictures) << r.output;
    EXPECT_EQ(fixtures::namesIn(docs / ".C" / "inner"), pictures) << r.output;
    EXPECT_EQ(fixtures::namesIn(docs / ".inner 2"), pictures) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert \"View File\"", r.output.rfind("> tap inner.zip")).find("inner.zip-2"),
              std::string::npos)
        << r.output;
    // The outer archive was never extracted in their place.
    EXPECT_EQ(fixtures::namesIn(docs), (std::vector<std::string>{".C", ".inner", ".inner 2", "outer.zip"}));
}
