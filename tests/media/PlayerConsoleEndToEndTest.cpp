// PlayerConsoleEndToEndTest.cpp — in the built program, through the console: a song opens in the
// player with its title tag, position and length, pauses and closes with Done; a movie plays on
// into the folder's next movie and the player closes after the last one.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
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
