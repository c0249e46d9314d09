/*
 * Keeps a screen's background current: from viewDidLoad until unload or destruction it observes
 * the background change notification and sets the image again on the main thread.
 */
#include "app/screens/AppOtherUIViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"

AppOtherUIViewController::~AppOtherUIViewController() { stopObservingBackground(); }

void AppOtherUIViewController::viewDidLoad() {
    BaseUIViewController::viewDidLoad();
    auto weak = platform::weakSelf(this);
    // The handler holds the screen weakly, so the registration does not keep it alive.
    backgroundToken_ = observe(kBackgroundChangeNotification, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->BackgroundChange(n);
    });
}

void AppOtherUIViewController::viewDidUnload() {
    BaseUIViewController::viewDidUnload();
    stopObservingBackground();
}

void AppOtherUIViewController::stopObservingBackground() {
    // The token is cleared after removal, so unloading and then destroying the screen removes the
    // observer once, and a later viewDidLoad can register afresh.
    if (backgroundToken_) platform::NotificationCenter::defaultCenter().removeObserver(*backgroundToken_);
    backgroundToken_.reset();
}

void AppOtherUIViewController::BackgroundChange(const platform::Notification&) {
    if (platform::RunLoop::isMainThread()) {
        setBackgroundImage();
        return;
    }
    // Views are touched on the main thread only; the screen may be gone by the time it runs.
    auto weak = platform::weakSelf(this);
    platform::performOnMain(
        [weak] {
            if (auto self = weak.lock()) self->setBackgroundImage();
        },
        false);
}
