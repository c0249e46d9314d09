// ConsoleReachEndToEndTest.cpp — the console reaches whatever the screen shows, as typed by a
// person in the built program: two bar items of one title told apart by their bar, rows that show
// a detail button or lie partly under the tab bar reached by number and by title, and an alert's
// button of several words named without quotes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(ConsoleReach, TwoBarItemsOfOneTitleAreToldApartByTheirBar) {
    TestContainer c;
    fixtures::writeText(platform::Container::documents() / "Papers" / "notes.txt", "first line\n");
    // The editor shows "[Action]" on its navigation bar (the file menu) and on its toolbar (the
    // share menu): the plain title takes the first shown, the bar's name either.
    AppRun r = runApp({"--home", c.home().string()},
                      "tap 1.1\ntap notes.txt\nwait idle\n"
                      "tap Toolbar Action\nalert Cancel\ntap Nav Action\nalert Cancel\ntap Action\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string opened = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(opened.find("Nav: [Cancel] \"notes.txt\" [Action]"), std::string::npos) << opened;
    EXPECT_NE(opened.find("Toolbar [Enlarge.png]"), std::string::npos) << opened;
    EXPECT_NE(transcriptAfter(r.output, "tap Toolbar Action").find("[Open In...] [Email] [Share] [Print] [Cancel]"),
              std::string::npos)
        << r.output;
    for (const char* fileMenu : {"tap Nav Action", "tap Action"})
        EXPECT_NE(transcriptAfter(r.output, fileMenu).find("[Save] [Rename] [Change Encoding] [Cancel]"),
                  std::string::npos)
            << fileMenu << "\n"
            << r.output;
}

TEST(ConsoleReach, RowsThatShowADetailButtonOrLieUnderTheTabBarAreReachedByNumberAndTitle) {
    TestContainer c;
    // Seven albums and a loose picture (moved into "Default Album" as the list shows): the album
    // form, closed, leaves the list with its rows laid out again.
    const fs::path docs = platform::Container::documents();
    for (const char* album : {".A", ".B", ".C", ".D", ".E", ".F", ".G"}) fs::create_directories(docs / album);
    fixtures::writePictures(docs, 1);
    AppRun r = runApp({"--home", c.home().string()},
                      "wait idle\ndetail 1.1\ntap Cancel\ndetail 1.1\ntap Cancel\ndetail B\ntap Cancel\n"
                      "tab Settings\ntap About\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("1.1) Cell [AlbumThumbnail.png] \"A (0)\" (i)"),
              std::string::npos)
        << r.output;
    size_t at = 0;
    const std::pair<const char*, const char*> details[] = {
        {"detail 1.1", "'.A'"}, {"detail 1.1", "'.A'"}, {"detail B", "'.B'"}};
    for (const auto& [command, album] : details) {
        at = r.output.find(std::string("> ") + command + "\n", at);
        ASSERT_NE(at, std::string::npos) << r.output;
        const std::string form = transcriptAfter(r.output, command, at++);
        EXPECT_NE(form.find("Nav: [Cancel] \"Rename\" [Done]"), std::string::npos) << form;
        EXPECT_NE(form.find(album), std::string::npos) << form;
    }
    // "About" lies partly under the tab bar: tapped by its title, it is scrolled into sight first.
    EXPECT_NE(transcriptAfter(r.output, "tab Settings").find("\"About\" (i)"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap About").find("Label \"PhotoZelto v"), std::string::npos) << r.output;
}

TEST(ConsoleReach, AnAlertsButtonOfSeveralWordsIsNamedWithoutQuotes) {
    TestContainer c;
    ASSERT_TRUE(
        fixtures::writeStoredZip((platform::Container::documents() / "trip.zip").string(), {{"inside.txt", "text"}}));
    AppRun r = runApp({"--home", c.home().string()}, "tap Documents\ntap trip.zip\nalert View File\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "tap trip.zip").find("[Extract] [Extract To...] [View File] [Cancel]"),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert View File").find("\"inside.txt\""), std::string::npos)
        << "the archive browser lists the archive\n"
        << r.output;
}

namespace {
// One command naming a row or tile by its title, the commands that then go back to the list for
// the next one, and what the screen shows on the way (the row reached, as it proves).
struct ReachCommand {
    const char* command;
    const char* then;
    const char* shows;
};

// A screen of a long list, how a session gets there, and the commands that reach a row (or tile)
// at its end by title while it lies out of sight.
struct ReachScreen {
    const char* name;
    std::function<void()> fill;
    const char* open;
    std::vector<ReachCommand> commands;
};
}  // namespace

TEST(ConsoleReach, EveryCommandReachesARowOrTileOutOfSightByItsTitle) {
    const auto docs = [] { return platform::Container::documents(); };
    const std::vector<ReachScreen> screens = {
        {"album list of 30 albums",
         [&] {
             for (int i = 1; i <= 30; ++i) {
                 const std::string number = std::to_string(i);
                 fs::create_directories(docs() / (".Alb" + std::string(i < 10 ? "0" : "") + number));
             }
         },
         "wait idle\n",
         {{"tap Alb30", "back\n", "Nav: <[Photos] \"Alb30(0)\""},
          {"detail Alb29", "tap Cancel\n", "'.Alb29'"},
          {"hold Alb28", "alert Rename\ntap Cancel\n", "'.Alb28'"},
          {"swipe Alb27", "tap 1\n", "\"Alb27 (0)\" (i)\n    Button \"Delete\""},
          {"tap Documents", "", "Nav: <[Photos] {Button \"Documents\"}"}}},
        {"album list of 7 albums and a loose picture",
         [&] {
             for (const char* album : {".A", ".B", ".C", ".D", ".E", ".F", ".G"})
                 fs::create_directories(docs() / album);
             fixtures::writePictures(docs(), 1);
         },
         "wait idle\n",
         // The last row, the local documents', lies below the fold (the album list ends "2 more below").
         {{"detail Documents", "tap Cancel\nscroll up\n", "Section \"'Documents' -\""},
          {"hold Documents", "alert Cancel\n", "[Delete] [Sharing] [Properties] [Cancel]"}}},
        {"local documents of 21 archives",
         [&] {
             for (int i = 10; i < 30; ++i)
                 ASSERT_TRUE(fixtures::writeStoredZip((docs() / ("a" + std::to_string(i) + ".zip")).string(),
                                                      {{"a.txt", "a\n"}}));
             ASSERT_TRUE(fixtures::writeStoredZip((docs() / "zlast.zip").string(), {{"z.txt", "z\n"}}));
         },
         "tap Documents\nwait idle\n",
         {{"tap zlast.zip", "alert View File\n", "Nav: [Cancel] \"zlast.zip"}}},
        {"Settings",
         [] {},
         "tab Settings\n",
         {{"tap Help", "back\nscroll up\n", "Nav: <[Settings] \"Help\""},
          {"tap Background Picture", "", "Nav: <[Settings] \"Background Picture\""}}},
        {"archive browser of 32 entries",
         [&] {
             std::vector<std::pair<std::string, std::string>> entries;
             for (int i = 1; i <= 31; ++i) entries.emplace_back("file" + std::to_string(100 + i) + ".txt", "text\n");
             entries.emplace_back("main.c", "int main(void) { return 0; }\n");
             ASSERT_TRUE(fixtures::writeStoredZip((docs() / "src.zip").string(), entries));
         },
         "tap Documents\ntap src.zip\nalert View File\n",
         // The entry is read out of the archive on a worker under the busy overlay: as a person
         // would, the script waits for it before it looks for the editor.
         {{"tap main.c", "wait idle\n", "Nav: [Cancel] \"main.c\""}}},
        {"encoding list",
         [&] { fixtures::writeText(docs() / "Papers" / "notes.txt", "first line\n"); },
         "tap Papers\ntap notes.txt\nwait idle\ntap Nav Action\nalert Change Encoding\n",
         // The list opens on the row checked: the first time in its middle, then at its end.
         {{"tap \"Vietnamese (Windows)(windows-1258)\"", "tap Nav Action\nalert Change Encoding\n",
           "\"Vietnamese (Windows)(windows-1258)\" \u2713"},
          {"tap \"Latin-US (DOS)(IBM437)\"", "tap Nav Action\nalert Change Encoding\n",
           "\"Latin-US (DOS)(IBM437)\" \u2713"}}},
        {"album grid of 200 tiles of pictures that do not decode",
         [&] {
             // Empty pictures decode to nothing: every tile shows the placeholder picture, once its
             // row is on screen.
             for (int i = 100; i < 300; ++i)
                 fixtures::writeText(docs() / ".Grid" / ("p" + std::to_string(i) + ".png"), "");
         },
         "tap Grid\nwait idle\n",
         {{"tap p299.png", "touch\nwait for Nav:\nback\nwait idle\n", "Picture \"200 of 200 - p299.png\""},
          {"hold p298", "", "Tile \"p298.png\" image \u2713"}}},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        TestContainer c;
        screen.fill();
        std::string script = screen.open;
        for (const auto& step : screen.commands) script += std::string(step.command) + "\n" + step.then;
        AppRun r = runApp({"--home", c.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        // Each command's part of the transcript: from its echo to the next one's.
        for (size_t i = 0; i < screen.commands.size(); ++i) {
            const std::string& out = r.output;
            const size_t from = out.find(std::string("> ") + screen.commands[i].command + "\n");
            ASSERT_NE(from, std::string::npos) << screen.commands[i].command << "\n" << out;
            const size_t to = i + 1 < screen.commands.size()
                                  ? out.find(std::string("> ") + screen.commands[i + 1].command + "\n", from)
                                  : out.size();
            const std::string part = out.substr(from, to - from);
            EXPECT_NE(part.find(screen.commands[i].shows), std::string::npos) << part;
            EXPECT_EQ(part.find("error:"), std::string::npos) << part;
        }
    }
}
