// LinkToLockedAlbumEndToEndTest.cpp — another program on the device (a shell, a sync tool) makes
// links in Documents that lead into a locked album: ".L" beside it, "Papers/Trip", and an archive
// "x.zip" in the root that is one of the album's files. The program, driven through its console,
// asks about each by where it leads: the album list shows ".L" locked, and opening, copying,
// moving or zipping it, copying into it, opening the link in a folder and listing the archive all
// ask the album's password first; without it nothing of the album shows or changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The locked album ".A" (password "ap") with three pictures and an archive, the open album ".B"
// with one picture, and the links another program made into ".A".
void layOutLinksIntoALockedAlbum(const fs::path& docs) {
    fs::create_directories(docs / ".A");
    fs::create_directories(docs / ".B");
    for (auto name : {"a1.png", "a2.png", "a3.png"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".A" / name).string(), 64, 48));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / ".A" / "inner.zip").string(), {{"inner.txt", "inner words"}}));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".B" / "b.png").string(), 64, 48));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".A").string(), "ap"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    fs::create_directory_symlink(".A", docs / ".L");
    fs::create_directories(docs / "Papers");
    fs::create_directory_symlink("../.A", docs / "Papers" / "Trip");
    fs::create_symlink(".A/inner.zip", docs / "x.zip");
}

// What shows of the album's content: its pictures' tiles, its count, its archive.
const char* const kWhatTheAlbumHolds[] = {"a1.png", "L (3)", "L(3)", "\"x.zip\"", "inner.txt"};

}  // namespace

TEST(LinkToLockedAlbumEndToEnd, EveryRoadThroughALinkAsksTheAlbumsPasswordFirst) {
    const struct {
        const char* road;
        const char* script;  // up to the question
        const char* asked;   // the question: the album's lock, by the album's name
    } roads[] = {
        {"the album list's row, opened", "tap L\n", "Alert \"A\" #2012"},
        {"the album list's row, copied", "tap Edit\ntap L\ntap Copy.png\n", "Alert \"A\" #2015"},
        {"the album list's row, moved", "tap Edit\ntap L\ntap Cut.png\n", "Alert \"A\" #2016"},
        {"the album list's row, zipped", "tap Edit\ntap L\ntap Compression.png\n", "Alert \"A\" #2014"},
        {"the album picker's row, chosen to copy into",
         "tap B\nwait idle\ntap SelectAll.png\ntap Copy.png\nwait idle\ntap L\n", "Alert \"A\" #2012"},
        {"a link in a folder, opened", "tap Papers\nwait idle\ntap Trip\n", "Alert \"A\" #2012"},
        {"an archive of the local documents that is the album's", "tap Documents\nwait idle\n",
         "Alert \".A\" #2012"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        layOutLinksIntoALockedAlbum(docs);
        const std::set<std::string> before = fixtures::pathsBelow(docs);

        AppRun r = runApp({"--home", container.home().string()},
                          "wait idle\n" + std::string(road.script) + "alert Cancel\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        // The album list shows the link as the album it leads to: locked, without count or cover.
        const std::string list = transcriptAfter(r.output, "wait idle");
        EXPECT_NE(list.find("Cell [LockPhotoAlbum.png] \"L\" (i)"), std::string::npos) << list;
        EXPECT_NE(r.output.find(road.asked), std::string::npos) << r.output;
        for (const char* held : kWhatTheAlbumHolds) EXPECT_EQ(r.output.find(held), std::string::npos) << held;
        EXPECT_EQ(fixtures::pathsBelow(docs), before) << "nothing was copied, moved or made";
    }
}

// With the album's password the link opens as the album does; a wrong one opens nothing.
TEST(LinkToLockedAlbumEndToEnd, TheAlbumsPasswordOpensTheLinkAndNoOtherDoes) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    layOutLinksIntoALockedAlbum(docs);

    AppRun r = runApp({"--home", container.home().string()},
                      "wait idle\ntap L\nalert OK wrong\nalert OK\ntap L\nalert OK ap\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const size_t right = r.output.find("> alert OK \u2022\u2022\n");
    ASSERT_NE(right, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("The password is incorrect."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(0, right).find("a1.png"), std::string::npos) << r.output;
    for (const char* tile : {"Tile \"a1.png\" image", "Tile \"a2.png\" image", "Tile \"a3.png\" image"})
        EXPECT_NE(transcriptAfter(r.output, "wait idle", right).find(tile), std::string::npos) << r.output;
}
