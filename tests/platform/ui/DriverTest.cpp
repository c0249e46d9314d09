// DriverTest.cpp — screens in a window driven like a user would: navigation, tabs, modal screens,
// touches through the window, alerts answered, rotation, and the screen read back as text.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

#include "UITestEnvironment.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/TextField.h"

using namespace platform;
using namespace platform::ui;

namespace {
// A list screen that logs its life cycle and pushes a detail screen when a row is tapped.
struct ListScreen : ViewController, TableViewDataSource, TableViewDelegate {
    std::string name;
    // Not owned: the screen and every screen it pushes write to the same vector, which must
    // outlive them all.
    std::vector<std::string>* log;
    std::shared_ptr<TableView> table;
    ListScreen(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void viewDidLoad() override {
        setTitle(name);
        table = TableView::create(view()->bounds());
        // Lets the table follow its view when the view's size changes, as it does on rotation.
        table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        // shared_from_this needs an owner, so a ListScreen has to be created through
        // std::make_shared before its view loads. The cast is needed because the pointer comes
        // back as the base controller's type.
        auto self = std::dynamic_pointer_cast<ListScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
        // Logged once the table is in place, so the tests can see where loading falls among the
        // appearance calls.
        log->push_back(name + " load");
    }
    void viewWillAppear(bool) override { log->push_back(name + " willAppear"); }
    void viewDidAppear(bool) override { log->push_back(name + " didAppear"); }
    void viewWillDisappear(bool) override {
        // Both flags are read while the transition is under way, so the log tells a popped or
        // dismissed screen from one that is merely covered, which gets no suffix.
        log->push_back(name + " willDisappear" + (isMovingFromParentViewController() ? " (popped)" : "") +
                       (isBeingDismissed() ? " (dismissed)" : ""));
    }
    void viewDidDisappear(bool) override { log->push_back(name + " didDisappear"); }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // A new cell is made for each request; nothing is reused, so no text or selection carries
        // over from another row.
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        cell->textLabel()->setText(name + " row " + std::to_string(ip.row));
        // The screen dump prints this accessory as ">" after the cell's text.
        cell->setAccessoryType(AccessoryType::DisclosureIndicator);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // Logged before the push, so the tap comes ahead of the life cycle calls it sets off. The
        // path reads section.row: "0.1" is the second row of the first section.
        log->push_back(name + " tapped " + ip.toString());
        // A screen outside a navigation controller, such as the modal or the lock screen, just
        // logs the tap. Inside one, the new screen's name grows by the row: row 1 of "Files" opens
        // "Files/1".
        if (auto nav = navigationController())
            nav->pushViewController(std::make_shared<ListScreen>(name + "/" + std::to_string(ip.row), log), true);
    }
};

struct DriverTest : UITestEnvironment {
    // Declared before the window and the screens, and therefore destroyed after them, since the
    // screens hold a raw pointer to it.
    std::vector<std::string> log;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<ListScreen> root;
    void SetUp() override {
        // The shared environment has to be set up before any screen or window is created.
        UITestEnvironment::SetUp();
        root = std::make_shared<ListScreen>("Files", &log);
        nav = NavigationController::create(root);
        window = Window::create();
        window->setRootViewController(nav);
        // The tests create their Driver without naming a window, so this one must be up before
        // they do.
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
    // Drops the entries of the root screen's first appearance, so the list below holds just what
    // the tap causes.
    log.clear();
    ASSERT_TRUE(d.tapRow(0, 1));
    EXPECT_EQ(d.topViewController()->title(), "Files/1");
    // The order is part of the check: the new screen loads before the old one is told to leave,
    // and the old one has gone completely before the new one starts to appear.
    EXPECT_EQ(log, (std::vector<std::string>{"Files tapped 0.1", "Files/1 load", "Files willDisappear",
                                             "Files didDisappear", "Files/1 willAppear", "Files/1 didAppear"}));
    EXPECT_NE(d.dumpScreen().find("Nav: <[Files] \"Files/1\""), std::string::npos) << d.dumpScreen();
    log.clear();
    ASSERT_TRUE(d.back());
    // No "load" entry here: the list screen kept its view while it was covered, so going back only
    // makes it appear again.
    EXPECT_EQ(log, (std::vector<std::string>{"Files/1 willDisappear (popped)", "Files/1 didDisappear",
                                             "Files willAppear", "Files didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(DriverTest, ModalScreenCoversTheWindowAndCompletesOnTheClock) {
    Driver d;
    auto modal = std::make_shared<ListScreen>("Modal", &log);
    bool presented = false, dismissed = false;
    // Presented with animation, so the completion runs when the clock reaches the end of the
    // transition, while the screen counts as the top one at once.
    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(d.topViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), nav) << "the outermost container presents";
    EXPECT_FALSE(presented) << "completion waits for the transition";
    // The run loop's clock is moved by hand, so the test spends no real time on the transition.
    d.advance(Animation::kTransitionDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(d.dumpScreen().find("Files row"), std::string::npos) << "the list below is covered";
    log.clear();
    EXPECT_TRUE(d.tapRow(0, 0));
    // Exactly one entry: the modal screen has no navigation controller, so its tap handler pushes
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"Modal tapped 0.0"})) << "touches reach the modal screen";
    log.clear();
    // Dismissed without animation, so the completion has run by the time the call returns and the
    // clock need not be advanced.
    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    // Only the two ends of the log are checked, which leaves the order of the calls between them
    // free.
    EXPECT_EQ(log.front(), "Modal willDisappear (dismissed)");
    EXPECT_EQ(log.back(), "Files didAppear");
    EXPECT_EQ(d.topViewController(), root);
}

TEST_F(DriverTest, AnimationPausesKeepWhatTheyShowWithoutHoldingAnyoneUp) {
    // The console waits for moving animations before it shows the screen; a notice resting on
    // screen for seconds must not make it wait until the notice has gone again.
    const size_t before = Animation::pendingCount();
    // Each completion adds its step and starts the next animation, so the list shows how far the
    // chain has come: in at 0.5 s, rested at 2.5 s, out at 3.0 s.
    std::vector<std::string> steps;
    Animation::animate(0.5, {}, [&](bool) {
        steps.push_back("in");
        // A duration of 0 with a delay of 2.0 is a pause: nothing moves during it, so pendingCount
        // leaves it out although its completion is still to come.
        Animation::animate(
            0, {},
            [&](bool) {
                steps.push_back("rested");
                Animation::animate(0.5, {}, [&](bool) { steps.push_back("out"); });
            },
            2.0);
    });
    // Compared with the count taken at the start, so animations already pending for other reasons
    // do not upset the test.
    EXPECT_EQ(Animation::pendingCount(), before + 1) << "sliding in";
    // Ends the slide and runs its completion, which starts the pause within the same call; the
    // count is therefore already back at its starting value below.
    RunLoop::main().advance(0.5);
    EXPECT_EQ(steps, std::vector<std::string>{"in"});
    EXPECT_EQ(Animation::pendingCount(), before) << "resting";
    // Ends the pause, whose completion starts the second slide, so one moving animation is counted
    // again.
    RunLoop::main().advance(2.0);
    EXPECT_EQ(Animation::pendingCount(), before + 1) << "sliding out";
    RunLoop::main().advance(0.5);
    EXPECT_EQ(steps, (std::vector<std::string>{"in", "rested", "out"}));
    EXPECT_EQ(Animation::pendingCount(), before);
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
    // Added last and so in front. The driver's touch lands on the cover, and tapButton reports
    // false because the button was not reached.
    window->addSubview(cover);
    EXPECT_FALSE(d.tapButton("Go"));
    EXPECT_EQ(taps, 1);
    // The cover has to go before the next step, or the disabled button would stay untouched for
    // the wrong reason.
    cover->removeFromSuperview();

    button->setEnabled(false);
    d.tapButton("Go");
    EXPECT_EQ(taps, 1) << "a disabled button ignores taps";

    // A tap recogniser takes taps of its count; a long press fires as an object.
    auto target = View::create({0, 400, 100, 100});
    root->view()->addSubview(target);
    auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    // With two taps required, the pair sent below counts as one recognition and takes taps from 1
    // to 2, not to 3.
    doubleTap->setNumberOfTapsRequired(2);
    target->addGestureRecognizer(doubleTap);
    auto hold = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        // The handler can be called for other states of the same press as well, so counting Began
        // alone gives one per press.
        if (g.state() == GestureState::Began) ++longPresses;
    });
    target->addGestureRecognizer(hold);
    d.tapView(target, 2);
    EXPECT_EQ(taps, 2);
    // The recogniser is pressed directly, without a touch through the window, and reports whether
    // it took the press.
    EXPECT_TRUE(hold->press({5, 5}));
    EXPECT_EQ(longPresses, 1);
}

TEST_F(DriverTest, AlertWithSecureFieldRequestedFromAWorkerThread) {
    struct Dispatcher : AlertViewDelegate {
        std::thread::id thread;
        // The index starts at -1 because 0 is a real button, so a callback that does not come
        // cannot pass for a tap on Cancel.
        int64_t tag = 0, index = -1;
        std::string password;
        void alertViewClickedButtonAtIndex(AlertController& a, int64_t i) override {
            thread = std::this_thread::get_id();
            tag = a.tag();
            index = i;
            // The text is read inside the callback, while the alert is still at hand; the test
            // looks at the copy after the alert has gone.
            password = a.textFieldAtIndex(0)->text();
        }
    };
    auto dispatcher = std::make_shared<Dispatcher>();
    // The alert is built, filled and shown entirely on the worker. The lambda takes the dispatcher
    // by reference, which holds because the thread is joined before this function ends.
    std::thread worker([&] {
        auto alert = AlertController::create(AlertStyle::Alert, "InputLocalPassword", std::nullopt);
        alert->setTag(1024);
        alert->setDelegate(dispatcher);
        alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
        alert->addButton("Cancel", AlertActionStyle::Cancel);
        alert->addButton("OK");
        // Must return without waiting for an answer: the main thread is about to block in join and
        // could not give one.
        alert->show();
    });
    worker.join();
    Driver d;
    // The alert comes up through the main run loop, so the loop is run until it shows. ASSERT
    // stops the test if it does not, as everything below works on that alert.
    ASSERT_TRUE(d.runUntil([&] { return d.topAlert() != nullptr; }, 10));
    ASSERT_TRUE(d.typeIntoAlert(0, "abc"));
    // The secure field shows one bullet per character, three for "abc", while the delegate still
    // receives the plain text. The number after "#" is the alert's tag.
    EXPECT_NE(
        d.dumpScreen().find(
            "Alert \"InputLocalPassword\" #1024\n  TextField \"\u2022\u2022\u2022\" (editing)\n  [Cancel] [OK]\n"),
        std::string::npos)
        << d.dumpScreen();
    ASSERT_TRUE(d.answerAlert("OK"));
    EXPECT_EQ(dispatcher->thread, std::this_thread::get_id()) << "answered on the main thread";
    EXPECT_EQ(dispatcher->tag, 1024);
    // Buttons are numbered in the order they were added: Cancel is 0, OK is 1.
    EXPECT_EQ(dispatcher->index, 1);
    EXPECT_EQ(dispatcher->password, "abc");
    EXPECT_EQ(d.topAlert(), nullptr);
}

TEST_F(DriverTest, TabsRotationAndTheApplication) {
    auto other = std::make_shared<ListScreen>("Sharing", &log);
    auto tabs = std::make_shared<TabBarController>();
    nav->tabBarItem().title = "Files";
    // ListScreen sets its own title when its view loads, but the tab bar is read before this tab
    // has been opened, so the title is given here.
    other->setTitle("Sharing");
    tabs->setViewControllers({nav, NavigationController::create(other)});
    // Replaces the root set in SetUp; the same navigation controller now sits inside the first
    // tab.
    window->setRootViewController(tabs);
    Driver d;
    EXPECT_NE(d.dumpScreen().find("Tabs: [*Files*] [Sharing]"), std::string::npos) << d.dumpScreen();
    ASSERT_TRUE(d.tapTab(1));
    EXPECT_EQ(d.topViewController(), other);
    // Changing tabs passes the appearance on through the navigation controllers to the screens
    // inside them.
    EXPECT_TRUE(other->isAppeared());
    EXPECT_FALSE(root->isAppeared());

    // Set explicitly because the refusal of the upside-down orientation checked next depends on
    // the kind of device.
    Device::setIdiom(UserInterfaceIdiom::Phone);
    EXPECT_FALSE(d.rotate(InterfaceOrientation::PortraitUpsideDown)) << "a phone screen refuses upside down";
    ASSERT_TRUE(d.rotate(InterfaceOrientation::LandscapeLeft));
    // Turning the window swaps its sides: the longer one, 667, becomes the width.
    EXPECT_EQ(window->frame().size, (Size{667, 375}));
    EXPECT_EQ(other->view()->window(), window);

    auto& app = Application::shared();
    // Written through the application and read through the device, then the other way round, so
    // two separate copies of the flag would fail one of the checks.
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(Device::isIdleTimerDisabled()) << "one idle-timer flag, the device's";
    Device::setIdleTimerDisabled(false);
    EXPECT_FALSE(app.isIdleTimerDisabled());
    EXPECT_TRUE(app.openURL("mailto:?subject=%20"));
    EXPECT_FALSE(app.openURL("nosuchscheme://x"));
    // The refused address is recorded too: two calls, two entries, though just one returned true.
    EXPECT_EQ(app.openedURLs().size(), 2u);

    std::vector<std::string> seen;
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        // rfind with position 0 tests for a prefix, so notifications with other names are left out
        // of the comparison.
        if (n.name.rfind("UIApplication", 0) == 0) seen.push_back(n.name);
    });
    app.enterBackground();
    // The observer writes to the local vector by reference, so it must be gone before the test
    // ends.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(seen, (std::vector<std::string>{"UIApplicationWillResignActiveNotification",
                                              "UIApplicationDidEnterBackgroundNotification"}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
}

namespace {
// A screen laid over the window as the application lock is: one row and one field.
struct LockScreen : ListScreen {
    std::shared_ptr<TextField> field;
    using ListScreen::ListScreen;
    void viewDidLoad() override {
        // The base builds the table and makes this object its data source, so the inherited row
        // code serves the lock screen too. The field is added afterwards and thus follows the
        // table in the dump.
        ListScreen::viewDidLoad();
        field = TextField::create({10, 300, 200, 30});
        field->setSecureTextEntry(true);
        view()->addSubview(field);
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 1; }
};
}  // namespace

TEST_F(DriverTest, AnOverlayKeepsEveryTouchAndTheDumpFromTheScreensItCovers) {
    auto tabs = std::make_shared<TabBarController>();
    auto other = std::make_shared<ListScreen>("Sharing", &log);
    other->setTitle("Sharing");
    tabs->setViewControllers({nav, NavigationController::create(other)});
    window->setRootViewController(tabs);
    Driver d;
    // The pushed screen is "Files/0". It gives the overlay a back button to block and leaves two
    // screens on the stack, which is checked later.
    ASSERT_TRUE(d.tapRow(0, 0));  // a pushed screen: a back button
    auto top = std::static_pointer_cast<ListScreen>(d.topViewController());
    int done = 0, trash = 0, go = 0;
    top->navigationItem().setRightBarButtonItem(
        BarButtonItem::withSystemItem(SystemItem::Done, [&](BarButtonItem&) { ++done; }));
    top->setToolbarItems({BarButtonItem::withSystemItem(SystemItem::Trash, [&](BarButtonItem&) { ++trash; })});
    nav->setToolbarHidden(false);
    auto button = Button::create(ButtonType::System, {10, 200, 100, 40});
    button->setTitle("Go");
    button->addTarget(TouchUpInside, [&](Control&) { ++go; });
    auto field = TextField::create({10, 250, 200, 30});
    field->setPlaceholder("Name");
    // The tag gives a second way to the field, so that typing by placeholder and typing by tag can
    // both be refused below.
    field->setTag(7);
    top->view()->addSubview(button);
    top->view()->addSubview(field);
    // Everything answers while nothing covers the screen.
    ASSERT_TRUE(d.tapBarItem("Done"));
    ASSERT_TRUE(d.tapBarItem("Trash"));
    ASSERT_TRUE(d.tapButton("Go"));
    ASSERT_TRUE(d.typeInto("Name", "a"));
    EXPECT_EQ(d.tabTitles(), (std::vector<std::string>{"Files", "Sharing"}));
    EXPECT_TRUE(field->isFirstResponder());

    auto lock = std::make_shared<LockScreen>("Lock", &log);
    // The overlay has to fill the window; any strip it left free would let touches through to the
    // screens below.
    lock->view()->setFrame(window->bounds());
    window->addOverlay(lock->view());
    EXPECT_FALSE(field->isFirstResponder()) << "the keyboard leaves the covered field";
    // Cleared so that the first entry found after the tap on the overlay's row comes from that
    // tap.
    log.clear();
    EXPECT_FALSE(d.tapTab(1));
    EXPECT_TRUE(d.tabTitles().empty());
    EXPECT_FALSE(d.back());
    EXPECT_FALSE(d.tapBarItem("Done"));
    EXPECT_FALSE(d.tapBarItem("Trash"));
    EXPECT_FALSE(d.tapButton("Go"));
    EXPECT_FALSE(d.typeInto("Name", "b"));
    EXPECT_FALSE(d.typeIntoTag(7, "b"));
    EXPECT_FALSE(d.tapRowWithText("Files/0 row 1"));
    // All four values are unchanged from the baseline, so the refused calls had no effect behind
    // their false results either.
    EXPECT_EQ(std::make_tuple(done, trash, go, field->text()), std::make_tuple(1, 1, 1, std::string("a")));
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(d.fieldForTyping(), lock->field) << "the overlay's field is the only one a finger reaches";
    EXPECT_EQ(d.topViewController(), lock);
    EXPECT_EQ(d.dumpScreen(), "Table\n  Cell \"Lock row 0\" >\nTextField []\n") << "the covered screens are not shown";
    // The lock screen has no navigation controller, so the tap is logged and nothing is pushed.
    // The row stays selected, which the later dumps show as "*".
    ASSERT_TRUE(d.tapRow(0, 0));
    EXPECT_EQ(log.front(), "Lock tapped 0.0") << "the rows are the overlay's";

    // Presented while the overlay is up, a screen and an alert land behind it.
    auto alert = AlertController::create(AlertStyle::Alert, "Behind", std::nullopt);
    alert->addButton("OK");
    alert->show();
    auto modal = std::make_shared<ListScreen>("Modal", &log);
    top->presentViewController(modal, false);
    // The last subview is the frontmost one, so the overlay has kept its place above the modal
    // screen presented after it.
    EXPECT_EQ(window->subviews().back(), lock->view());
    EXPECT_EQ(d.topAlert(), nullptr);
    EXPECT_FALSE(d.answerAlert("OK"));
    EXPECT_EQ(d.dumpScreen(), "Table\n  Cell * \"Lock row 0\" >\nTextField []\n");
    // The overlay's own question shows in front of it.
    auto own = AlertController::create(AlertStyle::Alert, "Wrong", std::nullopt);
    own->addButton("OK");
    // The source view ties the alert to the overlay. The alert before it names none and stays
    // behind.
    own->setSourceView(lock->view());
    own->show();
    EXPECT_EQ(d.topAlert(), own);
    EXPECT_EQ(d.dumpScreen(), "Table\n  Cell * \"Lock row 0\" >\nTextField []\nAlert \"Wrong\"\n  [OK]\n");
    // The row is still listed in the dump, yet the tap fails: being shown and being reachable are
    // separate things.
    EXPECT_FALSE(d.tapRow(0, 0)) << "the overlay's alert takes the touches first";
    ASSERT_TRUE(d.answerAlert("OK"));

    // Nothing is presented again: the modal screen and its alert were there all along and can be
    // reached once the overlay is gone.
    lock->view()->removeFromSuperview();
    EXPECT_EQ(d.topAlert(), alert) << "the alert waited behind the overlay";
    EXPECT_EQ(d.topViewController(), modal);
    EXPECT_EQ(d.dumpScreen(), "Table\n  Cell \"Modal row 0\" >\n  Cell \"Modal row 1\" >\nAlert \"Behind\"\n  [OK]\n");
    // Answers the last open alert, so the test does not end with a question on screen.
    ASSERT_TRUE(d.answerAlert("OK"));
}

TEST_F(DriverTest, BarsAreViewsThatTakeTouchesOnlyWhereAFingerReachesThem) {
    Driver d;
    int taps = 0;
    auto edit = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++taps; });
    edit->setTag(3);
    auto custom = Button::create(ButtonType::Custom, {0, 0, 60, 30});
    custom->setTitle("Sort");
    // Adds 10 where the Edit item adds 1, so the total tells which was hit and how often: 11 means
    // once each.
    custom->addTarget(TouchUpInside, [&](Control&) { taps += 10; });
    root->setToolbarItems(
        {edit, BarButtonItem::withSystemItem(SystemItem::FlexibleSpace), BarButtonItem::withCustomView(custom)});
    nav->setToolbarHidden(false);
    // The flexible space prints as "~", and the custom view appears like an ordinary item under
    // its button's title.
    EXPECT_EQ(d.dumpScreen(),
              "Nav: \"Files\"\nTable\n  Cell \"Files row 0\" >\n  Cell \"Files row 1\" >\nToolbar [Edit] ~ [Sort]\n");
    ASSERT_TRUE(d.tapBarItemWithTag(3));
    ASSERT_TRUE(d.tapBarItem("Sort")) << "a custom view takes its own touches";
    EXPECT_EQ(taps, 11);
    edit->setEnabled(false);
    // The result is left unchecked; what counts is that the item's action does not run.
    d.tapBarItem("Edit");
    EXPECT_EQ(taps, 11) << "a disabled item does nothing";
    edit->setEnabled(true);
    // A toolbar that ignores touches (a busy screen's) passes none to its items.
    nav->toolbar()->setUserInteractionEnabled(false);
    // False for the plain item and for the custom view alike: a toolbar that takes no touches
    // blocks everything inside it, even a button that handles its own.
    EXPECT_FALSE(d.tapBarItem("Edit"));
    EXPECT_FALSE(d.tapBarItem("Sort"));
    EXPECT_EQ(taps, 11);
    // Touches are allowed again before the toolbar is hidden, so the last refusal can come from
    // the hiding alone.
    nav->toolbar()->setUserInteractionEnabled(true);
    nav->setToolbarHidden(true);
    EXPECT_FALSE(d.tapBarItem("Edit")) << "a hidden toolbar takes no taps";
}
