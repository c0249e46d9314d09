// EditorConsoleEndToEndTest.cpp — the editor in the built program as a person types it: a new file
// that was never saved says so instead of handing over nothing, the key typed after a tag the
// editor completed is completed as ever, and a failed save names the backup copy that holds the
// text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "AppRunner.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(EditorConsoleEndToEnd, ANewFileNeverSavedIsNotHandedOverAndTheUserIsTold) {
    TestContainer c;
    fs::create_directories(platform::Container::documents() / "Papers");
    std::string script = "tap 1.1\ntap NewFile.png\nalert txt\nwait idle\n";
    const std::pair<const char*, const char*> items[] = {
        {"Open In...", "alert \"Open In...\""}, {"Email", "alert Email"}, {"Share", "alert Share"}};
    for (const auto& [item, choose] : items) script += std::string("tap Toolbar Action\n") + choose + "\nalert OK\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "alert txt").find("\"Untitle.txt\""), std::string::npos) << r.output;
    for (const auto& [item, choose] : items)
        EXPECT_NE(transcriptAfter(r.output, choose)
                      .find(std::string("\"Save the file first: \\\"") + item + "\\\" hands over the file as saved"),
                  std::string::npos)
            << item << "\n"
            << r.output;
    EXPECT_TRUE(fixtures::namesIn(platform::Container::device() / "Outbox").empty()) << "no mail without its file";
    EXPECT_TRUE(fixtures::namesIn(platform::Container::device() / "Shared").empty());
}

TEST(EditorConsoleEndToEnd, TheKeyAfterATagTheEditorCompletedIsCompletedAsEver) {
    TestContainer c;
    fixtures::writeText(platform::Container::documents() / "Papers" / "page.html", "\n<br/>");
    // ">" after "<br" is completed to "/>"; the Return typed next gets the indentation of the tag
    // before it, as the Return after any tag does (the line below starts with a tag of its name).
    AppRun r = runApp({"--home", c.home().string()},
                      "tap 1.1\ntap page.html\nwait idle\ntap Edit\nselect 1:1\ntype \"  <br>\"\ntype \"\\n\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "type \"  <br>\"").find("  1 |   <br/>\u2038\n"), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "type \"\\n\"").find("  1 |   <br/>\n  2 | \u2038  \n  3 | <br/>\n"),
              std::string::npos)
        << r.output;
}

TEST(EditorConsoleEndToEnd, AFailedSaveNamesTheBackupCopyThatHoldsTheText) {
    TestContainer c;
    const fs::path folder = platform::Container::documents() / "Papers";
    fixtures::writeText(folder / "notes.txt", "first line\n");
    testfaults::ReadOnlyFolder readOnly(folder);
    if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
    AppRun r = runApp({"--home", c.home().string()},
                      "tap 1.1\ntap notes.txt\nwait idle\ntap Edit\nselect 1:1\ntype \"changed \"\n"
                      "tap Action\nalert Save\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    // The copy made at opening is "notes.txt"; the text being saved went to the next free name.
    const std::string told = transcriptAfter(r.output, "alert Save");
    EXPECT_NE(told.find("The file could not be saved."), std::string::npos) << told;
    EXPECT_NE(told.find("A copy of your text was kept as \\\"notes 2.txt\\\" in the folder \\\"Text files bak\\\""),
              std::string::npos)
        << told;
    const fs::path backups = platform::Container::documents() / "Text files bak";
    EXPECT_EQ(fixtures::readText(backups / "notes 2.txt"), "changed first line\n");
    EXPECT_EQ(fixtures::readText(folder / "notes.txt"), "first line\n");
}
