#include "photolibrary/PhotoZeltoManager.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ReservedNames.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/shell/CommonApplication.h"
#include "browser/engine/DocumentItemService.h"
#include "photolibrary/AddFolderController.h"
#include "photolibrary/PhotoZeltoLocalDocument.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "photolibrary/PhotoZeltoViewSysImages.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace photos = platform::photos;

namespace {

constexpr const char* kLogClass = "PhotoZeltoManager";

std::vector<photos::AssetCollection> byTitle(std::vector<photos::AssetCollection> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.localizedTitle < b.localizedTitle; });
    return list;
}

ui::ImageRef pictureRef(const platform::Image& image) {
    if (!image) return ui::ImageRef::named("AlbumThumbnail.png");
    return ui::ImageRef{{}, std::make_shared<const platform::Image>(image), {}, {}};
}

// Whether the folder of an album named `name` (a "." in front unless it has one) is a name the file
// system takes: it counts bytes, and a longer name is refused as it stands, never cut to fit (an
// album typed as 130 two-byte letters is not made as one of 127).
bool albumNameFits(const std::string& name) { return name.size() + (name.starts_with('.') ? 0 : 1) <= NAME_MAX; }

// Stores the password the album form gave `path`; false (the reason logged) when it could not be.
bool passwordStored(const std::string& path, const std::string& password) {
    platform::Error why;
    if (FileManagerUtil::saveFilePassword(path, password, &why)) return true;
    PZ_LOG_WARN(kLogClass, "renameFile", "password of {} not saved ({})", path, why.localizedDescription());
    return false;
}

// What the rename form says when the move of the item failed.
const char* renameFailureKey(const platform::Error& error) {
    if (error.code == EEXIST) return "FileExists";
    if (error.domain != platform::Error::kPOSIXDomain) return "Failed";
    switch (error.code) {
        case ENAMETOOLONG:
            return "NameTooLong";
        case ENOSPC:
        case EDQUOT:
            return "NoFreeSpace";
        default:
            return "Failed";
    }
}

}  // namespace

std::shared_ptr<PhotoZeltoManager> PhotoZeltoManager::self() {
    return std::static_pointer_cast<PhotoZeltoManager>(selfController());
}

// ---- Life cycle ----

void PhotoZeltoManager::viewDidLoad() {
    PhotoFileManagerController::viewDidLoad();
    setShowItemstype(0);  // always a list of rows, whatever the browser's icon setting
    setFixedTitle(FileBundleLocalizedString("PhotoLibrary"));
    std::weak_ptr<PhotoZeltoManager> weak = self();
    editItem_ = navigationItem().rightBarButtonItem();
    if (isPickerScreen()) {
        createCancel();
        setNavigationRightButton();
    } else {
        BarItemUtil::createLeftButtonItem(
            *this,
            [weak] {
                if (auto s = weak.lock()) s->refresh();
            },
            FileBundleLocalizedString("Refresh"));
    }
    // What a library row shows is kept until the library changes (the change is told on the thread
    // that made it).
    observe(photos::PhotoLibrary::kDidChangeNotification, [weak](const platform::Notification&) {
        platform::performOnMain(
            [weak] {
                if (auto s = weak.lock()) s->libraryChanged();
            },
            false);
    });
    observe(kImportFinishedNotification, [weak](const platform::Notification&) {
        platform::performOnMain(
            [weak] {
                if (auto s = weak.lock()) s->reloadDataAndTable();
            },
            false);
    });
    // The album list of the tab asks for photo-library access; a picker lists what it may show.
    if (isPickerScreen()) reloadDataAndTable();
    else requestLibraryAccess();
}

void PhotoZeltoManager::viewWillAppear(bool animated) {
    loose_->stop = false;
    // Counts and locks may have changed on the screens above.
    if (isHadLoaded() && !isExecuting()) reloadData();
    else if (!isPickerScreen()) moveSupportFileToDefaultAlbum();  // the first appearance
    PhotoFileManagerController::viewWillAppear(animated);
}

void PhotoZeltoManager::viewDidDisappear(bool animated) {
    // The mover finishes the file it holds; the rest waits for the next reload on screen.
    loose_->stop = true;
    if (isMoverCurrent()) cancelThread();
    PhotoFileManagerController::viewDidDisappear(animated);
}

// ---- Loose media ----

void PhotoZeltoManager::reloadData() {
    if (hopToMainAsReport([this] { reloadData(); })) return;
    if (isPickerScreen()) return PhotoFileManagerController::reloadData();
    auto left = navigationItem().leftBarButtonItem();
    if (left) left->setEnabled(false);
    if (!moveSupportFileToDefaultAlbum()) PhotoFileManagerController::reloadData();
    if (left) left->setEnabled(true);
}

size_t PhotoZeltoManager::pendingLooseMedia() const {
    platform::MutexLock lock(loose_->mutex);
    return loose_->files.size();
}

bool PhotoZeltoManager::moveSupportFileToDefaultAlbum() {
    const std::string docs = FileUtil::documentDirectory();
    std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> found;
    std::error_code ec;
    for (fs::directory_iterator it(docs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().string();
        const auto st = platform::FileStatus::entry(file);
        if (!st || !S_ISREG(st->st_mode)) continue;  // no folders, no links
        if (!BrowserHandOffs::exportExtensions().count(PathText::lowerExtension(file))) continue;
        found.push_back({file, {int64_t(st->st_size), int64_t(st->st_mtime)}});
    }
    bool any = false;
    {
        platform::MutexLock lock(loose_->mutex);
        for (const auto& [file, stamp] : found) {
            auto skipped = loose_->skipped.find(file);
            if (skipped != loose_->skipped.end()) {
                if (skipped->second == stamp) continue;  // unchanged since it could not be moved
                loose_->skipped.erase(skipped);
            }
            loose_->files.insert(file);
        }
        loose_->number = loose_->files.size();
        any = !loose_->files.empty();
    }
    startMoveSupportFileThread();
    return any && !loose_->stop;
}

void PhotoZeltoManager::startMoveSupportFileThread() {
    if (loose_->stop) return;
    if (isExecuting() && !isMoverCurrent()) return;  // another job of the list ends first (currentJobEnded)
    {
        platform::MutexLock lock(loose_->mutex);
        if (loose_->files.empty() || loose_->loading) return;
        loose_->loading = true;
    }
    // The mover replaces a mover that is ending (its last step reloads the list), but never
    // another job of the list, whose closing steps would be dropped.
    startThread([loose = loose_](FileManagerJob& job) { moveLooseMedia(job, loose); }, false, "loose media");
    looseJob_ = jobFrame().currentJob();
    startAnimating(FileBundleLocalizedString("Importing"));
}

bool PhotoZeltoManager::isMoverCurrent() const {
    auto mover = looseJob_.lock();
    return mover && mover == jobFrame().currentJob();
}

void PhotoZeltoManager::currentJobEnded() {
    PhotoFileManagerController::currentJobEnded();
    // A job of the list held the mover back (startMoveSupportFileThread).
    if (pendingLooseMedia() > 0) startMoveSupportFileThread();
}

void PhotoZeltoManager::moveLooseMedia(FileManagerJob& job, std::shared_ptr<LooseMedia> loose) {
    auto onMain = [&job](std::function<void(PhotoZeltoManager&)> fn) {
        return job.onMain([fn](FileManagerController& s) { fn(static_cast<PhotoZeltoManager&>(s)); });
    };
    const std::string album = PhotoZeltoUtils::getDefaultAlbum(true);
    for (;;) {
        std::string file;
        size_t done = 0, total = 0;
        {
            platform::MutexLock lock(loose->mutex);
            if (loose->files.empty()) break;
            file = *loose->files.begin();
            total = loose->number;
            done = total >= loose->files.size() ? total - loose->files.size() : 0;
        }
        const std::string text =
            FileBundleLocalizedString("Importing") + "...[" + std::to_string(done) + "/" + std::to_string(total) + "]";
        onMain([text](PhotoZeltoManager& s) { s.updateAnimating(text); });
        const auto st = platform::FileStatus::entry(file);
        const bool present = st.has_value();
        std::string went;
        if (present && S_ISREG(st->st_mode) && st->st_size > 0) {
            // The no-replace move into the next free name of the album.
            platform::Error error;
            went = FileMoveUtil::moveItemToFreeName(file, album, FileUtil::getFileName(file), &error);
            if (went.empty())
                PZ_LOG_WARN(kLogClass, __func__, "cannot move {} ({}); left where it is", file, error.code);
            else ThumbnailCache::generateThumbnailAndScreen(went);
        } else if (present) {
            PZ_LOG_WARN(kLogClass, __func__, "{} is empty; left where it is", file);
        }
        {
            platform::MutexLock lock(loose->mutex);
            loose->files.erase(file);
            if (went.empty() && present) loose->skipped[file] = {int64_t(st->st_size), int64_t(st->st_mtime)};
        }
        onMain([](PhotoZeltoManager&) {
            platform::NotificationCenter::defaultCenter().postNotification(kImportToDefaultAlbumNotification);
        });
        if (loose->stop || job.isCancelled()) break;
    }
    // The overlay goes and the list is rebuilt (scanning again: files that came meanwhile start a
    // new chain), in one step on the main thread.
    onMain([loose](PhotoZeltoManager& s) {
        s.stopAnimating();
        {
            platform::MutexLock lock(loose->mutex);
            loose->loading = false;
        }
        if (!loose->stop) s.reloadData();
    });
    platform::MutexLock lock(loose->mutex);  // also when the list is gone
    loose->loading = false;
}

bool PhotoZeltoManager::isImportingLooseMedia() const {
    platform::MutexLock lock(loose_->mutex);
    return loose_->loading;
}

// ---- Photo-library access ----

void PhotoZeltoManager::requestLibraryAccess() {
    auto library = photos::PhotoLibrary::shared();
    if (!library) return;
    const photos::AuthorizationStatus earlier = library->authorizationStatus();
    std::weak_ptr<PhotoZeltoManager> weak = self();
    library->requestAuthorization([weak, earlier](photos::AuthorizationStatus status) {
        platform::performOnMain(
            [weak, earlier, status] {
                auto s = weak.lock();
                if (!s) return;
                // What the library rows showed was fetched with the access there was then.
                if (status != earlier) s->covers().libraryChanged();
                if (status == photos::AuthorizationStatus::Authorized) {
                    s->reloadDataAndTable();
                } else if (status == photos::AuthorizationStatus::Denied &&
                           earlier != photos::AuthorizationStatus::NotDetermined) {
                    MessageUtil::alertMsgForPhotoLibrary();
                }
            },
            false);
    });
}

void PhotoZeltoManager::refresh() { requestLibraryAccess(); }

// ---- The device's albums ----

bool PhotoZeltoManager::hasImageTypeAssetInCollection(const Album& collection) {
    auto library = photos::PhotoLibrary::shared();
    if (!library || collection.isFolder()) return false;
    photos::FetchOptions options;
    options.mediaTypes = {photos::MediaType::Image, photos::MediaType::Video};
    options.fetchLimit = 1;
    return !library->fetchAssetsInCollection(collection, options).empty();
}

std::vector<PhotoZeltoManager::Album> PhotoZeltoManager::doExtractAssetCollectionsFrom(const Album& folder) {
    std::vector<Album> out;
    auto library = photos::PhotoLibrary::shared();
    if (!library) return out;
    for (const auto& child : byTitle(library->fetchCollectionsInFolder(folder))) {
        if (child.isFolder()) {
            auto inner = doExtractAssetCollectionsFrom(child);
            out.insert(out.end(), inner.begin(), inner.end());
        } else if (hasImageTypeAssetInCollection(child)) {
            out.push_back(child);
        }
    }
    return out;
}

void PhotoZeltoManager::loadAlbums() {
    assetGroups_.clear();
    auto library = photos::PhotoLibrary::shared();
    if (!library) return;
    const auto user = byTitle(library->fetchTopLevelUserCollections());
    const auto smart = library->fetchAssetCollections(photos::CollectionType::SmartAlbum);
    // A destination picker lists only the albums that take new content.
    const bool destination = isPickerScreen() && isPickDirectory();
    for (const auto* list : {&user, &smart}) {
        for (const auto& c : *list) {
            if (destination && !c.isFolder() && !UPickPhotoUtil::isGroupSupportAddPhoto(&c)) continue;
            if (c.isFolder()) {
                auto inner = doExtractAssetCollectionsFrom(c);
                assetGroups_.insert(assetGroups_.end(), inner.begin(), inner.end());
            } else if (hasImageTypeAssetInCollection(c)) {
                assetGroups_.push_back(c);
            }
        }
    }
}

// ---- Listing ----

void PhotoZeltoManager::configureSections() {
    setShowItemstype(0);
    loadAlbums();
    std::vector<std::string> titles = {FileBundleLocalizedString(kLocalPhotoKey),
                                       FileBundleLocalizedString(kSystemPhotoKey),
                                       FileBundleLocalizedString(kLocalDocumentKey)};
    std::vector<std::vector<std::string>> sections(3);
    const std::string folder = fullFolderPath();
    std::vector<std::string> names;
    FolderListing::foldersnameOfCurrentDirectory(folder, names);
    // A fixed order by name, capitals ignored: the folder listing's own order changes from one
    // file system to another.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    for (const auto& name : names)
        if (name != FileUtil::kInboxName) sections[0].push_back(folder + "/" + name);
    sections[1].push_back(allPhotosItem());
    const bool destination = isPickerScreen() && isPickDirectory();
    for (const auto& album : assetGroups_)
        if (!destination || UPickPhotoUtil::isGroupPHPhotosSupportAddPhoto(&album))
            sections[1].push_back(libraryAlbumItem(album));
    configureLocalDocument(sections);
    setSections(std::move(sections), std::move(titles));
}

void PhotoZeltoManager::configureLocalDocument(std::vector<std::vector<std::string>>& sections) {
    if (sections.size() < 3) sections.resize(3);
    if (isPickerScreen()) return;  // the local documents are no album to pick
    const std::string entry = PhotoZeltoUtils::localDocumentFullPath();
    if (!entry.empty()) sections[2].push_back(entry);
}

std::string PhotoZeltoManager::textFormated(const std::string& text, uint64_t count) {
    return text + " (" + std::to_string(count) + ")";
}

void PhotoZeltoManager::reloadDataAndTable() { reloadData(); }

std::shared_ptr<ui::TableViewCell> PhotoZeltoManager::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& ip) {
    static constexpr const char* kIdentifier = "SongCell";
    auto cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell = FileManagerController::createTableViewCell(table, kIdentifier);
        cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
        cell->imageView()->setCornerRadius(5);
        cell->imageView()->setClipsToBounds(true);
    }
    configureCell(*cell, getItem(ip), ip);
    isSelectedTableViewCell(*cell, ip, getItem(ip));
    return cell;
}

void PhotoZeltoManager::configureCell(ui::TableViewCell& cell, const std::string& entry, const ui::IndexPath& ip) {
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText({});
    const platform::Size pictureSize = ThumbnailCache::tableImageSize();
    if (ip.section == 1) {
        // The album as the last listing found it: nothing of the library is read per drawing.
        const auto listed = std::find_if(assetGroups_.begin(), assetGroups_.end(),
                                         [&entry](const Album& a) { return libraryAlbumItem(a) == entry; });
        const auto album =
            listed != assetGroups_.end() ? std::optional<Album>(*listed) : std::optional<Album>(std::nullopt);
        // Its count and cover come from the covers' workers: until then the row shows its name alone.
        const AlbumCovers::LibraryRow row = covers().libraryRow(entry, album, pictureSize);
        cell.imageView()->setImage(pictureRef(row.cover));
        const std::string name = album ? UPickPhotoUtil::getGroupName(*album) : entry;
        cell.textLabel()->setText(row.fetched ? name + "(" + std::to_string(row.count) + ")" : name);
        cell.setAccessoryType(ui::AccessoryType::None);
        return;
    }
    cell.setAccessoryType(static_cast<ui::AccessoryType>(BaseUIViewController::tableAccessoryDetailType()));
    if (isLocalDocumentItem(entry)) {
        const std::string title = FileBundleLocalizedString(kLocalDocumentKey);
        if (AccessGate::hasOwnLock(entry)) {
            cell.imageView()->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
            cell.textLabel()->setText(title);
        } else {
            cell.imageView()->setImage(ui::ImageRef::named("AlbumThumbnail.png"));
            cell.textLabel()->setText(textFormated(title, PhotoZeltoUtils::getLocalArchivesNumberFile()));
        }
        return;
    }
    const std::string name = FileManagerUtil::trimLeftPoingOfFileName(entry);
    // Locked too is a folder that another lock keeps from this list: a link into a locked album's
    // folder, which a tap asks the album's password for.
    if (AccessGate::hasOwnLock(entry) || !AccessGate::mayReach(entry, openedLocks())) {
        // Neither the count nor the thumbnail of a locked album is read.
        cell.imageView()->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
        cell.textLabel()->setText(name);
        return;
    }
    // A folder that is no album opens as the list of everything in it (pushLocalPhoto): its count
    // is of what that list shows, or a folder of documents (the editor's backups) reads as empty.
    const bool listsEverything = !FileManagerUtil::isHiddenDirectory(entry) && !isPickerScreen();
    cell.textLabel()->setText(textFormated(name, listsEverything
                                                     ? FileUtil::getFilesNumberInFolder(entry, true, nullptr)
                                                     : PhotoZeltoUtils::getFileNumber(entry)));
    // An album without pictures shows the album picture by name, and so does one whose cover is
    // still being searched for.
    bool empty = false;
    const platform::Image cover = covers().localCover(entry, &empty);
    cell.imageView()->setImage(empty ? ui::ImageRef::named("AlbumThumbnail.png") : pictureRef(cover));
}

AlbumCovers& PhotoZeltoManager::covers() {
    if (!covers_)
        covers_ = std::make_unique<AlbumCovers>([weak = platform::weakSelf(this)](const std::string& entry) {
            if (auto s = weak.lock()) s->coverMade(entry);
        });
    return *covers_;
}

void PhotoZeltoManager::coverMade(const std::string& entry) {
    auto table = tableView();
    if (!table) return;
    const auto& sections = sectionsArray();
    for (size_t s = 0; s < sections.size(); ++s) {
        const auto row = std::find(sections[s].begin(), sections[s].end(), entry);
        if (row == sections[s].end()) continue;
        const ui::IndexPath ip{int64_t(s), int64_t(row - sections[s].begin())};
        if (auto cell = table->cellForRowAtIndexPath(ip)) configureCell(*cell, entry, ip);
    }
}

void PhotoZeltoManager::updateTableViewCellObj(const std::string& path, const std::string& flag) {
    if (flag != kLocalPhotoKey && flag != kLocalDocumentKey) return;
    const auto& titles = collation();
    if (!titles) return;
    const auto at = std::find(titles->begin(), titles->end(), FileBundleLocalizedString(flag));
    if (at == titles->end()) return;
    const size_t section = size_t(at - titles->begin());
    if (section >= sectionsArray().size()) return;
    const auto& rows = sectionsArray()[section];
    const auto row = std::find(rows.begin(), rows.end(), path);
    if (row == rows.end() || !tableView()) return;
    const ui::IndexPath ip{int64_t(section), int64_t(row - rows.begin())};
    if (auto cell = tableView()->cellForRowAtIndexPath(ip)) configureCell(*cell, path, ip);
}

void PhotoZeltoManager::refreshChangedItem(const std::string& path, bool isLocalDocumentEntry) {
    if (!isLocalDocumentEntry) covers().albumChanged(path);
    updateTableViewCellObj(path, isLocalDocumentEntry ? kLocalDocumentKey : kLocalPhotoKey);
}

void PhotoZeltoManager::subDirectoryChange(const platform::Notification& n) {
    // A folder inside an album changed (its count): the album's cover is searched again, and its
    // row drawn again to show it. A change of an album's own items is seen by the album folder's
    // time of change.
    const std::string* object = n.objectAs<std::string>();
    const std::string inside = object ? PathText::trimmedSlashes(*object) : std::string();
    if (!inside.empty()) {
        const std::string docs = FileUtil::documentDirectory();
        covers().albumChanged(docs + "/" + inside);
        updateTableViewCellObj(docs + "/" + inside.substr(0, inside.find('/')), kLocalPhotoKey);
    }
    PhotoFileManagerController::subDirectoryChange(n);
}

void PhotoZeltoManager::libraryChanged() {
    covers().libraryChanged();
    // The rows on screen fetch what they show again, keeping it until then.
    auto table = tableView();
    if (!table || sectionsArray().size() < 2) return;
    const auto& rows = sectionsArray()[1];
    for (size_t r = 0; r < rows.size(); ++r) {
        const ui::IndexPath ip{1, int64_t(r)};
        if (auto cell = table->cellForRowAtIndexPath(ip)) configureCell(*cell, rows[r], ip);
    }
}

std::optional<double> PhotoZeltoManager::heightForHeaderInSection(ui::TableView& table, int64_t section) {
    return titleForHeaderInSection(table, section) ? kHeaderHeight : 0;
}

ui::CellEditingStyle PhotoZeltoManager::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto multiple =
        static_cast<ui::CellEditingStyle>(int(ui::CellEditingStyle::Delete) | int(ui::CellEditingStyle::Insert));
    if (ip.section == 2) return ui::CellEditingStyle::None;
    if (ip.section == 1) return isEditing() ? multiple : ui::CellEditingStyle::None;
    return isEditing() ? multiple : ui::CellEditingStyle::Delete;
}

void PhotoZeltoManager::deleteItems() {
    auto& rows = selectedRows();
    const auto entry =
        std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return isLocalDocumentItem(r); });
    if (entry == rows.end()) return FileManagerController::deleteItems();
    // Deleting the entry would delete the archives it stands for behind a question that names only
    // the entry: it is not deleted, and says where its archives are deleted.
    const std::string path = *entry;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const std::string& r) { return isLocalDocumentItem(r); }),
               rows.end());
    if (auto table = tableView(); table && sectionsArray().size() > 2) {
        const auto& docs = sectionsArray()[2];
        if (auto at = std::find(docs.begin(), docs.end(), path); at != docs.end())
            table->deselectRowAtIndexPath({2, int64_t(at - docs.begin())}, false);
    }
    setToolbarItems();
    const std::string title = FileBundleLocalizedString(kLocalDocumentKey);
    const std::string notice = AlbumPlaces::format(kLocalDocumentNotDeletedKey, {title, title});
    if (rows.empty()) return MessageUtil::alertMsg(notice);
    confirmDelete(notice);
}

bool PhotoZeltoManager::isContainsSysLibrary() const {
    auto& rows = const_cast<PhotoZeltoManager*>(this)->selectedRows();
    return std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return isLibraryAlbumItem(r); });
}

bool PhotoZeltoManager::isAllLocalLibrary() const {
    return !const_cast<PhotoZeltoManager*>(this)->selectedRows().empty() && !isContainsSysLibrary();
}

// ---- Toolbar ----

void PhotoZeltoManager::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    std::weak_ptr<PhotoZeltoManager> weak = self();
    auto act = [weak](void (PhotoZeltoManager::*fn)()) {
        return [weak, fn] {
            if (auto s = weak.lock()) ((*s).*fn)();
        };
    };
    auto newAlbum = ControlUtil::createCustomBarButtonItem("NewFolder.png", act(&PhotoZeltoManager::addFolder));
    auto allSelect = ControlUtil::createCustomBarButtonItem("SelectAll.png", act(&PhotoZeltoManager::allSelectFile));
    allSelect->setTag(kNotAllSelectedTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(allSelect->customView())) b->setTag(kNotAllSelectedTag);
    auto zip = ControlUtil::createCustomBarButtonItem("Compression.png", act(&PhotoZeltoManager::compressFile));
    auto rename = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Compose, act(&PhotoZeltoManager::renameFiles));
    auto copyItem = ControlUtil::createCustomBarButtonItem("Copy.png", act(&PhotoZeltoManager::copyFolder));
    auto cutItem = ControlUtil::createCustomBarButtonItem("Cut.png", act(&PhotoZeltoManager::moveFolder));
    auto trash = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Trash, act(&PhotoZeltoManager::deleteItems));
    auto space = [] { return ControlUtil::createSpaceItem(); };
    if (isPickerScreen()) {
        // Inside the picker the list makes albums, and (choosing sources) selects them.
        if (isPickDirectory()) {
            setToolItems({{kAddFolderItem, newAlbum}}, {newAlbum, space()}, {newAlbum, space()});
        } else {
            setToolItems({{kAddFolderItem, newAlbum}, {kAllSelectItem, allSelect}}, {newAlbum, space(), allSelect},
                         {newAlbum, space(), allSelect});
        }
        return;
    }
    setToolItems({{kAddFolderItem, newAlbum},
                  {kAllSelectItem, allSelect},
                  {kZipItem, zip},
                  {kEditItem, rename},
                  {kCopyItem, copyItem},
                  {kCutItem, cutItem},
                  {kDeleteItem, trash}},
                 {newAlbum, space(), allSelect},
                 {trash, space(), zip, space(), copyItem, space(), cutItem, space(), rename, space(), allSelect});
}

void PhotoZeltoManager::setToolItemsEnabled() {
    if (isPickerScreen()) return setNavigationRightButton();
    if (toolbarItems() != toolEditArray()) return;
    const auto& items = toolDictionary();
    auto item = [&](const char* key) {
        auto it = items.find(key);
        return it == items.end() ? nullptr : it->second;
    };
    if (auto paste = item(kPasteItem)) paste->setEnabled(false);
    const bool library = isContainsSysLibrary();
    for (const char* key : {kCutItem, kCopyItem, kDeleteItem})
        if (auto i = item(key)) i->setEnabled(!library);
    if (auto i = item(kEditItem)) i->setEnabled(!library && selectedRows().size() == 1);
}

// ---- Opening ----

void PhotoZeltoManager::tableViewSelect(const std::string& item) {
    selectedRows().clear();
    if (isLibraryAlbumItem(item) || isAllPhotosItem(item)) pushSysLibrary(item);
    else if (!folderpath().empty()) pushLocalPhoto(item);
    else if (isLocalDocumentItem(item)) pushLocalDocument(item);
    else pushLocalPhoto(item);
}

std::shared_ptr<FileManagerController> PhotoZeltoManager::createFileManager() { return createPhotoZeltoViewImages(); }

std::shared_ptr<FileManagerController> PhotoZeltoManager::createPhotoZeltoViewImages() {
    auto grid = PhotoZeltoViewImages::instance();
    handDownPickerValues(*grid);
    return grid;
}

std::shared_ptr<FileManagerController> PhotoZeltoManager::createPhotoZeltoViewLocalDocument() {
    auto screen = PhotoZeltoLocalDocument::instance();
    screen->setTransferType(transferType());
    return screen;
}

void PhotoZeltoManager::pushLocalPhoto(const std::string& albumPath, const std::string& scrollTo) {
    auto nav = navigationController();
    if (!nav) return;
    // An album (a folder named with a leading ".") shows as the grid of its pictures and videos;
    // any other folder of the root as the list of everything in it, so that nothing in it is out
    // of reach.
    // Inside the picker every folder is a grid to choose in or from.
    auto screen = FileManagerUtil::isHiddenDirectory(albumPath) || isPickerScreen()
                      ? createPhotoZeltoViewImages()
                      : PhotoFileManagerController::instance();
    if (!scrollTo.empty()) screen->setScrollToValue(scrollTo);
    screen->setParentpath(fullRelativePath());
    screen->setFolderpath(FileUtil::getFileName(albumPath));
    if (screen->parentpath().empty()) screen->setParentpath("/");
    nav->pushViewController(screen, true);
}

void PhotoZeltoManager::pushLocalDocument(const std::string&, const std::string& scrollTo) {
    auto nav = navigationController();
    if (!nav) return;
    auto screen = createPhotoZeltoViewLocalDocument();
    if (!scrollTo.empty()) screen->setScrollToValue(scrollTo);
    screen->setParentpath(parentpath());
    screen->setFolderpath({});
    screen->setIsNoContainsFolder(true);
    screen->setFileterType(ArchiveTypesOnOffer::archiveExtension());
    screen->setFixedTitle(FileBundleLocalizedString(kLocalDocumentKey));
    nav->pushViewController(screen, true);
}

void PhotoZeltoManager::pushSysLibrary(const std::string& entry) {
    PZ_LOG(kLogClass, __func__, "entry={}", entry);
    auto nav = navigationController();
    if (!nav) return;
    auto screen = createPhotoZeltoViewSysImage();
    if (auto album = libraryAlbumFromItem(entry)) screen->setAssetCollection(*album);
    else if (isAllPhotosItem(entry)) screen->setAssetCollection(entry);
    else return;  // an album no longer in the library
    screen->setParent(std::static_pointer_cast<ui::ViewController>(shared_from_this()));
    if (isPickerScreen()) {
        screen->setTransferType(transferType());
        screen->setTransferDelegate(transferDelegate());
        screen->setIsPickDirectory(isPickDirectory());
    }
    nav->pushViewController(screen, true);
}

std::shared_ptr<PhotoZeltoViewSysImages> PhotoZeltoManager::createPhotoZeltoViewSysImage() {
    return PhotoZeltoViewSysImages::instance();
}

void PhotoZeltoManager::accessoryButtonTappedForRowWithIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const std::string entry = getFullItem(ip);
    if (entry.empty() || isLibraryItem(entry)) return;
    selectedRows() = {entry};
    renameFiles();
}

// ---- The album picker ----

std::shared_ptr<ui::ViewController> PhotoZeltoManager::createTransferManager() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(transferType());
    picker->setTransferDelegate(std::weak_ptr<FileTransferDelete>(self()));
    picker->setIsPickDirectory(true);
    return picker;
}

void PhotoZeltoManager::setNavigationRightButton() {
    if (!isPickerScreen()) return;
    std::weak_ptr<PhotoZeltoManager> weak = self();
    auto choose = [weak] {
        return ui::BarButtonItem::withTitle(FileBundleLocalizedString("Choose"), ui::BarButtonItemStyle::Bordered,
                                            [weak](ui::BarButtonItem&) {
                                                if (auto s = weak.lock()) s->saveCategory();
                                            });
    };
    auto opener = transferDelegate();
    if (isPickDirectory()) {
        // An album grid or a device album is chosen by opening it; any other opener may take the
        // Documents root itself.
        const bool albumOpener = opener && (opener->transferRole() == TransferRole::DeviceAlbum ||
                                            std::dynamic_pointer_cast<PhotoZeltoViewImages>(opener));
        navigationItem().setRightBarButtonItem(albumOpener ? nullptr : choose());
        return;
    }
    navigationItem().setRightBarButtonItem(isAllLocalLibrary() ? choose() : editItem_);
}

void PhotoZeltoManager::saveCategory() {
    clearWatcher();
    if (auto item = navigationItem().rightBarButtonItem()) item->setEnabled(false);
    auto opener = transferDelegate();
    if (!opener) return cancelAct();
    if (isPickDirectory()) {
        cancelAct();
        opener->setIsStop(false);
        const std::string docs = FileUtil::documentDirectory();
        if (opener->transferRole() == TransferRole::Documents)
            opener->onSelectedDirectory(docs, 1, false, std::nullopt);
        else opener->onSelectedDirectory(docs, transferType(), false, std::nullopt);
        return;
    }
    // Source mode: the chosen albums are copied into the opener, after the passwords of the
    // locked ones (and of the locked folders inside them).
    std::weak_ptr<PhotoZeltoManager> weak = self();
    gateSelection(kCopyTag, [weak] {
        auto s = weak.lock();
        if (!s) return;
        auto opener = s->transferDelegate();
        if (!opener) return;
        if (opener->transferRole() == TransferRole::DeviceAlbum) {
            s->onSelectedDirectory({}, 1, true, opener->assetGroup());
            return;
        }
        if (auto browser = std::dynamic_pointer_cast<FileManagerController>(opener)) {
            CommonUtil::saveCopySystemPath(s->selectedRows(), true);
            browser->pasteAction();
        }
        s->cancelAct();
    });
    // A refused password leaves the picker open for another choice.
    if (auto item = navigationItem().rightBarButtonItem()) item->setEnabled(true);
}

// ---- The album form ----

void PhotoZeltoManager::addFolder() {
    auto form = AddFolderController::instance();
    form->setDelegate(std::weak_ptr<ICreateFolder>(self()));
    form->setIsDirectory(true);
    form->setIsNew(true);
    presentScreen(form, false, true);
}

void PhotoZeltoManager::openRenameController(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::string path = paths.front();
    if (isLibraryItem(path)) return;
    const bool folder = FileUtil::getFileName(path) == kLocalDocumentKey || FileUtil::isDirectoryFileType(path);
    auto form = AddFolderController::instance();
    if (folder) form->setOldpassword(FileManagerUtil::getFilePassword(path).value_or(""));
    form->setIsDirectory(folder);
    form->setIsNew(false);
    form->setOldItemName(path);
    form->setTitle(FileBundleLocalizedString("Rename"));
    form->setDelegate(std::weak_ptr<ICreateFolder>(self()));
    presentScreen(form, false, true);
}

bool PhotoZeltoManager::createFolder(const std::string& typed, const std::string& password, platform::Error* error) {
    const std::string folder = fullFolderPath();
    if (FileActions::checkItemName(typed)) return platform::setError(error, platform::Error::posix(EINVAL, typed));
    std::string name = typed;
    if (platform::FileStatus::exists(folder + "/" + name))
        return platform::setError(error, platform::Error::posix(EEXIST, folder + "/" + name));
    if (folderpath().empty()) {
        if (!albumNameFits(name)) return platform::setError(error, platform::Error::posix(ENAMETOOLONG, name));
        // A name whose album would show as one the form refuses ("..." shows as "..") is refused
        // as typed, not made under another.
        if (PhotoZeltoUtils::showsAsRefusedAlbumName(name))
            return platform::setError(error, platform::Error::posix(EINVAL, name));
        name = PhotoZeltoUtils::getDocumentAlbumName(name);
    }
    const std::string path = folder + "/" + name;
    if (FileActions::checkItemName(name)) return platform::setError(error, platform::Error::posix(EINVAL, path));
    if (ReservedNames::isReserved(folder, name)) return platform::setError(error, ReservedNames::refusal());
    if (platform::FileStatus::exists(path)) return platform::setError(error, platform::Error::posix(EEXIST, path));
    std::error_code ec;
    if (!fs::create_directory(path, ec) || ec) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot make {} ({})", path, ec.message());
        // A folder made by another hand meanwhile is taken; anything else is said as it is.
        return platform::setError(error, platform::Error::posix(ec ? ec.value() : EEXIST, path));
    }
    // An album the user asked to lock is never left open: when its password cannot be stored it
    // goes again (it is empty, just made), and the form says why.
    if (platform::Error why; !FileManagerUtil::saveFilePassword(path, password, &why)) {
        PZ_LOG_WARN(kLogClass, __func__, "password of {} not saved ({})", path, why.localizedDescription());
        if (!fs::remove(path, ec)) PZ_LOG_ERROR(kLogClass, __func__, "cannot remove {} ({})", path, ec.message());
        return platform::setError(error, std::move(why));
    }
    // A cache left by an earlier album of that name is not this album's.
    FileManagerUtil::removeThumbAndScreenImage(path);
    FileManagerUtil::removeDirectoryThumbAndScreenImage(path);
    ThumbnailCache::getFirstThumbnail(path);
    setScrollToValue(path);
    reloadData();
    return true;
}

bool PhotoZeltoManager::renameFile(const std::string& typedName, const std::string& oldName,
                                   const std::string& password, bool isDir, std::string* failureKey) {
    auto failWith = [failureKey](const char* key) {
        if (failureKey) *failureKey = key;
        return false;
    };
    const bool localDocument = oldName == kLocalDocumentKey;
    const std::string folder = fullFolderPath();
    const std::string oldPath = folder + "/" + oldName;
    std::string newName = typedName;
    // A folder of the root becomes an album, except one that is no album and holds what an album
    // would not show (the editor's backups): its contents would vanish from every screen, so it
    // stays the list of everything in it, under the name as typed.
    const bool staysList = !FileManagerUtil::isHiddenDirectory(oldPath) && !FileActions::checkItemName(oldName) &&
                           AlbumPlaces::holdsFilesAlbumsHide(oldPath);
    if (folderpath().empty() && isDir && !localDocument && !staysList) {
        if (!albumNameFits(newName)) return failWith("NameTooLong");
        if (PhotoZeltoUtils::showsAsRefusedAlbumName(newName)) return failWith("NameNotValid");
        newName = PhotoZeltoUtils::getDocumentAlbumName(newName);
    }
    const std::string newPath = folder + "/" + newName;
    if (newName != oldName) {
        if (FileActions::checkItemName(newName) || FileActions::checkItemName(oldName)) return failWith("NameNotValid");
        if (ReservedNames::isReserved(folder, newName)) return failWith(ReservedNames::kRefusedKey);
        if (newName.size() > NAME_MAX) return failWith("NameTooLong");
        if (platform::FileStatus::exists(newPath)) return failWith("FileExists");
        if (!platform::FileStatus::exists(oldPath)) return failWith("Failed");
        // The no-replace move, as the browser renames: the album's locks (the password asked for
        // among them) are stored under the new name before the album takes it, its thumbnails
        // follow it, and the bookmarks of what vanished are dropped once the rename stands. A
        // lock that cannot be stored leaves the album as it was, bookmarks and all.
        platform::Error error;
        if (!DocumentItemService::renameItem(folder, oldName, newName,
                                             isDir ? std::optional<std::string>(password) : std::nullopt, &error)) {
            PZ_LOG_WARN(kLogClass, __func__, "rename {} -> {} failed ({} {}: {})", oldPath, newPath, error.domain,
                        error.code, error.localizedDescription());
            if (error.domain == FileManagerUtil::kErrorDomain) return failWith("PasswordNotSavedNothingChanged");
            return failWith(renameFailureKey(error));
        }
        setScrollToValue(newPath);
    } else {
        // A file's form has no password fields: its lock stays as it is.
        if (isDir && !passwordStored(newPath, password)) return failWith("PasswordNotSavedNothingChanged");
        // The shell redraws every listing that shows it (its cached thumbnails made again).
        if ((localDocument && parentpath().empty()) || FileUtil::isDirectoryFileType(newPath)) {
            if (auto app = CommonApplication::sharedAppDelegate()) app->updateControllerTableViewCell(newPath);
        }
    }
    if (isEditing()) setEditing(false, true);
    selectedRows().clear();
    reloadData();
    return true;
}

// ---- Removal ----

void PhotoZeltoManager::removePath(const std::string& path, bool isRemovePWD) {
    // The local-documents entry is no folder: nothing to remove, and its lock stays.
    if (isLocalDocumentItem(path) || isLibraryItem(path)) return;
    PhotoFileManagerController::removePath(path, isRemovePWD);
}

// ---- Open-in ----

bool PhotoZeltoManager::handleOpenURL(const std::string& path) {
    // Whether it is kept is known by its type now, though a refused file is dropped, and the user
    // told, only when the list can show the alert.
    const bool kept = isOpenInKept(path);
    if (presentedViewController()) {
        // A modal screen closes only its own way (an editor asks to save first): the file waits.
        pendingOpenIn_.push_back(path);
        if (!openInWait_) openInWait_ = std::make_unique<platform::ui::HandOverWaits::Wait>();
        openInWhenModalCloses();
        return kept;
    }
    openInNow(path);
    return kept;
}

bool PhotoZeltoManager::isOpenInKept(const std::string& path) {
    return ArchiveTypesOnOffer::isArchive(path) || UAudioCommonUtil::isSupportPhotoOrVideo(path);
}

void PhotoZeltoManager::openInWhenModalCloses() {
    if (openInTimer_) return;
    std::weak_ptr<PhotoZeltoManager> weak = self();
    auto id = std::make_shared<uint64_t>(0);
    openInTimer_ = *id = platform::RunLoop::main().addTimer(0.5, true, [weak, id] {
        auto s = weak.lock();
        if (!s) return platform::RunLoop::main().cancelTimer(*id);  // the list is gone
        if (s->presentedViewController()) return;
        platform::RunLoop::main().cancelTimer(*id);
        s->openInTimer_ = 0;
        auto files = std::move(s->pendingOpenIn_);
        s->pendingOpenIn_.clear();
        for (const auto& f : files) s->openInNow(f);
        s->openInWait_.reset();
    });
}

std::string PhotoZeltoManager::openInRefusalText(const std::string& name) {
    std::string types;
    for (const auto& e : UAudioCommonUtil::supportFileTypesAndArchiveType()) types += (types.empty() ? "" : ", ") + e;
    std::string text = FileBundleLocalizedString(kOpenInTypeRefusedKey);
    for (const std::string* value : std::initializer_list<const std::string*>{&name, &types}) {
        const size_t at = text.find("%@");
        if (at == std::string::npos) break;
        text.replace(at, 2, *value);
    }
    return text;
}

void PhotoZeltoManager::openInNow(const std::string& path) {
    const std::string docs = FileUtil::documentDirectory();
    const fs::path source(path);
    const bool archive = ArchiveTypesOnOffer::isArchive(path);
    if (!isOpenInKept(path)) {
        // No screen here shows such a file (an album shows pictures and videos, the local
        // documents archives): the copy handed over is dropped and the user told, rather than
        // kept out of sight in the default album.
        std::error_code ec;
        fs::remove(source, ec);
        FolderListing::removeNullFolders({docs + "/Inbox"});
        PZ_LOG_WARN(kLogClass, __func__, "refused {}", path);
        MessageUtil::alertMsg(openInRefusalText(source.filename().string()));
        return;
    }
    clearWatcher();
    const std::string folder = archive ? docs : docs + "/" + kDefaultAlbumName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A name taken between its choice and the move (an upload) makes the move take the next one.
    const std::string dest = FileMoveUtil::moveItemToFreeName(path, folder, source.filename().string());
    PZ_LOG(kLogClass, __func__, "from={} to={} failed={}", path, dest, dest.empty());
    FolderListing::removeNullFolders({docs + "/Inbox"});
    platform::NotificationCenter::defaultCenter().postNotification(
        kParentChangeNotification, std::string(archive ? "/" : std::string("/") + kDefaultAlbumName));
    // The screen that shows the file opens as its row would: a locked album or locked local
    // documents first ask their password, with the prompt that names where the file went. Without
    // it the user stays where they were, and the file waits there behind its lock.
    const std::string entry = archive ? PhotoZeltoUtils::localDocumentFullPath() : folder;
    std::weak_ptr<PhotoZeltoManager> weak = self();
    openGate(kOpenTag, {entry}, unopenedLocks(entry), [weak, entry, dest, archive] {
        auto s = weak.lock();
        if (!s) return;
        s->selectedRows().clear();
        if (auto nav = s->navigationController()) nav->popToRootViewController(false);
        s->reloadData();
        if (archive) s->pushLocalDocument(entry, dest);
        else s->pushLocalPhoto(entry, dest);
    });
    loadWatcher();
}
