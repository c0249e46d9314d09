// BaseUIViewController.h — the root of every screen: a background picture behind all content, a
// busy overlay that jobs drive from any thread, a notice that slides in for 2.0 s, a Cancel or
// Done button for modal screens, the modal helpers, the orientation lock and the idle-timer hold.
//
// Subclasses change behaviour through the virtual hooks, whose defaults are the base's; callers
// always ask the hook. Operations that touch views run on the main thread; those that jobs call
// from worker threads (the busy overlay, notices, closing) move themselves there and wait.
// Notifications are observed with observe(), owned by the screen: a destroyed screen is never
// called, and its registrations are removed when it is destroyed.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Common/Utils/ui/UProgressView.h"
#include "app/screens/IViewController.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/ImageRef.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"

class BaseUIViewController : public platform::ui::ViewController, public IViewController {
public:
    // Content mode of the background picture: scaled to fill the view, keeping its aspect ratio.
    static constexpr int64_t kBackgroundContentMode = 2;
    // How long a notice stays in place between sliding in and out, and each slide's duration.
    static constexpr double kNoticeShowSeconds = 2.0;
    static constexpr double kNoticeSlideSeconds = 0.5;

    static std::shared_ptr<BaseUIViewController> instance() { return std::make_shared<BaseUIViewController>(); }
    ~BaseUIViewController() override;

    static bool isSystemVersionAfter5();
    static bool isSystemVersionAfter6();
    static bool isSystemVersionAfter7();
    // The accessory type of rows with a detail button: 4 from iOS 7 on, else 2.
    static int64_t tableAccessoryDetailType();
    // `presenter` presents `vc` modally / `vc` is dismissed; no completion.
    static void myPresentModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc, bool animated,
                                             platform::ui::ViewController& presenter);
    static void myDismissModalViewControllerAnimated(bool animated, platform::ui::ViewController& vc);

    // ---- IViewController ----
    std::shared_ptr<platform::ui::Label> noticeLbl() const override { return noticeLbl_; }
    void setNoticeLbl(std::shared_ptr<platform::ui::Label> label) override { noticeLbl_ = std::move(label); }
    const std::shared_ptr<platform::ui::View>& view() override { return ViewController::view(); }

    // ---- Hooks ----
    // Whether the screen shows the user's background picture.
    virtual bool initIsLoadBackground() { return true; }
    // The user's chosen picture, or the bundle's "Background.png" when none is chosen or its file
    // is gone; sets isSystemBackground accordingly.
    virtual platform::ui::ImageRef getBackgroundImage();
    virtual int64_t getBackgroundViewContentMode() { return kBackgroundContentMode; }
    // Whether the picture is drawn opaque (the built-in one) or with the user's transparency.
    virtual bool isFullAlpha() { return isSystemBackground_; }
    // Reloads the picture (getBackgroundImage) into the background layer.
    virtual void setBackgroundImage();
    // Closes the modally shown screen; from any thread (moves to the main thread and waits).
    virtual void cancelAct();
    // The left bar item becomes the system Done item closing the screen.
    virtual void createDone();
    // The busy overlay with the localized "Loading...", and its end.
    virtual void startAnimating();
    virtual void stopAnimating();
    // The content stays out from under the bars.
    virtual void loadEdges();
    // End of a fade of the notice label started by other code: the label becomes transparent.
    virtual void noticeAnimationDidStop(bool finished);
    // Whether the overlay offers a cancel button, and what it does (a job screen stops its job).
    virtual bool respondsToCancel() const { return false; }
    virtual void cancel() {}

    // ---- Busy overlay ----
    void startAnimating(const std::string& title);
    void startAnimating(const std::string& title, bool isProgress);
    void startAnimating(const std::string& title, bool isProgress, const std::string& msg);
    // Shows the overlay unless the screen is busy already (the flag is tested, then tested and set
    // under the screen's lock, so two starts at once make one overlay). On the main thread.
    void startAnimatingBaseThread();
    void startAnimatingBaseThread(const std::string& title);
    // The busy flag: set from the start of the overlay until it is stopped.
    bool isSearching() const { return isSearching_.load(); }
    // The overlay; none before the first start. Kept and reused for the screen's life.
    std::shared_ptr<UProgressView> activityView() const;
    // Progress of the running job; each acts on the existing overlay only (nothing before the first
    // start). From any thread.
    void updateTitle(const std::string& title);
    void updateAnimating(const std::string& msg);
    void setProgressTotal(float max);
    void setProgress(float value);
    void setProgress(float value, const std::string& msg);
    void updateProgress(float increment);
    void updateProgress(float increment, const std::string& msg);
    uint64_t currentSize() const { return currentSize_.load(); }
    void setCurrentSize(uint64_t size) { currentSize_ = size; }
    uint64_t totalSize() const { return totalSize_.load(); }
    void setTotalSize(uint64_t size) { totalSize_ = size; }

    // ---- Notices ----
    // Success / failure notice from the top; from any thread (moves to the main thread and waits).
    void showMessage(const std::string& text);
    void showFailedMessage(const std::string& text);
    void showSuccessMessage(const std::string& text);
    void showFailureMessage(const std::string& text);
    void showMessage(const std::string& text, bool isOk);
    // A success notice from the bottom; from any thread.
    void showBottomMessage(const std::string& text);
    // Slides the notice label in from the top or bottom edge, keeps it 2.0 s and slides it out.
    void showMessage(const std::string& text, bool isOk, bool isFromTop);

    // ---- Buttons and modal screens ----
    // The left bar item becomes the system Cancel item running cancelAct.
    void createCancel();
    // Set before the view loads: the screen gets a Cancel button.
    bool isCanCanceled() const { return isCanCanceled_; }
    void setIsCanCanceled(bool on) { isCanCanceled_ = on; }
    void myPresentModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc, bool animated);
    void myDismissModalViewControllerAnimated(bool animated);
    // The same from any thread.
    void myDismissModalViewControllerAnimatedOnMain(bool animated);
    // Whether this screen, or its navigation stack, is currently shown modally.
    bool isModalController();
    // Whether this screen currently presents another.
    bool isPresentedViewController();
    // Whether this screen or its navigation stack is being dismissed or leaving its parent.
    bool isMoveFromCurrentController();
    // Whether this screen has just been popped from its navigation stack.
    bool isPopCurrentController();

    // ---- Background ----
    void loadBackground();
    // Shows `picture` (none: getBackgroundImage) in the background layer.
    void setBackgroundImage(const std::optional<platform::ui::ImageRef>& picture);
    // Opacity 1.0 when isFullAlpha, else the stored transparency.
    void setBackgroundImageAlpha();
    bool isExistsBackgroundImage() const;
    // Whether the user chose a picture; the built-in one is shown otherwise.
    bool isCustomBackgroundImage();
    bool isSystemBackground() const { return isSystemBackground_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }

    // ---- Idle timer ----
    // Takes / releases one hold on the device's idle timer.
    void unLockScreen();
    void lockScreen();
    // Whether the idle timer is currently disabled.
    bool isUnLockScreen() const;

    // ---- Rotation: the orientation lock of the preferences ----
    bool shouldAutorotate() override;
    uint32_t supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) override;

    // ---- Life cycle ----
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    // The view was dropped (memory pressure): overlay, background and notice go with it.
    virtual void viewDidUnload();
    void releaseObjectsBaseUI();
    std::string className() const override { return "BaseUIViewController"; }

protected:
    // Calls `handler` on every notification `name` posted while this screen lives; the
    // registration is removed when the screen is destroyed (stopObserving).
    platform::NotificationCenter::Token observe(const std::string& name,
                                                std::function<void(const platform::Notification&)> handler);
    // Removes every registration this screen owns.
    void stopObserving();
    // The owner address registrations are made under.
    const void* observerOwner() const { return static_cast<const platform::ui::ViewController*>(this); }
    void setIsSystemBackground(bool on) { isSystemBackground_ = on; }

private:
    // Runs `fn` on the main thread (inline there), waiting for it.
    static void onMain(const std::function<void()>& fn);
    void setToolbarTouchable(bool touchable);

    std::shared_ptr<platform::ui::ImageView> imageView_;
    bool isSystemBackground_ = true;
    std::shared_ptr<platform::ui::Label> noticeLbl_;
    uint64_t noticeGeneration_ = 0;  // a later notice makes the earlier one's timers stale
    std::atomic<bool> isSearching_{false};
    mutable platform::Mutex busyMutex_;  // the screen's lock: the busy flag's second test, activityView_
    std::shared_ptr<UProgressView> activityView_ PZ_GUARDED_BY(busyMutex_);
    std::weak_ptr<platform::ui::Toolbar> disabledToolbar_;  // the toolbar the overlay made untouchable
    bool isCanCanceled_ = false;
    std::atomic<uint64_t> currentSize_{0};
    std::atomic<uint64_t> totalSize_{0};
};
