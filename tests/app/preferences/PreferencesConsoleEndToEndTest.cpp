// PreferencesConsoleEndToEndTest.cpp — the switches of the Preferences tab and of its
// Authentication screen, flipped from a console script as a user would, and stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "app/lock/TouchIDSettings.h"
#include "app/preferences/ImageSlideUtil.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

TEST(PreferencesConsoleEndToEnd, EverySwitchFlipsAndIsStored) {
    TestContainer c;
    // Touch ID on the device, so that the Authentication screen shows its switch.
    const std::string script =
        "tab Settings\nswitch Repeat\nswitch \"Lock Orientation\" on\nswitch 5 on\n"
        "tap Authentication\nswitch \"Open Without Passcode\"\nswitch 2.4 off\nswitch\n";
    AppRun r = runApp({"--home", c.home().string(), "--touch-id", "approve"}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "the last switch named none\n" << r.errors;
    EXPECT_NE(r.errors.find("1 command(s) failed, on line(s) 8"), std::string::npos) << r.errors;
    EXPECT_NE(r.output.find("  1.3) Cell \"Repeat\"\n    Switch [on]\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  2.2) Cell \"Lock Orientation\"\n    Switch [on]\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("> switch 5 on\n"), std::string::npos);
    EXPECT_EQ(r.output.find("> switch 5 on\nerror"), std::string::npos) << "already on: nothing to do, no error";
    EXPECT_NE(r.output.find("> switch\nerror: line 8: which switch? name its row or #TAG\n"), std::string::npos)
        << r.output;

    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
    EXPECT_TRUE(ImageSlideUtil::isRepeatShow());
    EXPECT_TRUE(CommonUtil::isLockOrientation());
    EXPECT_TRUE(LoginPasswordUtil::getAutoLogin()) << "no lock password: the switch stores at once";
    EXPECT_FALSE(TouchIDSettings::isTouchIDAuthentication());

    // The next launch shows what was stored.
    r = runApp({"--home", c.home().string(), "--touch-id", "approve"}, "tab 3\ntap Authentication\n");
    EXPECT_NE(
        r.output.find("Cell \"Open Without Passcode\" | \"When on, the app opens without asking for the passcode.\"\n"
                      "    Switch [on]\n  2.4) Cell \"Touch ID Authentication\"\n    Switch [off]\n"),
        std::string::npos)
        << r.output;
}

// The settings cannot be written (made read-only the way the suite makes unwritable places): each
// switch and button of the Authentication screen says so with the alert of the password save, the
// switches show what is stored, and what is stored (on disk too) is what was there: the next launch
// still opens without the passcode, as the screen showed.
TEST(PreferencesConsoleEndToEnd, SavesOfTheAuthenticationScreenThatCannotBeWrittenSaySoAndChangeNothing) {
    TestContainer c;
    const std::string album = (platform::Container::documents() / ".Secret").string();
    std::filesystem::create_directories(album);
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(album, "pw"));
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
    ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(true));
    ASSERT_TRUE(TouchIDSettings::saveTouchIDAuthentication(true));
    auto& defaults = platform::UserDefaults::standard();
    const auto file = defaults.filePath();
    const std::string script =
        "tab Settings\ntap Authentication\n"
        "switch \"Open Without Passcode\"\nalert OK\n"
        "switch \"Touch ID Authentication\"\nalert OK\n"
        "tap \"Clear directory password\"\nalert OK lock\nalert OK\nscreen\n";
    AppRun r;
    {
        testfaults::ReadOnlyFolder readOnly(file.parent_path());
        if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
        r = runApp({"--home", c.home().string(), "--touch-id", "approve"}, script);
    }
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "every command ran; the settings could not be written at the end either\n"
                             << r.errors << r.output;
    EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors;
    const std::string failure = "The authentication settings were not saved; nothing was changed.";
    for (const char* step : {"switch \"Open Without Passcode\"", "switch \"Touch ID Authentication\"",
                             "alert OK \u2022\u2022\u2022\u2022"}) {
        const std::string shown = transcriptAfter(r.output, step);
        EXPECT_NE(shown.find(failure), std::string::npos) << step << "\n" << r.output;
    }
    const std::string last = transcriptAfter(r.output, "screen");
    EXPECT_NE(last.find("Cell \"Open Without Passcode\" | \"When on, the app opens without asking for the passcode.\"\n"
                        "    Switch [on]\n  2.4) Cell \"Touch ID Authentication\"\n    Switch [on]\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(last.find("Clear directory password"), std::string::npos) << "the item passwords are all there";

    defaults.open(file);
    EXPECT_TRUE(LoginPasswordUtil::getAutoLogin());
    EXPECT_TRUE(TouchIDSettings::isTouchIDAuthentication());
    EXPECT_TRUE(FileManagerUtil::isPasswordFile(album));
    r = runApp({"--home", c.home().string()}, "screen\n");
    EXPECT_EQ(r.output.find("Passcode Lock"), std::string::npos) << "opens as the screen showed\n" << r.output;
}

// The settings cannot be written (no space left where they are kept, or a folder that refuses
// writes): each switch of the Preferences tab says so in an alert and shows what was kept, and the
// next launch shows the same.
TEST(PreferencesConsoleEndToEnd, ASwitchWhoseSettingCannotBeSavedSaysSoAndShowsWhatWasKept) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "no space" : "read-only");
        TestContainer c;
        const auto folder = platform::UserDefaults::standard().filePath().parent_path();
        std::filesystem::create_directories(folder);
        const std::string script =
            "tab Settings\nswitch Repeat\nalert OK\nswitch \"Lock Orientation\"\nalert OK\nscreen\n";
        AppRun r;
        {
            std::unique_ptr<testfaults::FullFolder> noSpace;
            std::unique_ptr<testfaults::ReadOnlyFolder> readOnly;
            if (full) {
                // Only a real small file system: a lowered file-size limit would reach the program
                // as a signal, not as a full disk.
                noSpace = std::make_unique<testfaults::FullFolder>(folder, 64 * 1024);
                if (!noSpace->mounted()) continue;
                std::ofstream filler(folder / "filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
            } else {
                readOnly = std::make_unique<testfaults::ReadOnlyFolder>(folder);
                if (!readOnly->effective()) GTEST_SKIP() << readOnly->whyNot();
            }
            r = runApp({"--home", c.home().string()}, script);
        }
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors << r.output;
        const std::string failure = "The setting could not be saved; it stays as it was.";
        for (const char* step : {"switch Repeat", "switch \"Lock Orientation\""})
            EXPECT_NE(transcriptAfter(r.output, step).find(failure), std::string::npos) << step << "\n" << r.output;
        const std::string last = transcriptAfter(r.output, "screen");
        EXPECT_NE(last.find("Cell \"Repeat\"\n    Switch [off]\n"), std::string::npos) << r.output;
        EXPECT_NE(last.find("Cell \"Lock Orientation\"\n    Switch [off]\n"), std::string::npos) << r.output;

        r = runApp({"--home", c.home().string()}, "tab Settings\n");
        EXPECT_NE(r.output.find("Cell \"Repeat\"\n    Switch [off]\n"), std::string::npos) << r.output;
    }
}
