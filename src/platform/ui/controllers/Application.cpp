/*
 * Plays the system's part towards the application: it calls the delegate through the life cycle,
 * posts the matching notifications and keeps application-wide state. The state starts Inactive,
 * becomes Active in finishLaunching() and then switches between Background and Active. One mutex
 * guards the fields, but the delegate is fetched as a shared_ptr and called with the mutex
 * released, so it can call back into the application and stays alive during the call. URLs are
 * checked by scheme and recorded, not opened.
 */
#include "platform/ui/controllers/Application.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/Window.h"

namespace {
constexpr const char* kLogClass = "Application";
}  // namespace

namespace platform::ui {

namespace {
const std::set<std::string> kDefaultSchemes = {"http", "https", "mailto", "tel", "sms"};

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string s = url.substr(0, colon);
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    return platform::Ascii::lowered(s);
}
}  // namespace

Application::Application() : schemes_(kDefaultSchemes) {}

Application& Application::shared() {
    static Application app;
    return app;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> d) {
    MutexLock lock(mutex_);
    delegate_ = std::move(d);
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const {
    MutexLock lock(mutex_);
    return delegate_;
}

std::shared_ptr<Window> Application::keyWindow() const {
    MutexLock lock(mutex_);
    // Null once the window has been destroyed, since the application doesn't own it.
    return keyWindow_.lock();
}

void Application::setKeyWindow(std::shared_ptr<Window> window) {
    MutexLock lock(mutex_);
    keyWindow_ = window;
}

ApplicationState Application::applicationState() const {
    MutexLock lock(mutex_);
    return state_;
}

void Application::post(const char* name) { NotificationCenter::defaultCenter().postNotification(name); }

bool Application::finishLaunching(const Value& options) {
    auto d = delegate();
    // Having no delegate counts as a successful launch. A false answer is only returned to the
    // caller; the application still becomes active.
    bool ok = d ? d->didFinishLaunchingWithOptions(*this, options) : true;
    post("UIApplicationDidFinishLaunchingNotification");
    {
        // Set between the two steps, so the delegate sees Inactive while launching and Active in
        // didBecomeActive().
        MutexLock lock(mutex_);
        state_ = ApplicationState::Active;
    }
    if (d) d->didBecomeActive(*this);
    post("UIApplicationDidBecomeActiveNotification");
    return ok;
}

void Application::enterBackground() {
    auto d = delegate();
    if (d) d->willResignActive(*this);
    post("UIApplicationWillResignActiveNotification");
    {
        // During willResignActive() and its notification the state still reads Active; from
        // didEnterBackground() on it reads Background.
        MutexLock lock(mutex_);
        state_ = ApplicationState::Background;
    }
    if (d) d->didEnterBackground(*this);
    post("UIApplicationDidEnterBackgroundNotification");
}

void Application::enterForeground() {
    auto d = delegate();
    if (d) d->willEnterForeground(*this);
    post("UIApplicationWillEnterForegroundNotification");
    {
        // The state is still Background during willEnterForeground() and changes just before
        // didBecomeActive().
        MutexLock lock(mutex_);
        state_ = ApplicationState::Active;
    }
    if (d) d->didBecomeActive(*this);
    post("UIApplicationDidBecomeActiveNotification");
}

void Application::terminate() {
    if (auto d = delegate()) d->willTerminate(*this);
    post("UIApplicationWillTerminateNotification");
}

void Application::receiveMemoryWarning() {
    if (auto d = delegate()) d->didReceiveMemoryWarning(*this);
    post("UIApplicationDidReceiveMemoryWarningNotification");
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    auto d = delegate();
    // False without a delegate. The openable schemes play no part here, and no notification
    // follows.
    return d && d->openURL(*this, url, sourceApplication);
}

bool Application::openURL(const std::string& url) {
    // Asked before locking, because canOpenURL() takes mutex_ itself.
    bool can = canOpenURL(url);
    PZ_LOG(kLogClass, __func__, "url={} handled={}", url, can);
    MutexLock lock(mutex_);
    // Refused URLs are recorded too, so openedURLs() lists what was asked for, not what could be
    // opened.
    opened_.push_back(url);
    return can;
}

bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    MutexLock lock(mutex_);
    // The lookup is exact and the scheme is already lowered, so names given to
    // setOpenableSchemes() must be in lower case to match.
    return !scheme.empty() && schemes_.count(scheme) > 0;
}

std::vector<std::string> Application::openedURLs() const {
    MutexLock lock(mutex_);
    return opened_;
}

void Application::setOpenableSchemes(std::set<std::string> schemes) {
    MutexLock lock(mutex_);
    schemes_ = std::move(schemes);
}

bool Application::isIdleTimerDisabled() const { return Device::isIdleTimerDisabled(); }

void Application::setIdleTimerDisabled(bool disabled) { Device::setIdleTimerDisabled(disabled); }

bool Application::isNetworkActivityIndicatorVisible() const {
    MutexLock lock(mutex_);
    return networkIndicator_;
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    MutexLock lock(mutex_);
    networkIndicator_ = visible;
}

InterfaceOrientation Application::statusBarOrientation() const {
    MutexLock lock(mutex_);
    return orientation_;
}

void Application::setStatusBarOrientation(InterfaceOrientation o) {
    MutexLock lock(mutex_);
    orientation_ = o;
}

int64_t Application::applicationIconBadgeNumber() const {
    MutexLock lock(mutex_);
    return badge_;
}

void Application::setApplicationIconBadgeNumber(int64_t n) {
    MutexLock lock(mutex_);
    badge_ = n;
}

// Calls no delegate and posts no notification. The idle timer keeps its setting, as that belongs
// to Device.
void Application::reset() {
    MutexLock lock(mutex_);
    delegate_.reset();
    keyWindow_.reset();
    state_ = ApplicationState::Inactive;
    opened_.clear();
    schemes_ = kDefaultSchemes;
    networkIndicator_ = false;
    orientation_ = InterfaceOrientation::Portrait;
    badge_ = 0;
}

}  // namespace platform::ui
