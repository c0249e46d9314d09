#include "photolibrary/PhotoFileManagerController.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "archive/core/UZipFileArchive.h"
#include "browser/FileManagerJob.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;
using platform::photos::PhotoLibrary;

namespace {

constexpr const char* kLogClass = "PhotoFileManagerController";

bool hasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool cancelled() {
    auto t = platform::Thread::current();
    return t && t->isCancelled();
}

// A name from outside (a library album's title, an asset's file name) made into one safe path
// component before it is joined to a folder.
std::string safeComponent(const std::string& name) {
    return platform::SafePath::isSafeName(name) ? name : PhotoLibrary::sanitizedFileName(name);
}

}  // namespace

std::shared_ptr<PhotoFileManagerController> PhotoFileManagerController::instance() {
    return std::make_shared<PhotoFileManagerController>();
}

std::shared_ptr<FileManagerController> PhotoFileManagerController::createFileManager() {
    return PhotoFileManagerController::instance();
}

// ---- The album picker ----

void PhotoFileManagerController::handDownPickerValues(PhotoFileManagerController& next) const {
    next.setTransferType(transferType());
    next.transferDelegate_ = transferDelegate_;
    next.hasTransferDelegate_ = hasTransferDelegate_;
    next.isPickDirectory_ = isPickDirectory_;
}

void PhotoFileManagerController::onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                                                     const std::optional<Album>& album) {
    FileManagerController::onSelectedDirectory(folder, transferType, isSystem, album);
}

std::vector<std::string> PhotoFileManagerController::exportAssetsFromLibrary(
    const std::vector<platform::photos::Asset>& assets) {
    return UPickPhotoUtil::exportAssetsFromLibrary(assets, fullFolderPath(), progressDelegate(), true);
}

void PhotoFileManagerController::importPhotosEndDismissModeViewController() {
    platform::performOnMain(
        [] { platform::NotificationCenter::defaultCenter().postNotification("PhotoImportFinishedNotification"); },
        false);
    if (isModalController()) myDismissModalViewControllerAnimatedOnMain(false);
}

// ---- Items ----

std::string PhotoFileManagerController::libraryAlbumItem(const Album& album) {
    return kLibraryAlbumPrefix + album.localIdentifier;
}

std::string PhotoFileManagerController::libraryAssetItem(const Asset& asset) {
    return kLibraryAssetPrefix + asset.localIdentifier;
}

bool PhotoFileManagerController::isLibraryAlbumItem(const std::string& item) {
    return hasPrefix(item, kLibraryAlbumPrefix);
}

bool PhotoFileManagerController::isLibraryAssetItem(const std::string& item) {
    return hasPrefix(item, kLibraryAssetPrefix);
}

std::optional<PhotoFileManagerController::Album> PhotoFileManagerController::libraryAlbumFromItem(
    const std::string& item) {
    if (!isLibraryAlbumItem(item)) return std::nullopt;
    auto library = PhotoLibrary::shared();
    if (!library) return std::nullopt;
    return library->collectionWithLocalIdentifier(item.substr(std::string(kLibraryAlbumPrefix).size()));
}

std::optional<PhotoFileManagerController::Asset> PhotoFileManagerController::libraryAssetFromItem(
    const std::string& item) {
    if (!isLibraryAssetItem(item)) return std::nullopt;
    auto library = PhotoLibrary::shared();
    if (!library) return std::nullopt;
    return library->assetWithLocalIdentifier(item.substr(std::string(kLibraryAssetPrefix).size()));
}

std::string PhotoFileManagerController::allPhotosItem() { return BasicLocalizedString("All Photos"); }

bool PhotoFileManagerController::isLocalDocumentItem(const std::string& item) {
    return item == kLocalDocumentKey || (!item.empty() && item == PhotoZeltoUtils::localDocumentFullPath());
}

bool PhotoFileManagerController::isLibraryItem(const std::string& item) {
    return isLibraryAlbumItem(item) || isLibraryAssetItem(item) || isAllPhotosItem(item);
}

// ---- Names and sizes ----

std::string PhotoFileManagerController::getZipFileNameNoExtension(const std::string& item) {
    std::string name;
    if (auto album = libraryAlbumFromItem(item)) name = UPickPhotoUtil::getGroupName(*album);
    else if (isLibraryAlbumItem(item)) name.clear();
    else if (auto asset = libraryAssetFromItem(item)) name = UPickPhotoUtil::getALAssetName(*asset);
    else if (isAllPhotosItem(item)) name = item;
    else name = FileManagerUtil::trimLeftPoingOfFileName(item);
    name = FileUtil::getFileNameNoExtension(name);
    return name.empty() ? std::string("Archive") : name;
}

std::vector<std::string> PhotoFileManagerController::getArchives() {
    std::vector<std::string> out;
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty()) return out;
    std::error_code ec;
    for (fs::directory_iterator it(docs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (!platform::FileStatus::isFile(path)) continue;
        if (ArchiveTypesOnOffer::isArchive(path)) out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

uint64_t PhotoFileManagerController::getArchivesSize() {
    uint64_t total = 0;
    for (const auto& path : getArchives()) total += FileUtil::getFileSize(path);
    return total;
}

uint64_t PhotoFileManagerController::getFilesSize(const std::vector<std::string>& items) {
    uint64_t total = 0;
    for (const auto& item : items) {
        if (isLocalDocumentItem(item)) total += getArchivesSize();
        else if (auto album = libraryAlbumFromItem(item))
            total += PhotoLibraryUtil::getTotalSizeForALAssetsGroup(*album);
        else if (auto asset = libraryAssetFromItem(item)) total += UPickPhotoUtil::getFileSize(*asset);
        else if (isAllPhotosItem(item))
            total += PhotoLibraryUtil::getPhotosFileSize(PhotoLibraryUtil::loadFetchResults(nullptr));
        else if (!isLibraryItem(item)) total += FileUtil::getFileSizeFiles({item});
    }
    return total;
}

// ---- Writing a zip ----

PhotoFileManagerController::ZipResult PhotoFileManagerController::zipMethod(const std::string& currentFolder,
                                                                            const std::string& zipPath,
                                                                            const std::vector<std::string>& items,
                                                                            IActionProgress* delegate) {
    ZipResult result;
    const std::string docs = FileUtil::documentDirectory();
    const bool atRoot = PathText::trimmedSlashes(currentFolder) == PathText::trimmedSlashes(docs);
    std::vector<std::string> scratch;  // library exports, removed before answering
    std::vector<std::string> usedNames;
    bool failed = false;
    {
        UZipFileArchive writer(zipPath, nullptr, delegate);
        auto add = [&](const std::string& path, const std::string& shownName) {
            if (!writer.zip(path)) {
                result.leftOut.push_back(shownName);
                failed = writer.failed();
            }
        };
        for (const auto& item : items) {
            if (cancelled() || failed) break;
            const auto album = libraryAlbumFromItem(item);
            if (album || isAllPhotosItem(item)) {
                const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
                if (folder.empty()) {
                    result.leftOut.push_back(getZipFileNameNoExtension(item));
                    continue;
                }
                scratch.push_back(folder);
                writer.setRelative_const(folder);
                const std::string title = safeComponent(album ? UPickPhotoUtil::getGroupName(*album) : item);
                const std::string name = FileUtil::getNewNameNotInNames(usedNames, title, "sys");
                usedNames.push_back(name);
                const std::string albumFolder = folder + "/" + name;
                std::error_code ec;
                fs::create_directories(albumFolder, ec);
                for (const auto& asset : PhotoLibraryUtil::loadFetchResults(album ? &*album : nullptr, true)) {
                    if (cancelled()) break;
                    const std::string written =
                        UPickPhotoUtil::exportAssetFromLibrary(asset, albumFolder, nullptr, false);
                    if (written.empty()) {
                        result.leftOut.push_back(name + "/" + safeComponent(UPickPhotoUtil::getALAssetName(asset)));
                        continue;
                    }
                    add(written, name + "/" + FileUtil::getFileName(written));
                    if (failed) break;
                }
            } else if (auto asset = libraryAssetFromItem(item)) {
                const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
                const std::string shown = safeComponent(UPickPhotoUtil::getALAssetName(*asset));
                if (folder.empty()) {
                    result.leftOut.push_back(shown);
                    continue;
                }
                scratch.push_back(folder);
                const std::string written = UPickPhotoUtil::exportAssetFromLibrary(*asset, folder, nullptr, false);
                if (written.empty()) {
                    result.leftOut.push_back(shown);
                    continue;
                }
                writer.setRelative_const(folder);
                add(written, shown);
            } else if (isLibraryItem(item)) {
                result.leftOut.push_back(item);  // an album or asset that is no longer in the library
            } else if (isLocalDocumentItem(item)) {
                writer.setRelative_const(docs);
                for (const auto& archive : getArchives()) {
                    if (cancelled() || failed) break;
                    if (archive == zipPath) continue;  // never the zip being written
                    add(archive, FileUtil::getFileName(archive));
                }
            } else {
                const std::string name = FileUtil::getFileName(item);
                if (atRoot) {
                    // Albums lose their leading "." in the entry names.
                    const bool hidden = !name.empty() && name.front() == '.';
                    writer.setRelative_const(hidden ? docs + "/." : docs);
                    usedNames.push_back(hidden ? name.substr(1) : name);
                } else {
                    writer.setRelative_const(currentFolder);
                }
                if (!platform::FileStatus::exists(item)) {
                    result.leftOut.push_back(FileManagerUtil::trimLeftPoingOfFileName(item));
                    continue;
                }
                add(item, FileManagerUtil::trimLeftPoingOfFileName(item));
            }
        }
        result.cancelled = cancelled();
        if (result.cancelled || failed) writer.fail(result.cancelled ? "cancelled" : "write failed");
        result.written = writer.close();
    }
    for (const auto& folder : scratch) FileUtil::deleteFile(folder);
    if (!result.written) {
        std::error_code ec;
        fs::remove(zipPath, ec);
    }
    PZ_LOG(kLogClass, __func__, "zip={} items={} written={} cancelled={} leftOut={}", zipPath, items.size(),
           result.written, result.cancelled, result.leftOut.size());
    return result;
}

// ---- The zip job ----

PhotoFileManagerController::ZipPlacement PhotoFileManagerController::zipIntoDocuments(
    const std::string& currentFolder, const std::vector<std::string>& items, const std::string& name,
    IActionProgress* delegate) {
    ZipPlacement zip;
    // Written in a scratch folder and put into the Documents root only when complete, under the
    // first free name: the root never holds a partial zip, and the local-documents entry never
    // meets the zip being written.
    const std::string scratch = TempDirectoryUtil::tempDirectoryGUID();
    if (!scratch.empty()) {
        const std::string zipPath = scratch + "/archive.zip";
        zip.result = zipMethod(currentFolder, zipPath, items, delegate);
        if (zip.result.written && !cancelled())
            zip.placed = FileMoveUtil::moveItemToFreeName(zipPath, FileUtil::documentDirectory(), name + ".zip");
        FileUtil::deleteFile(scratch);
    }
    zip.cancelled = cancelled() || zip.result.cancelled;
    if (zip.cancelled && !zip.placed.empty()) {
        // A cancel that came after the last item: the zip is complete and stays.
        zip.cancelled = false;
    }
    return zip;
}

void PhotoFileManagerController::reportZip(BaseUIViewController& screen, const ZipPlacement& zip) {
    if (zip.cancelled) {
        screen.showMessage(FileBundleLocalizedString("UserCancelAction"));
    } else if (zip.placed.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString("ZipFailed"));
    } else if (!zip.result.leftOut.empty()) {
        std::string names;
        for (const auto& n : zip.result.leftOut) names += (names.empty() ? "" : ", ") + n;
        MessageUtil::alertMsg(FileBundleLocalizedString("ZipItemsLeftOut") + "\n" + names);
    } else {
        screen.showMessage(FileBundleLocalizedString("ZipSucceefully"));
    }
}

// ---- The zip job ----

void PhotoFileManagerController::zipFiles(FileManagerJob& job, const std::vector<std::string>& items,
                                          const std::optional<ZipRequest>&) {
    job.holdIdleTimer();
    job.holdFileJobScope();
    job.onMain([](FileManagerController& s) { s.updateTitle(FileBundleLocalizedString("Compressing")); });
    ZipPlacement zip;
    if (!items.empty()) {
        std::string name = getZipFileNameNoExtension(items.front());
        if (name == kLocalDocumentKey) name = FileBundleLocalizedString(kLocalDocumentKey);
        name = name.empty() ? std::string(kDefaultZipName) : safeComponent(name);
        setActionObject(name);
        setTotalSizeWithNum(getFilesSize(items));
        zip = zipIntoDocuments(fullFolderPath(), items, name, progressDelegate());
    }
    if (job.isCancelled() && zip.placed.empty()) zip.cancelled = true;
    job.onMain([zip, empty = items.empty()](FileManagerController& s) {
        s.selectedRows().clear();
        if (s.isEditing()) s.setEditing(false, true);
        s.stopAnimating();
        if (!zip.placed.empty()) s.setScrollToValue(zip.placed);
        s.reloadData();
        s.loadWatcher();
        s.lockScreen();
        if (!empty) reportZip(s, zip);
    });
}

// ---- Core hooks ----

void PhotoFileManagerController::removePath(const std::string& path, bool isRemovePWD) {
    const bool folder = FileUtil::isDirectoryFileType(path);
    // The cache goes first: it is found through the item, which must still be there.
    FileManagerUtil::removeThumbAndScreenImage(path);
    if (folder) FileManagerUtil::removeDirectoryThumbAndScreenImage(path);
    FileManagerController::removePath(path, false);
    if (isRemovePWD && !platform::FileStatus::exists(path)) FileManagerUtil::removeFileAndChildrenPassword(path);
}

std::string PhotoFileManagerController::getCopyOrCutFilename(const std::string& path, const std::string& desFolder) {
    const std::string name = FileUtil::getFileName(path);
    const std::string docs = PathText::trimmedSlashes(FileUtil::documentDirectory());
    const bool inRoot = PathText::trimmedSlashes(FileUtil::getFileDirectory(path)) == docs;
    if (inRoot && PathText::trimmedSlashes(desFolder) != docs && name.size() > 1 && name.front() == '.')
        return name.substr(1);
    return name;
}

std::string PhotoFileManagerController::getAlertRelativePath(const std::string& path) const {
    if (isLocalDocumentItem(path)) return FileBundleLocalizedString(kLocalDocumentKey);
    const std::string text = FileManagerController::getAlertRelativePath(path);
    return !text.empty() && text.front() == '.' ? text.substr(1) : text;
}

size_t PhotoFileManagerController::getAllPasswordFilesBySelect(const std::vector<std::string>& items) {
    std::vector<std::string> candidates;
    for (const auto& item : items) {
        if (isLibraryItem(item)) continue;
        if (isLocalDocumentItem(item)) {
            candidates.push_back(PhotoZeltoUtils::localDocumentFullPath());
        } else if (FileUtil::isDirectoryFileType(item)) {
            std::vector<std::string> below;
            FolderListing::foldersOfDirectoryDate(item, below);
            candidates.insert(candidates.end(), below.begin(), below.end());
            candidates.push_back(item);
        } else {
            // A locked file asks as well (the core's rule): nothing opens a locked item unasked.
            candidates.push_back(item);
        }
    }
    std::vector<std::string> rows;
    for (const auto& c : candidates)
        if (!FileManagerUtil::getFilePassword(c).value_or("").empty() &&
            std::find(rows.begin(), rows.end(), c) == rows.end())
            rows.push_back(c);
    passwordRows() = rows;
    return rows.size();
}
