#include "photolibrary/PhotoZeltoManager.h"

#include <filesystem>
#include <system_error>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"

namespace fs = std::filesystem;

void PhotoZeltoManager::handleOpenURL(const std::string& path) {
    clearWatcher();
    if (presentedViewController()) dismissViewController(false);
    const std::string docs = FileUtil::documentDirectory();
    const fs::path source(path);
    const bool archive = USupportFile::isArchive(path);
    const std::string folder = archive ? docs : docs + "/" + kDefaultAlbumName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A name taken between its choice and the move (an upload) makes the move take the next one.
    const std::string dest = FileMoveUtil::moveItemToFreeName(path, folder, source.filename().string());
    PZ_LOG("PhotoZeltoManager", __func__, "from={} to={} failed={}", path, dest, dest.empty());
    const fs::path inbox = fs::path(docs) / "Inbox";
    if (fs::is_empty(inbox, ec) && !ec) fs::remove(inbox, ec);
    platform::NotificationCenter::defaultCenter().postNotification(
        kParentChangeNotification, std::string(archive ? "/" : std::string("/") + kDefaultAlbumName));
    auto nav = navigationController();
    if (nav) nav->popToRootViewController(false);
    if (archive) setScrollToValue(dest);
    reloadData();
    if (!archive && nav) {
        auto album = createFileManager();
        album->setFolder(std::string("/") + kDefaultAlbumName);
        album->setScrollToValue(dest);
        nav->pushViewController(album, false);
    }
    loadWatcher();
}
