// LinkToLockedAlbumEndToEndTest.cpp — another program on the device (a shell, a sync tool) makes
// links in Documents that lead into a locked album: ".L" to it and ".M" to a folder of it beside
// it, "Papers/Trip", an archive "x.zip" in the root that is one of the album's files, the default
// album. The program, driven through its console, asks about each by where it leads: the album list
// shows ".L" and ".M" locked, and every road through them (opened, copied, moved, zipped, copied or
// extracted into, pasted into, handed to another program, a bookmark through one, the archive
// listed, a picture handed over into the default album) asks the album's password first; without it
// nothing of the album shows or changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The locked album ".A" (password "ap") with pictures, a text, an archive and a folder, the open
// album ".B" with one picture, a folder "Papers" with a text and an archive, an archive in the root,
// and the links another program made into ".A"; a bookmark of the text as reached through ".L".
void layOutLinksIntoALockedAlbum(const fs::path& docs) {
    fs::create_directories(docs / ".A" / "Day");
    fs::create_directories(docs / ".B");
    fs::create_directories(docs / "Papers");
    for (auto name : {"a1.png", "a2.png", "a3.png", "Day/d1.png"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".A" / name).string(), 64, 48));
    fixtures::writeText(docs / ".A" / "n.txt", "album words");
    ASSERT_TRUE(fixtures::writeStoredZip((docs / ".A" / "inner.zip").string(), {{"inner.txt", "inner words"}}));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".B" / "b.png").string(), 64, 48));
    fixtures::writeText(docs / "Papers" / "note.txt", "note");
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "Papers" / "p.zip").string(), {{"p.txt", "p"}}));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "open.zip").string(), {{"o.txt", "o"}}));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".A").string(), "ap"));
    CommonUtil::saveBookMark({}, (docs / ".L" / "n.txt").string());
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    fs::create_directory_symlink(".A", docs / ".L");
    fs::create_directory_symlink(".A/Day", docs / ".M");
    fs::create_directory_symlink("../.A", docs / "Papers" / "Trip");
    fs::create_symlink(".A/inner.zip", docs / "x.zip");
}

// What shows of the album's content: its pictures' tiles, its text, its archive, the counts of the
// links to it.
const char* const kWhatTheAlbumHolds[] = {"a1.png", "d1.png", "album words", "\"L (",    "\"L(",
                                          "\"M (",  "\"M(",   "\"x.zip\"",   "inner.txt"};

struct RoadThroughALink {
    const char* road;
    const char* script;  // up to the question
    const char* asked;   // the question: the album's lock, by the album's name
};

// Each road, up to the album's question, cancelled: nothing of the album shows, nothing changes.
void takeEachRoadThroughALink(const std::vector<RoadThroughALink>& roads) {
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
        // The album list shows the links as what they lead to: locked, without count or cover.
        const std::string list = transcriptAfter(r.output, "wait idle");
        for (const char* row : {"Cell [LockPhotoAlbum.png] \"L\" (i)", "Cell [LockPhotoAlbum.png] \"M\" (i)"})
            EXPECT_NE(list.find(row), std::string::npos) << list;
        EXPECT_NE(r.output.find(road.asked), std::string::npos) << r.output;
        for (const char* held : kWhatTheAlbumHolds) EXPECT_EQ(r.output.find(held), std::string::npos) << held;
        EXPECT_EQ(fixtures::pathsBelow(docs), before) << "nothing was copied, moved, extracted or made";
    }
}

}  // namespace

TEST(LinkToLockedAlbumEndToEnd, EveryRoadThroughALinkInTheAlbumScreensAsksTheAlbumsPasswordFirst) {
    takeEachRoadThroughALink({
        {"the album list's row, opened", "tap L\n", "Alert \"A\" #2012"},
        {"the album list's row of a link into the album's folder, opened", "tap M\n", "Alert \"A\" #2012"},
        {"the album list's row, copied", "tap Edit\ntap L\ntap Copy.png\n", "Alert \"A\" #2015"},
        {"the album list's row, moved", "tap Edit\ntap L\ntap Cut.png\n", "Alert \"A\" #2016"},
        {"the album list's row, zipped", "tap Edit\ntap L\ntap Compression.png\n", "Alert \"A\" #2014"},
        {"the album picker's row, chosen to copy into",
         "tap B\nwait idle\ntap SelectAll.png\ntap Copy.png\nwait idle\ntap L\n", "Alert \"A\" #2012"},
        {"the album picker's row, chosen to extract into",
         "tap Documents\nwait idle\nalert Cancel\ntap open.zip\nalert \"Extract To...\"\nwait idle\ntap L\n",
         "Alert \"A\" #2012"},
        {"an archive of the local documents that is the album's", "tap Documents\nwait idle\n", "Alert \".A\" #2012"},
    });
}

TEST(LinkToLockedAlbumEndToEnd, EveryRoadThroughALinkInTheBrowserAsksTheAlbumsPasswordFirst) {
    takeEachRoadThroughALink({
        {"a link in a folder, opened", "tap Papers\nwait idle\ntap Trip\n", "Alert \"A\" #2012"},
        {"a link in a folder, pasted into",
         "tap Papers\nwait idle\ntap Edit\ntap note.txt\ntap Copy.png\nwait idle\nhold Trip\nalert Paste\n",
         "Alert \"A\" #2019"},
        {"a link in a folder, handed to another program", "tap Papers\nwait idle\nhold Trip\nalert \"Open In...\"\n",
         "Alert \"A\" #2021"},
        // The picker's root holds the archive that is the album's: it asks for that first.
        {"a link in the folder picker, chosen to extract into",
         "tap Papers\nwait idle\ntap p.zip\nalert \"Extract To...\"\nwait idle\nalert Cancel\ntap .L\n",
         "Alert \".A\" #3023"},
        {"a bookmark reached through a link",
         "tap Papers\nwait idle\ntap Action\nalert Bookmarks\nwait idle\ntap n.txt\n", "Alert \".A\" #2024"},
    });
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

// Another program made the default album a link to the locked album: a picture handed over lands
// behind the album's lock, and the album's grid shows only after its password.
TEST(LinkToLockedAlbumEndToEnd, APictureHandedOverIntoADefaultAlbumThatIsALinkAsksTheAlbumsPassword) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    layOutLinksIntoALockedAlbum(docs);
    fs::create_directory_symlink(".A", docs / ".Default Album");
    const fs::path given = container.outside() / "given" / "handed.png";
    fs::create_directories(given.parent_path());
    ASSERT_TRUE(fixtures::writeQuadrantPicture(given.string(), 64, 48));

    AppRun r = runApp({"--home", container.home().string()},
                      "wait idle\nopen " + given.string() + "\nwait idle\nalert Cancel\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "open " + given.string()).find("Alert \"A\" #2012"), std::string::npos)
        << r.output;
    for (const char* held : {"Tile \"a1.png\"", "Tile \"handed.png\"", "\"Default Album("})
        EXPECT_EQ(r.output.find(held), std::string::npos) << held << "\n" << r.output;
}
