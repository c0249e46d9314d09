// EditorConsoleEndToEndTest.cpp — the editor in the built program as a person types it: a new file
// that was never saved says so instead of handing over nothing, the key typed after a tag the
// editor completed is completed as ever, a failed save names the backup copy that holds the text,
// and a UTF-8 text with a damaged byte opens as UTF-8 and saves with every other character intact,
// saying where the file as it was is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/settings/EditorBakSettings.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf.h"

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

TEST(EditorConsoleEndToEnd, AFailedSaveSaysTheOriginalIsUnchangedOnlyWhenThereIsOne) {
    const struct {
        const char* what;
        std::string open;   // console lines up to the typed text on screen
        std::string typed;  // what the screen then shows
        std::string save;   // console lines that save, the last one bringing the alert
        std::string said;   // what the alert says first
        std::string copy;   // the name of the copy kept in the backup folder
    } cases[] = {
        {"an open file whose folder is deleted", "tap notes.txt\nwait idle\ntap Edit\nselect 1:1\ntype \"changed \"\n",
         "  1 | changed ", "tap Action\nalert Save\n",
         "The file could not be saved: it is no longer where it was opened (it or its folder was deleted or moved).",
         "notes 2.txt"},
        {"a new file whose folder is deleted", "tap NewFile.png\nalert txt\ntype hello\n", "  1 | hello",
         "tap Action\nalert Save\nalert OK memo txt\n", "The file could not be saved.\\n", "memo.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path folder = platform::Container::documents() / "Papers";
        fixtures::writeText(folder / "notes.txt", "first line\n");
        // The folder goes (another application, a peer over Wi-Fi) once the text is on screen; the
        // program reads the save only then.
        AppRunOptions options;
        options.input = "alert OK\ntap 1.1\n" + c.open;
        options.signalWhen = c.typed;
        options.whileRunning = [&](const std::string&, const std::string&) { fs::remove_all(folder); };
        options.inputOnceSeen = c.save;
        AppRun r = runAppWith({"--home", container.home().string()}, options);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const std::string last = c.save.substr(c.save.rfind('\n', c.save.size() - 2) + 1);
        const std::string told = transcriptAfter(r.output, last.substr(0, last.size() - 1));
        EXPECT_NE(told.find("Alert \"PhotoZelto\"\n  \"" + c.said), std::string::npos) << told << "\n" << r.output;
        EXPECT_EQ(told.find("The original file is unchanged"), std::string::npos) << told;
        EXPECT_NE(told.find("A copy of your text was kept as \\\"" + c.copy + "\\\""), std::string::npos) << told;
        EXPECT_FALSE(fs::exists(folder));
    }
}

namespace {
// The text of a user's report: UTF-8 with one byte that is not, of an odd length (1517 bytes).
std::string damagedUTF8Text() {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "日本語のテキスト。";
    text += "\nbad \xFF\n";
    for (int i = 0; i < 20; ++i) text += "Grüße ";
    return text;
}
}  // namespace

TEST(EditorConsoleEndToEnd, TextsOpenInTheirCharsetAndADamagedUTF8TextAsUTF8) {
    std::string japaneseLines;
    for (int i = 0; i < 8; ++i) japaneseLines += "これは日本語のテキストです。今日はとても良い天気ですね。\n";
    const auto utf16 =
        EncodingUtil::encode(japaneseLines, EncodingUtil::convertStringToNSStringEncoding(std::string("UTF-16LE")));
    ASSERT_TRUE(utf16);
    const struct {
        const char* what;
        std::string bytes;
        const char* firstLine;  // the start of the first line the editor shows
    } cases[] = {
        // Read as windows-1252 before, and as UTF-16BE at an even length.
        {"UTF-8, a bad byte, odd length", damagedUTF8Text(), "  1 | 日本語のテキスト。日本語のテキスト。"},
        {"UTF-8, a bad byte, even length", damagedUTF8Text() + "!", "  1 | 日本語のテキスト。日本語のテキスト。"},
        // Its zero bytes passed for windows-1252 control characters.
        {"UTF-16LE without a byte-order mark", std::string(utf16->begin(), utf16->end()),
         "  1 | これは日本語のテキストです。今日は"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        fixtures::writeText(platform::Container::documents() / "Papers" / "text.txt", c.bytes);
        AppRun r = runApp({"--home", container.home().string()}, "tap 1.1\ntap text.txt\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(transcriptAfter(r.output, "wait idle").find(c.firstLine), std::string::npos) << r.output;
    }
}

TEST(EditorConsoleEndToEnd, UTF8ChosenAsTheEncodingAlwaysReadsTheText) {
    TestContainer c;
    // Latin-1: detected as such, not UTF-8.
    fixtures::writeText(platform::Container::documents() / "Papers" / "menu.txt", "caf\xE9 au lait\n");
    AppRun r = runApp({"--home", c.home().string()},
                      "tap 1.1\ntap menu.txt\nwait idle\ntap Action\nalert \"Change Encoding\"\n"
                      "scroll down\nscroll down\ntap \"Unicode (UTF-8)(UTF-8)\"\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("  1 | café au lait"), std::string::npos) << r.output;
    // Before, a reading in UTF-8 that met the byte fell back to detection, and showed Latin-1 again.
    EXPECT_NE(transcriptAfter(r.output, "tap \"Unicode (UTF-8)(UTF-8)\"").find("  1 | caf\uFFFD au lait"),
              std::string::npos)
        << r.output;
}

TEST(EditorConsoleEndToEnd, ADamagedUTF8TextIsSavedIntactAndTheSaveSaysWhereTheOriginalIsKept) {
    const std::string original = damagedUTF8Text();
    ASSERT_EQ(original.size(), 1517u);
    // Backups on: the copy made at opening keeps the original, the text saved goes to the next name.
    // Off: a copy is made before the save all the same, and nothing else is kept.
    const struct {
        bool backups;
        std::vector<std::string> kept;
    } cases[] = {{true, {"mixed 2.txt", "mixed.txt"}}, {false, {"mixed.txt"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backups ? "backups on" : "backups off");
        TestContainer container;
        const fs::path folder = platform::Container::documents() / "Papers";
        fixtures::writeText(folder / "mixed.txt", original);
        EditorBakSettings::saveSystemEditorAutoBak(c.backups);
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        AppRun r = runApp({"--home", container.home().string()},
                          "tap 1.1\ntap mixed.txt\nwait idle\ntap Edit\nselect 1:1\ntype \"edited \"\n"
                          "tap Action\nalert Save\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        // Every character but the bad byte is as it was, and the edit is there: the file is no
        // longer read as windows-1252 and written back as UTF-8 of that.
        EXPECT_EQ(fixtures::readText(folder / "mixed.txt"), "edited " + platform::Utf::sanitizeUtf8(original));
        const fs::path backups = platform::Container::documents() / "Text files bak";
        EXPECT_EQ(fixtures::namesIn(backups), c.kept);
        EXPECT_EQ(fixtures::readText(backups / "mixed.txt"), original) << "the file as it was, bad byte and all";
        EXPECT_NE(transcriptAfter(r.output, "alert Save")
                      .find("Some bytes of \\\"mixed.txt\\\" were not text and were saved as \uFFFD. The file as "
                            "it was is kept as \\\"mixed.txt\\\" in the folder \\\"Text files bak\\\""),
                  std::string::npos)
            << r.output;
    }
}
