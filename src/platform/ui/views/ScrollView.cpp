#include "platform/ui/views/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"

namespace platform::ui {

void ScrollView::setContentOffset(Point p, bool animated) {
    auto keep = shared_from_this();
    bool moved = !(p == boundsOrigin_);
    boundsOrigin_ = p;
    auto d = scrollDelegate();
    if (moved) setNeedsLayout();
    if (d && moved) d->scrollViewDidScroll(*this);
    if (d && animated) d->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::setZoomLimits(double min, double max) {
    minZoom_ = min;
    maxZoom_ = std::max(min, max);
}

Point ScrollView::maximumContentOffset() const {
    return {std::max(-contentInset_.left, contentSize_.width + contentInset_.right - frame().width()),
            std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - frame().height())};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Point o = boundsOrigin_;
    double h = frame().height() - contentInset_.top - contentInset_.bottom;
    double w = frame().width() - contentInset_.left - contentInset_.right;
    if (rect.minY() < o.y + contentInset_.top) o.y = rect.minY() - contentInset_.top;
    else if (rect.maxY() > o.y + contentInset_.top + h) o.y = rect.maxY() - h - contentInset_.top;
    if (rect.minX() < o.x + contentInset_.left) o.x = rect.minX() - contentInset_.left;
    else if (rect.maxX() > o.x + contentInset_.left + w) o.x = rect.maxX() - w - contentInset_.left;
    Point max = maximumContentOffset();
    o = {std::clamp(o.x, -contentInset_.left, max.x), std::clamp(o.y, -contentInset_.top, max.y)};
    setContentOffset(o, animated);
}

Point ScrollView::clampedOffset(Point p) const {
    const Point max = maximumContentOffset();
    return {std::clamp(p.x, -contentInset_.left, max.x), std::clamp(p.y, -contentInset_.top, max.y)};
}

Point ScrollView::currentPage() const {
    const double w = frame().width(), h = frame().height();
    return {w > 0 ? std::round(boundsOrigin_.x / w) : 0, h > 0 ? std::round(boundsOrigin_.y / h) : 0};
}

std::shared_ptr<View> ScrollView::zoomingView() {
    auto d = scrollDelegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::setZoomScale(double scale, bool animated) {
    (void)animated;
    auto keep = shared_from_this();
    double s = std::clamp(scale, minZoom_, maxZoom_);
    if (s == zoomScale_) return;
    if (auto v = zoomingView(); v && zoomScale_ > 0) {
        // The size at scale 1, learnt again whenever the view is another or was resized meanwhile
        // (a new picture), so that zooming back to 1 gives the size it had exactly.
        const Rect r = v->frame();
        if (zoomBaseView_.lock() != v ||
            !(r.size == Size{zoomBase_.width * zoomScale_, zoomBase_.height * zoomScale_})) {
            zoomBase_ = {r.width() / zoomScale_, r.height() / zoomScale_};
            zoomBaseView_ = v;
        }
        v->setFrame({r.origin, {zoomBase_.width * s, zoomBase_.height * s}});
        contentSize_ = {v->frame().maxX(), v->frame().maxY()};
        setNeedsLayout();
    }
    zoomScale_ = s;
    if (auto d = scrollDelegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    auto keep = shared_from_this();
    auto v = zoomingView();
    if (!v || rect.width() <= 0 || rect.height() <= 0) return;
    setZoomScale(std::min(frame().width() / rect.width(), frame().height() / rect.height()), animated);
    // Centre the rectangle as far as the content allows.
    const Point centre{v->frame().minX() + rect.midX() * zoomScale_, v->frame().minY() + rect.midY() * zoomScale_};
    setContentOffset(clampedOffset({centre.x - frame().width() / 2, centre.y - frame().height() / 2}), animated);
}

// ---- Touches ----

void ScrollView::didMoveToSuperview() {
    View::didMoveToSuperview();
    if (!pan_ && superview()) installGestures();
}

void ScrollView::installGestures() {
    auto weak = platform::weakSelf(this);
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = weak.lock()) self->panned(static_cast<PanGestureRecognizer&>(g));
    });
    pan_->setMaximumNumberOfTouches(1);
    pan_->setShouldBegin([weak](GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self || !self->scrollEnabled_) return false;
        const Point t = static_cast<PanGestureRecognizer&>(g).translation();
        return self->canScrollAlong(std::abs(t.x) > std::abs(t.y));
    });
    pinch_ = std::make_shared<PinchGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = weak.lock()) self->pinched(static_cast<PinchGestureRecognizer&>(g));
    });
    pinch_->setShouldBegin([weak](GestureRecognizer&) {
        auto self = weak.lock();
        return self && self->maxZoom_ > self->minZoom_ && self->zoomingView() != nullptr;
    });
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

bool ScrollView::canScrollAlong(bool horizontal) const {
    const Point max = maximumContentOffset();
    return horizontal ? max.x > -contentInset_.left : (max.y > -contentInset_.top || alwaysBounceVertical_);
}

void ScrollView::panned(PanGestureRecognizer& pan) {
    auto keep = shared_from_this();
    auto d = scrollDelegate();
    const Point t = pan.translation();
    // Only the axes that can scroll follow the finger.
    const Point moved{canScrollAlong(true) ? t.x : 0, canScrollAlong(false) ? t.y : 0};
    switch (pan.state()) {
        case GestureState::Began:
            dragging_ = true;
            dragStart_ = boundsOrigin_;
            if (d) d->scrollViewWillBeginDragging(*this);
            followFinger(moved);
            break;
        case GestureState::Changed:
            followFinger(moved);
            break;
        case GestureState::Ended:
        case GestureState::Cancelled: {
            dragging_ = false;
            endDrag(pan.velocity());
            // The paging view that took the rest of the drag settles on its page after this view.
            if (auto outer = handedTo_.lock()) {
                handedTo_.reset();
                outer->endHandedDrag(pan.velocity());
            }
            break;
        }
        default:
            break;
    }
}

void ScrollView::followFinger(Point moved) {
    const Point wanted{dragStart_.x - moved.x, dragStart_.y - moved.y};
    const Point at = clampedOffset(wanted);
    setContentOffset(at);
    // What the finger drags past this view's edge moves the paging view around it, as far as it
    // goes there: a zoomed page dragged past its edge turns to the next page. Dragged back, the
    // paging view returns to where it was before this view moves again.
    const Point beyond{wanted.x - at.x, wanted.y - at.y};
    auto outer = handedTo_.lock();
    if (!outer && (beyond.x != 0 || beyond.y != 0)) {
        for (auto v = superview(); v && !outer; v = v->superview()) {
            auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
            if (scroll && scroll->paging_ && scroll->scrollEnabled_ &&
                ((beyond.x != 0 && scroll->canScrollAlong(true)) || (beyond.y != 0 && scroll->canScrollAlong(false))))
                outer = scroll;
        }
        if (!outer) return;
        handedTo_ = outer;
        outer->beginHandedDrag();
    }
    if (outer) outer->followHandedDrag(beyond);
}

void ScrollView::beginHandedDrag() {
    auto keep = shared_from_this();
    dragging_ = true;
    dragStart_ = boundsOrigin_;
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::followHandedDrag(Point beyond) {
    auto keep = shared_from_this();
    const Point moved{canScrollAlong(true) ? beyond.x : 0, canScrollAlong(false) ? beyond.y : 0};
    setContentOffset(clampedOffset({dragStart_.x + moved.x, dragStart_.y + moved.y}));
}

void ScrollView::endHandedDrag(Point velocity) {
    auto keep = shared_from_this();
    dragging_ = false;
    // A flick counts only the way this view was moved: one the inner view took back (the finger
    // went past the edge and returned) leaves the page where it was.
    auto along = [](double speed, double displaced) { return speed * displaced < 0 ? speed : 0.0; };
    endDrag({along(velocity.x, boundsOrigin_.x - dragStart_.x), along(velocity.y, boundsOrigin_.y - dragStart_.y)});
}

void ScrollView::endDrag(Point velocity) {
    auto d = scrollDelegate();
    Point target = boundsOrigin_;
    if (paging_) {
        // The nearest page; a quick flick goes on to the next page its way (never further than one
        // page from where the drag began).
        constexpr double kFlick = 300;  // points per second
        auto snap = [&](double offset, double start, double page, double speed) {
            if (page <= 0) return offset;
            const double from = std::round(start / page);
            double to = std::round(offset / page);
            if (speed < -kFlick) to = from + 1;  // the finger went left (up): the next page
            else if (speed > kFlick) to = from - 1;
            return std::clamp(to, from - 1, from + 1) * page;
        };
        target = clampedOffset(
            {canScrollAlong(true) ? snap(target.x, dragStart_.x, frame().width(), velocity.x) : target.x,
             canScrollAlong(false) ? snap(target.y, dragStart_.y, frame().height(), velocity.y) : target.y});
    }
    const bool settles = !(target == boundsOrigin_);
    if (d) d->scrollViewDidEndDragging(*this, settles);
    if (settles) {
        setContentOffset(target);
        if (d) d->scrollViewDidEndDecelerating(*this);
    }
}

void ScrollView::pinched(PinchGestureRecognizer& pinch) {
    auto keep = shared_from_this();
    const Point c = pinch.locationInView();  // content coordinates
    if (pinch.state() == GestureState::Began) {
        zooming_ = true;
        pinchStart_ = zoomScale_;
        pinchAnchor_ = {c.x / zoomScale_, c.y / zoomScale_};
    }
    if (pinch.state() == GestureState::Ended || pinch.state() == GestureState::Cancelled) {
        zooming_ = false;
        return;
    }
    // The content point that was between the fingers when they began stays between them, wherever
    // they have moved.
    const Point onScreen{c.x - boundsOrigin_.x, c.y - boundsOrigin_.y};
    setZoomScale(pinchStart_ * pinch.scale());
    setContentOffset(
        clampedOffset({pinchAnchor_.x * zoomScale_ - onScreen.x, pinchAnchor_.y * zoomScale_ - onScreen.y}));
}

}  // namespace platform::ui
