// TapDetectingImageView.h — an image view that tells its delegate about single and double taps
// and, once asked (addGestures), about swipes to the left and to the right.
//
// A single tap is reported kSingleTapDelay seconds (run-loop clock) after the finger lifts: it
// waits for the double tap to fail, so a double tap reports only the double tap.
// Two-finger taps are not reported (nothing in the viewer answers them). Main thread only.
#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/ImageView.h"

namespace platform::ui {
class SwipeGestureRecognizer;
class TapGestureRecognizer;
}  // namespace platform::ui

class TapDetectingImageView;

class TapDetectingImageViewDelegate {
public:
    virtual ~TapDetectingImageViewDelegate() = default;
    virtual void swapeLeftImageView(TapDetectingImageView&, platform::Point) {}
    virtual void swapeRightImageView(TapDetectingImageView&, platform::Point) {}
    virtual void tapDetectingImageViewGotSingleTap(TapDetectingImageView&, platform::Point) {}
    virtual void tapDetectingImageViewGotDoubleTap(TapDetectingImageView&, platform::Point) {}
};

class TapDetectingImageView : public platform::ui::ImageView {
public:
    static constexpr double kSingleTapDelay = 0.35;

    static std::shared_ptr<TapDetectingImageView> create(platform::Rect frame = {});
    explicit TapDetectingImageView(platform::Rect frame);

    void setDelegate(std::weak_ptr<TapDetectingImageViewDelegate> d) { delegate_ = std::move(d); }
    platform::Point tapLocation() const { return tapLocation_; }

    // Replaces the swipe recognisers by a left and a right one.
    void addGestures();
    // Removes the swipe recognisers (the taps stay: they are the view's own).
    void removeGestures();
    bool hasSwipeGestures() const { return !swipes_.empty(); }

    void handleSingleTap();
    void handleDoubleTap();

    std::string className() const override { return "TapDetectingImageView"; }

private:
    void setUpTaps();

    std::weak_ptr<TapDetectingImageViewDelegate> delegate_;
    platform::Point tapLocation_{};
    std::vector<std::shared_ptr<platform::ui::SwipeGestureRecognizer>> swipes_;
    bool tapsReady_ = false;
};
