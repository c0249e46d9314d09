// ScrollView.h — a view larger inside than outside: content size, offset, insets and zoom.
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
    // Kept within the limits; the delegate hears of it.
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minZoom_; }
    double maximumZoomScale() const { return maxZoom_; }
    void setZoomLimits(double min, double max);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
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
    // The user drags the content to `offset` (kept within the content when bouncing ends).
    void drag(Point offset);
    // The user pinches to `scale`.
    void pinchZoom(double scale);

    std::string className() const override { return "ScrollView"; }

private:
    Size contentSize_{};
    EdgeInsets contentInset_{};
    EdgeInsets indicatorInsets_{};
    double zoomScale_ = 1;
    double minZoom_ = 1;
    double maxZoom_ = 1;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool indicators_ = true;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace platform::ui
