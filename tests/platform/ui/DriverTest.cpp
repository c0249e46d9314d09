// DriverTest.cpp — screens in a window driven like a user would: navigation, tabs, modal screens,
// touches through the window, alerts answered, rotation, and the screen read back as text.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UITestEnvironment.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/controllers/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {
// A list screen that logs its life cycle and pushes a detail screen when a row is tapped.
struct ListScreen : ViewController, TableViewDataSource, TableViewDelegate {
    std::string name;
    std::vector<std::string>* log;
    std::shared_ptr<TableView> table;
    ListScreen(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void viewDidLoad() override {
        setTitle(name);
        table = TableView::create(view()->bounds());
        table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        auto self = std::dynamic_pointer_cast<ListScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
        log->push_back(name + " load");
    }
    void viewWillAppear(bool) override { log->push_back(name + " willAppear"); }
    void viewDidAppear(bool) override { log->push_back(name + " didAppear"); }
    void viewWillDisappear(bool) override {
        log->push_back(name + " willDisappear" + (isMovingFromParentViewController() ? " (popped)" : "") +
                       (isBeingDismissed() ? " (dismissed)" : ""));
    }
    void viewDidDisappear(bool) override { log->push_back(name + " didDisappear"); }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        cell->textLabel()->setText(name + " row " + std::to_string(ip.row));
        cell->setAccessoryType(AccessoryType::DisclosureIndicator);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log->push_back(name + " tapped " + ip.toString());
        if (auto nav = navigationController()) nav->pushViewController(
            std::make_shared<ListScreen>(name + "/" + std::to_string(ip.row), log), true);
    }
};

struct DriverTest : UITestEnvironment {
    std::vector<std::string> log;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<ListScreen> root;
    void SetUp() override {
        UITestEnvironment::SetUp();
        root = std::make_shared<ListScreen>("Files", &log);
        nav = NavigationController::create(root);
        window = Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
};
}  // namespace

TEST_F(DriverTest, TableScreenReadsAsTextAndRowsPushScreens) {
    Driver d;
    auto done = BarButtonItem::withSystemItem(SystemItem::Done);
    root->navigationItem().setRightBarButtonItem(done);
    EXPECT_EQ(d.dumpScreen(),
              "Nav: \"Files\" [Done]\n"
              "Table\n"
              "  Cell \"Files row 0\" >\n"
              "  Cell \"Files row 1\" >\n");
    log.clear();
    ASSERT_TRUE(d.tapRow(0, 1));
    EXPECT_EQ(d.topViewController()->title(), "Files/1");
    EXPECT_EQ(log, (std::vector<std::string>{"Files tapped 0.1", "Files/1 load", "Files willDisappear", "Files didDisappear",
                                             "Files/1 willAppear", "Files/1 didAppear"}));
    EXPECT_NE(d.dumpScreen().find("Nav: <[Files] \"Files/1\""), std::string::npos) << d.dumpScreen();
    log.clear();
    ASSERT_TRUE(d.back());
    EXPECT_EQ(log, (std::vector<std::string>{"Files/1 willDisappear (popped)", "Files/1 didDisappear",
                                             "Files willAppear", "Files didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(DriverTest, ModalScreenCoversTheWindowAndCompletesOnTheClock) {
    Driver d;
    auto modal = std::make_shared<ListScreen>("Modal", &log);
    bool presented = false, dismissed = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(d.topViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), nav) << "the outermost container presents";
    EXPECT_FALSE(presented) << "completion waits for the transition";
    d.advance(Animation::kTransitionDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(d.dumpScreen().find("Files row"), std::string::npos) << "the list below is covered";
    log.clear();
    EXPECT_TRUE(d.tapRow(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"Modal tapped 0.0"})) << "touches reach the modal screen";
    log.clear();
    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log.front(), "Modal willDisappear (dismissed)");
    EXPECT_EQ(log.back(), "Files didAppear");
    EXPECT_EQ(d.topViewController(), root);
}

TEST_F(DriverTest, TouchesGoThroughTheWindowToTheFrontView) {
    Driver d;
    int taps = 0, longPresses = 0;
    auto button = Button::create(ButtonType::System, {10, 300, 100, 40});
    button->setTitle("Go");
    button->addTarget(TouchUpInside, [&](Control&) { ++taps; });
    root->view()->addSubview(button);
    EXPECT_TRUE(d.tapButton("Go"));
    EXPECT_EQ(taps, 1);

    // A cover laid over the window takes the touch: the button underneath gets nothing.
    auto cover = View::create(window->bounds());
    window->addSubview(cover);
    EXPECT_FALSE(d.tapButton("Go"));
    EXPECT_EQ(taps, 1);
    cover->removeFromSuperview();

    button->setEnabled(false);
    d.tapButton("Go");
    EXPECT_EQ(taps, 1) << "a disabled button ignores taps";

    // A tap recogniser takes taps of its count; a long press fires as an object.
    auto target = View::create({0, 400, 100, 100});
    root->view()->addSubview(target);
    auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    doubleTap->setNumberOfTapsRequired(2);
    target->addGestureRecognizer(doubleTap);
    auto hold = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) ++longPresses;
    });
    target->addGestureRecognizer(hold);
    d.tapView(target, 2);
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(hold->press({5, 5}));
    EXPECT_EQ(longPresses, 1);
}

TEST_F(DriverTest, AlertWithSecureFieldRequestedFromAWorkerThread) {
    struct Dispatcher : AlertViewDelegate {
        std::thread::id thread;
        int64_t tag = 0, index = -1;
        std::string password;
        void alertViewClickedButtonAtIndex(AlertController& a, int64_t i) override {
            thread = std::this_thread::get_id();
            tag = a.tag();
            index = i;
            password = a.textFieldAtIndex(0)->text();
        }
    };
    auto dispatcher = std::make_shared<Dispatcher>();
    std::thread worker([&] {
        auto alert = AlertController::create(AlertStyle::Alert, "InputLocalPassword", std::nullopt);
        alert->setTag(1024);
        alert->setDelegate(dispatcher);
        alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
        alert->addButton("Cancel", AlertActionStyle::Cancel);
        alert->addButton("OK");
        alert->show();
    });
    worker.join();
    Driver d;
    ASSERT_TRUE(d.runUntil([&] { return d.topAlert() != nullptr; }, 10));
    ASSERT_TRUE(d.typeIntoAlert(0, "abc"));
    EXPECT_NE(d.dumpScreen().find("Alert \"InputLocalPassword\" #1024\n  TextField \"\u2022\u2022\u2022\" (editing)\n  [Cancel] [OK]\n"),
              std::string::npos)
        << d.dumpScreen();
    ASSERT_TRUE(d.answerAlert("OK"));
    EXPECT_EQ(dispatcher->thread, std::this_thread::get_id()) << "answered on the main thread";
    EXPECT_EQ(dispatcher->tag, 1024);
    EXPECT_EQ(dispatcher->index, 1);
    EXPECT_EQ(dispatcher->password, "abc");
    EXPECT_EQ(d.topAlert(), nullptr);
}

TEST_F(DriverTest, TabsRotationAndTheApplication) {
    auto other = std::make_shared<ListScreen>("Sharing", &log);
    auto tabs = std::make_shared<TabBarController>();
    nav->tabBarItem().title = "Files";
    other->setTitle("Sharing");
    tabs->setViewControllers({nav, NavigationController::create(other)});
    window->setRootViewController(tabs);
    Driver d;
    EXPECT_NE(d.dumpScreen().find("Tabs: [*Files*] [Sharing]"), std::string::npos) << d.dumpScreen();
    ASSERT_TRUE(d.tapTab(1));
    EXPECT_EQ(d.topViewController(), other);
    EXPECT_TRUE(other->isAppeared());
    EXPECT_FALSE(root->isAppeared());

    Device::setIdiom(UserInterfaceIdiom::Phone);
    EXPECT_FALSE(d.rotate(InterfaceOrientation::PortraitUpsideDown)) << "a phone screen refuses upside down";
    ASSERT_TRUE(d.rotate(InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(window->frame().size, Size(667, 375));
    EXPECT_EQ(other->view()->window(), window);

    auto& app = Application::shared();
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(Device::isIdleTimerDisabled()) << "one idle-timer flag, the device's";
    Device::setIdleTimerDisabled(false);
    EXPECT_FALSE(app.isIdleTimerDisabled());
    EXPECT_TRUE(app.openURL("mailto:?subject=%20"));
    EXPECT_FALSE(app.openURL("nosuchscheme://x"));
    EXPECT_EQ(app.openedURLs().size(), 2u);

    std::vector<std::string> seen;
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        if (n.name.rfind("UIApplication", 0) == 0) seen.push_back(n.name);
    });
    app.enterBackground();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(seen, (std::vector<std::string>{"UIApplicationWillResignActiveNotification",
                                              "UIApplicationDidEnterBackgroundNotification"}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
}
