// ScrollView.h — a view larger inside than outside: content size, offset, insets, zoom and paging.
//
// Worked by touches through its own gesture recognisers (added when it first enters a view tree):
//   - a pan drags the content along the axes it can scroll (content larger than the view, or
//     vertically with alwaysBounceVertical, which tables have); a stroke mostly along an axis it
//     cannot scroll is left to other gestures (a row's swipe);
//     with paging on, the content snaps to the nearest page when the finger lifts, or to the
//     neighbouring page in the direction of a quick flick;
//   - a drag that goes past the content's edge moves the nearest paging scroll view around this
//     one by what is left, as nested scroll views do: a zoomed page of a paging view, dragged
//     to its edge and on, turns to the neighbouring page when the finger lifts;
//   - a pinch zooms when the delegate names a view for zooming and the zoom limits allow it,
//     keeping the point between the fingers in place.
// Zooming has no view transform here: the zooming view's frame is scaled (so are its bounds), and
// the content size follows it. Rectangles for zoomToRect are in the zooming view's coordinates
// at zoom scale 1 (a point of the zoomed view divided by zoomScale()).
// Main thread only.
#pragma once
#include <memory>

#include "platform/ui/views/View.h"

namespace platform::ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    // The subview that zooming scales; none means the scroll view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
};

class PanGestureRecognizer;
class PinchGestureRecognizer;

class ScrollView : public View {
public:
    using View::View;
    static std::shared_ptr<ScrollView> create(Rect frame = {}) { return std::make_shared<ScrollView>(frame); }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    Point contentOffset() const { return boundsOrigin_; }
    // Moves the visible part; the delegate hears of it (and of the animation's end when animated).
    void setContentOffset(Point p, bool animated = false);
    const EdgeInsets& contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& e) { contentInset_ = e; }
    const EdgeInsets& scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const EdgeInsets& e) { indicatorInsets_ = e; }

    double zoomScale() const { return zoomScale_; }
    // Kept within the limits; scales the zooming view (when the delegate names one) and the
    // content size with it; the delegate hears of it.
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `rect` (the zooming view's coordinates at scale 1) fills the view as far as
    // the limits allow, centred on it.
    void zoomToRect(const Rect& rect, bool animated);
    double minimumZoomScale() const { return minZoom_; }
    double maximumZoomScale() const { return maxZoom_; }
    void setZoomLimits(double min, double max);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    // Whether a vertical drag is followed even when the content is not taller than the view (a
    // list pulled down to what lies above its rows).
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool showsIndicators() const { return indicators_; }
    void setShowsIndicators(bool on) { indicators_ = on; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }

    // The largest offset that still shows content (never negative).
    Point maximumContentOffset() const;
    // Scrolls the least that makes `rect` (content coordinates) visible.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The page shown (paging: the content offset over the view's size, rounded), per axis.
    Point currentPage() const;
    // Whether the user is dragging the content or zooming it now.
    bool isDragging() const { return dragging_; }
    bool isZooming() const { return zooming_; }
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

    std::string className() const override { return "ScrollView"; }

protected:
    void didMoveToSuperview() override;
    // Adds the scroll view's recognisers (once, when it first gets a superview); a subclass adds
    // its own after them.
    virtual void installGestures();

private:
    void panned(PanGestureRecognizer& pan);
    // The content follows the finger's move since the drag began (`moved`, along the axes that
    // scroll); what goes past the edge is handed on.
    void followFinger(Point moved);
    // The drag ends: paging snaps, the delegate hears of it.
    void endDrag(Point velocity);
    // The part of a drag that a scroll view inside this one handed on: it began, it went `beyond`
    // that view's edge in all (offset points), it ended.
    void beginHandedDrag();
    void followHandedDrag(Point beyond);
    void endHandedDrag(Point velocity);
    void pinched(PinchGestureRecognizer& pinch);
    bool canScrollAlong(bool horizontal) const;
    Point clampedOffset(Point p) const;
    std::shared_ptr<View> zoomingView();

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    Point dragStart_{};      // the offset when the drag began
    double pinchStart_ = 1;  // the zoom scale when the pinch began
    Point pinchAnchor_{};    // the content point (at scale 1) between the fingers then
    Size zoomBase_{};        // the zooming view's size at scale 1
    std::weak_ptr<View> zoomBaseView_;
    bool dragging_ = false;
    bool zooming_ = false;
    std::weak_ptr<ScrollView> handedTo_;  // the paging view that takes the drag past the edge

    Size contentSize_{};
    EdgeInsets contentInset_{};
    EdgeInsets indicatorInsets_{};
    double zoomScale_ = 1;
    double minZoom_ = 1;
    double maxZoom_ = 1;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool indicators_ = true;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace platform::ui
