// UProgressViewTest.cpp — the busy overlay: layout, showing and hiding, amounts and percentage,
// the cancel button, and calls from worker threads.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "Common/Utils/ui/UProgressView.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controllers/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {
struct UProgressViewTest : UITestEnvironment {
    // The only strong reference to the target. The overlay is handed a weak one, so a test can end
    // the target's life by resetting this.
    std::shared_ptr<int> target = std::make_shared<int>(0);
    int cancels = 0;
    // An empty weak pointer stands for no cancel button. Layout is forced at once so that tests
    // can read frames without running the loop.
    std::shared_ptr<UProgressView> make(Rect frame, const std::string& title, bool progress, bool cancel) {
        auto v = UProgressView::create(frame, title, progress,
                                       cancel ? std::weak_ptr<const void>(target) : std::weak_ptr<const void>(),
                                       [this] { ++cancels; });
        v->layoutIfNeeded();
        return v;
    }
};
}  // namespace

TEST_F(UProgressViewTest, NewOverlayIsVisibleWithoutAStartAndFadesOnTheClock) {
    auto v = make({0, 0, 320, 480}, "Copy", false, false);
    // No start was called: creating the overlay already shows it and sets its spinner turning.
    EXPECT_TRUE(v->isAnimating());
    EXPECT_EQ(v->alpha(), 1.0);
    EXPECT_TRUE(v->activityIndicator()->isAnimating());
    v->stopAnimating();
    EXPECT_FALSE(v->isAnimating());
    EXPECT_EQ(v->alpha(), 0.0) << "faded out: invisible and not touchable";
    // The point is the centre of the 320 by 480 overlay, where a touch would certainly hit it if
    // it still took touches.
    EXPECT_EQ(v->hitTest({160, 240}), nullptr);
    v->stopAnimating();  // a second stop changes nothing
    v->startAnimating();
    EXPECT_EQ(v->alpha(), 1.0);
}

TEST_F(UProgressViewTest, LayoutByTitleBarButtonAndDevice) {
    struct Case {
        UserInterfaceIdiom idiom;
        double width;
        std::string title;
        bool bar, cancel;
        Rect box;
    };
    // Box height: title 30 + spinner 35 (+ 5 + bar 25) (+ 5 + button 30) + 5.
    const Case cases[] = {
        {UserInterfaceIdiom::Phone, 320, "T", false, false, {10, (480 - 70) / 2.0, 300, 70}},
        {UserInterfaceIdiom::Phone, 320, "", false, false, {10, (480 - 40) / 2.0, 300, 40}},
        {UserInterfaceIdiom::Phone, 320, "T", true, true, {10, (480 - 135) / 2.0, 300, 135}},
        {UserInterfaceIdiom::Phone, 320, "T", false, true, {10, (480 - 105) / 2.0, 300, 105}},
        {UserInterfaceIdiom::Pad, 768, "T", true, false, {184, (480 - 100) / 2.0, 400, 100}},
        {UserInterfaceIdiom::Pad, 500, "T", false, false, {100, (480 - 70) / 2.0, 300, 70}},
    };
    for (const auto& c : cases) {
        // Has to precede the creation of the overlay, whose layout follows the kind of device.
        Device::setIdiom(c.idiom);
        auto v = make({0, 0, c.width, 480}, c.title, c.bar, c.cancel);
        SCOPED_TRACE(c.title + (c.bar ? " bar" : "") + (c.cancel ? " cancel" : "") + " w=" + std::to_string(c.width));
        EXPECT_EQ(v->containsView()->frame(), c.box);
        EXPECT_EQ(v->titleLbl()->isHidden(), c.title.empty());
        // The spinner sits below the 30-point title, or moves up to the top edge when there is
        // none.
        EXPECT_EQ(v->activityIndicator()->frame().minY(), c.title.empty() ? 0 : 30);
        if (c.cancel) {
            // The button is centred and ends 5 points above the bottom, so its top is 30 + 5 = 35
            // above it. In the 300 by 135 box that is x 100 and y 100.
            EXPECT_EQ(v->cancelBtn()->frame(), Rect((c.box.width() - 100) / 2, c.box.height() - 35, 100, 30));
        }
    }
}

TEST_F(UProgressViewTest, AmountsAndPercentageText) {
    auto v = make({0, 0, 320, 480}, "T", false, false);
    v->setProgress(0.5);
    EXPECT_EQ(v->msgLbl()->text(), "50.0%") << "no total counts as 1";
    // Setting a total switches the bar on, although this overlay was created without one.
    v->setProgressMax(200);
    EXPECT_TRUE(v->isShowProgress());
    EXPECT_FALSE(v->progress()->isHidden());
    // 85 of 200 is 42.5 percent; one decimal is always written, as in "100.0%".
    v->setProgress(85);
    EXPECT_EQ(v->msgLbl()->text(), "42.5%");
    v->setProgress(500, "");
    EXPECT_EQ(v->currentProgress(), 200) << "limited to the total";
    EXPECT_EQ(v->msgLbl()->text(), "100.0%");
    // Adds to the current amount: 200 + 300 = 500, past the total of 200. A message that is not
    // empty replaces the percentage.
    v->updateProgress(300, "copying a.jpg");
    EXPECT_EQ(v->currentProgress(), 500) << "increments are not limited";
    EXPECT_EQ(v->msgLbl()->text(), "copying a.jpg");
    EXPECT_EQ(v->progress()->progress(), 1.0) << "the bar stays full";
    v->stopAnimating();
    // Starting again clears both the amount and the total, so a total has to be set after the
    // start and not before.
    v->startAnimating();
    EXPECT_EQ(v->currentProgress(), 0) << "each show starts from 0";
    EXPECT_EQ(v->max(), 0);

    auto fresh = make({0, 0, 320, 480}, "T", true, false);
    // Without a total the divisor is 1, so 3 would be 300 percent; the text is limited to 100.
    fresh->updateProgress(3);
    EXPECT_EQ(fresh->msgLbl()->text(), "100.0%") << "an increment without a total does not divide by zero";
}

TEST_F(UProgressViewTest, CancelButtonOnlyForALiveTargetAndTappedThroughTheWindow) {
    auto screen = std::make_shared<ViewController>();
    auto window = Window::create();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto v = make(screen->view()->bounds(), "Copy", true, true);
    screen->view()->addSubview(v);
    Driver d;
    EXPECT_NE(d.dumpScreen().find("Busy\n  Label \"Copy\"\n  Spinner (spinning)\n  Progress 0%\n  Button \"Cancel\"\n"),
              std::string::npos)
        << d.dumpScreen();
    ASSERT_TRUE(d.tapButton("Cancel"));
    EXPECT_EQ(cancels, 1);

    // The overlay and its button are still there, so only the expired weak pointer can keep the
    // action from running. The result of the tap itself does not matter.
    target.reset();  // the target is gone: the action must not run
    d.tapButton("Cancel");
    EXPECT_EQ(cancels, 1);
    // The target is now empty, so even though a cancel button is asked for, none is created.
    auto none = make({0, 0, 320, 480}, "T", false, true);
    EXPECT_EQ(none->cancelBtn(), nullptr);
    EXPECT_FALSE(none->isShowCancel());
}

TEST_F(UProgressViewTest, WorkerAndMainThreadStartingAtOnceShowOneOverlay) {
    auto v = make({0, 0, 320, 480}, "T", true, false);
    v->stopAnimating();
    std::atomic<bool> done{false};
    // The total follows the start because a start from hidden clears it. If the main thread's
    // start comes second, it must leave the values alone, or 1 of 4 could not end as 25.0%.
    std::thread worker([&] {
        v->startAnimating();
        v->updateTitle("From worker");
        v->setProgressMax(4);
        v->setProgress(1, "");
        // Set last, so the main thread sees it only after all of the worker's calls have returned.
        done = true;
    });
    v->startAnimating();  // the main thread at the same time
    // The main loop has to keep running while the worker is busy, since its calls may need the
    // main thread. Joining first could leave each waiting for the other.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10)) << "the worker's calls must not deadlock";
    worker.join();
    EXPECT_TRUE(v->isAnimating());
    EXPECT_EQ(v->titleLbl()->text(), "From worker");
    EXPECT_EQ(v->msgLbl()->text(), "25.0%");
}

TEST_F(UProgressViewTest, TwoWorkersSettingTheButtonAndBarAtOnceLeaveOneConsistentOverlay) {
    auto v = make({0, 0, 320, 480}, "T", false, false);
    constexpr int kRounds = 3000;
    std::atomic<int> finished{0};
    // Each thread sets an action, toggles the bar and clears the action again. Both therefore end
    // with a clear, and no button may remain whichever thread finishes last.
    auto work = [&](int id) {
        // A capture too large for the function's small buffer: a torn assignment frees it twice.
        auto payload = std::make_shared<std::array<int, 16>>();
        for (int i = 0; i < kRounds; ++i) {
            // This action is never meant to run during the rounds, as nothing taps the button. If
            // one were left over, it would add 1 or 2 to the count checked at the end.
            v->setIsShowCancel(target, [this, payload, id] { cancels += id + (*payload)[0]; });
            v->setIsProgress(i % 2 == 0);
            v->setIsShowCancel({}, {});
        }
        ++finished;
    };
    std::thread a(work, 1), b(work, 2);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished.load() == 2; }, 60));
    a.join();
    b.join();
    EXPECT_FALSE(v->isShowCancel());
    EXPECT_EQ(v->cancelBtn(), nullptr);
    // Shows that the overlay still works after the rounds: a new action brings the button back,
    // and exactly one cancel is counted.
    v->setIsShowCancel(target, [this] { ++cancels; });
    ASSERT_NE(v->cancelBtn(), nullptr);
    // The event is sent to the button directly because this overlay is in no window that could be
    // tapped.
    v->cancelBtn()->sendActionsForControlEvents(TouchUpInside);
    EXPECT_EQ(cancels, 1);
}
