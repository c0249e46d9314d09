/*
 * Toggles a viewer's bars and runs the timer that hides them again. setHidden() makes the change
 * and tells the screen; tap() and showFor() both stop the running timer first, so one hide at most
 * is pending. When the timer fires it goes through tap(), so that hiding is animated too.
 */
#include "Common/Utils/ui/ViewerBars.h"

#include "platform/foundation/MainThread.h"
#include "platform/ui/Animation.h"

namespace ui = platform::ui;

ViewerBars::ViewerBars(Screen& screen) : ViewerBars(screen, Options{}) {}

ViewerBars::ViewerBars(Screen& screen, Options options) : screen_(screen), options_(options) {}

bool ViewerBars::areShown() const {
    auto nav = screen_.barsStack();
    if (!nav) return false;
    return options_.shownBy == ShownBy::Toolbar ? !nav->isToolbarHidden() : !nav->isNavigationBarHidden();
}

bool ViewerBars::setHidden(bool hide) {
    if (auto nav = screen_.barsStack()) {
        nav->setNavigationBarHidden(hide, true);
        if (options_.withToolbar) nav->setToolbarHidden(hide, false);
    }
    screen_.barsChanged(hide);
    return areShown();
}

void ViewerBars::tap() {
    stopTimer();
    bool shown = false;
    // The block fills a local by reference, and the line below reads it to decide on the timer.
    ui::Animation::animate(kAnimationSeconds, [&] { shown = setHidden(areShown()); });
    if (shown && options_.hideSeconds) startTimer(*options_.hideSeconds);
}

void ViewerBars::showFor(double seconds) {
    stopTimer();
    if (screen_.barsStack() && !areShown()) setHidden(false);
    startTimer(seconds);
}

void ViewerBars::startTimer(double seconds) {
    platform::assertMainThread();
    // The bars live as long as the screen that owns them: the timer reaches both through one pointer.
    std::weak_ptr<ViewerBars> weak;
    // Shares the owner's count but points at the bars, so lock() fails once the owner is gone.
    // Without an owner the timer fires and does nothing.
    if (auto owner = screen_.owner()) weak = std::shared_ptr<ViewerBars>(owner, this);
    timer_ = platform::RunLoop::main().addTimer(seconds, false, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->timer_.reset();
        auto nav = self->screen_.barsStack();
        // A tap toggles, so with the bar already hidden it could bring the bars back.
        if (nav && !nav->isNavigationBarHidden()) self->tap();
    });
}

void ViewerBars::stopTimer() {
    platform::assertMainThread();
    if (timer_) platform::RunLoop::main().cancelTimer(*timer_);
    timer_.reset();
}

void ViewerBars::showNavigationBar() {
    auto nav = screen_.barsStack();
    if (nav && nav->isNavigationBarHidden()) nav->setNavigationBarHidden(false, false);
}
