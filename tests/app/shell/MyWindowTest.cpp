// MyWindowTest.cpp — touch sequences through the window: single taps inside the watched view, holds
// of 0.8 s on the virtual clock, and what cancels them; touches still reach their views as usual.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "app/shell/MyWindow.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Button.h"

using namespace platform;
using namespace platform::ui;

namespace {
// One notification cut down to its name and position. The defaulted equality lets a whole vector
// of reports be compared at once, so count, order and exact coordinates all have to match.
struct Report {
    std::string name;
    double x, y;
    bool operator==(const Report&) const = default;
};

// googletest finds this through the argument's type and uses it to print readable names and
// positions when two report lists differ.
std::ostream& operator<<(std::ostream& os, const Report& r) { return os << r.name << "(" << r.x << "," << r.y << ")"; }

// One moment of the screen: the touches of one event, then the clock moved on.
struct Step {
    std::vector<Touch> touches;
    // Seconds the virtual clock moves after the event has been sent; 0 leaves the clock where it
    // is, so the next event arrives at the same moment.
    double wait = 0;
};

Touch touch(TouchPhase phase, Point at, int taps = 1) { return Touch{phase, taps, at, {}}; }

// The window is split into a watched upper half (y below 240) and an outside lower half. Within
// the watched half, (30, 30) falls on `inner`, which spans 20 to 120 both ways, and (240, 40) is
// the centre of the button. A change to these frames shifts what the touch points in the tests
// hit.
struct MyWindowTest : UITestEnvironment {
    std::shared_ptr<MyWindow> window = MyWindow::create(Rect{0, 0, 320, 480});
    std::shared_ptr<View> watched = View::create({0, 0, 320, 240});
    std::shared_ptr<View> inner = View::create({20, 20, 100, 100});
    std::shared_ptr<Button> button = Button::create(ButtonType::Custom, {200, 20, 80, 40});
    std::shared_ptr<View> outside = View::create({0, 240, 320, 240});
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::vector<Report> reports;
    int buttonTaps = 0;

    void SetUp() override {
        UITestEnvironment::SetUp();
        window->addSubview(watched);
        watched->addSubview(inner);
        watched->addSubview(button);
        window->addSubview(outside);
        button->addTarget(TouchUpInside, [this](Control&) { ++buttonTaps; });
        // Both kinds of notification land in the same list, so an unwanted hold beside an expected
        // tap shows up as an extra entry.
        for (const char* name : {MyWindow::kTapOneNotification, MyWindow::kTapAndHoldNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const Notification& n) {
                    // The position has to travel as a dictionary value with x and y. The assertion
                    // leaves only this callback, so a malformed notification fails the test and
                    // records nothing, and a null pointer is not followed.
                    const auto* pos = n.objectAs<Value>();
                    ASSERT_TRUE(pos && pos->isDictionary());
                    reports.push_back({n.name, (*pos)["x"].doubleValue(), (*pos)["y"].doubleValue()});
                },
                owner);
        }
    }

    // Sends each step as one event and then lets its wait pass, so hold timers can fire between
    // two events.
    void play(const std::vector<Step>& steps) {
        for (auto step : steps) {
            Event e{step.touches};
            window->sendEvent(e);
            if (step.wait > 0) RunLoop::main().advance(step.wait);
        }
        // Five seconds is well past the 0.8 s of a hold: a timer that should have been cancelled,
        // as after the 0.79 s touch, would fire here and add a report.
        RunLoop::main().advance(5);  // nothing may still be pending
    }
};
}  // namespace

TEST_F(MyWindowTest, TouchSequences) {
    using P = TouchPhase;
    struct Case {
        const char* what;
        // False passes a null view to the window, which turns tap reports off.
        bool watch;
        std::vector<Step> steps;
        std::vector<Report> expected;
        int buttonTaps;
    };
    const Report tapAt10{MyWindow::kTapOneNotification, 30, 30};
    // Waits add up within one touch: 0.5 s and then 0.3 s with a stationary finger make 0.8 s and
    // report a hold. They do not add up across touches: two touches of 0.5 s each total 1.0 s and
    // report nothing.
    const Case cases[] = {
        {"a tap on a descendant reports where the finger went down",
         true,
         {{{touch(P::Began, {30, 30})}}, {{touch(P::Moved, {31, 32})}, 0.1}, {{touch(P::Ended, {33, 33})}}},
         {tapAt10},
         0},
        {"a tap outside the watched view reports nothing",
         true,
         {{{touch(P::Began, {30, 300})}}, {{touch(P::Ended, {30, 300})}}},
         {},
         0},
        {"no watched view: nothing", false, {{{touch(P::Began, {30, 30})}}, {{touch(P::Ended, {30, 30})}}}, {}, 0},
        {"a double tap reports nothing",
         true,
         {{{touch(P::Began, {30, 30}, 2)}}, {{touch(P::Ended, {30, 30}, 2)}}},
         {},
         0},
        {"a tap on a button inside the watched view: the button acts and the tap is reported",
         true,
         {{{touch(P::Began, {240, 40})}}, {{touch(P::Ended, {240, 40})}}},
         {{MyWindow::kTapOneNotification, 240, 40}},
         1},
        {"a hold of 0.8 s reports the hold",
         true,
         {{{touch(P::Began, {30, 300.5})}, 0.8}, {{touch(P::Ended, {30, 300.5})}}},
         {{MyWindow::kTapAndHoldNotification, 30, 300.5}},
         0},
        {"a still finger (stationary) does not stop the hold",
         true,
         {{{touch(P::Began, {30, 300})}, 0.5}, {{touch(P::Stationary, {30, 300})}, 0.3}},
         {{MyWindow::kTapAndHoldNotification, 30, 300}},
         0},
        {"0.79 s is not a hold", true, {{{touch(P::Began, {30, 300})}, 0.79}, {{touch(P::Ended, {30, 300})}}}, {}, 0},
        {"moving before 0.8 s ends the hold",
         true,
         {{{touch(P::Began, {30, 300})}, 0.5}, {{touch(P::Moved, {40, 300})}}},
         {},
         0},
        {"a cancelled touch ends the hold",
         true,
         {{{touch(P::Began, {30, 300})}, 0.5}, {{touch(P::Cancelled, {30, 300})}}},
         {},
         0},
        {"a second finger ends the hold",
         true,
         {{{touch(P::Began, {30, 300})}, 0.5}, {{touch(P::Stationary, {30, 300}), touch(P::Began, {60, 300})}}},
         {},
         0},
        {"a new touch restarts the hold from its own start",
         true,
         {{{touch(P::Began, {30, 300})}, 0.5},
          {{touch(P::Ended, {30, 300})}},
          {{touch(P::Began, {50, 350})}, 0.5},
          {{touch(P::Ended, {50, 350})}}},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one window and one fixture, so what the case before recorded has to be
        // dropped first.
        reports.clear();
        buttonTaps = 0;
        window->setViewToObserve(c.watch ? watched : nullptr);
        play(c.steps);
        EXPECT_EQ(reports, c.expected);
        EXPECT_EQ(buttonTaps, c.buttonTaps);
        // Whether the hold fired, was cancelled or never began, the window must keep no timer
        // handle once the sequence is over.
        EXPECT_FALSE(window->contextualMenuTimer().has_value());
    }
}

TEST_F(MyWindowTest, PositionsAreThirtyTwoBitFloats) {
    window->setViewToObserve(watched);
    play({{{touch(TouchPhase::Began, {30.1, 40.7})}}, {{touch(TouchPhase::Ended, {30.1, 40.7})}}});
    ASSERT_EQ(reports.size(), 1u);
    // The reports hold exact doubles: 30.1 narrowed to a float and widened again is about
    // 30.1000004, so comparing with plain 30.1 would fail. The other tests use values such as 30
    // and 300.5, which a float holds exactly.
    EXPECT_EQ(reports[0].x, double(30.1f));
    EXPECT_EQ(reports[0].y, double(40.7f));
    // The window's own location is compared with the point as sent; the narrowing is expected only
    // in the posted values.
    EXPECT_EQ(window->tapLocation(), (Point{30.1, 40.7}));
}

TEST_F(MyWindowTest, DestroyedWindowReportsNoPendingHold) {
    // No view to observe is set here and the touch lies in the lower half: a hold is timed without
    // a watched view, unlike a tap.
    Event e{{touch(TouchPhase::Began, {30, 300})}};
    window->sendEvent(e);
    ASSERT_TRUE(window->contextualMenuTimer().has_value());
    // Copied out because the window, and the handle in it, are gone by the time the run loop is
    // asked.
    auto timer = *window->contextualMenuTimer();
    // Walks a copy of the list, since each removal changes the window's own subviews.
    for (auto& sub : std::vector<std::shared_ptr<View>>(window->subviews())) sub->removeFromSuperview();
    window.reset();
    EXPECT_FALSE(RunLoop::main().hasTimer(timer));
    // Moves past the 0.8 s at which the hold would have been reported had the timer outlived its
    // window.
    RunLoop::main().advance(2);
    EXPECT_TRUE(reports.empty());
}
