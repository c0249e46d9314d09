// UtilityViewFader.h — fades one view in and, after a pause, out again (overlay controls). The
// fade-in runs only on a hidden view, the fade-out only on a visible one; while the view fades
// out it takes no touches. One fade-out is pending at most. Main thread only.
#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/View.h"

class UtilityViewFader : public std::enable_shared_from_this<UtilityViewFader> {
public:
    static constexpr double kDefaultInterval = 5.0;
    static constexpr double kDefaultDuration = 0.5;
    static constexpr const char* kFadeInAnimation = "ViewFadeIn";
    static constexpr const char* kFadeOutAnimation = "ViewFadeOut";

    // A missing view is a programming error: std::invalid_argument naming the class.
    static std::shared_ptr<UtilityViewFader> initWithView(std::shared_ptr<platform::ui::View> view);
    static std::shared_ptr<UtilityViewFader> initWithView(std::shared_ptr<platform::ui::View> view, double interval,
                                                          double duration);
    UtilityViewFader(std::shared_ptr<platform::ui::View> view, double interval, double duration);
    ~UtilityViewFader();
    UtilityViewFader(const UtilityViewFader&) = delete;
    UtilityViewFader& operator=(const UtilityViewFader&) = delete;

    // Shows a hidden view and fades it in; once in, it takes touches and the fade-out is timed.
    void startViewFadeIn();
    // The fade-out after the pause, replacing a pending one.
    void startFadeOutTimer();
    void stopFadeOutTimer();
    // Fades a visible view out; once out, it is hidden.
    void doViewFadeOut();

    const std::shared_ptr<platform::ui::View>& view() const { return view_; }
    double interval() const { return interval_; }
    double duration() const { return duration_; }
    bool hasPendingFadeOut() const;

private:
    void viewFadedIn(bool finished);
    void viewFadedOut(bool finished);

    std::shared_ptr<platform::ui::View> view_;
    std::optional<platform::RunLoop::TimerId> timer_;
    double interval_;
    double duration_;
};
