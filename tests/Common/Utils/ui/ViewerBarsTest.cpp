// ViewerBarsTest.cpp — the viewers' bars on their own, in front of a stand-in screen that hands
// them a real navigation stack in a window and a view of its own that goes with them; the hide
// timer runs on the virtual clock.
#include <gtest/gtest.h>

#include "Common/Utils/ui/ViewerBars.h"
#include "UITestEnvironment.h"
#include "platform/ui/controllers/Window.h"

using namespace platform::ui;

namespace {

struct BarsStandInScreen : ViewerBars::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    std::shared_ptr<NavigationController> barsStack() override { return stack; }
    void barsChanged(bool hidden) override {
        if (extraView) extraView->setHidden(hidden);
    }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::shared_ptr<NavigationController> stack;
    std::shared_ptr<View> extraView;  // a page strip or a slider
};

class ViewerBarsTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        window = Window::create();
        screen.stack = NavigationController::create(std::make_shared<ViewController>());
        window->setRootViewController(screen.stack);
        window->makeKeyAndVisible();
        bars.setHidden(true);
    }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }
    bool navigationBarShown() const { return !screen.stack->isNavigationBarHidden(); }

    std::shared_ptr<Window> window;
    BarsStandInScreen screen;
    ViewerBars bars{screen};
};

}  // namespace

TEST_F(ViewerBarsTest, ATapShowsBothBarsForAWhileAndASecondTapHidesThem) {
    ASSERT_FALSE(bars.areShown());
    bars.tap();
    EXPECT_TRUE(bars.areShown());
    EXPECT_TRUE(navigationBarShown());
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
    EXPECT_FALSE(bars.setHidden(true));
    EXPECT_TRUE(bars.setHidden(false));
}

// Each viewer's bars, as it sets them up: its delay (none: they stay until the next tap), whether
// its toolbar goes with them, which bar tells whether they show, and the view it hangs on them.
TEST_F(ViewerBarsTest, EachViewersBarsHideAfterItsOwnDelayWithItsOwnViews) {
    struct Case {
        const char* viewer;
        ViewerBars::Options options;
        bool extraView;
        // Whether they count as shown when only the navigation bar shows (the viewer is leaving).
        bool shownByNavigationBarAlone;
    };
    const Case cases[] = {
        {"album picture viewer", {}, false, false},
        {"picture preview", {.hideSeconds = 6.0, .shownBy = ViewerBars::ShownBy::NavigationBar}, false, true},
        {"PDF viewer and its page strip",
         {.hideSeconds = 5.0, .withToolbar = false, .shownBy = ViewerBars::ShownBy::NavigationBar},
         true,
         true},
        {"web page and its slider", {.hideSeconds = std::nullopt}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer);
        BarsStandInScreen own;
        own.stack = screen.stack;
        if (c.extraView) own.extraView = View::create();
        ViewerBars viewerBars{own, c.options};
        viewerBars.setHidden(true);
        screen.stack->setToolbarHidden(true);
        if (own.extraView) {
            EXPECT_TRUE(own.extraView->isHidden());
        }

        viewerBars.tap();
        EXPECT_TRUE(viewerBars.areShown());
        EXPECT_TRUE(navigationBarShown());
        EXPECT_EQ(!screen.stack->isToolbarHidden(), c.options.withToolbar);
        if (own.extraView) {
            EXPECT_FALSE(own.extraView->isHidden());
        }
        if (c.options.hideSeconds) {
            advance(*c.options.hideSeconds - 0.1);
            EXPECT_TRUE(viewerBars.areShown());
            advance(0.2);
            EXPECT_FALSE(viewerBars.areShown());
            EXPECT_FALSE(navigationBarShown());
        } else {
            EXPECT_FALSE(viewerBars.isTimerRunning());
            advance(ViewerBars::kHideSeconds * 10);
            EXPECT_TRUE(viewerBars.areShown());
            viewerBars.tap();
            EXPECT_FALSE(viewerBars.areShown());
        }
        if (own.extraView) {
            EXPECT_TRUE(own.extraView->isHidden());
        }

        viewerBars.showNavigationBar();
        EXPECT_EQ(viewerBars.areShown(), c.shownByNavigationBarAlone);
        viewerBars.setHidden(true);
    }
}

// A strip button or an action shows the bars for a longer while, without a tap and without
// hiding them when they show already: the wait starts afresh.
TEST_F(ViewerBarsTest, BarsShownForAWhileStayThatLongCountedFromTheLastTime) {
    screen.extraView = View::create();
    ViewerBars pdfBars{screen,
                       {.hideSeconds = 5.0, .withToolbar = false, .shownBy = ViewerBars::ShownBy::NavigationBar}};
    pdfBars.setHidden(true);
    pdfBars.showFor(10);
    EXPECT_TRUE(pdfBars.areShown());
    EXPECT_FALSE(screen.extraView->isHidden());
    advance(6);
    pdfBars.showFor(10);
    EXPECT_TRUE(pdfBars.areShown());
    advance(9.9);
    EXPECT_TRUE(pdfBars.areShown());
    advance(0.2);
    EXPECT_FALSE(pdfBars.areShown());
    EXPECT_TRUE(screen.extraView->isHidden());
    EXPECT_FALSE(pdfBars.isTimerRunning());
}
