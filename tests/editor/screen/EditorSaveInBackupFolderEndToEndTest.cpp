// EditorSaveInBackupFolderEndToEndTest.cpp — saving in the folder that keeps the editor's backups,
// as a person types it, beside the same steps in an ordinary folder, with backups on and off: a new
// text is written once under the name chosen and the editor closes, and a text whose bytes were
// partly not text is saved while the alert names a copy that holds it as it was, byte for byte; a
// new text that cannot be written says so and stays on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/settings/EditorBakSettings.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBackupFolderName = "Text files bak";

// Where the steps are taken: the backup folder itself, or an album of the user's.
struct SaveFolderCase {
    const char* what;
    const char* album;
    bool isBackupFolder;
};
const SaveFolderCase kSaveFolders[] = {
    {"in the backup folder", kBackupFolderName, true},
    {"in an ordinary folder", "Papers", false},
};

fs::path backupFolderPath() { return platform::Container::documents() / kBackupFolderName; }

// Both albums exist, and the backup switch is as the case has it, before the program starts.
void prepareSaveFolders(bool backups) {
    fs::create_directories(backupFolderPath());
    fs::create_directories(platform::Container::documents() / "Papers");
    EditorBakSettings::saveSystemEditorAutoBak(backups);
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
}

// The editor has closed and the folder's list shows, with no alert left open.
void expectBackInTheList(const std::string& shown, const std::string& name) {
    EXPECT_EQ(shown.find("TextView"), std::string::npos) << "the editor is still open\n" << shown;
    EXPECT_EQ(shown.find("Alert"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"" + name + "\""), std::string::npos) << shown;
}

// The name the alert gives as the copy that keeps the file as it was; "" when it names none.
std::string copyNamedByAlert(const std::string& shown) {
    const std::string before = "The file as it was is kept as \\\"";
    const size_t at = shown.find(before);
    if (at == std::string::npos) return {};
    const size_t from = at + before.size();
    const size_t to = shown.find("\\\"", from);
    return to == std::string::npos ? std::string() : shown.substr(from, to - from);
}

}  // namespace

TEST(EditorConsoleEndToEnd, ANewTextIsSavedOnceUnderItsNameAndTheEditorCloses) {
    // The two ways a new text is saved: Save from the menu (which asks a name first), and Cancel
    // answered with OK to the question about changes (the name the editor gave it).
    const struct {
        const char* what;
        const char* steps;
        const char* saved;
    } ways[] = {
        {"Save, named", "tap Action\nalert Save\nalert OK memo txt\n", "memo.txt"},
        {"Cancel, then save the changes", "tap Cancel\nalert OK\n", "Untitle.txt"},
    };
    for (const auto& folder : kSaveFolders) {
        for (const bool backups : {true, false}) {
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(folder.what) + (backups ? ", backups on, " : ", backups off, ") + way.what);
                TestContainer container;
                prepareSaveFolders(backups);
                AppRun r = runApp({"--home", container.home().string()},
                                  std::string("tap \"") + folder.album +
                                      "\"\ntap NewFile.png\nalert txt\ntype \"hello\"\n" + way.steps + "wait idle\n");
                ASSERT_FALSE(r.timedOut) << r.output;
                EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
                expectBackInTheList(transcriptAfter(r.output, "wait idle"), way.saved);
                // Before, in the backup folder the backup took the name first, so the save found
                // every name taken in turn: a hundred copies, nothing saved, nothing said.
                EXPECT_EQ(r.errors.find("cannot write"), std::string::npos) << r.errors;
                const fs::path saveFolder = platform::Container::documents() / folder.album;
                EXPECT_EQ(fixtures::namesIn(saveFolder), std::vector<std::string>{way.saved});
                EXPECT_EQ(fixtures::readText(saveFolder / way.saved), "hello");
                // Elsewhere the text saved is also kept in the backup folder when backups are on;
                // in the backup folder the file saved is that copy.
                if (!folder.isBackupFolder) {
                    const std::vector<std::string> kept =
                        backups ? std::vector<std::string>{way.saved} : std::vector<std::string>{};
                    EXPECT_EQ(fixtures::namesIn(backupFolderPath()), kept);
                    if (backups) {
                        EXPECT_EQ(fixtures::readText(backupFolderPath() / way.saved), "hello");
                    }
                }
            }
        }
    }
}

TEST(EditorConsoleEndToEnd, ASaveOverBytesThatWereNotTextNamesACopyHoldingTheFileAsItWas) {
    std::string original;
    for (int i = 0; i < 50; ++i) original += "日本語のテキスト。";
    original += "\nbad \xFF\n";
    for (int i = 0; i < 20; ++i) original += "Grüße ";
    for (const auto& folder : kSaveFolders) {
        for (const bool backups : {true, false}) {
            SCOPED_TRACE(std::string(folder.what) + (backups ? ", backups on" : ", backups off"));
            TestContainer container;
            prepareSaveFolders(backups);
            const fs::path saveFolder = platform::Container::documents() / folder.album;
            fixtures::writeText(saveFolder / "t.txt", original);
            AppRun r = runApp({"--home", container.home().string()},
                              std::string("tap \"") + folder.album +
                                  "\"\ntap t.txt\nwait idle\ntap Edit\nselect 1:1\ntype \"edited \"\n"
                                  "tap Action\nalert Save\nwait idle\n");
            ASSERT_FALSE(r.timedOut) << r.output;
            EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
            const std::string edited = "edited " + platform::Utf::sanitizeUtf8(original);
            EXPECT_EQ(fixtures::readText(saveFolder / "t.txt"), edited);
            // Before, in the backup folder the alert named the file just written over, and the
            // original was nowhere.
            const std::string told = transcriptAfter(r.output, "alert Save");
            EXPECT_NE(told.find("Some bytes of \\\"t.txt\\\" were not text and were saved as \uFFFD."),
                      std::string::npos)
                << told;
            const std::string copy = copyNamedByAlert(told);
            ASSERT_FALSE(copy.empty()) << told;
            EXPECT_FALSE(folder.isBackupFolder && copy == "t.txt") << "the alert names the file saved";
            EXPECT_EQ(fixtures::readText(backupFolderPath() / copy), original) << copy;
            // The copy of the original, and in an ordinary folder with backups on the text saved;
            // nothing else.
            const std::vector<std::string> kept = folder.isBackupFolder || backups
                                                      ? std::vector<std::string>{"t 2.txt", "t.txt"}
                                                      : std::vector<std::string>{"t.txt"};
            EXPECT_EQ(fixtures::namesIn(backupFolderPath()), kept);
            if (!folder.isBackupFolder && backups) {
                EXPECT_EQ(fixtures::readText(backupFolderPath() / "t 2.txt"), edited);
            }
            const std::string afterSave = transcriptAfter(r.output, "wait idle", r.output.find("alert Save"));
            EXPECT_EQ(afterSave.find("TextView"), std::string::npos) << "the editor is still open\n" << afterSave;
        }
    }
}

TEST(EditorConsoleEndToEnd, ANewTextThatCannotBeWrittenSaysSoAndStaysOnScreen) {
    for (const auto& folder : kSaveFolders) {
        SCOPED_TRACE(folder.what);
        TestContainer container;
        prepareSaveFolders(true);
        const fs::path saveFolder = platform::Container::documents() / folder.album;
        testfaults::ReadOnlyFolder readOnly(saveFolder);
        if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
        AppRun r = runApp({"--home", container.home().string()},
                          std::string("tap \"") + folder.album +
                              "\"\ntap NewFile.png\nalert txt\ntype \"hello\"\ntap Action\nalert Save\n"
                              "alert OK memo txt\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const std::string shown = transcriptAfter(r.output, "wait idle");
        EXPECT_NE(shown.find("The file could not be saved."), std::string::npos) << shown;
        EXPECT_NE(shown.find("  1 | hello"), std::string::npos) << "the text stays on screen\n" << shown;
        EXPECT_TRUE(fixtures::namesIn(saveFolder).empty());
        // Elsewhere the text is kept in the backup folder, once.
        if (!folder.isBackupFolder) {
            EXPECT_NE(shown.find("A copy of your text was kept as \\\"memo.txt\\\""), std::string::npos) << shown;
            EXPECT_EQ(fixtures::namesIn(backupFolderPath()), std::vector<std::string>{"memo.txt"});
        }
    }
}
