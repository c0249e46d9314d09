/*
 * Runs the show as a chain of one-shot timers and callbacks. play lays the show's page and arms
 * the first timer; goOn decides between ending and another step; step asks for the next picture on
 * a hidden page; comeIn moves that picture to the visible page and starts the transition, whose
 * end hands over to the page. Since a timer or a read can come in late, the links of the chain
 * check running_ and the pages before acting.
 */
#include "media/ViewerSlideShow.h"

#include "Common/Utils/services/GlobalUtil.h"
#include "app/preferences/ImageSlideUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Animation.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "ViewerSlideShow";
}  // namespace

// A kind outside 0 to 7 falls back to push. A direction outside 0 to 3 leaves the subtype empty,
// except for oglFlip (kind 3), which then gets fromTop: (3, 9) gives oglFlip with fromTop, (2, 9)
// gives fade with no subtype.
std::pair<std::string, std::string> ViewerSlideShow::transition(int64_t kind, int64_t direction) {
    static const char* const kTypes[] = {"push",       "rippleEffect", "fade",       "oglFlip",
                                         "suckEffect", "pageCurl",     "pageUnCurl", "cube"};
    static const char* const kSubtypes[] = {"fromTop", "fromBottom", "fromLeft", "fromRight"};
    const std::string type = kind >= 0 && kind < 8 ? kTypes[kind] : "push";
    std::string subtype;
    if (direction >= 0 && direction < 4) subtype = kSubtypes[direction];
    else if (kind == 3) subtype = "fromTop";
    return {type, subtype};
}

// The flag pairs the two GlobalUtil calls: however often the show is paused and then ended, one
// hold is given back once.
void ViewerSlideShow::takeIdleHold() {
    if (holdsIdleTimer_) return;
    holdsIdleTimer_ = true;
    GlobalUtil::unLockScreen();
}

void ViewerSlideShow::releaseIdleHold() {
    if (!holdsIdleTimer_) return;
    holdsIdleTimer_ = false;
    GlobalUtil::lockScreen();
}

void ViewerSlideShow::stopTimer() {
    if (timer_) platform::RunLoop::main().cancelTimer(*timer_);
    timer_.reset();
}

// Replaces the timer that is waiting, so at most one link of the chain is pending.
void ViewerSlideShow::schedule(double seconds, void (ViewerSlideShow::*next)()) {
    stopTimer();
    // The show lives as long as the screen that owns it: the timer reaches both through one pointer.
    std::weak_ptr<ViewerSlideShow> weak;
    if (auto owner = screen_.owner()) weak = std::shared_ptr<ViewerSlideShow>(owner, this);
    timer_ = platform::RunLoop::main().addTimer(seconds, false, [weak, next] {
        auto self = weak.lock();
        if (!self) return;
        // Forgotten before the call: the timer has fired, and next may store a new one that a
        // later reset would lose.
        self->timer_.reset();
        (self.get()->*next)();
    });
}

void ViewerSlideShow::play() {
    platform::assertMainThread();
    if (running_ || screen_.entryCount() < 2) return;
    takeIdleHold();
    running_ = true;
    screen_.showStarted();
    addPage();
    const uint64_t current = screen_.currentEntry();
    view_->setImageIndex(current);
    // A picture the paging view already shows is taken over as it is, so the show opens without a
    // read.
    if (auto shown = screen_.pageShowing(current); shown && shown->hasPicture()) {
        auto ref = shown->imageView()->image();
        view_->displayImage(ref.image ? *ref.image : platform::Image(), current, shown->originalSize());
    } else {
        screen_.requestPicture(view_, current);
    }
    PZ_LOG(kLogClass, __func__, "from {} of {}", current + 1, screen_.entryCount());
    // No timer for a video: the show waits for goOn when the video ends.
    if (screen_.isVideoEntry(current)) {
        view_->playVideo();
        return;
    }
    schedule(kStartDelay, &ViewerSlideShow::goOn);
}

void ViewerSlideShow::goOn() {
    if (!running_) return;
    // With 5 entries and entry 4 on screen, 4 + 1 >= 5 ends the show; with repeat on, step wraps
    // round to 0 instead.
    if (!ImageSlideUtil::isRepeatShow() && screen_.currentEntry() + 1 >= screen_.entryCount()) {
        pause();
        return;
    }
    schedule(kStepDelay, &ViewerSlideShow::step);
}

void ViewerSlideShow::step() {
    stopTimer();
    if (!running_ || !view_) return;
    // The paging view's page under the show drops its picture: only the show's page is seen.
    if (auto under = screen_.pageShowing(screen_.currentEntry()); under && under->hasPicture()) under->clearPicture();
    const uint64_t n = screen_.entryCount();
    if (n == 0) return;
    const uint64_t shown = view_->imageIndex();
    const uint64_t next = shown == kNoImageIndex || shown + 1 >= n ? 0 : shown + 1;
    // Read on the worker like every page (the main thread never decodes a picture), on a page of
    // its own off screen: the show's page keeps its entry and picture until the next one is in,
    // and the transition starts with it (comeIn), never over the picture before.
    if (!incoming_) {
        incoming_ = ImageScrollView::create(view_->bounds());
        incoming_->setParentdelegate(screen_.pageDelegate());
        std::weak_ptr<ViewerSlideShow> weak;
        if (auto owner = screen_.owner()) weak = std::shared_ptr<ViewerSlideShow>(owner, this);
        // Held weakly because the page keeps this callback: a strong pointer would make the page
        // own itself.
        std::weak_ptr<ImageScrollView> weakIncoming = incoming_;
        incoming_->setPictureShown([weak, weakIncoming] {
            auto self = weak.lock();
            auto page = weakIncoming.lock();
            // A page the show has dropped meanwhile (a pause, a new show) brings nothing in.
            if (self && page && page == self->incoming_) self->comeIn();
        });
    }
    awaited_ = next;
    screen_.requestPicture(incoming_, next);
}

void ViewerSlideShow::comeIn() {
    // Lets in only the picture step asked for last. awaited_ is cleared just below, so a second
    // report for the same entry does nothing.
    if (!running_ || !view_ || !incoming_ || !awaited_ || incoming_->imageIndex() != *awaited_) return;
    const uint64_t next = *awaited_;
    awaited_.reset();
    screen_.showEntry(next);
    view_->setImageIndex(next);
    auto ref = incoming_->imageView()->image();
    view_->displayImage(ref.image ? *ref.image : platform::Image(), next, incoming_->originalSize());
    // Emptied only after the visible page has been given the picture; the hidden page itself is
    // kept for the next step.
    incoming_->clearPicture();
    auto [type, subtype] = transition(ImageSlideUtil::getSlideTypeEnum(), ImageSlideUtil::getSlideDirectionTypeEnum());
    ui::Transition t{type, subtype, double(ImageSlideUtil::getSlideInterval()), "easeInEaseOut", kAnimationKey};
    std::weak_ptr<ViewerSlideShow> weak;
    if (auto owner = screen_.owner()) weak = std::shared_ptr<ViewerSlideShow>(owner, this);
    std::weak_ptr<ImageScrollView> weakPage = view_;
    ui::Animation::addTransition(view_, t, [weak, weakPage](bool finished) {
        auto self = weak.lock();
        auto page = weakPage.lock();
        // A transition that was cut short does not lead on to another step.
        if (!self || !page || !finished) return;
        // The page goes on by itself: the next step, or its video first.
        ui::Animation::removeAllAnimations(*page);
        page->actionAutoPlay();
    });
}

void ViewerSlideShow::pause() {
    platform::assertMainThread();
    if (!running_) return;
    releaseIdleHold();
    stopTimer();
    // Cleared before the screen is told, so isRunning() already answers no while showEnded lays
    // the pages, and the show's page covers them until removePage.
    running_ = false;
    screen_.showEnded();
    removePage();
    PZ_LOG(kLogClass, __func__, "at {} of {}", screen_.currentEntry() + 1, screen_.entryCount());
}

// Also called by the destructor, so it calls nothing on the screen, and a second call finds
// nothing left to undo.
void ViewerSlideShow::end() {
    stopTimer();
    running_ = false;
    dropIncoming();
    releaseIdleHold();
    if (view_) ui::Animation::removeAllAnimations(*view_);
}

void ViewerSlideShow::addPage() {
    if (view_) return;
    auto parent = screen_.showParent();
    view_ = ImageScrollView::create(parent ? parent->bounds() : platform::Rect{});
    view_->setAutoresizingMask(ui::FlexibleAll);
    view_->setParentdelegate(screen_.pageDelegate());
    view_->setImageIndex(kNoImageIndex);
    // Without a parent the page still exists, so play can go on using view_, but it is not on
    // screen.
    if (!parent) return;
    parent->addSubview(view_);
    parent->bringSubviewToFront(view_);
}

void ViewerSlideShow::dropIncoming() {
    awaited_.reset();
    // A read under way may keep the page alive past the reset, so its callback is taken off first.
    if (incoming_) incoming_->setPictureShown({});
    incoming_.reset();
}

void ViewerSlideShow::removePage() {
    dropIncoming();
    if (!view_) return;
    ui::Animation::removeAllAnimations(*view_);
    view_->removeFromSuperview();
    view_.reset();
}
