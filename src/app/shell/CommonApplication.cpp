#include "app/shell/CommonApplication.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/SystemUtils.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/services/WebUtils.h"
#include "Common/Utils/ui/ApplicationUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "app/lock/LocalLoginController.h"
#include "app/lock/TouchIDSettings.h"
#include "app/shell/MyWindow.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controllers/Window.h"
#include "platform/video/VideoAsset.h"

namespace {
constexpr const char* kLogClass = "CommonApplication";
// The source application that a hand-over found waiting at launch is logged with.
constexpr const char* kLaunchSource = "launch";
}  // namespace

namespace fs = std::filesystem;

CommonApplication::~CommonApplication() = default;

std::shared_ptr<CommonApplication> CommonApplication::sharedAppDelegate() {
    return std::dynamic_pointer_cast<CommonApplication>(platform::ui::Application::shared().delegate());
}

int64_t CommonApplication::outstandingRequests() const {
    platform::MutexLock lock(requestsMutex_);
    return outstandingRequests_;
}

std::shared_ptr<platform::Thread> CommonApplication::clearTempThread() const {
    platform::MutexLock lock(clearMutex_);
    return clearThread_;
}

// ---- Hooks ----

std::shared_ptr<IFileExplorer> CommonApplication::getFileExplorer() const {
    auto nav = getFileNavigationController();
    if (!nav) return nullptr;
    const auto& stack = nav->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto explorer = std::dynamic_pointer_cast<IFileExplorer>(*it)) return explorer;
    return nullptr;
}

namespace {
// What the screens of `vc` show, front to back: down a stack from its top, through the visible
// children of a container (the selected tab) and then its others (every tab's stack: a tab not
// selected comes back into sight with a touch).
void collectShownItems(const std::shared_ptr<platform::ui::ViewController>& vc, std::vector<std::string>& shown) {
    if (!vc) return;
    if (auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(vc)) {
        const auto& stack = nav->viewControllers();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) collectShownItems(*it, shown);
        return;
    }
    if (auto screen = std::dynamic_pointer_cast<IShownItem>(vc))
        if (std::string item = screen->shownItemPath(); !item.empty()) shown.push_back(std::move(item));
    auto children = vc->visibleChildViewControllers();
    std::reverse(children.begin(), children.end());
    for (const auto& child : vc->childViewControllers())
        if (std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
    for (const auto& child : children) collectShownItems(child, shown);
}
}  // namespace

std::vector<std::string> CommonApplication::shownItems() const {
    std::vector<std::shared_ptr<platform::ui::ViewController>> layers;
    for (auto vc = window_ ? window_->rootViewController() : nullptr; vc; vc = vc->presentedViewController())
        layers.push_back(vc);
    std::vector<std::string> shown;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) collectShownItems(*it, shown);
    return shown;
}

const platform::Value::Dictionary& CommonApplication::iconFilterTypes() {
    static const platform::Value::Dictionary types = [] {
        platform::Value::Dictionary d;
        for (const auto* table : {&platform::VideoAsset::videoExtensions(), &platform::Image::pictureExtensions()})
            for (const auto& ext : *table) d[ext] = platform::Value(std::string());
        return d;
    }();
    return types;
}

std::shared_ptr<platform::ui::ViewController> CommonApplication::createFileShareController() {
    return fileShareControllerFactory_ ? fileShareControllerFactory_() : nullptr;
}

platform::Rect CommonApplication::screenFrame() const { return ScreenUtil::currentBounds(); }

bool CommonApplication::isSupportTouchID() const {
    // The reason the sensor gives for being unavailable does not matter here.
    return ApplicationUtil::isSystemVersionAfter8() &&
           platform::LocalAuthentication().canEvaluatePolicy(
               platform::LocalAuthentication::Policy::DeviceOwnerAuthenticationWithBiometrics);
}

bool CommonApplication::isUseTouchIDAuthentication() const {
    return isSupportTouchID() && TouchIDSettings::isTouchIDAuthentication();
}

std::string CommonApplication::itunesAppURL() const {
    auto id = appID();
    if (!id || id->empty()) return {};
    return "itms-apps://itunes.apple.com/app/id" + *id;
}

void CommonApplication::clearTemp() { TempDirectoryUtil::deleteTemp(tempLeftovers()); }

void CommonApplication::startClearTemp() {
    std::weak_ptr<CommonApplication> weak = weak_from_this();
    platform::MutexLock lock(clearMutex_);
    clearing_ = true;
    // Taken now, before a command of this run can make scratch there for a job of its own.
    tempLeftovers_ = TempDirectoryUtil::tempLeftovers();
    clearThread_ = jobs_.start(
        [weak] {
            if (auto self = weak.lock()) {
                RunningFileJobs::Scope job;
                self->clearTemp();
            }
            platform::performOnMain(
                [weak] {
                    if (auto self = weak.lock()) self->clearTempFinished();
                },
                false);
        },
        "clearTemp");
}

void CommonApplication::clearTempFinished() {
    {
        platform::MutexLock lock(clearMutex_);
        clearing_ = false;
    }
    PZ_LOG(kLogClass, __func__, "pendingServerStart={}", serverStartPending_);
    // A start that waited for the clean-up happens now, unless the application has gone to the
    // background meanwhile: then it happens on the return to the foreground.
    if (serverStartPending_ &&
        platform::ui::Application::shared().applicationState() != platform::ui::ApplicationState::Background) {
        serverStartPending_ = false;
        if (httpServer_) httpServer_->startHttpServer();
    }
}

void CommonApplication::startHttpServerWhenClean() {
    if (!httpServer_) return;
    bool clearing;
    {
        platform::MutexLock lock(clearMutex_);
        clearing = clearing_;
    }
    if (clearing) serverStartPending_ = true;
    else httpServer_->startHttpServer();
}

// ---- Lock ----

void CommonApplication::isSecurity(bool touchID) {
    if (!isSupportLoginSecurity()) return;
    // Once up, the lock comes off only through its password or Touch ID: a listing that moved
    // under it must not make the check answer that no lock applies.
    if (!localController_ && !checkPassword()) return;
    if (!localController_) return;
    const auto& overlay = localController_->view();
    overlay->setFrame(screenFrame());
    if (!overlay->superview()) {
        std::shared_ptr<platform::ui::View> host = window_;
        if (!host) {
            auto& app = platform::ui::Application::shared();
            auto key = app.keyWindow();
            if (key && !key->subviews().empty()) host = key->subviews().front();
        }
        if (!host) {
            PZ_LOG(kLogClass, __func__, "no window to host the lock");
            return;
        }
        // In the window the overlay stays in front of whatever is presented while it is up.
        if (auto window = std::dynamic_pointer_cast<platform::ui::Window>(host)) window->addOverlay(overlay);
        else host->addSubview(overlay);
    }
    if (touchID && isUseTouchIDAuthentication()) {
        std::weak_ptr<CommonApplication> weak = weak_from_this();
        platform::LocalAuthentication context;
        context.evaluatePolicy(platform::LocalAuthentication::Policy::DeviceOwnerAuthenticationWithBiometrics,
                               "Touch ID " + FileBundleLocalizedString("Authentication"),
                               [weak](bool success, const platform::Error&) {
                                   if (!success) return;
                                   if (auto self = weak.lock()) self->removeSecurity();
                               });
    }
}

std::optional<std::string> CommonApplication::getFileExplorePassword() const {
    auto path = getFileExplorePwdPath();
    if (!path) return std::nullopt;
    const std::string docs = FileUtil::documentDirectory();
    return FileManagerUtil::getFilePassword(docs + (path->starts_with("/") ? *path : "/" + *path));
}

void CommonApplication::createLoginController(const LockTarget& target) {
    if (localController_) return;
    localController_ = LocalLoginController::instance();
    localController_->setLockTarget(target);
    localController_->setDelegate(std::weak_ptr<ILocalLogin>(shared_from_this()));
}

void CommonApplication::removeSecurity() {
    std::weak_ptr<CommonApplication> weak = weak_from_this();
    platform::performOnMain(
        [weak] {
            if (auto self = weak.lock()) self->removeSecurityOnMain();
        },
        true);
}

void CommonApplication::removeSecurityOnMain() {
    if (!localController_) return;
    if (localController_->isViewLoaded()) localController_->view()->removeFromSuperview();
    localController_.reset();
}

// ---- Network activity ----

void CommonApplication::networkRequestStarted() {
    platform::MutexLock lock(requestsMutex_);
    if (outstandingRequests_++ == 0) platform::ui::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void CommonApplication::networkRequestStopped() {
    platform::MutexLock lock(requestsMutex_);
    if (outstandingRequests_ <= 0) return;  // a stop without its start changes nothing
    if (outstandingRequests_-- == 1) platform::ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

// ---- Launch and life cycle ----

void CommonApplication::registerConfig() { GlobalConfig::initConfig<GlobalConfig>(shared_from_this()); }

std::string CommonApplication::networkProbeURL() {
    return platform::UserDefaults::standard().stringForKey(kNetworkProbeURLKey).value_or("");
}

void CommonApplication::setNetworkProbeURL(const std::string& url) {
    auto& defaults = platform::UserDefaults::standard();
    if (url.empty()) defaults.removeObjectForKey(kNetworkProbeURLKey);
    else defaults.setString(url, kNetworkProbeURLKey);
    platform::UserDefaults::resetStandardUserDefaults();
}

void CommonApplication::launchBase() {
    PZ_LOG(kLogClass, __func__, "documents={}", FileUtil::documentDirectory());
    // This product runs no network-status watcher (isLoadNetWorkWatcher), so networkState stays 0.
    SystemUtils::systemLogin();
    window_ = MyWindow::create();
    // The probe wakes the network on devices that need it; an empty address sends nothing.
    if (const std::string probe = networkProbeURL(); !probe.empty())
        WebUtils::getData(probe, [](const std::optional<platform::Value::Data>&) {});
    if (isUseHttpServer() && shareServerFactory_) httpServer_ = shareServerFactory_();
}

void CommonApplication::initAction() {
    startClearTemp();
    FileManagerUtil::checkPasswordFileIsExists();
    createTabItems();
}

bool CommonApplication::didFinishLaunchingWithOptions(platform::ui::Application& app, const platform::Value&) {
    registerConfig();
    launchBase();
    initAction();
    // The share server starts once the clean-up has emptied the folders it stages in.
    if (httpServer_ && httpServerAutoStart()) startHttpServerWhenClean();
    window_->makeKeyAndVisible();
    isSecurity(true);
    if (auto config = GlobalConfig::shared()) config->setHttpServer(httpServer_);
    handOverInboxAtLaunch(app);
    return true;
}

void CommonApplication::didEnterBackground(platform::ui::Application&) {
    // A start still waiting for the clean-up is kept for the return to the foreground.
    isSecurity(false);
}

void CommonApplication::willEnterForeground(platform::ui::Application&) {
    isSecurity(true);
    bool clearing;
    {
        platform::MutexLock lock(clearMutex_);
        clearing = clearing_;
    }
    if (serverStartPending_ && !clearing && httpServer_) {
        serverStartPending_ = false;
        httpServer_->startHttpServer();
    }
}

void CommonApplication::willTerminate(platform::ui::Application&) {
    PZ_LOG(kLogClass, __func__, "");
    // Nothing is served while the program ends: the share server stops first, which ends every
    // request still waiting for the main thread or for the user's answer to a question.
    if (httpServer_) httpServer_->stopHttpServer();
    // The launch clean-up is told to stop; it ends with every owner's jobs, within the bound of the
    // program's end, before the folders and settings it works on go (they stay while it runs).
    jobs_.cancelAll();
}

std::optional<std::string> CommonApplication::inboxFileOfURL(const std::string& url) {
    auto path = platform::URL::filePathOf(url);
    if (!path || !platform::Container::isOpen()) return std::nullopt;
    // The Inbox must be a real folder of the container: a link in its place (an extracted archive
    // can plant one) would make "inside the Inbox" mean a folder anywhere, and its files would be
    // moved away from where they belong.
    const fs::path documents = platform::Container::documents();
    if (!platform::FileStatus::isFolder((documents / FileUtil::kInboxName).string())) return std::nullopt;
    // The named path, "." and ".." resolved by its text, must lie below the Inbox (Documents spelled
    // as the container gives it, or without the links above it); from there on no link is followed.
    const fs::path named = fs::path(*path).lexically_normal();
    std::error_code ec;
    for (const fs::path& docs : {documents, fs::canonical(documents, ec)}) {
        const fs::path inbox = docs / FileUtil::kInboxName;
        if (docs.empty() || !platform::SafePath::isWithin(inbox.string(), named.string())) continue;
        const fs::path relative = named.lexically_relative(inbox);
        if (relative.empty() || relative == ".") return std::nullopt;
        auto resolved = platform::SafePath::resolveBeneath(inbox.string(), relative.string());
        if (!resolved || !platform::FileStatus::isFile(*resolved)) return std::nullopt;
        return resolved;
    }
    return std::nullopt;
}

bool CommonApplication::openURL(platform::ui::Application&, const std::string& url,
                                const std::string& sourceApplication) {
    auto parsed = platform::URL::URLWithString(url);
    if (!parsed || !parsed->isFileURL()) {
        PZ_LOG(kLogClass, __func__, "ignored url={} source={}", url, sourceApplication);
        return true;
    }
    auto file = inboxFileOfURL(url);
    if (!file) {
        PZ_LOG_WARN(kLogClass, __func__, "refused url={} source={}: not a file in Documents/Inbox", url,
                    sourceApplication);
        return false;
    }
    // The answer says whether the file is kept, so that the one who handed it over is not told
    // "accepted" for a file that is then dropped.
    if (auto handler = std::dynamic_pointer_cast<IOpenInHandler>(getFileManagerController()))
        return handler->handleOpenURL(*file);
    return true;
}

void CommonApplication::handOverInboxAtLaunch(platform::ui::Application& app) {
    if (!platform::Container::isOpen()) return;
    const fs::path inbox = platform::Container::documents() / FileUtil::kInboxName;
    // A link in the Inbox's place is no Inbox (openURL refuses its files too).
    if (!platform::FileStatus::isFolder(inbox.string())) return;
    std::vector<std::string> names;
    bool more = false;
    std::error_code ec;
    for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's own type: nothing is opened or followed to learn it.
        if (!platform::FileStatus::isFile(it->path().string())) continue;
        names.push_back(it->path().filename().string());
        // However many the Inbox holds, only the first names in order are kept.
        if (names.size() > 2 * kMaxHandOversAtLaunch) {
            std::sort(names.begin(), names.end());
            names.resize(kMaxHandOversAtLaunch);
            more = true;
        }
    }
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxHandOversAtLaunch) {
        names.resize(kMaxHandOversAtLaunch);
        more = true;
    }
    if (names.empty()) return;
    PZ_LOG(kLogClass, __func__, "{} file(s) waiting in the Inbox{}", names.size(),
           more ? ", more at a later launch" : "");
    // A file refused there (it went meanwhile) is logged by openURL and has nothing left to deliver.
    for (const std::string& name : names)
        (void)openURL(app, platform::URL::fileURLWithPath((inbox / name).string()).absoluteString(), kLaunchSource);
}

void CommonApplication::handleOpenURL(const std::string& url) {
    (void)url;
    if (FileOpertion::moveInboxToImported() == 0) return;
    platform::NotificationCenter::defaultCenter().postNotification(IFileExplorer::kParentChangeNotification,
                                                                   std::string());
}
