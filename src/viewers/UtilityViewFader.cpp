/*
 * Runs one view through a cycle: fade in, wait, fade out, hide. Each step starts the next from a
 * callback: startViewFadeIn ends in viewFadedIn, which sets the timer; the timer calls
 * doViewFadeOut, which ends in viewFadedOut. The callbacks hold the fader weakly, so dropping it
 * breaks the chain, while a running animation keeps the view itself alive.
 */
#include "viewers/UtilityViewFader.h"

#include <stdexcept>

#include "platform/ui/Animation.h"

namespace ui = platform::ui;

std::shared_ptr<UtilityViewFader> UtilityViewFader::initWithView(std::shared_ptr<ui::View> view) {
    return initWithView(std::move(view), kDefaultInterval, kDefaultDuration);
}

std::shared_ptr<UtilityViewFader> UtilityViewFader::initWithView(std::shared_ptr<ui::View> view, double interval,
                                                                 double duration) {
    return std::make_shared<UtilityViewFader>(std::move(view), interval, duration);
}

UtilityViewFader::UtilityViewFader(std::shared_ptr<ui::View> view, double interval, double duration)
    : view_(std::move(view)), interval_(interval), duration_(duration) {
    if (!view_) throw std::invalid_argument("UtilityViewFader: view == nil");
}

UtilityViewFader::~UtilityViewFader() { stopFadeOutTimer(); }

bool UtilityViewFader::hasPendingFadeOut() const { return timer_ && platform::RunLoop::main().hasTimer(*timer_); }

void UtilityViewFader::startViewFadeIn() {
    // A view that is still fading out is not hidden yet, so a call during the fade-out does
    // nothing, and a call on a visible view does not renew its pause.
    if (!view_->isHidden()) return;
    view_->setHidden(false);
    std::weak_ptr<UtilityViewFader> weak = weak_from_this();
    ui::Animation::animate(
        duration_, [view = view_] { view->setAlpha(1.0); },
        [weak](bool finished) {
            if (auto self = weak.lock()) self->viewFadedIn(finished);
        });
}

void UtilityViewFader::viewFadedIn(bool) {
    view_->setUserInteractionEnabled(true);
    startFadeOutTimer();
}

void UtilityViewFader::startFadeOutTimer() {
    stopFadeOutTimer();
    std::weak_ptr<UtilityViewFader> weak = weak_from_this();
    timer_ = platform::RunLoop::main().addTimer(interval_, false, [weak] {
        if (auto self = weak.lock()) {
            // The one-shot timer has fired, so its id is dropped before the fade-out begins.
            self->timer_.reset();
            self->doViewFadeOut();
        }
    });
}

void UtilityViewFader::stopFadeOutTimer() {
    if (timer_) platform::RunLoop::main().cancelTimer(*timer_);
    timer_.reset();
}

void UtilityViewFader::doViewFadeOut() {
    if (view_->isHidden()) return;
    view_->setUserInteractionEnabled(false);
    std::weak_ptr<UtilityViewFader> weak = weak_from_this();
    ui::Animation::animate(
        duration_, [view = view_] { view->setAlpha(0.0); },
        [weak](bool finished) {
            if (auto self = weak.lock()) self->viewFadedOut(finished);
        });
}

void UtilityViewFader::viewFadedOut(bool) {
    // Cancels a timer started while the view was fading out; it has nothing left to hide.
    stopFadeOutTimer();
    view_->setHidden(true);
}
