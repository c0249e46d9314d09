// AlbumLockTest.cpp — the application lock over the album list, driven in process: what the lock
// guards is fixed when it is raised, whatever the listing shows afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "LaunchedApplication.h"
#include "app/lock/LocalLoginController.h"
#include "app/lock/TouchIDSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MyWindow.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"

namespace fs = std::filesystem;
using platform::ui::Application;

namespace {

// The fixture plays one user session against the application running in this process: albums and
// passwords are put in place first, launch() starts it, openAlbum() brings a locked album to the
// front, and leaving and returning raises the lock. The lock counts as up for as long as
// delegate_->localController() is not null.
class AlbumLock : public LaunchedApplication {
protected:
    // Name is the folder's name on disk, with its leading dot, while openAlbum() takes the title
    // shown: ".Secret" is listed as "Secret". An empty password makes an album without a lock.
    void makeAlbum(const std::string& name, const std::string& password) {
        const std::string path = FileUtil::documentDirectory() + "/" + name;
        fs::create_directories(path);
        if (!password.empty()) {
            ASSERT_TRUE(FileManagerUtil::saveFilePassword(path, password));
        }
    }

    // Opens an album of the root listing, answering its password prompt.
    void openAlbum(const std::string& title, const std::string& password) {
        ASSERT_TRUE(driver_.tapRowWithText(title)) << driver_.dumpScreen();
        driver_.pump();
        ASSERT_TRUE(driver_.topAlert()) << driver_.dumpScreen();
        ASSERT_TRUE(driver_.typeIntoAlert(0, password));
        ASSERT_TRUE(driver_.answerAlert("OK"));
        settle();
    }

    // Hands a picture over as another application would.
    void openIn(const std::string& name) {
        const fs::path inbox = platform::Container::documents() / "Inbox";
        fs::create_directories(inbox);
        std::ofstream(inbox / name) << "jpeg";
        // The file has to be in Inbox before the URL is handled. Its text is no real picture, so
        // the tests can rely on its name and its arrival but not on its contents.
        Application::shared().handleOpenURL(platform::URL::fileURLWithPath((inbox / name).string()).absoluteString(),
                                            "test");
        settle();
    }

    // A second of the screens' timers, then what the workers hand over (an album grid lists its
    // folder on one).
    void settle() {
        driver_.advance(1);
        // pump() is reached only when no worker runs, and must then find nothing to do: a callback
        // it delivers may start another worker, so both are checked again until a round is quiet.
        // The 20 bounds the wait, and running out of it fails nothing here.
        driver_.runUntil([&] { return platform::Thread::runningCount() == 0 && driver_.pump() == 0; }, 20);
    }

    std::string topTitle() const {
        auto nav = delegate_->navController();
        return nav && nav->topViewController() ? nav->topViewController()->title() : std::string();
    }

    // Empty when no lock is up or its table is not there yet, so comparing the result with a name
    // also proves that the lock is still shown.
    std::string lockHeader() {
        auto login = delegate_->localController();
        if (!login || !login->tableView()) return {};
        return login->titleForHeaderInSection(*login->tableView(), 0).value_or("");
    }

    // Types into the login screen and taps Login; true when the lock came off. A wrong password's
    // alert is answered.
    bool tryLogin(const std::string& typed) {
        // With no lock up any text counts as a success, so in a run of expected refusals an
        // attempt that opened the lock fails the later ones too.
        auto login = delegate_->localController();
        if (!login) return true;
        driver_.dumpScreen();  // lays the rows out
        if (!login->txtField()) return false;
        login->txtField()->replaceText(typed);
        EXPECT_TRUE(driver_.tapButton("Login")) << driver_.dumpScreen();
        driver_.pump();
        // An alert left open would stand over the login screen at the next attempt.
        if (driver_.topAlert()) driver_.answerAlert("OK");
        driver_.pump();
        return !delegate_->localController();
    }
};

}  // namespace

TEST_F(AlbumLock, TheLockKeepsTheAlbumItWasRaisedForAfterOpenInMovesTheListing) {
    makeAlbum(".Secret", "pw");
    launch();
    openAlbum("Secret", "pw");
    ASSERT_EQ(topTitle(), "Secret(0)");

    Application::shared().enterBackground();
    Application::shared().enterForeground();
    ASSERT_TRUE(delegate_->localController()) << "a locked album shown when leaving raises the lock";
    EXPECT_EQ(lockHeader(), "/Secret");

    openIn("photo.jpg");
    EXPECT_EQ(topTitle(), "Default Album(1)") << "Open-in moved the listing under the lock";
    EXPECT_EQ(lockHeader(), "/Secret") << "the header still names what the lock guards";

    // The listing now shows Default Album, for which this test sets no password. A lock that
    // looked up the album on screen, not the one it was raised for, could take the empty text as a
    // match.
    EXPECT_FALSE(tryLogin("x"));
    EXPECT_FALSE(tryLogin(""));
    EXPECT_EQ(lockHeader(), "/Secret");
    EXPECT_TRUE(tryLogin("pw"));
    // Unlocking leaves the listing where Open-in took it and does not bring Secret back.
    EXPECT_EQ(topTitle(), "Default Album(1)");
}

TEST_F(AlbumLock, NoInputOpensALockWhosePasswordIsGoneOrUnreadable) {
    struct Case {
        const char* what;
        bool lockPassword;  // "lock" as the lock password; else the album ".Secret" shown when leaving
        std::function<void()> damage;
        const char* header;
    };
    const Case cases[] = {
        {"the lock password removed while the lock is up", true,
         [] { LoginPasswordUtil::removePassword(LoginPasswordUtil::kLocalPasswordKey); }, "Passcode Lock"},
        {"the lock password replaced by a value that is not a text", true,
         [] {
             // The array holds the very text "lock", so typing "lock" would open a lock that read
             // the value loosely.
             platform::UserDefaults::standard().setObject(*platform::Value::fromJSON("[\"lock\"]"),
                                                          LoginPasswordUtil::kLocalPasswordKey);
         },
         "Passcode Lock"},
        {"the album's password removed while the lock is up", false,
         [] { FileManagerUtil::removeFilePassword(FileUtil::documentDirectory() + "/.Secret"); }, "/Secret"},
        {"the album's password no longer deciphers", false,
         [] {
             // Puts the bare text "pw" where the saved password was, so typing "pw" must not match
             // by comparing with the raw stored value.
             platform::UserDefaults::standard().setObject(
                 platform::Value(platform::Value::Dictionary{{"/.Secret", platform::Value("pw")}}),
                 "SYSTEM_FILE_PASSWORD");
         },
         "/Secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest runs SetUp and TearDown once per test, not per case. Ending the current
        // session first gives each case its own launch, and the last SetUp is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
        TestContainer fresh;
        makeAlbum(".Secret", "pw");
        if (c.lockPassword) {
            ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
        }
        launch();
        // The lock password raises the lock at launch, so it is saved before it. An album's lock
        // needs the album open when the application is left.
        if (!c.lockPassword) {
            openAlbum("Secret", "pw");
            Application::shared().enterBackground();
            Application::shared().enterForeground();
        }
        ASSERT_TRUE(delegate_->localController());
        c.damage();
        // Tries nothing, a stranger's text and both real passwords, since .Secret keeps "pw" in
        // the lock password cases as well. The damage is done with the lock already up, so a
        // missing password must not read as "no lock".
        for (const char* typed : {"", "x", "lock", "pw"}) EXPECT_FALSE(tryLogin(typed)) << typed;
        EXPECT_EQ(lockHeader(), c.header);
    }
}

TEST_F(AlbumLock, TouchIDOpensTheLockOnlyWhenSwitchedOnAndIsOfferedAgainOnEveryReturn) {
    using Auth = platform::LocalAuthentication;
    makeAlbum(".Secret", "pw");
    launch();
    openAlbum("Secret", "pw");
    Auth::setMode("approve");
    TouchIDSettings::saveTouchIDAuthentication(false);
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    // Any reply still on its way is let in before counting, so that the zero below is not merely
    // early.
    driver_.runUntil([] { return Auth::pendingReplies() == 0; });
    EXPECT_EQ(Auth::evaluationCount(), 0u) << "switched off: not offered";
    ASSERT_TRUE(delegate_->localController());

    // The listing moves under the lock; the next return still offers Touch ID, which opens it.
    openIn("photo.jpg");
    // The lock from the first return is still up, so this return finds it already raised, with the
    // listing moved to another album.
    TouchIDSettings::saveTouchIDAuthentication(true);
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    driver_.runUntil([] { return Auth::pendingReplies() == 0; });
    driver_.pump();
    // One in total: the first return added nothing and the second asked once.
    EXPECT_EQ(Auth::evaluationCount(), 1u);
    EXPECT_FALSE(delegate_->localController());
    // The mode and the count are static and would otherwise carry over to later tests in the same
    // process.
    Auth::reset();
}
