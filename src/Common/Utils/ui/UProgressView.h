// UProgressView.h — the modal busy overlay: a translucent layer over a screen with a dark box
// holding a title, a spinner, a message, an optional progress bar with its percentage and an
// optional cancel button. Long jobs drive it from worker threads: every operation that touches a
// view re-issues itself on the main thread and waits (inline when already there).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Mutex.h"
#include "platform/ui/views/ActivityIndicatorView.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/ProgressView.h"
#include "platform/ui/views/View.h"

class UProgressView : public platform::ui::View {
public:
    using CancelAction = std::function<void()>;

    // Builds the overlay over `frame` and shows it at once. The cancel button appears only when
    // `cancelTarget` is alive and `cancelAction` is given; the target is not owned and the action
    // runs only while it lives.
    static std::shared_ptr<UProgressView> create(const platform::Rect& frame, const std::string& title, bool isProgress,
                                                 std::weak_ptr<const void> cancelTarget, CancelAction cancelAction);
    explicit UProgressView(const platform::Rect& frame) : View(frame) {}

    // Fade in (each show starts the amounts from 0) / fade out; the overlay stays in its view,
    // invisible and not touchable, ready to show again.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    void setIsProgress(bool isProgress);
    bool isShowProgress() const { return isShowProgress_; }
    void setIsShowCancel(std::weak_ptr<const void> target, CancelAction action);
    bool isShowCancel() const { return isShowCancel_; }
    void updateTitle(const std::string& title);
    void updateMessage(const std::string& message);

    // The total; shows the bar.
    void setProgressMax(double max);
    // The done amount, limited to the total (a total of 0 counts as 1).
    void setProgress(double value, const std::string& msg = {});
    // Adds to the done amount, without limit.
    void updateProgress(double increment, const std::string& msg = {});
    // Shows done / total on the bar and, when `msg` is empty, the percentage "%.1f%%" as message.
    void setProgressDetail(const std::string& msg);
    double currentProgress() const;
    double max() const;

    // Layout by the box width W (400 on a wide iPad overlay, else 300).
    double containsViewWidth() const;
    platform::Rect titleLabelFrame(const std::string& title) const;
    platform::Rect titleLabelFrame() const;
    platform::Rect activityIndicatorFrame() const;
    platform::Rect msgFrame() const;
    platform::Rect progressRect() const;
    platform::Rect cancelButtonRect() const;
    platform::Rect containsViewFrame() const;
    void layoutSubviews() override;

    const std::shared_ptr<platform::ui::View>& containsView() const { return containsView_; }
    const std::shared_ptr<platform::ui::Label>& titleLbl() const { return titleLbl_; }
    const std::shared_ptr<platform::ui::Label>& msgLbl() const { return msgLbl_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<platform::ui::ProgressView>& progress() const { return progress_; }
    const std::shared_ptr<platform::ui::Button>& cancelBtn() const { return cancelBtn_; }

    std::string className() const override { return "UProgressView"; }
    std::string describeSelf() const override { return "Busy"; }

private:
    bool barShown() const;
    void relayout();

    std::shared_ptr<platform::ui::View> containsView_;
    std::shared_ptr<platform::ui::Label> titleLbl_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::ui::Label> msgLbl_;
    std::shared_ptr<platform::ui::ProgressView> progress_;
    std::shared_ptr<platform::ui::Button> cancelBtn_;
    // Written on the main thread only; the two flags are also read from workers.
    std::weak_ptr<const void> cancelTarget_;
    CancelAction cancelAction_;
    std::atomic<bool> isShowProgress_{false};
    std::atomic<bool> isShowCancel_{false};

    mutable platform::Mutex shownMutex_;  // guards isAnimating_
    bool isAnimating_ PZ_GUARDED_BY(shownMutex_) = false;
    mutable platform::Mutex amountsMutex_;  // guards currentProgress_ and max_
    double currentProgress_ PZ_GUARDED_BY(amountsMutex_) = 0;
    double max_ PZ_GUARDED_BY(amountsMutex_) = 0;
};
