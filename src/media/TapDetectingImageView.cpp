/*
 * Wires tap and swipe recognisers to a weakly held delegate. create builds the view and attaches
 * the tap pair once, while the swipe pair comes and goes with addGestures and removeGestures. A
 * tap callback stores the point in tapLocation_ before it calls its handler, and the handler
 * passes that stored point to the delegate. The callbacks hold the view weakly and do nothing once
 * it is gone.
 */
#include "media/TapDetectingImageView.h"

#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace ui = platform::ui;

// Views are made here, not by the bare constructor: setUpTaps calls shared_from_this, which works
// only once a shared_ptr owns the view.
std::shared_ptr<TapDetectingImageView> TapDetectingImageView::create(platform::Rect frame) {
    auto v = std::make_shared<TapDetectingImageView>(frame);
    v->setUpTaps();
    return v;
}

TapDetectingImageView::TapDetectingImageView(platform::Rect frame) : ImageView(frame) {
    setUserInteractionEnabled(true);
}

// The single tap waits for the double tap to fail, which takes the tap interval.
static_assert(TapDetectingImageView::kSingleTapDelay == ui::TapGestureRecognizer::kMaximumTapInterval);

void TapDetectingImageView::setUpTaps() {
    // A second pair of recognisers would report each tap twice.
    if (tapsReady_) return;
    tapsReady_ = true;
    std::weak_ptr<TapDetectingImageView> weak = std::static_pointer_cast<TapDetectingImageView>(shared_from_this());
    auto single = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self) return;
        self->tapLocation_ = g.locationInView();
        // It comes once the double tap has failed: kSingleTapDelay after the finger lifted.
        self->handleSingleTap();
    });
    auto twice = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self) return;
        self->tapLocation_ = g.locationInView();
        self->handleDoubleTap();
    });
    twice->setNumberOfTapsRequired(2);
    // The first tap of a double tap is no single tap.
    single->requireGestureRecognizerToFail(twice);
    addGestureRecognizer(single);
    addGestureRecognizer(twice);
}

void TapDetectingImageView::addGestures() {
    // Clearing first keeps repeated calls at one left and one right recogniser.
    removeGestures();
    // swipes_ owns these recognisers and they own their callbacks, so a strong pointer here would
    // be a cycle that keeps the view alive.
    std::weak_ptr<TapDetectingImageView> weak = std::static_pointer_cast<TapDetectingImageView>(shared_from_this());
    auto left = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->swapeLeftImageView(*self, self->tapLocation_);
    });
    left->setDirection(ui::SwipeLeft);
    auto right = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->swapeRightImageView(*self, self->tapLocation_);
    });
    right->setDirection(ui::SwipeRight);
    for (auto& s : {left, right}) {
        addGestureRecognizer(s);
        swipes_.push_back(s);
    }
}

void TapDetectingImageView::removeGestures() {
    for (auto& s : swipes_) removeGestureRecognizer(s);
    swipes_.clear();
}

void TapDetectingImageView::handleSingleTap() {
    // Keeps the view alive until the call returns, even if the delegate drops its last other
    // reference.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->tapDetectingImageViewGotSingleTap(*this, tapLocation_);
}

void TapDetectingImageView::handleDoubleTap() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->tapDetectingImageViewGotDoubleTap(*this, tapLocation_);
}
