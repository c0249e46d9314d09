// CommonApplication.h — the base application delegate: owns the main window, the Wi-Fi share
// server holder and the lock overlay's login screen; runs the launch sequence, the lock check and
// the background / foreground side effects; answers the product switches and hooks that the rest
// of the system asks. The product's delegate (AppDelegate) overrides the hooks.
//
// Screens and the share server of later subsystems are made through factories that the program
// sets before launch, so that this library does not depend on theirs. Main thread, except where
// an operation says otherwise.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/services/GlobalConfig.h"
#include "app/lock/ILocalLogin.h"
#include "app/shell/IFileExplorer.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"

class MyWindow;
class LocalLoginController;
struct LockTarget;

class CommonApplication : public platform::ui::ApplicationDelegate,
                          public IApplicationDelegate,
                          public ILocalLogin,
                          public std::enable_shared_from_this<CommonApplication> {
public:
    // The address fetched once at launch to wake the network; empty (the default) fetches nothing.
    static constexpr const char* kNetworkProbeURLKey = "SystemNetworkProbeURL";

    using ScreenFactory = std::function<std::shared_ptr<platform::ui::ViewController>()>;
    using ShareServerFactory = std::function<std::shared_ptr<IShareServer>()>;

    ~CommonApplication() override;

    // The shared application's delegate when it is one of these; the only way other code reaches it.
    static std::shared_ptr<CommonApplication> sharedAppDelegate();

    // ---- Factories of later subsystems (set before launch) ----
    // The Wi-Fi share server holder; without one the application has no share server.
    void setShareServerFactory(ShareServerFactory f) { shareServerFactory_ = std::move(f); }
    // The Sharing screen (createFileShareController).
    void setFileShareControllerFactory(ScreenFactory f) { fileShareControllerFactory_ = std::move(f); }
    // Whether the share server starts at launch (the sharing preference); started when unset.
    void setShareServerAutoStart(std::function<bool()> f) { shareServerAutoStart_ = std::move(f); }

    // ---- Fields ----
    const std::shared_ptr<MyWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<MyWindow> w) { window_ = std::move(w); }
    const std::shared_ptr<IShareServer>& httpServer() const { return httpServer_; }
    const std::shared_ptr<LocalLoginController>& localController() const { return localController_; }
    const std::shared_ptr<platform::ui::NavigationController>& navController() const { return navController_; }
    void setNavController(std::shared_ptr<platform::ui::NavigationController> nav) { navController_ = std::move(nav); }
    int32_t networkState() const { return networkState_; }
    int64_t outstandingRequests() const;
    // The launch's clean-up thread of the temporary folders; none before launch.
    std::shared_ptr<platform::Thread> clearTempThread() const;

    // ---- Product switches and hooks ----
    virtual std::shared_ptr<platform::ui::TabBarController> tabBarController() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::NavigationController> getFileNavigationController() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::ViewController> getFileManagerController() const { return nullptr; }
    // The topmost folder listing of getFileNavigationController, searched from the top down.
    virtual std::shared_ptr<IFileExplorer> getFileExplorer() const;
    // What the screens of the window show of a person's files (IShownItem), front to back: the
    // screens presented over the window's root, the topmost first, then the root with its selected
    // tab, then its other tabs; in each, every screen of its stacks from the top down (those under
    // the top come back into sight by going back, another tab by a touch). Screens that show none
    // of them (the preferences, the Sharing screen) give nothing.
    std::vector<std::string> shownItems() const;
    // The locked folder (Documents-relative) that the file explorer is in; none when none.
    virtual std::optional<std::string> getFileExplorePwdPath() const { return std::nullopt; }
    // Whether the lock applies now; creates the login screen when it does.
    virtual bool checkPassword() { return false; }
    virtual bool isSupportLoginSecurity() const { return false; }
    // The rows that show the item at `path` (absolute) redraw; nothing here, the product redraws.
    virtual void updateControllerTableViewCell(const std::string& path) { (void)path; }
    virtual bool isUseHttpServer() const { return true; }
    virtual bool httpServerAutoStart() const { return !shareServerAutoStart_ || shareServerAutoStart_(); }
    bool isExtractAllSupportedArchive() const override { return false; }
    virtual bool isSupportViewMht() const { return false; }
    virtual bool isHtmlEditor() const { return false; }
    virtual bool isCustomViewBackground() const { return false; }
    virtual bool isLoadNetWorkWatcher() const { return false; }
    // The thumbnail-bearing extensions: the picture and video types, lower case.
    static const platform::Value::Dictionary& iconFilterTypes();
    // A new Sharing screen; none when no factory is set.
    virtual std::shared_ptr<platform::ui::ViewController> createFileShareController();
    // The overlay's frame: the screen's bounds in the current orientation.
    virtual platform::Rect screenFrame() const;
    // The device can evaluate Touch ID.
    virtual bool isSupportTouchID() const;
    // Touch ID is available and switched on in the preferences.
    virtual bool isUseTouchIDAuthentication() const;
    virtual std::optional<std::string> appID() const { return std::nullopt; }
    // The store page of appID ("itms-apps://..."); empty without an identifier.
    virtual std::string itunesAppURL() const;
    virtual std::string reviewAppURL() const { return itunesAppURL(); }
    // This system has no cloud drive.
    virtual bool isCloudAvailable() const { return false; }
    // Empties the temporary folders of what earlier runs left there (off the main thread).
    virtual void clearTemp();
    // Runs clearTemp on a new detached thread; when it has finished, a share server start that was
    // waiting for it happens on the main thread.
    void startClearTemp();

    // ---- Lock ----
    // The lock check: when the lock applies, the login screen covers the window; with `touchID`
    // Touch ID is offered when available and switched on. A lock already up stays up whatever
    // the check would find now, and keeps guarding what it was raised for.
    void isSecurity(bool touchID);
    void isSecurity() { isSecurity(false); }
    // The password of the locked folder the explorer is in; none when none.
    std::optional<std::string> getFileExplorePassword() const;
    // Creates the login screen once, guarding `target`; a login screen that exists keeps its own.
    void createLoginController(const LockTarget& target);
    // Takes the overlay away; from any thread (moves to the main thread and waits).
    void removeSecurity();
    void loginWithPassword() override { removeSecurity(); }

    // ---- Network activity indicator (counted) ----
    void networkRequestStarted();
    void networkRequestStopped();

    // ---- Application life cycle ----
    bool didFinishLaunchingWithOptions(platform::ui::Application&, const platform::Value& options) override;
    void didEnterBackground(platform::ui::Application&) override;
    void willEnterForeground(platform::ui::Application&) override;
    void willTerminate(platform::ui::Application&) override;
    // Open-in: a file URL inside Documents/Inbox goes to the first tab's root listing, and the
    // answer is whether that listing keeps the file; any other URL is ignored (answered true). A
    // file URL that does not resolve inside Documents/Inbox is refused (false).
    bool openURL(platform::ui::Application&, const std::string& url, const std::string& sourceApplication) override;

    // Files still waiting in Documents/Inbox at launch (handed over while a form or an alert was up,
    // and the program ended before they were delivered) are handed over again, as openURL does: no
    // screen lists the Inbox, so there they would never be reached. Only the regular files directly
    // in it, at most kMaxHandOversAtLaunch of them in the order of their names (the rest at a later
    // launch); the Inbox is outside input, and a pipe, a device or a link there holds nothing up.
    void handOverInboxAtLaunch(platform::ui::Application& app);
    static constexpr size_t kMaxHandOversAtLaunch = 32;

    // The generic import of what other applications left in Documents/Inbox: every item there
    // (files and folders) moves into Documents/Imported under a free name, and the listings of
    // the root are told. The URL is not read. This product hands Open-in to its album list instead.
    void handleOpenURL(const std::string& url);

    // The Documents/Inbox path a file URL stands for ("." and ".." resolved by the text); none
    // unless the Inbox is a real folder and the path reaches a regular file inside it without
    // passing through any link.
    static std::optional<std::string> inboxFileOfURL(const std::string& url);
    // The launch's network probe address (kNetworkProbeURLKey); "" when unset.
    static std::string networkProbeURL();
    static void setNetworkProbeURL(const std::string& url);

protected:
    // Registers the configuration singleton; the product registers its own class.
    virtual void registerConfig();
    // The base launch: log line, launch counter, window, network probe, share server holder.
    void launchBase();
    // Clean-up, password purge, tabs.
    virtual void initAction();
    // Builds the screens and makes them the window's root.
    virtual void createTabItems() {}
    // Starts the share server now, or once the launch clean-up has finished.
    void startHttpServerWhenClean();

private:
    void removeSecurityOnMain();
    void clearTempFinished();

    std::shared_ptr<MyWindow> window_;
    std::shared_ptr<IShareServer> httpServer_;
    std::shared_ptr<LocalLoginController> localController_;
    std::shared_ptr<platform::ui::NavigationController> navController_;
    int32_t networkState_ = 0;
    mutable platform::Mutex requestsMutex_;
    int64_t outstandingRequests_ PZ_GUARDED_BY(requestsMutex_) = 0;
    ShareServerFactory shareServerFactory_;
    ScreenFactory fileShareControllerFactory_;
    std::function<bool()> shareServerAutoStart_;

    // The launch clean-up and the share server wait on it (main thread only, but the thread
    // object is read by tests).
    mutable platform::Mutex clearMutex_;
    std::shared_ptr<platform::Thread> clearThread_ PZ_GUARDED_BY(clearMutex_);
    bool clearing_ PZ_GUARDED_BY(clearMutex_) = false;
    // What the clean-up deletes, taken when it starts (TempDirectoryUtil::tempLeftovers).
    std::vector<std::string> tempLeftovers_ PZ_GUARDED_BY(clearMutex_);

protected:
    std::vector<std::string> tempLeftovers() const {
        platform::MutexLock lock(clearMutex_);
        return tempLeftovers_;
    }

private:
    // The launch wants the server started, and the clean-up has not finished yet.
    bool serverStartPending_ = false;
    // The launch clean-up's job; last: it ends before the rest goes.
    platform::JobOwner jobs_{"CommonApplication"};  // not a screen: the application delegate
};
