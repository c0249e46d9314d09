// Application.h — the running application: its delegate and life-cycle calls (each followed by
// its notification), the key window, URL opening (recorded, since nothing else runs here), the
// idle-timer switch (the device's), the network activity indicator and the interface orientation. Thread-safe.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/Orientation.h"

namespace platform::ui {

class Application;
class Window;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application&, const Value& options) {
        (void)options;
        return true;
    }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}
    // Another application hands over a URL (Open-in).
    virtual bool openURL(Application&, const std::string& url, const std::string& sourceApplication) {
        (void)url, (void)sourceApplication;
        return false;
    }
};

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

class Application {
public:
    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> d);
    std::shared_ptr<ApplicationDelegate> delegate() const;
    std::shared_ptr<Window> keyWindow() const;
    void setKeyWindow(std::shared_ptr<Window> window);
    ApplicationState applicationState() const;

    // The life cycle as the platform drives it; each delegate call is followed by the notification
    // of the same name ("UIApplicationDidEnterBackgroundNotification", ...). On the main thread.
    bool finishLaunching(const Value& options = {});
    void enterBackground();  // resign active, then enter the background
    void enterForeground();  // enter the foreground, then become active
    void terminate();
    void receiveMemoryWarning();
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication);

    // Hands a URL to the system: recorded, and answered by whether its scheme can be opened.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    std::vector<std::string> openedURLs() const;
    // Schemes the device can open (http, https, mailto, tel, sms by default).
    void setOpenableSchemes(std::set<std::string> schemes);

    // The device's idle timer (kept by platform::Device, the single source of it).
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);
    InterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(InterfaceOrientation o);
    int64_t applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int64_t n);

    // Back to a fresh application (tests).
    void reset();

private:
    Application();
    void post(const char* name);

    mutable Mutex mutex_;
    std::shared_ptr<ApplicationDelegate> delegate_ PZ_GUARDED_BY(mutex_);
    std::weak_ptr<Window> keyWindow_ PZ_GUARDED_BY(mutex_);
    ApplicationState state_ PZ_GUARDED_BY(mutex_) = ApplicationState::Inactive;
    std::vector<std::string> opened_ PZ_GUARDED_BY(mutex_);
    std::set<std::string> schemes_ PZ_GUARDED_BY(mutex_);
    bool networkIndicator_ PZ_GUARDED_BY(mutex_) = false;
    InterfaceOrientation orientation_ PZ_GUARDED_BY(mutex_) = InterfaceOrientation::Portrait;
    int64_t badge_ PZ_GUARDED_BY(mutex_) = 0;
};

}  // namespace platform::ui
