#include "platform/ui/views/ScrollView.h"

#include <algorithm>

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

void ScrollView::setZoomScale(double scale, bool animated) {
    (void)animated;
    auto keep = shared_from_this();
    double s = std::clamp(scale, minZoom_, maxZoom_);
    if (s == zoomScale_) return;
    zoomScale_ = s;
    if (auto d = scrollDelegate()) d->scrollViewDidZoom(*this);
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

void ScrollView::drag(Point offset) {
    if (!scrollEnabled_) return;
    auto keep = shared_from_this();
    auto d = scrollDelegate();
    if (d) d->scrollViewWillBeginDragging(*this);
    Point max = maximumContentOffset();
    setContentOffset({std::clamp(offset.x, -contentInset_.left, max.x), std::clamp(offset.y, -contentInset_.top, max.y)});
    if (d) {
        d->scrollViewDidEndDragging(*this, true);
        d->scrollViewDidEndDecelerating(*this);
    }
}

void ScrollView::pinchZoom(double scale) {
    auto d = scrollDelegate();
    if (!d || !d->viewForZoomingInScrollView(*this)) return;
    setZoomScale(scale);
}

}  // namespace platform::ui
