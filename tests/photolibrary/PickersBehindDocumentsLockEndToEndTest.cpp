// PickersBehindDocumentsLockEndToEndTest.cpp — in the built program, through the console: the
// pickers that open on the root of Documents ("Move To...", "Copy To..." and the folder picker of
// "Extract To...") while the local documents are locked. The archives lying in the root are what
// that lock guards: the picker asks the local documents' password (the prompt the album list's
// "Documents" row puts up) as it opens, and lists the archives only once it was given. Refused
// (Cancel, a wrong password), it lists the folders without them, and nothing of them can be
// tapped; given, it lists them and opens them as before, and the pickers it opens reach them too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// A picker that opens on the root of Documents, as a person reaches it from the folder
// "Text files bak": `reach` first, then `open`.
struct RootPicker {
    const char* what;
    const char* reach;
    const char* open;
    bool opensArchives;  // a tap on an archive offers its sheet ("View File", "Extract To...")
};

const RootPicker kRootPickers[] = {
    {"Move To...", "hold note.txt", "alert \"Move To...\"", true},
    {"Copy To...", "hold note.txt", "alert \"Copy To...\"", true},
    {"the folder picker of Extract To...", "tap held.zip", "alert \"Extract To...\"", false},
};

std::string openingOf(const RootPicker& picker) { return std::string(picker.reach) + "\n" + picker.open + "\n"; }

// How the console echoes "alert OK <password>": one dot per character.
std::string pickerPasswordEcho(const std::string& password) {
    std::string echo = "alert OK ";
    for (size_t i = 0; i < password.size(); ++i) echo += "\u2022";
    return echo;
}

// The root of Documents: a folder with a note and an archive of its own, and an archive lying in
// the root (one of the local documents), locked with "pw" when `locked`.
void layOutDocumentsWithArchive(bool locked) {
    const fs::path docs = platform::Container::documents();
    fixtures::writeText(docs / "Text files bak" / "note.txt", "note");
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "Text files bak" / "held.zip").string(), {{"held.txt", "held"}}));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "secret.zip").string(), {{"secret.txt", "the secret"}}));
    if (locked) {
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / FileManagerUtil::kLocalDocumentName).string(), "pw"));
    }
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
}

constexpr const char* kDocumentsPrompt = "Alert \"Documents\" #2012";
constexpr const char* kArchiveRow = "\"secret.zip\"";
constexpr const char* kFolderRow = "\"Text files bak\"";

}  // namespace

TEST(PickersBehindDocumentsLockEndToEnd, TheRootsArchivesShowOnlyAfterTheLocalDocumentsPassword) {
    for (const auto& picker : kRootPickers) {
        SCOPED_TRACE(picker.what);
        TestContainer container;
        layOutDocumentsWithArchive(true);
        const std::string open = openingOf(picker);
        // Opened three times: the password refused (Cancel), wrong, then given. Line 5 taps the
        // archive the refused picker does not list.
        std::string script = "tap \"Text files bak\"\n" + open + "alert Cancel\ntap secret.zip\ntap Cancel\n" + open +
                             "alert OK wrong\nalert OK\ntap Cancel\n" + open + "alert OK pw\n";
        if (picker.opensArchives)
            script += "tap secret.zip\nalert \"Extract To...\"\ntap Cancel\ntap secret.zip\nalert \"View File\"\n";
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;

        // Each time the picker opens, it asks the password before anything it guards is listed.
        size_t from = 0;
        for (int time = 0; time < 3; ++time) {
            const size_t echo = r.output.find("> " + std::string(picker.open) + "\n", from);
            ASSERT_NE(echo, std::string::npos) << time << "\n" << r.output;
            const std::string shown = transcriptAfter(r.output, picker.open, echo);
            EXPECT_NE(shown.find(kDocumentsPrompt), std::string::npos) << time << "\n" << shown;
            EXPECT_NE(shown.find(kFolderRow), std::string::npos) << time << "\n" << shown;
            EXPECT_EQ(shown.find(kArchiveRow), std::string::npos) << time << "\n" << shown;
            from = echo + 1;
        }
        // Refused: the folders without the archive, which no tap reaches.
        for (const std::string& refusal : {std::string("alert Cancel"), std::string("alert OK")}) {
            const std::string after = transcriptAfter(r.output, refusal);
            EXPECT_NE(after.find(kFolderRow), std::string::npos) << refusal << "\n" << after;
            EXPECT_EQ(after.find(kArchiveRow), std::string::npos) << refusal << "\n" << after;
        }
        EXPECT_NE(transcriptAfter(r.output, pickerPasswordEcho("wrong")).find("The password is incorrect."),
                  std::string::npos)
            << r.output;
        // The only failed command is that tap.
        const size_t failed = r.output.find("error:");
        EXPECT_EQ(failed, r.output.find("error: line 5: nothing titled \"secret.zip\"")) << r.output;
        EXPECT_EQ(r.output.find("error:", failed + 1), std::string::npos) << r.output;

        // Given: the archive is listed and opens as before.
        const size_t givenAt = r.output.find("> " + pickerPasswordEcho("pw") + "\n");
        const std::string given = transcriptAfter(r.output, pickerPasswordEcho("pw"));
        EXPECT_NE(given.find(kArchiveRow), std::string::npos) << given;
        EXPECT_EQ(given.find(kDocumentsPrompt), std::string::npos) << given;
        if (picker.opensArchives) {
            // The folder picker it opens stands for it: no second question, the archive listed.
            const std::string folderPicker = transcriptAfter(r.output, "alert \"Extract To...\"", givenAt);
            EXPECT_NE(folderPicker.find(kArchiveRow), std::string::npos) << folderPicker;
            EXPECT_EQ(folderPicker.find(kDocumentsPrompt), std::string::npos) << folderPicker;
            const std::string viewed = transcriptAfter(r.output, "alert \"View File\"");
            EXPECT_NE(viewed.find("\"secret.txt\""), std::string::npos) << viewed;
        }
    }
}

TEST(PickersBehindDocumentsLockEndToEnd, WithTheLocalDocumentsUnlockedThePickersListTheArchivesUnasked) {
    for (const auto& picker : kRootPickers) {
        SCOPED_TRACE(picker.what);
        TestContainer container;
        layOutDocumentsWithArchive(false);
        std::string script = "tap \"Text files bak\"\n" + openingOf(picker);
        if (picker.opensArchives) script += "tap secret.zip\nalert \"View File\"\n";
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("#2012"), std::string::npos) << r.output;
        const std::string shown = transcriptAfter(r.output, picker.open);
        EXPECT_NE(shown.find(kArchiveRow), std::string::npos) << shown;
        EXPECT_NE(shown.find(kFolderRow), std::string::npos) << shown;
        if (picker.opensArchives) {
            EXPECT_NE(transcriptAfter(r.output, "alert \"View File\"").find("\"secret.txt\""), std::string::npos)
                << r.output;
        }
    }
}

TEST(PickersBehindDocumentsLockEndToEnd, LeavingTheApplicationTakesTheGivenPasswordBack) {
    TestContainer container;
    layOutDocumentsWithArchive(true);
    const RootPicker& picker = kRootPickers[1];
    const std::string open = openingOf(picker);
    AppRun r = runApp({"--home", container.home().string()},
                      "tap \"Text files bak\"\n" + open + "alert OK pw\nbackground\nforeground\ntap Cancel\n" + open);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, pickerPasswordEcho("pw")).find(kArchiveRow), std::string::npos) << r.output;
    // Whoever holds the device next finds the picker without what the password opened...
    for (const char* command : {"background", "foreground"}) {
        const std::string shown = transcriptAfter(r.output, command);
        EXPECT_NE(shown.find(kFolderRow), std::string::npos) << command << "\n" << shown;
        EXPECT_EQ(shown.find(kArchiveRow), std::string::npos) << command << "\n" << shown;
    }
    // ...and the picker opened again asks it again.
    const std::string reopened = transcriptAfter(r.output, picker.open, r.output.find("> foreground"));
    EXPECT_NE(reopened.find(kDocumentsPrompt), std::string::npos) << reopened;
    EXPECT_EQ(reopened.find(kArchiveRow), std::string::npos) << reopened;
}
