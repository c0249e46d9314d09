// ConsoleReachEndToEndTest.cpp — the console reaches whatever the screen shows, as typed by a
// person in the built program: two bar items of one title told apart by their bar, rows that show
// a detail button or lie partly under the tab bar reached by number and by title, and an alert's
// button of several words named without quotes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
