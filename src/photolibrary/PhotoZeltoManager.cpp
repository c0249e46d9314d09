#include "photolibrary/PhotoZeltoManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/files/FileManagerUtil.h"
#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"

namespace fs = std::filesystem;
using namespace platform::ui;

void PhotoZeltoManager::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("PhotoLibrary"));
    observe(kDirectoryChangeNotification, [this](const platform::Notification&) { reloadAlbums(); });
    reloadAlbums();
}

void PhotoZeltoManager::reloadAlbums() {
    albums_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(FileUtil::documentDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > 1 && name.front() == '.' && it->is_directory(ec)) albums_.push_back(std::move(name));
    }
    std::sort(albums_.begin(), albums_.end());
    if (tableView()) tableView()->reloadData();
}

std::optional<std::string> PhotoZeltoManager::titleForHeaderInSection(TableView&, int64_t) {
    return std::string("Albums");
}

std::optional<std::string> PhotoZeltoManager::titleForFooterInSection(TableView&, int64_t) {
    return std::string("The device's photo albums and the local documents, with thumbnails, will show here.");
}

std::shared_ptr<TableViewCell> PhotoZeltoManager::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Album");
    if (!cell) cell = TableViewCell::create(CellStyle::Default, "Album");
    const std::string& name = albums_[static_cast<size_t>(ip.row)];
    cell->textLabel()->setText(name.substr(1));
    cell->setAccessoryType(AccessoryType::DisclosureIndicator);
    return cell;
}

void PhotoZeltoManager::didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row >= 0 && ip.row < static_cast<int64_t>(albums_.size())) openAlbum(albums_[static_cast<size_t>(ip.row)]);
}

void PhotoZeltoManager::openAlbum(const std::string& name) {
    auto locked = FileManagerUtil::isExistsPasswordInPathComponents("/" + name);
    if (!locked) return pushAlbum(name);
    const std::string lockedPath = FileUtil::documentDirectory() + (locked->starts_with("/") ? *locked : "/" + *locked);
    auto alert = AlertController::create(AlertStyle::Alert, FileBundleLocalizedString("Password"), name.substr(1));
    alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
    alert->addButton(FileBundleLocalizedString("Cancel"), AlertActionStyle::Cancel);
    std::weak_ptr<PhotoZeltoManager> weak = std::static_pointer_cast<PhotoZeltoManager>(shared_from_this());
    alert->addButton(FileBundleLocalizedString("OK"), AlertActionStyle::Default,
                     [weak, name, lockedPath](AlertController& a, int64_t) {
                         auto self = weak.lock();
                         if (!self) return;
                         auto field = a.textFieldAtIndex(0);
                         if (field && !field->text().empty() &&
                             FileManagerUtil::isSamePasswordFile(lockedPath, field->text()))
                             self->pushAlbum(name);
                         else
                             MessageUtil::alertMsg(FileBundleLocalizedString("PasswordIsError"));
                     });
    alert->show();
}

void PhotoZeltoManager::pushAlbum(const std::string& name) {
    if (auto nav = navigationController()) nav->pushViewController(PhotoZeltoViewImages::instance(name), true);
}

void PhotoZeltoManager::handleOpenURL(const std::string& path) {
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
        kDirectoryChangeNotification, std::string(archive ? "/" : std::string("/") + kDefaultAlbumName));
    reloadAlbums();
    if (archive) return;
    if (auto nav = navigationController()) {
        nav->popToRootViewController(false);
        pushAlbum(kDefaultAlbumName);
    }
}
