// AlbumTransferEndToEndTest.cpp — in the built program, driven through the console: an archive of
// the Documents root is extracted from the local documents into a new album, then pictures of that
// album are moved into another album through the album picker.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(AlbumTransferEndToEnd, AnArchiveBecomesAnAlbumWhosePicturesMoveToAnother) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Home");
    const fs::path sample = c.outside() / "sample.png";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(sample.string(), 64, 48));
    const std::string bytes = fixtures::readText(sample);
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "trip.zip").string(),
                                         {{"Trip/a.png", bytes}, {"Trip/b.png", bytes}, {"Trip/c.png", bytes}}));
    const std::string script =
        "tap 3.1\nwait idle\n"
        "tap trip.zip\nalert Extract\nwait idle\n"
        "back\nwait idle\n"
        "tap \"Trip (3)\"\nwait idle\n"
        "hold a\ntap b\n"
        "tap Cut.png\n"
        "tap \"Home (0)\"\nwait idle\n"
        "tap Choose\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // The archive is listed among the local documents and becomes the album "Trip".
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("\"trip.zip\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "back").find("\"Trip (3)\""), std::string::npos) << r.output;
    // Two pictures chosen in its grid move into "Home", opened and chosen in the picker.
    EXPECT_NE(transcriptAfter(r.output, "tap Cut.png").find("[Cancel]"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.find("> tap \"Home (0)\"")).find("[Choose]"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(fs::exists(docs / ".Home" / "a.png"));
    EXPECT_TRUE(fs::exists(docs / ".Home" / "b.png"));
    EXPECT_TRUE(fs::exists(docs / ".Trip" / "c.png"));
    EXPECT_FALSE(fs::exists(docs / ".Trip" / "a.png"));
    EXPECT_TRUE(fs::exists(docs / "trip.zip"));
    const std::string last = transcriptAfter(r.output, "wait idle", r.output.rfind("> tap Choose"));
    EXPECT_NE(last.find("\"Trip(1)\""), std::string::npos) << last;
}
