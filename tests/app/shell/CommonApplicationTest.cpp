// CommonApplicationTest.cpp — the lock check and Open-in checks of the application delegates,
// driven in process.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "JobsEnd.h"
#include "TestContainer.h"
#include "app/lock/LocalLoginController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MyWindow.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Application.h"

namespace fs = std::filesystem;

namespace {
// Runs the application delegates in process and checks when the login screen goes up, how it is
// left, and which Open-in URLs yield a file. The lock and launch tests go through this fixture,
// which saves the password, installs the delegate and finishes launching, in that order, then
// undoes the shared state when it goes out of scope. The Open-in tests launch nothing: they lay
// out files in a TestContainer and ask the static inboxFileOfURL about each URL.
struct Launched {
    // Declared before the delegate, so it exists when the constructor body saves the password and
    // is destroyed last, after the destructor body has run.
    TestContainer container;
    std::shared_ptr<CommonApplication> delegate;

    explicit Launched(std::shared_ptr<CommonApplication> d, const std::string& lockPassword = {})
        : delegate(std::move(d)) {
        // An empty password saves nothing. A given one has to be stored before finishLaunching,
        // because the tests expect the login to be up as soon as the launch returns.
        if (!lockPassword.empty()) {
            EXPECT_TRUE(LoginPasswordUtil::saveLocalPassword(lockPassword));
        }
        platform::ui::Application::shared().setDelegate(delegate);
        platform::ui::Application::shared().finishLaunching();
    }
    ~Launched() {
        // Jobs must end first: the resets below and the container's own end would otherwise pull
        // shared state and files from under them.
        waitForJobsToEnd();
        platform::ui::AlertRegistry::shared().reset();
        platform::ui::Application::shared().reset();
        GlobalConfig::resetForTesting();
    }
    // Counts how often the current login's view sits in the window: 0 without a login, 2 if a
    // repeated check added it again.
    size_t overlays() const {
        size_t n = 0;
        for (auto& v : delegate->window()->subviews())
            if (delegate->localController() && v == delegate->localController()->view()) ++n;
        return n;
    }
};
}  // namespace

TEST(CommonApplicationLock, RepeatedChecksKeepOneLoginScreenAndOneOverlay) {
    Launched app(AppDelegate::create(), "abc");
    // Kept in a local because the test still calls the login after the delegate has dropped it.
    auto login = app.delegate->localController();
    ASSERT_TRUE(login);
    EXPECT_EQ(app.overlays(), 1u);
    app.delegate->isSecurity(true);
    app.delegate->isSecurity();
    EXPECT_EQ(app.delegate->localController(), login) << "one login screen";
    EXPECT_EQ(app.overlays(), 1u) << "one overlay view";

    // A rapid second tap after the right password does nothing more.
    platform::ui::Driver driver(app.delegate->window());
    driver.dumpScreen();  // lays the screen out: the rows exist from here on
    ASSERT_TRUE(login->txtField());
    login->txtField()->replaceText("abc");
    login->LoginSystem();
    EXPECT_FALSE(app.delegate->localController());
    EXPECT_TRUE(login->isLoggingIn());
    // Runs while isLoggingIn is still true, so this call has to return without a second attempt or
    // an alert.
    login->LoginSystem();
    // Lets work queued on the main loop run first, so that an alert raised late would still be
    // counted.
    platform::RunLoop::main().pump();
    EXPECT_EQ(platform::ui::AlertRegistry::shared().count(), 0u);
}

TEST(CommonApplicationLock, ReturnInThePasswordFieldHidesTheKeyboardWithoutLoggingIn) {
    Launched app(AppDelegate::create(), "abc");
    auto login = app.delegate->localController();
    ASSERT_TRUE(login);
    platform::ui::Driver(app.delegate->window()).dumpScreen();
    ASSERT_TRUE(login->txtField());
    login->txtField()->replaceText("abc");
    // The field holds the right password, so a Return that submitted it would unlock and fail the
    // last check.
    login->txtField()->pressReturn();
    EXPECT_FALSE(login->txtField()->isFirstResponder());
    EXPECT_EQ(app.delegate->localController(), login) << "still locked";
}

TEST(CommonApplicationLock, TheBaseDelegateNeverLocks) {
    // A password is saved here too, so the missing login comes from the delegate's class and not
    // from a lack of password.
    Launched app(std::make_shared<CommonApplication>(), "abc");
    app.delegate->isSecurity(true);
    EXPECT_FALSE(app.delegate->localController());
    EXPECT_EQ(app.delegate->window()->subviews().size(), 0u);
}

TEST(CommonApplicationLaunch, TheCleanUpThreadHoldsOffTheCacheClearing) {
    struct Probing : AppDelegate {
        std::atomic<int> refused{0};
        void clearTemp() override {
            // Asks for a clearing from inside the clean-up. If one is granted it is ended at once,
            // so the probe leaves none open; a refusal is counted.
            if (RunningFileJobs::tryBeginClearing()) RunningFileJobs::endClearing();
            else ++refused;
            AppDelegate::clearTemp();
        }
    };
    auto probing = std::make_shared<Probing>();
    Launched app(probing);
    auto thread = app.delegate->clearTempThread();
    ASSERT_TRUE(thread);
    // The count is read only after the thread has finished. A value of 1 means clearTemp was
    // refused exactly once, and the zero job count below shows that the clean-up gave up its hold.
    ASSERT_TRUE(thread->waitUntilFinished(10));
    EXPECT_EQ(probing->refused, 1) << "a clearing cannot start while the clean-up runs";
    EXPECT_EQ(RunningFileJobs::count(), 0u);
}

TEST(CommonApplicationOpenIn, OnlyRegularFilesInsideTheInboxAreTaken) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / "Inbox" / "sub");
    std::ofstream(docs / "Inbox" / "a b.jpg") << "x";
    std::ofstream(docs / "Inbox" / "sub" / "c.png") << "x";
    std::ofstream(docs / "secret.txt") << "x";
    std::ofstream(container.home() / "outside.txt") << "x";
    // The link's own path lies inside the Inbox while its target does not, so comparing the path
    // text alone would accept it.
    fs::create_symlink(docs / "secret.txt", docs / "Inbox" / "link.txt");
    // Builds a URL from a plain path. The cases with %2E%2E and %00 are joined by hand instead, so
    // that their escapes reach the check as written: "/Inbox/%2E%2E/secret.txt" decodes to the
    // existing secret.txt beside the Inbox.
    auto url = [](const fs::path& p) { return platform::URL::fileURLWithPath(p.string()).absoluteString(); };
    const struct {
        std::string url;
        bool taken;
    } cases[] = {
        {url(docs / "Inbox" / "a b.jpg"), true},
        {url(docs / "Inbox" / "sub" / "c.png"), true},
        {url(docs / "Inbox" / ".." / "secret.txt"), false},
        {"file://" + (docs / "Inbox").string() + "/%2E%2E/secret.txt", false},
        {url(docs / "Inbox" / "link.txt"), false},
        {url(docs / "Inbox"), false},
        {url(docs / "Inbox" / "missing.jpg"), false},
        {url(container.home() / "outside.txt"), false},
        {"file://" + (docs / "Inbox").string() + "/a%00b", false},
        {"http://example.invalid/a.jpg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CommonApplication::inboxFileOfURL(c.url).has_value(), c.taken) << c.url;
}

TEST(CommonApplicationOpenIn, AnInboxReachedThroughALinkGivesNothing) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    const fs::path outside = container.home() / "elsewhere";
    fs::create_directories(outside / "sub");
    // Real files stand at the links' targets, so a refusal cannot be put down to a missing file.
    std::ofstream(outside / "x.jpg") << "theirs";
    std::ofstream(outside / "sub" / "y.jpg") << "theirs";
    fs::create_directories(docs / ".Default Album");
    std::ofstream(docs / ".Default Album" / "x.jpg") << "kept";
    auto url = [](const fs::path& p) { return platform::URL::fileURLWithPath(p.string()).absoluteString(); };
    const struct {
        const char* what;
        // Deferred, since each layout can be made only after the previous case's Inbox is gone.
        std::function<void()> plant;
        fs::path asked;
    } cases[] = {
        {"the Inbox a link to a folder outside the container",
         [&] { fs::create_directory_symlink(outside, docs / "Inbox"); }, docs / "Inbox" / "x.jpg"},
        {"the Inbox a link to an album", [&] { fs::create_directory_symlink(docs / ".Default Album", docs / "Inbox"); },
         docs / "Inbox" / "x.jpg"},
        {"a folder of the Inbox a link outside",
         [&] {
             // Here the Inbox is a real folder and only the step below it is a link, so checking
             // the Inbox alone would not be enough.
             fs::create_directories(docs / "Inbox");
             fs::create_directory_symlink(outside / "sub", docs / "Inbox" / "sub");
         },
         docs / "Inbox" / "sub" / "y.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself and not what it points to, so the album and the outside folder
        // survive for later cases. On the first pass there is no Inbox and this does nothing;
        // without it, the second case's link creation would throw because the name is taken.
        fs::remove_all(docs / "Inbox");
        c.plant();
        EXPECT_FALSE(CommonApplication::inboxFileOfURL(url(c.asked)));
    }
}
