// PlayerConsoleEndToEndTest.cpp — in the built program, through the console: a song opens in the
// player with its title tag, position and length, pauses and closes with Done; a movie plays on
// into the folder's next movie and the player closes after the last one; a song's Latin-1 tag,
// opened from an archive, shows as its text.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(PlayerConsoleEndToEnd, ASongAndTheMoviesOfAFolderPlayInTheirPlayers) {
    TestContainer c;
    const fs::path media = platform::Container::documents() / "Media";
    fs::create_directories(media);
    ASSERT_TRUE(fixtures::writeTestAudio((media / "song.mp3").string(), 3, "My Song"));
    ASSERT_TRUE(fixtures::writeTestVideo((media / "a.mp4").string(), 64, 48, 2));
    ASSERT_TRUE(fixtures::writeTestVideo((media / "b.mov").string(), 64, 48, 6));

    // The movies play on the clock: the script waits for the next one, then for the folder.
    const std::string script =
        "tap 1.1\ntap song.mp3\n"
        "tap Pause\n"
        "tap Done\n"
        "tap a.mp4\n"
        "wait for b.mov\n"
        "wait for song.mp3\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    const std::string song = transcriptAfter(r.output, "tap song.mp3");
    EXPECT_NE(song.find("Label \"My Song\"\nLabel \"Audio\"\nLabel \"0:00 / 0:03\"\nButton \"Pause\""),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Pause").find("Button \"Play\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Done").find("\"song.mp3\""), std::string::npos) << "back in the folder\n"
                                                                                             << r.output;
    const std::string movie = transcriptAfter(r.output, "tap a.mp4");
    EXPECT_NE(movie.find("Label \"a.mp4\"\nLabel \"Video\"\nLabel \"0:00 / 0:02\""), std::string::npos) << r.output;
    const std::string next = transcriptAfter(r.output, "wait for b.mov");
    EXPECT_NE(next.find("Label \"b.mov\"\nLabel \"Video\""), std::string::npos) << "the next movie plays\n" << r.output;
    EXPECT_NE(next.find(" / 0:06\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait for song.mp3").find("Cell [mp4.png] \"a.mp4\""), std::string::npos)
        << "closed after the last movie\n"
        << r.output;
}

// A song's tag as its format writes it: the ID3 version 1 tag at the end of an MP3 holds Latin-1,
// which the player shows as the text it stands for, never as its bytes.
TEST(PlayerConsoleEndToEnd, ASongsLatin1TagShowsAsItsText) {
    TestContainer c;
    const fs::path scratch = c.outside() / "scratch";
    fs::create_directories(scratch);
    const fs::path song = scratch / "tune.mp3";
    ASSERT_TRUE(fixtures::writeTestAudio(song.string(), 2, "", {}, 0));
    ASSERT_TRUE(fixtures::appendId3v1Tag(song.string(), "Caf\xE9 Tune v1", "Zo\xEB"));
    ASSERT_TRUE(fixtures::writeStoredZip((platform::Container::documents() / "songs.zip").string(),
                                         {{"tune.mp3", fixtures::readText(song)}}));

    AppRun r = runApp({"--home", c.home().string()},
                      "tap Documents\ntap songs.zip\nalert \"View File\"\nwait idle\ntap tune.mp3\nwait for Audio\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(
        transcriptAfter(r.output, "wait for Audio").find("Label \"Caf\u00e9 Tune v1\"\nLabel \"Audio - Zo\u00eb\""),
        std::string::npos)
        << r.output;
}
