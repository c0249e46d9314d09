#include "app/screens/AppOtherUIViewController.h"

#include "platform/foundation/RunLoop.h"

AppOtherUIViewController::~AppOtherUIViewController() { stopObservingBackground(); }

void AppOtherUIViewController::viewDidLoad() {
    BaseUIViewController::viewDidLoad();
    std::weak_ptr<ViewController> weak = weak_from_this();
    backgroundToken_ = observe(kBackgroundChangeNotification, [weak](const platform::Notification& n) {
        if (auto self = std::dynamic_pointer_cast<AppOtherUIViewController>(weak.lock())) self->BackgroundChange(n);
    });
}

void AppOtherUIViewController::viewDidUnload() {
    BaseUIViewController::viewDidUnload();
    stopObservingBackground();
}

void AppOtherUIViewController::stopObservingBackground() {
    if (backgroundToken_) platform::NotificationCenter::defaultCenter().removeObserver(*backgroundToken_);
    backgroundToken_.reset();
}

void AppOtherUIViewController::BackgroundChange(const platform::Notification&) {
    if (platform::RunLoop::isMainThread()) {
        setBackgroundImage();
        return;
    }
    // Views are touched on the main thread only; the screen may be gone by the time it runs.
    std::weak_ptr<ViewController> weak = weak_from_this();
    platform::performOnMain([weak] {
        if (auto self = std::dynamic_pointer_cast<AppOtherUIViewController>(weak.lock())) self->setBackgroundImage();
    }, false);
}
