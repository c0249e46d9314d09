// ViewerBarsTest.cpp — the picture viewer's bars on their own, in front of a stand-in screen that
// hands them a real navigation stack in a window; the hide timer runs on the virtual clock.
#include <gtest/gtest.h>

#include "UITestEnvironment.h"
#include "media/ViewerBars.h"
#include "platform/ui/controllers/Window.h"

using namespace platform::ui;

namespace {

// The fixture puts the bars in front of a real navigation stack and checks two things after each
// step: what the bars report and whether the stack's navigation bar shows. Taps and clock advances
// drive it. The screen's alive token stands for its lifetime, so resetting it makes the screen
// count as gone while the object itself still exists.
struct BarsStandInScreen : ViewerBars::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    std::shared_ptr<NavigationController> barsStack() override { return stack; }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::shared_ptr<NavigationController> stack;
};

class ViewerBarsTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        window = Window::create();
        screen.stack = NavigationController::create(std::make_shared<ViewController>());
        window->setRootViewController(screen.stack);
        window->makeKeyAndVisible();
        // Each test starts from hidden bars, so that its first tap shows them.
        bars.setHidden(true);
    }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }
    bool navigationBarShown() const { return !screen.stack->isNavigationBarHidden(); }

    std::shared_ptr<Window> window;
    BarsStandInScreen screen;
    // Declared after the screen it refers to, so it is built later and destroyed first.
    ViewerBars bars{screen};
};

}  // namespace

TEST_F(ViewerBarsTest, ATapShowsBothBarsForAWhileAndASecondTapHidesThem) {
    ASSERT_FALSE(bars.areShown());
    bars.tap();
    EXPECT_TRUE(bars.areShown());
    EXPECT_TRUE(navigationBarShown());
    // The two advances straddle the delay: still shown 0.1 s before it ends, hidden 0.1 s after.
    advance(ViewerBars::kHideSeconds - 0.1);
    EXPECT_TRUE(bars.areShown());
    advance(0.2);
    EXPECT_FALSE(bars.areShown());
    EXPECT_FALSE(navigationBarShown());
    EXPECT_FALSE(bars.isTimerRunning());

    bars.tap();
    advance(1);
    bars.tap();  // hides at once, and no timer shows them again
    EXPECT_FALSE(bars.areShown());
    EXPECT_FALSE(bars.isTimerRunning());
    // Twice the delay is long enough for a timer left from either tap to fire.
    advance(ViewerBars::kHideSeconds * 2);
    EXPECT_FALSE(bars.areShown());
}

TEST_F(ViewerBarsTest, AStoppedTimerOrAScreenThatHasGoneLeavesTheBarsAsTheyAre) {
    struct Case {
        const char* what;
        bool stopTimer;
        bool screenGone;
    };
    const Case cases[] = {{"timer stopped", true, false}, {"screen gone", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have dropped the token, so each case gets a new one.
        screen.alive = std::make_shared<int>(0);
        bars.setHidden(true);
        bars.tap();
        if (c.stopTimer) bars.stopTimer();
        if (c.screenGone) screen.alive.reset();
        advance(ViewerBars::kHideSeconds * 2);
        EXPECT_TRUE(bars.areShown());
        bars.stopTimer();
    }
}

TEST_F(ViewerBarsTest, LeavingGivesTheStackItsNavigationBarBack) {
    bars.showNavigationBar();
    EXPECT_TRUE(navigationBarShown());
    EXPECT_TRUE(screen.stack->isToolbarHidden()) << "the toolbar is the viewer's own";
    // The result is the opposite of the argument here: false on hiding, true on showing.
    EXPECT_FALSE(bars.setHidden(true));
    EXPECT_TRUE(bars.setHidden(false));
}
