// ConsoleEndToEndTest.cpp — the program started in a fresh container and driven by a console script
// (and stopped by a signal while the editor holds unsaved text, or whatever the console is doing; a
// text of an archive edited and saved as its copy, or saved while no copy of it can be kept).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "AppRunner.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "FileSystemFaults.h"
#include "RarFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/console/Console.h"

TEST(ConsoleEndToEnd, ScriptShowsTheScreenAndHelpThenQuits) {
    TestContainer container;
    AppRun run = runApp({"--home", container.home().string()}, "help\nquit\nscreen\n");
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("(launch 1)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Nav: [Refresh] \"Photos\" [Edit]\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("> help\n" + platform::ui::Console::helpText() + "> quit\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("> screen"), std::string::npos) << "nothing is read after quit";
}

TEST(ConsoleEndToEnd, EndOfScriptEndsTheProgramAndOptionsAreChecked) {
    TestContainer container;
    AppRun run = runApp({"--home", container.home().string(), "--touch-id", "approve"}, "bogus\n");
    EXPECT_EQ(run.exitCode, 1) << "the script's command failed\n" << run.errors;
    EXPECT_NE(run.output.find("> bogus\nerror: line 1: unknown command \"bogus\" (help lists the commands)\n"),
              std::string::npos)
        << run.output;
    run = runApp({"--home", container.home().string()}, "quit");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("(launch 2)"), std::string::npos) << "the same container, launched again";

    const std::vector<std::string> bad[] = {
        {"--touch-id", "sometimes"}, {"--no-console", "--script", "x"}, {"--no-console", "--touch-id", "ask"}};
    for (const auto& args : bad) {
        AppRun refused = runApp(args);
        EXPECT_EQ(refused.exitCode, 2) << args[0];
        EXPECT_NE(refused.errors.find("usage:"), std::string::npos);
    }
}

TEST(ConsoleEndToEnd, ANewcomerEditsATextFileAndSavesIt) {
    TestContainer container;
    const auto file = container.home() / "Documents" / "Notes" / "notes.txt";
    std::filesystem::create_directories(file.parent_path());
    { std::ofstream(file) << "Hello world\nsecond line\n"; }
    AppRun run = runApp({"--home", container.home().string()},
                        "tap 1.1\ntap notes.txt\nwait idle\ntap Edit\nselect 1:6\ntype , dear\ntap Action\nalert Save\n"
                        "tap notes.txt\nwait idle\n");
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(transcriptAfter(run.output, "wait idle").find("TextView (read-only), 3 lines\n  1 | Hello world\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(transcriptAfter(run.output, "type , dear").find("  1 | Hello, dear\u2038 world\n"), std::string::npos)
        << run.output;
    EXPECT_NE(transcriptAfter(run.output, "tap Action").find("[Save] [Rename] [Undo] [Cancel]"), std::string::npos)
        << run.output;
    // Saved, the browser is back; opened again, the file shows the change.
    EXPECT_NE(transcriptAfter(run.output, "alert Save").find("\"notes.txt\""), std::string::npos) << run.output;
    const size_t again = run.output.find("> tap notes.txt", run.output.find("> alert Save"));
    EXPECT_NE(transcriptAfter(run.output, "wait idle", again).find("  1 | Hello, dear world\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(fixtures::readText(file), "Hello, dear world\nsecond line\n");
}

TEST(ConsoleEndToEnd, AStopSignalKeepsTheEditorsUnsavedTextInTheBackupFolder) {
    const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "Ctrl-C"}};
    for (auto [signal, name] : signals) {
        SCOPED_TRACE(name);
        TestContainer container;
        const auto docs = container.home() / "Documents";
        const auto file = docs / "Notes" / "notes.txt";
        std::filesystem::create_directories(file.parent_path());
        { std::ofstream(file) << "Hello world\nsecond line\n"; }
        AppRunOptions options;
        options.script =
            "tap 1.1\ntap notes.txt\nwait idle\ntap Edit\nselect 1:6\ntype , dear\n"
            "wait for \"nothing shows this\" 600\n";
        options.signalWhen = "> wait for \"nothing shows this\"";
        options.signal = signal;
        options.timeoutSeconds = 300;
        AppRun run = runAppWith({"--home", container.home().string()}, options);
        ASSERT_FALSE(run.timedOut) << run.output << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(transcriptAfter(run.output, "type , dear").find("  1 | Hello, dear\u2038 world\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(fixtures::readText(file), "Hello world\nsecond line\n") << "nothing was saved";
        // Beside the copy made when the file was opened, the text as it was when the program ended.
        std::set<std::string> kept;
        const auto bak = docs / "Text files bak";
        if (std::filesystem::is_directory(bak))
            for (auto& e : std::filesystem::directory_iterator(bak)) kept.insert(fixtures::readText(e.path()));
        EXPECT_EQ(kept, (std::set<std::string>{"Hello world\nsecond line\n", "Hello, dear world\nsecond line\n"}));
    }
}

// SIGTERM while the console waits for a screen to settle (the archive browser listing a rar whose
// headers take long to walk: its content is on its way) and while it types a long line, key by
// key, into a large coloured text: the program ends within 3 s of the signal (in this build's
// time), as after quit, the editor's unsaved text kept in the backup folder and the files as they
// were.
TEST(ConsoleEndToEnd, AStopSignalIsHeededWhateverTheConsoleIsDoing) {
    std::string code;
    for (int i = 0; i < 15000; ++i)
        code += "int f" + std::to_string(i) + "(int a) { /* c */ return a * " + std::to_string(i) + "; } // x\n";
    std::string line;
    while (line.size() + 11 < platform::ui::Console::kMaxLineBytes - 16) line += "x = y + z; ";
    const struct {
        const char* name;
        std::string script;
        std::string signalWhen;  // the command's echo, written before it runs
    } cases[] = {
        {"waiting for the archive browser to settle",
         "tap 1.1\ntap big.part001.rar\nalert \"View File\"\nwait for \"nothing shows this\" 600\n",
         "> alert \"View File\"\n"},
        {"typing a long line",
         "tap 1.1\ntap big.cpp\nwait idle 120\ntap Edit\nselect 1:1\ntype \"" + line +
             "\"\nwait for \"nothing shows this\" 600\n",
         "> type \""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestContainer container;
        const auto docs = container.home() / "Documents" / "Files";
        std::filesystem::create_directories(docs);
        // A set of volumes, each the same file of a million small blocks: walked to its end, the
        // headers would take minutes.
        ASSERT_TRUE(
            rarfixtures::write(docs / "big.part001.rar", rarfixtures::rar5({{"inside.txt", "inside"}}, 1000000)));
        for (int i = 2; i <= 400; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "big.part%03d.rar", i);
            std::filesystem::create_hard_link(docs / "big.part001.rar", docs / name);
        }
        fixtures::writeText(docs / "big.cpp", code);
        AppRunOptions options;
        options.script = k.script;
        options.signalWhen = k.signalWhen;
        options.signal = SIGTERM;
        options.timeoutSeconds = testSeconds(120);
        AppRun run = runAppWith({"--home", container.home().string()}, options);
        ASSERT_FALSE(run.timedOut) << run.output.substr(0, 4000) << run.errors.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0) << run.errors.substr(0, 4000);
        EXPECT_NE(run.output.find("PhotoZelto stopped."), std::string::npos) << run.output.substr(0, 4000);
        ASSERT_TRUE(run.secondsFromSignalToEnd);
        EXPECT_LE(*run.secondsFromSignalToEnd, testSeconds(3));
        EXPECT_EQ(fixtures::readText(docs / "big.cpp"), code) << "nothing was saved over the file";
        // What a quit keeps: the text as it was when the program ended, beside the copy made when
        // the file was opened (none when it never opened).
        const auto bak = container.home() / "Documents" / "Text files bak";
        size_t kept = 0;
        if (std::filesystem::is_directory(bak))
            for (auto& e : std::filesystem::directory_iterator(bak)) {
                const std::string text = fixtures::readText(e.path());
                EXPECT_TRUE(text.size() >= code.size() &&
                            text.compare(text.size() - code.size(), code.size(), code) == 0 &&
                            line.compare(0, text.size() - code.size(), text, 0, text.size() - code.size()) == 0)
                    << "the text with what was typed of the line at its top";
                ++kept;
            }
        EXPECT_EQ(kept > 0, k.signalWhen == "> type \"");
    }
}

TEST(ConsoleEndToEnd, ATextEditedInsideAnArchiveIsFoundWhereTheMessageSays) {
    TestContainer container;
    const auto docs = container.home() / "Documents";
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "notes.zip").string(), {{"notes.txt", "Hello world\n"}}));
    // From the local documents: the archive's text, edited; saving it back into the archive fails.
    // The message names the copy; the user closes, goes back to the album list and opens it.
    AppRun run = runApp({"--home", container.home().string()},
                        "tap Documents\ntap notes.zip\nalert \"View File\"\nwait idle\ntap notes.txt\nwait idle\n"
                        "tap Edit\nselect 1:6\ntype , dear\ntap Action\nalert Save\nwait for \"A copy of your text\"\n"
                        "alert OK\ntap Cancel\ntap Cancel\nback\ntap \"Text files bak\"\n"
                        "tap \"notes 2.txt\"\nwait idle\n");
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(transcriptAfter(run.output, "wait for \"A copy of your text\"")
                  .find("\"Changes to a file inside an archive cannot be saved back into the archive. A copy of your "
                        "text was kept as \\\"notes 2.txt\\\" in the folder \\\"Text files bak\\\", listed under "
                        "Albums on the Photos tab.\""),
              std::string::npos)
        << run.output;
    // Beside the copy made when the text was opened, the folder is listed with both, not as empty.
    const std::string albums = transcriptAfter(run.output, "back");
    EXPECT_NE(albums.find("Section \"Albums\"\n  1.1) Cell [AlbumThumbnail.png] \"Text files bak (2)\""),
              std::string::npos)
        << albums;
    EXPECT_NE(transcriptAfter(run.output, "wait idle", run.output.find("> tap \"notes 2.txt\""))
                  .find("  1 | Hello, dear world\n"),
              std::string::npos)
        << run.output;
}

// A text of an archive cannot be written back: its save keeps the text as a copy in "Text files
// bak" and says so. Closing right after asks nothing; a change made after that save is asked about.
TEST(ConsoleEndToEnd, ATextOfAnArchiveSavedAsItsCopyClosesWithoutAskingAgain) {
    const auto sjis = EncodingUtil::encode("日本語のテキストです。\nもう一行。\n",
                                           EncodingUtil::convertStringToNSStringEncoding(std::string("Shift_JIS")));
    ASSERT_TRUE(sjis);
    TestContainer c;
    ASSERT_TRUE(fixtures::writeStoredZip((platform::Container::documents() / "texts.zip").string(),
                                         {{"sjis.txt", std::string(sjis->begin(), sjis->end())}}));
    const std::string edit = "tap sjis.txt\nwait idle\ntap Edit\nselect 1:1\ntype X\n";
    const std::string save = "tap Action\nalert Save\nwait for \"A copy of your text\"\nalert OK\n";
    AppRun r = runApp({"--home", c.home().string()}, "tap Documents\ntap texts.zip\nalert \"View File\"\nwait idle\n" +
                                                         edit + save + "tap Cancel\n" + edit + save +
                                                         "type Y\ntap Cancel\nalert Cancel\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("kept as \\\"sjis 2.txt\\\" in the folder"), std::string::npos) << r.output;
    // Saved as its copy, the text closes at once: the archive's entries show again.
    const std::string closed = transcriptAfter(r.output, "tap Cancel");
    EXPECT_EQ(closed.find("Do you want to save your changes?"), std::string::npos) << closed;
    EXPECT_EQ(closed.find("TextView"), std::string::npos) << closed;
    EXPECT_NE(closed.find("Cell [txt.png] \"sjis.txt\""), std::string::npos) << closed;
    // Changed again after the save, it asks.
    const std::string asked = transcriptAfter(r.output, "tap Cancel", r.output.find("> type Y"));
    EXPECT_NE(asked.find("Do you want to save your changes?"), std::string::npos) << r.output;
}

TEST(ConsoleEndToEnd, ATextOfAnArchiveWhoseCopyCannotBeKeptSaysSoAndWhy) {
    TestContainer c;
    const auto docs = c.home() / "Documents";
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "notes.zip").string(), {{"notes.txt", "Hello world\n"}}));
    // The backup folder has no room left: its disk is full.
    const auto backups = docs / "Text files bak";
    testfaults::FullFolder full(backups, 64 * 1024);
    if (!full.mounted()) GTEST_SKIP() << "a full disk needs a small file system of its own here: " << full.whyNot();
    {
        std::ofstream filler(backups / "filler.bin", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {}
    }
    AppRun r = runApp({"--home", c.home().string()},
                      "tap Documents\ntap notes.zip\nalert \"View File\"\nwait idle\ntap notes.txt\nwait idle\n"
                      "tap Edit\nselect 1:6\ntype , dear\ntap Action\nalert Save\nwait for \"No copy of your text\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"No copy of your text\"")
                  .find("\"Changes to a file inside an archive cannot be saved back into the archive.\\nNo copy of "
                        "your text could be kept in the folder \\\"Text files bak\\\".\\nNo space left on device\""),
              std::string::npos)
        << r.output;
}

TEST(ConsoleEndToEnd, WaitsForTheEventAndAWaitPastItsDeadlineIsAnError) {
    TestContainer container;
    const auto folder = container.home() / "Documents" / "Notes";
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "notes.txt") << "some notes"; }
    // The zip runs on a job; its notice shows for a moment and goes.
    AppRun run = runApp({"--home", container.home().string()},
                        "tap 1.1\ntap Edit\ntap notes.txt\ntap Action\nalert Compress\n"
                        "wait for \"Compressed successfully.\"\nwait gone \"Compressed successfully.\"\n"
                        "wait for Nowhere 0.5\nwait idle\n");
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 1) << "the wait past its deadline failed\n" << run.errors;
    const std::string shown = transcriptAfter(run.output, "wait for \"Compressed successfully.\"");
    EXPECT_NE(shown.find("Label \"Compressed successfully.\""), std::string::npos) << run.output;
    const std::string gone = transcriptAfter(run.output, "wait gone \"Compressed successfully.\"");
    EXPECT_NE(gone.find("\"notes.txt\""), std::string::npos) << run.output;
    EXPECT_EQ(gone.find("Compressed successfully.", gone.find('\n')), std::string::npos) << run.output;
    EXPECT_EQ(transcriptAfter(run.output, "wait for Nowhere 0.5"),
              "> wait for Nowhere 0.5\nerror: line 8: the screen did not show \"Nowhere\" within 0.5 s")
        << run.output;
    EXPECT_NE(transcriptAfter(run.output, "wait idle").find("\"notes.txt\""), std::string::npos)
        << "the session goes on after the failed wait\n"
        << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(container.home() / "Documents" / "notes.zip")) << run.output;
}
