// SettingsLoginPasswordTest.cpp — the Authentication screen driven as a user would: storing the
// passwords, the mismatch alerts, and the proof alerts 1024 (lock password change), 1025 (removing
// item passwords) and 1026 (automatic login), with Touch ID absent, approving and denying.
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "FileSystemFaults.h"
#include "PreferencesScreens.h"
#include "app/lock/TouchIDSettings.h"
#include "app/preferences/SettingsLoginPassword.h"
#include "app/screens/AppTableViewController.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Switch.h"

using namespace platform;
using namespace platform::ui;
using Auth = platform::LocalAuthentication;

namespace {

// SwitchedOff: the device has Touch ID and would approve, but the user switched it off.
enum class Sensor { None, Approve, Deny, SwitchedOff };

// Drives the Authentication screen above a plain root screen. open() builds the stack, the typing
// helpers fill the fields, pressDone() submits, and alert(), answer() and popped() tell how the
// screen reacted. sensor() has to run before open() where a test depends on Touch ID.
struct SettingsLoginPasswordTest : PreferencesScreens {
    void SetUp() override {
        PreferencesScreens::SetUp();
        // The simulated Touch ID is shared by the whole process, so it is reset before and after
        // each test to keep one test's answer out of the next.
        Auth::reset();
    }
    void TearDown() override {
        Auth::reset();
        PreferencesScreens::TearDown();
    }
    // Resetting first also clears the evaluation count and the last reason, so each table case
    // counts only its own prompts.
    static void sensor(Sensor s) {
        Auth::reset();
        TouchIDSettings::saveTouchIDAuthentication(s != Sensor::SwitchedOff);
        // After the reset no sensor is available, so None needs nothing more.
        if (s == Sensor::None) return;
        Auth::setAvailable(true);
        // SwitchedOff is set to approve as well: if the screen asked Touch ID in spite of the
        // user's choice, no password alert would appear and the case would fail.
        Auth::setAnswer(s == Sensor::Deny ? Auth::Answer::Deny : Auth::Answer::Approve);
    }
    // The screen pushed above a root, its rows laid out.
    void open() {
        // The root lies below the screen so that leaving it can be seen: popped() compares the top
        // of the stack with this object.
        root = AppTableViewController::instance();
        show(root);
        screen = SettingsLoginPassword::instance();
        nav->pushViewController(screen, false);
        // The driver has to be looking at the pushed screen's table, not the root's, before
        // anything is tapped.
        ASSERT_EQ(driver->table(), screen->tableView());
        ASSERT_TRUE(screen->localPwdTxt2());
    }
    // Replaces the whole content, so a field the screen has filled from the stored password ends
    // up with just the new text.
    void type(const std::shared_ptr<TextField>& field, const std::string& text) { field->replaceText(text); }
    // Takes the password and its confirmation separately, so that a mismatch can be typed.
    void typeLock(const std::string& a, const std::string& b) {
        type(screen->localPwdTxt1(), a);
        type(screen->localPwdTxt2(), b);
    }
    bool pressDone() { return driver->tapBarItem("Done"); }
    // Lets time pass first so that a pop under way can finish. It therefore moves the clock as
    // well as answering.
    bool popped() {
        driver->advance(1);
        return nav->topViewController() == root;
    }
    // Waits for the Touch ID answer to land (or for an alert).
    void settle() {
        // The Touch ID answer arrives later than the request. Once no reply is pending, the pump
        // lets the screen act on it, by storing or by showing the password alert.
        driver->runUntil([] { return Auth::pendingReplies() == 0; });
        driver->pump();
    }
    // Answers null when no alert is up, which the tests use as proof that none was needed.
    std::shared_ptr<AlertController> alert() {
        driver->pump();
        return driver->topAlert();
    }
    // Button 0 is Cancel and button 1 confirms. The password is typed in both cases, so a cancel
    // case shows that even the right password does nothing unless confirmed.
    void answer(const std::string& password, int64_t button) {
        ASSERT_TRUE(alert());
        ASSERT_TRUE(driver->typeIntoAlert(0, password));
        ASSERT_TRUE(driver->answerAlert(button));
        driver->pump();
    }
    // Looks the switch up in its row on each call, because the table may have rebuilt the cell
    // since the last one; a pointer kept from before could show an outdated state.
    std::shared_ptr<Switch> autoLoginSwitch() {
        screen->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<Switch>(screen->tableView()->cellForRowAtIndexPath({1, 2})->accessoryView());
    }
    std::shared_ptr<AppTableViewController> root;
    std::shared_ptr<SettingsLoginPassword> screen;
};

}  // namespace

// Opens the screen twice over the same stored Wi-Fi password, first without and then with Touch
// ID, which adds a fourth row to the second section.
TEST_F(SettingsLoginPasswordTest, RowsAndFieldsStartFromTheStoredSettings) {
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share"));
    // In this loop rows is the expected number of rows and hides the fixture's helper of the same
    // name.
    for (auto [s, rows] : {std::pair{Sensor::None, 3}, std::pair{Sensor::Approve, 4}}) {
        sensor(s);
        open();
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), rows);
        EXPECT_EQ(screen->wifiPwdTxt1()->text(), "share");
        EXPECT_EQ(screen->wifiPwdTxt2()->text(), "share");
        EXPECT_TRUE(screen->wifiPwdTxt1()->isSecureTextEntry());
        // The dump is what a user would see, so the stored text must not occur anywhere in it,
        // although text() of the fields still answers it.
        EXPECT_EQ(driver->dumpScreen().find("share"), std::string::npos) << "a password never shows";
        EXPECT_FALSE(screen->tableView()->tableFooterView()) << "no lock password, no clear button";
    }
}

// With no lock password stored there is nothing to prove, so Done stores both passwords at once
// and leaves.
TEST_F(SettingsLoginPasswordTest, NoLockPasswordYetStoresWithoutProof) {
    open();
    typeLock("1234", "1234");
    type(screen->wifiPwdTxt1(), "w");
    type(screen->wifiPwdTxt2(), "w");
    ASSERT_TRUE(pressDone());
    EXPECT_FALSE(alert());
    EXPECT_TRUE(popped());
    EXPECT_TRUE(LoginPasswordUtil::isSameLocalPassword("1234"));
    // A longer text with the right beginning must not pass: the whole password is compared.
    EXPECT_FALSE(LoginPasswordUtil::isSameLocalPassword("12345"));
    EXPECT_TRUE(LoginPasswordUtil::isSameWifiPassword("w"));
}

// Each case makes one pair differ and leaves the other as the screen filled it, so the message has
// to name the pair at fault.
TEST_F(SettingsLoginPasswordTest, MismatchedConfirmationsAlertAndStoreNothing) {
    const std::pair<bool, const char*> cases[] = {
        {true, "Wi-Fi The password and its confirmation do not match."},
        {false, "On This Device The password and its confirmation do not match."},
    };
    for (auto [wifi, text] : cases) {
        SCOPED_TRACE(text);
        open();
        if (wifi) {
            type(screen->wifiPwdTxt1(), "a");
            type(screen->wifiPwdTxt2(), "b");
        } else {
            typeLock("a", "b");
        }
        ASSERT_TRUE(pressDone());
        auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->message().value_or(""), text);
        ASSERT_TRUE(driver->answerAlert(0));
        EXPECT_FALSE(popped());
        // Neither password may be stored, whichever pair was wrong.
        EXPECT_FALSE(LoginPasswordUtil::isWifiPasswordSet());
        EXPECT_FALSE(LoginPasswordUtil::isLocalPasswordSet());
    }
}

// The lock fields are left as the screen filled them, which counts as no change to the lock
// password, so the current one is not asked for.
TEST_F(SettingsLoginPasswordTest, ChangingOnlyTheWifiPasswordNeedsNoProof) {
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
    open();
    type(screen->wifiPwdTxt1(), "new");
    type(screen->wifiPwdTxt2(), "new");
    ASSERT_TRUE(pressDone());
    EXPECT_FALSE(alert());
    EXPECT_TRUE(popped());
    EXPECT_TRUE(LoginPasswordUtil::isSameWifiPassword("new"));
    EXPECT_TRUE(LoginPasswordUtil::isSameLocalPassword("lock"));
}

// In each case the lock password is "lock" and the user empties both lock fields, which asks for
// its removal. The removal may happen only after Touch ID approves or the current password is
// entered.
TEST_F(SettingsLoginPasswordTest, Alert1024GuardsAChangeOfTheLockPassword) {
    struct Case {
        const char* what;
        Sensor sensor;
        bool alertShown;
        std::string typed;
        int64_t button;
        // removed and closes are separate because cancelling leaves the screen without removing
        // anything, while a wrong password removes nothing and keeps the screen open.
        bool removed, closes, errorShown;
    };
    const Case cases[] = {
        {"Touch ID approves: no alert", Sensor::Approve, false, "", 0, true, true, false},
        {"no Touch ID, right password", Sensor::None, true, "lock", 1, true, true, false},
        {"Touch ID denies, right password", Sensor::Deny, true, "lock", 1, true, true, false},
        {"wrong password: error, screen stays", Sensor::None, true, "nope", 1, false, false, true},
        {"cancel: leaves without storing", Sensor::Deny, true, "lock", 0, false, true, false},
        {"Touch ID switched off: the password is asked", Sensor::SwitchedOff, true, "lock", 1, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wrong-password case ends with its error alert still up; without the reset the next
        // case would find that one on top.
        AlertRegistry::shared().reset();
        // Stored anew for each case, since the cases that succeed remove it.
        ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
        sensor(c.sensor);
        open();
        typeLock("", "");
        ASSERT_TRUE(pressDone());
        // After a denial the password alert comes only once the reply has arrived, so looking for
        // it earlier would miss it.
        settle();
        auto a = alert();
        ASSERT_EQ(bool(a), c.alertShown);
        if (a) {
            EXPECT_EQ(a->tag(), SettingsLoginPassword::kOldPasswordAlertTag);
            EXPECT_EQ(a->title().value_or(""), "Enter the current passcode");
            EXPECT_EQ(a->alertViewStyle(), AlertViewStyle::SecureTextInput);
            EXPECT_EQ(a->buttonTitleAtIndex(0), "Cancel");
            answer(c.typed, c.button);
        }
        EXPECT_EQ(!LoginPasswordUtil::isLocalPasswordSet(), c.removed);
        auto error = alert();
        // With no alert the left side is already false, so one line covers both the cases that
        // expect the error and those that must not show it.
        EXPECT_EQ(error && error->message() == std::optional<std::string>("The password is incorrect."), c.errorShown);
        EXPECT_EQ(popped(), c.closes);
        // The reason is recorded only where the screen really asked. With the sensor absent or
        // switched off, the count of 0 shows that it went straight to the password.
        if (c.sensor == Sensor::Approve || c.sensor == Sensor::Deny) {
            EXPECT_EQ(Auth::lastReason(), "Touch ID Authentication");
        } else {
            EXPECT_EQ(Auth::evaluationCount(), 0u) << "Touch ID is not asked";
        }
    }
}

// The same proof as for the lock password, now asked when the automatic login switch is turned on.
// There is no Done here: the tap itself starts the proof.
TEST_F(SettingsLoginPasswordTest, Alert1026GuardsAutomaticLogin) {
    struct Case {
        const char* what;
        Sensor sensor;
        bool alertShown;
        std::string typed;
        int64_t button;
        bool autoLogin;
    };
    const Case cases[] = {
        {"Touch ID approves", Sensor::Approve, false, "", 0, true},
        {"Touch ID denies, right password", Sensor::Deny, true, "lock", 1, true},
        {"no Touch ID, wrong password", Sensor::None, true, "x", 1, false},
        {"no Touch ID, cancel", Sensor::None, true, "lock", 0, false},
        {"Touch ID switched off: the password is asked", Sensor::SwitchedOff, true, "lock", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertRegistry::shared().reset();
        // A tap flips the switch, so each case has to start from off for the tap to mean turning
        // it on.
        ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(false));
        ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
        sensor(c.sensor);
        open();
        ASSERT_TRUE(driver->tapView(autoLoginSwitch()));
        settle();
        auto a = alert();
        ASSERT_EQ(bool(a), c.alertShown);
        if (a) {
            EXPECT_EQ(a->tag(), SettingsLoginPassword::kAutoLoginAlertTag);
            answer(c.typed, c.button);
        }
        EXPECT_EQ(LoginPasswordUtil::getAutoLogin(), c.autoLogin);
        // The tap moves the switch before the proof is given, so after a wrong password or a
        // cancel it has to go back to off.
        EXPECT_EQ(autoLoginSwitch()->isOn(), c.autoLogin) << "the switch shows the stored state";
    }
}

TEST_F(SettingsLoginPasswordTest, AutoLoginWithoutALockPasswordAndTheTouchIDSwitchStoreAtOnce) {
    sensor(Sensor::Approve);
    open();
    ASSERT_TRUE(driver->tapView(autoLoginSwitch()));
    EXPECT_TRUE(LoginPasswordUtil::getAutoLogin());
    // Touch ID is available and would approve, yet it is not asked: without a lock password there
    // is nothing to guard.
    EXPECT_EQ(Auth::evaluationCount(), 0u);
    // Row 3 of this section exists only while Touch ID is available, which sensor(Approve)
    // arranged above.
    auto touch = std::dynamic_pointer_cast<Switch>(screen->tableView()->cellForRowAtIndexPath({1, 3})->accessoryView());
    ASSERT_TRUE(touch);
    EXPECT_TRUE(touch->isOn()) << "on for a fresh installation";
    ASSERT_TRUE(driver->tapView(touch));
    EXPECT_FALSE(TouchIDSettings::isTouchIDAuthentication());
}

// The clear button is the table's footer view. It needs both a lock password and a protected item,
// so the test creates a folder with a password first.
TEST_F(SettingsLoginPasswordTest, Alert1025RemovesEveryItemPassword) {
    const std::string album = FileUtil::documentDirectory() + "/.Locked";
    std::filesystem::create_directories(album);
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(album, std::string("item")));
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
    open();
    auto footer = std::dynamic_pointer_cast<Button>(screen->tableView()->tableFooterView());
    ASSERT_TRUE(footer) << "the clear button shows with a lock password and an item password";

    // The wrong password goes first: it must leave everything in place, so that the second round
    // still has a button to tap and a password to remove.
    for (auto [typed, removed] : {std::pair{"wrong", false}, std::pair{"lock", true}}) {
        SCOPED_TRACE(typed);
        AlertRegistry::shared().reset();
        // The footer is fetched again for each round and not taken from the pointer above, as the
        // table may have been given a new one.
        ASSERT_TRUE(driver->tapView(screen->tableView()->tableFooterView()));
        auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->tag(), SettingsLoginPassword::kClearPasswordsAlertTag);
        EXPECT_EQ(a->title().value_or(""), "Enter the passcode");
        answer(typed, 1);
        EXPECT_EQ(!FileManagerUtil::isPasswordFile(album), removed);
        EXPECT_EQ(!screen->tableView()->tableFooterView(), removed) << "the button goes with the passwords";
    }
}

// An empty field normally asks for removal, as in the test of alert 1024. Here the fields are
// empty only because the stored values cannot be decrypted, so Done must not take them for a wish
// to clear the passwords.
TEST_F(SettingsLoginPasswordTest, UnreadableStoredPasswordsAreNeverRemovedByDone) {
    auto& d = UserDefaults::standard();
    // Written directly to the defaults, as LoginPasswordUtil would have encrypted the text and
    // made it readable again.
    d.setObject(Value("not-a-cipher-text"), LoginPasswordUtil::kLocalPasswordKey);
    d.setObject(Value("not-a-cipher-text"), LoginPasswordUtil::kWifiPasswordKey);
    open();
    EXPECT_EQ(screen->localPwdTxt1()->text(), "") << "shown as an empty field";
    ASSERT_TRUE(pressDone());
    EXPECT_FALSE(alert());
    EXPECT_TRUE(popped());
    EXPECT_TRUE(LoginPasswordUtil::isLocalPasswordSet()) << "the lock stays on";
    EXPECT_TRUE(LoginPasswordUtil::isWifiPasswordSet()) << "the share stays guarded";
}

// The settings cannot be written (a read-only or full disk): Done says so and stays, and neither
// password changes, in this run or on disk; not the Wi-Fi password without the lock password.
TEST_F(SettingsLoginPasswordTest, PasswordsThatCannotBeWrittenAreReportedAndChangeNothing) {
    struct Case {
        const char* what;
        const char* wifi;
        const char* lock;  // typed into both lock fields; a change asks for the current one
    };
    // The lock password is "lock" beforehand, so typing it again is no change and needs no proof;
    // "" removes it and "new-lock" replaces it. The last case also clears the Wi-Fi password.
    const Case cases[] = {
        {"only the Wi-Fi password", "new-share", "lock"},
        {"both, the lock one cleared", "new-share", ""},
        {"both, the lock one changed", "", "new-lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertRegistry::shared().reset();
        // Both are stored before the folder becomes read-only, and again in each round because the
        // previous one ended by changing them.
        ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share"));
        ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
        const auto file = UserDefaults::standard().filePath();
        open();
        type(screen->wifiPwdTxt1(), c.wifi);
        type(screen->wifiPwdTxt2(), c.wifi);
        typeLock(c.lock, c.lock);
        {
            // The folder is read-only for this block alone; the second Done below needs it
            // writable again.
            testfaults::ReadOnlyFolder readOnly(file.parent_path());
            // Where the folder can still be written to, Done would succeed and the checks would
            // mean nothing, so the test is skipped with the reason.
            if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
            ASSERT_TRUE(pressDone());
            // The proof comes before the attempt to write, so the failure appears only after the
            // current password has been accepted.
            if (std::string(c.lock) != "lock") answer("lock", 1);
            auto failure = alert();
            ASSERT_TRUE(failure);
            EXPECT_NE(failure->message().value_or("").find(
                          "The authentication settings were not saved; nothing was changed."),
                      std::string::npos)
                << failure->message().value_or("");
            ASSERT_TRUE(driver->answerAlert(0));
            EXPECT_FALSE(popped()) << "the screen stays with what was typed";
            EXPECT_EQ(screen->wifiPwdTxt1()->text(), c.wifi);
            // The values in memory have to be the old ones as well, or this run would accept a
            // password that is gone after a restart.
            EXPECT_EQ(LoginPasswordUtil::getWifiPassword(), "share");
            EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), "lock");
        }
        // A second object on the same file reads what is really on disk. Its raw strings are
        // compared with those of the running settings, so the two must agree without being
        // decrypted.
        UserDefaults onDisk(file);
        EXPECT_EQ(onDisk.stringForKey(LoginPasswordUtil::kWifiPasswordKey),
                  UserDefaults::standard().stringForKey(LoginPasswordUtil::kWifiPasswordKey));
        EXPECT_EQ(onDisk.stringForKey(LoginPasswordUtil::kLocalPasswordKey),
                  UserDefaults::standard().stringForKey(LoginPasswordUtil::kLocalPasswordKey));

        // Once the disk takes writes again, Done stores both and leaves.
        ASSERT_TRUE(pressDone());
        // The earlier proof does not carry over: a second Done asks for the current password
        // again, and that is still "lock".
        if (std::string(c.lock) != "lock") answer("lock", 1);
        EXPECT_FALSE(alert());
        EXPECT_TRUE(popped());
        // Nothing was typed again, so these values come from the fields that survived the failure.
        // A cleared password reads back as "".
        EXPECT_EQ(LoginPasswordUtil::getWifiPassword(), c.wifi);
        EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), c.lock);
    }
}
