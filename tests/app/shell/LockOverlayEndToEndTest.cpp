// LockOverlayEndToEndTest.cpp — the program with its lock up, driven through console scripts as
// someone who does not know the password would: nothing of the screens under the login screen can
// be seen or touched, and an alert left open when the lock came up waits behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {
const char* const kLockScreen =
    "Image Background.png\n"
    "Table (grouped)\n"
    "  Section \"Passcode Lock\"\n"
    "  1) Cell \"Password\"\n";
}  // namespace

TEST(LockOverlayEndToEnd, NothingUnderTheLockCanBeSeenOrTouched) {
    TestContainer c;
    const std::string docs = platform::Container::documents().string();
    fs::create_directories(docs + "/.Secret");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(docs + "/.Secret", "pw"));
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    // Unlock, leave the album's password question open, and go away and back: the lock comes up
    // in front of the question.
    const std::string script =
        "type lock\ntap Login\ntap Secret\nbackground\nforeground\n"
        "tab 3\ntab Settings\nback\ntap Secret\ntap Cancel\nswitch Repeat\nswitch\nswipe 1\nswipe 1 left\nalert OK "
        "pw\ntype pw\nscreen\n"
        "tap Login\nalert OK\n"
        "type lock\ntap Login\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "the refused commands failed\n" << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "tap Secret").find("Alert \"Secret\" #2012"), std::string::npos) << r.output;

    const std::string locked = transcriptAfter(r.output, "foreground");
    EXPECT_NE(locked.find(kLockScreen), std::string::npos) << r.output;
    for (const char* hidden : {"Alert", "Tabs:", "Nav:", "Secret", "Albums"})
        EXPECT_EQ(locked.find(hidden), std::string::npos) << hidden << " shows under the lock:\n" << locked;

    const std::pair<const char*, const char*> refused[] = {
        {"tab 3", "error: line 6: there is no tab bar"},
        {"tab Settings", "error: line 7: there is no tab bar"},
        {"back", "error: line 8: there is no back button"},
        {"tap Secret", "error: line 9: nothing titled \"Secret\" takes a tap"},
        {"tap Cancel", "error: line 10: nothing titled \"Cancel\" takes a tap"},
        {"switch Repeat", "error: line 11: there is no switch at Repeat"},
        {"switch", "error: line 12: there is no switch on the screen"},
        // The lock's rows delete nothing: no Delete button is offered.
        {"swipe 1", "error: line 13: row 1 cannot be deleted by a swipe"},
        // No field to be seen: what was meant for one is not shown.
        {"alert OK \u2022\u2022", "error: line 15: there is no alert"},
    };
    for (auto [command, error] : refused)
        EXPECT_EQ(transcriptAfter(r.output, command, r.output.find("> foreground")),
                  "> " + std::string(command) + "\n" + error)
            << r.output;
    // Typing goes to the lock's own field (the question's field behind it takes nothing); the
    // lock's own answer shows in front of it.
    const std::string typed = transcriptAfter(r.output, "screen");
    EXPECT_NE(typed.find("  1) Cell \"Password\"\n    TextField \"\u2022\u2022\" (editing)\n  2) Cell \"\"\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(typed.find("Alert"), std::string::npos);
    EXPECT_EQ(typed.find("Delete"), std::string::npos) << "a swipe left on the lock's row shows no Delete button";
    EXPECT_NE(transcriptAfter(r.output, "tap Login", r.output.find("> screen")).find("\"The password is incorrect.\""),
              std::string::npos)
        << r.output;

    // Unlocked (here with the lock password), the question is back where it was.
    const std::string unlocked = transcriptAfter(r.output, "tap Login", r.output.find("> alert OK\n"));
    EXPECT_NE(unlocked.find("Alert \"Secret\" #2012\n  TextField [Password]"), std::string::npos) << r.output;
    EXPECT_NE(unlocked.find("Tabs: [*Photos*]"), std::string::npos) << r.output;
}

// A locked album and the locked local documents, each opened with its password, are covered when
// the program comes back from the background: the login screen names what it guards, shows nothing
// of it, and opens with that password.
TEST(LockOverlayEndToEnd, ALockedAlbumAndTheLockedLocalDocumentsAreCoveredOnTheirReturn) {
    TestContainer c;
    const std::string docs = platform::Container::documents().string();
    fs::create_directories(docs + "/.Secret");
    { std::ofstream(docs + "/box.zip") << "PK\x05\x06" << std::string(18, '\0'); }
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(docs + "/.Secret", "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(docs + "/PhotoZelto_Local_Document", "dp"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const struct {
        const char* row;
        const char* password;
        const char* header;
        const char* hidden;  // what the screen under the lock shows
    } cases[] = {
        {"Secret", "pw", "  Section \"/Secret\"\n", "Secret(0)"},
        {"Documents", "dp", "  Section \"/Documents\"\n", "box"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        const std::string script = "tap " + std::string(k.row) + "\nalert OK " + k.password +
                                   "\nbackground\nforeground\ntype " + k.password + "\ntap Login\n";
        AppRun r = runApp({"--home", c.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        // The console echoes what goes into a secure field as dots.
        std::string dots;
        for (size_t i = 0; k.password[i]; ++i) dots += "\u2022";
        EXPECT_NE(transcriptAfter(r.output, "alert OK " + dots).find(k.hidden), std::string::npos) << r.output;
        const std::string locked = transcriptAfter(r.output, "foreground");
        EXPECT_NE(locked.find(k.header), std::string::npos) << r.output;
        EXPECT_EQ(locked.find(k.hidden), std::string::npos) << k.hidden << " shows under the lock:\n" << locked;
        EXPECT_NE(transcriptAfter(r.output, "tap Login").find(k.hidden), std::string::npos) << r.output;
    }
}
