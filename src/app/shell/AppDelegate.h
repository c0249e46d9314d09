// AppDelegate.h — this product's application delegate: three tabs ("PhotoLibrary", "Sharing",
// "Preferences"), the lock of the lock password and of password-protected folders, and Open-in
// handed to the photo-album screen.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/items/AccessGate.h"
#include "app/shell/CommonApplication.h"
#include "app/shell/TabBarCustomController.h"

class AppDelegate : public CommonApplication,
                    public platform::ui::TabBarControllerDelegate,
                    public platform::ui::NavigationControllerDelegate {
public:
    // The folder of this product's own data inside Documents.
    static constexpr const char* kSystemDirectoryName = ".System";

    static std::shared_ptr<AppDelegate> create() { return std::make_shared<AppDelegate>(); }
    ~AppDelegate() override;

    // The root screen of the first tab (the photo albums); set before launch.
    void setFileManagerControllerFactory(ScreenFactory f) { fileManagerControllerFactory_ = std::move(f); }

    std::shared_ptr<platform::ui::TabBarController> tabBarController() const override { return tabBarController_; }
    std::shared_ptr<platform::ui::NavigationController> getFileNavigationController() const override {
        return navController();
    }
    // The root screen of the first tab.
    std::shared_ptr<platform::ui::ViewController> getFileManagerController() const override;
    std::optional<std::string> getFileExplorePwdPath() const override;
    // The locks whose passwords the login asks, in turn (after the lock password, when it
    // applies): every lock on what the frontmost screen in sight shows, the innermost first, then
    // those on what each screen under it shows (below it in its stack, under what is presented,
    // in every tab's stack) not asked already. Each password opens its own lock only. None when
    // nothing in sight or under it is locked.
    std::vector<AccessGate::Lock> locksInSight() const;
    // The lock password (set, auto-login off) and then the locks over what the screens in sight
    // show, or those locks alone.
    bool checkPassword() override;
    bool isSupportLoginSecurity() const override { return true; }
    // The first listing of the first tab's stack (from the bottom) that shows the item's folder
    // drops the item's cached thumbnails and redraws it; the listings above it are left alone.
    void updateControllerTableViewCell(const std::string& path) override;
    // The visible screen of the selected tab; with no tab selected, getFileManagerController.
    std::shared_ptr<platform::ui::ViewController> currentVisibleController() const;
    static std::string systemDirectoryName() { return kSystemDirectoryName; }
    // Deletes the job staging folder of Application Support.
    void saveStateWhenTerminate();
    // Runs saveStateWhenTerminate, writes the settings out and ends the process with status 0.
    [[noreturn]] void exitCurrentApplication();

    // A screen will be shown in a tab's stack: nothing to do.
    void willShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&, bool) override {}

protected:
    void registerConfig() override;
    // Removes from Documents what moves and copies killed mid-way left there, then the base
    // launch: the first listing already lacks them.
    void initAction() override;
    void createTabItems() override;

private:
    std::shared_ptr<TabBarCustomController> tabBarController_;
    ScreenFactory fileManagerControllerFactory_;
};
