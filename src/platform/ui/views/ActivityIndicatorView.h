// ActivityIndicatorView.h — the spinner that says "working". Main thread only.
#pragma once
#include "platform/ui/views/View.h"

namespace platform::ui {

enum class ActivityIndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// Holds the spinner's state and ties its visibility to it: while hidesWhenStopped_ is on, starting
// shows the view and stopping hides it. With it off, both leave the hidden flag to the caller.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White, Rect frame = {})
        : View(frame), style_(style) {}
    static std::shared_ptr<ActivityIndicatorView> create(ActivityIndicatorStyle style, Rect frame = {}) {
        return std::make_shared<ActivityIndicatorView>(style, frame);
    }

    ActivityIndicatorStyle style() const { return style_; }
    bool isAnimating() const { return animating_; }
    void startAnimating() {
        animating_ = true;
        if (hidesWhenStopped_) setHidden(false);
    }
    void stopAnimating() {
        animating_ = false;
        if (hidesWhenStopped_) setHidden(true);
    }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    // Takes effect at the next start or stop; changing it neither hides nor shows the view at
    // once.
    void setHidesWhenStopped(bool on) { hidesWhenStopped_ = on; }
    std::string className() const override { return "ActivityIndicator"; }
    std::string describeSelf() const override { return animating_ ? "Spinner (spinning)" : "Spinner"; }

private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
    // The constructor does not apply this, so a new spinner is hidden by it only after
    // stopAnimating().
    bool hidesWhenStopped_ = true;
};

}  // namespace platform::ui
