#include "app/shell/AppDelegate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "Common/Utils/text/PathText.h"
#include "app/lock/LocalLoginController.h"
#include "app/preferences/SystemSettingsController.h"
#include "app/shell/MyWindow.h"
#include "app/shell/NavigationAutoRotate.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/ImageRef.h"

using namespace platform::ui;

namespace {
constexpr const char* kLogClass = "AppDelegate";

// A screen that only says what will come in its place (a tab whose subsystem is not built).
std::shared_ptr<ViewController> placeholderScreen(const std::string& title) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle(title);
    return screen;
}
}  // namespace

AppDelegate::~AppDelegate() { tabBarController_.reset(); }

void AppDelegate::registerConfig() { GlobalConfig::initConfig<AppGlobalConfig>(shared_from_this()); }

std::shared_ptr<ViewController> AppDelegate::getFileManagerController() const {
    auto nav = navController();
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
}

std::optional<std::string> AppDelegate::getFileExplorePwdPath() const {
    auto explorer = getFileExplorer();
    if (!explorer) return std::nullopt;
    // The innermost lock on the way to the folder the explorer shows.
    const auto locks = AccessGate::locksOn(explorer->shownItemPath());
    if (locks.empty()) return std::nullopt;
    return locks.back();
}

std::vector<AccessGate::Lock> AppDelegate::locksInSight() const {
    // What the screens show, the frontmost first (a picker, an archive, a text presented over the
    // first tab), and the first tab's explorer whatever tab shows.
    std::vector<std::string> shown = shownItems();
    if (auto explorer = getFileExplorer()) shown.push_back(explorer->shownItemPath());
    std::vector<AccessGate::Lock> asked;
    for (const std::string& item : shown) {
        // Every lock on it, the innermost first: each screen counted what it passed on its way as
        // opened (a sub-folder's listing its album's lock, an archive's the local documents'), and
        // a password opens its own lock only, so each of them is asked again.
        const auto locks = AccessGate::locksOn(item);
        for (auto lock = locks.rbegin(); lock != locks.rend(); ++lock)
            if (std::find(asked.begin(), asked.end(), *lock) == asked.end()) asked.push_back(*lock);
    }
    return asked;
}

bool AppDelegate::checkPassword() {
    // A stored lock password locks even when it does not decipher: then no input opens it.
    if (LoginPasswordUtil::isLocalPasswordSet() && !LoginPasswordUtil::getAutoLogin()) {
        // Said once, when the lock goes up: the owner must learn why no password will do.
        const std::string why = localController()
                                    ? std::string()
                                    : LoginPasswordUtil::unreadableReason(LoginPasswordUtil::kLocalPasswordKey);
        if (!why.empty())
            PZ_LOG_ERROR(kLogClass, __func__,
                         "the lock password cannot be read, so no password opens the lock: {}. Run photozelto "
                         "--reset-lock to remove it",
                         why);
        // The lock password proves who holds the device; the locks of items in sight are asked
        // after it, each by its own password.
        createLoginController(LockTarget::applicationLock(locksInSight()));
        return true;
    }
    auto locks = locksInSight();
    if (locks.empty()) return false;
    createLoginController(LockTarget::folders(std::move(locks)));
    return true;
}

void AppDelegate::initAction() {
    // What moves and copies killed mid-way left in the folder tree (one at the root would show as
    // an album), as they recorded it; one still held by its writer, in another process say, stays.
    // Before anything is listed, rather than beside the listing on the clean-up's thread: the first
    // album list would show such a leftover as an album until the clean-up came to it.
    FileMoveUtil::removeStaleStaging();
    CommonApplication::initAction();
}

std::shared_ptr<ViewController> AppDelegate::currentVisibleController() const {
    if (tabBarController_ && tabBarController_->selectedIndex() >= 0) {
        auto selected = tabBarController_->selectedViewController();
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(selected)) return nav->visibleViewController();
        return selected;
    }
    return getFileManagerController();
}

void AppDelegate::createTabItems() {
    NavigationAutoRotate::install();
    tabBarController_ = TabBarCustomController::instance();
    auto self = std::static_pointer_cast<AppDelegate>(shared_from_this());

    auto files = fileManagerControllerFactory_ ? fileManagerControllerFactory_() : nullptr;
    if (!files) files = placeholderScreen(FileBundleLocalizedString("PhotoLibrary"));
    auto sharing = createFileShareController();
    if (!sharing) sharing = placeholderScreen(FileBundleLocalizedString("Sharing"));
    std::shared_ptr<ViewController> preferences = SystemSettingsController::instance();

    struct Tab {
        std::shared_ptr<ViewController> root;
        const char* title;
        const char* image;
    };
    const Tab tabs[] = {{files, "PhotoLibrary", "fm.png"},
                        {sharing, "Sharing", "share.png"},
                        {preferences, "Preferences", "settings.png"}};
    std::vector<std::shared_ptr<ViewController>> stacks;
    for (const auto& tab : tabs) {
        auto nav = NavigationController::create(tab.root);
        nav->setDelegate(std::weak_ptr<NavigationControllerDelegate>(self));
        nav->tabBarItem().title = FileBundleLocalizedString(tab.title);
        nav->tabBarItem().image = ImageRef::named(tab.image);
        stacks.push_back(nav);
    }
    setNavController(std::static_pointer_cast<NavigationController>(stacks.front()));
    tabBarController_->setViewControllers(std::move(stacks), false);
    tabBarController_->setDelegate(std::weak_ptr<TabBarControllerDelegate>(self));
    tabBarController_->setSelectedIndex(0);
    window()->setRootViewController(tabBarController_);
}

void AppDelegate::updateControllerTableViewCell(const std::string& path) {
    const std::string relative = PathText::trimmedSlashes(FileOpertion::getDocumentRelativePath(path));
    if (relative.empty()) return;  // Documents itself, or nothing inside it
    const size_t slash = relative.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    auto nav = navController();
    if (!nav) return;
    for (const auto& screen : nav->viewControllers()) {
        auto listing = std::dynamic_pointer_cast<IFileExplorer>(screen);
        if (!listing || PathText::trimmedSlashes(listing->folderKey()) != folder) continue;
        const std::string thumbs = ThumbnailCache::getThumbFileDirectory(path, false);
        if (platform::FileStatus::leadsToFolder(thumbs)) FileUtil::removeScratch(thumbs);
        listing->refreshChangedItem(path, folder.empty() && name == FileManagerUtil::kLocalDocumentName);
        return;
    }
}

void AppDelegate::saveStateWhenTerminate() { FileUtil::removeScratch(FileOpertion::getTempDirectory()); }

void AppDelegate::exitCurrentApplication() {
    saveStateWhenTerminate();
    PZ_LOG(kLogClass, __func__, "the application ends");
    // What the user set is not lost with the process. A failed write is logged by the store; with
    // no screen left there is no one else to tell.
    (void)platform::UserDefaults::standard().synchronize();
    std::fflush(nullptr);
    // The jobs and the main loop are not unwound: the process ends here, as the platform's exit would.
    std::_Exit(0);
}
