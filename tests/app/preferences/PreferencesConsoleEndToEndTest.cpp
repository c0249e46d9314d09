// PreferencesConsoleEndToEndTest.cpp — the switches of the Preferences tab and of its
// Authentication screen, flipped from a console script as a user would, and stored.
#include <gtest/gtest.h>

#include <string>

#include "AppRunner.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "TestContainer.h"
#include "app/lock/TouchIDSettings.h"
#include "app/preferences/ImageSlideUtil.h"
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
