/*
 * Adapts the general file manager to photo albums: it hands the picker's state from screen to
 * screen, exports library assets, zips items, deletes them with their cached pictures and
 * passwords, and collects the passwords an action must ask for. zipFiles works inside a job,
 * updates the list through job.onMain and ends in reportZip. Several overrides change one step and
 * leave the rest to FileManagerController. Two rules recur: the local documents item stands for a
 * real folder under a display name, and a leading dot is dropped from shown names.
 */
#include "photolibrary/PhotoFileManagerController.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NamesText.h"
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
    // Every screen of the picker must carry the same opener and transfer type, since the choice
    // may be made on any of them. The flag goes along because a weak pointer alone cannot tell an
    // opener that has gone from none at all.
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
    const std::vector<platform::photos::Asset>& assets, const std::string& folder) {
    return UPickPhotoUtil::exportAssetsFromLibrary(assets, folder, progressDelegate(), true);
}

void PhotoFileManagerController::importPhotosEndDismissModeViewController() {
    platform::performOnMain(
        [] { platform::NotificationCenter::defaultCenter().postNotification("PhotoImportFinishedNotification"); },
        false);
    if (isModalController()) myDismissModalViewControllerAnimatedOnMain(false);
}

// ---- Items ----

void PhotoFileManagerController::reportZip(BaseUIViewController& screen, const ZipPlacement& zip) {
    // The order of the tests matters: a cancelled zip has usually placed nothing either and would
    // otherwise be reported as a failure. Items left out are named in an alert although the
    // archive was made.
    if (zip.cancelled) {
        screen.showMessage(FileBundleLocalizedString("UserCancelAction"));
    } else if (zip.placed.empty()) {
        // The failure says why: an item that could not be read, a full disk, nothing to put in.
        const std::string why = zip.result.error.localizedDescription();
        MessageUtil::alertMsg(why.empty() ? FileBundleLocalizedString("ZipFailed") : why);
    } else if (!zip.result.leftOut.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString("ZipItemsLeftOut") + "\n" +
                              NamesText::quoted(zip.result.leftOut));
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
        // The key is swapped for its display name before safeComponent, so the translated text is
        // also checked as a file name. An empty name becomes kDefaultZipName.
        if (name == kLocalDocumentKey) name = FileBundleLocalizedString(kLocalDocumentKey);
        name = name.empty() ? std::string(kDefaultZipName) : safeComponent(name);
        setActionObject(name);
        setTotalSizeWithNum(getFilesSize(items));
        zip = zipIntoDocuments(fullFolderPath(), items, name, progressDelegate());
    }
    // A cancel that comes after the archive was placed does not count: the file is there, so the
    // result is reported as made.
    if (job.isCancelled() && zip.placed.empty()) zip.cancelled = true;
    job.onMain([zip, empty = items.empty()](FileManagerController& s) {
        s.selectedRows().clear();
        if (s.isEditing()) s.setEditing(false, true);
        s.stopAnimating();
        if (!zip.placed.empty()) s.setScrollToValue(zip.placed);
        s.reloadData();
        s.loadWatcher();
        s.lockScreen();
        // With no items nothing was placed, which reportZip would take for a failure, so it is not
        // called; the screen is still put back in order.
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
    // The base is told to leave the password alone, and it is removed here only once the item is
    // really gone. If deleting failed, the item stays locked.
    if (isRemovePWD && !platform::FileStatus::exists(path)) FileManagerUtil::removeFileAndChildrenPassword(path);
}

// A dotted name loses its dot only when it leaves the documents folder itself: ".Trips" copied
// from there into "Work" becomes "Trips", but stays ".Trips" when the target is the documents
// folder or the source lies deeper. A name of just "." is kept, as nothing would remain. Slashes
// are trimmed so that a trailing one does not spoil the comparison.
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

std::string PhotoFileManagerController::getPasswordErrorName(int64_t tag, const std::string& path) const {
    if (tag == kOpenTag) return FileManagerController::getPasswordErrorName(tag, path);
    return getAlertRelativePath(path);
}

// Fills passwordRows with the paths whose passwords must be given and returns their number, zero
// when none is needed. Library items are skipped and the local documents item is replaced by its
// real path. A folder puts the folders below it first and itself last: with "Trips" and
// "Trips/Rome" both locked, Rome is listed before Trips.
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
    // An empty stored password counts as no lock, and a path reached twice is listed once, in its
    // first place.
    std::vector<std::string> rows;
    for (const auto& c : candidates)
        if (!FileManagerUtil::getFilePassword(c).value_or("").empty() &&
            std::find(rows.begin(), rows.end(), c) == rows.end())
            rows.push_back(c);
    // And whatever else guards an item where it really lies (a link to a locked album is asked by
    // the album's password and those of what the album holds), unless this screen opened it on its
    // way. What lies below the item as it is named follows the albums' own rule above.
    const AccessGate::Opened opened = openedLocks();
    const std::string docs = FileUtil::documentDirectory();
    for (const auto& item : items) {
        if (isLibraryItem(item) || isLocalDocumentItem(item)) continue;
        // Locks are relative to the documents folder. For the item "Trips", a lock "/Trips/Rome"
        // is longer and begins with the item's path, so it is skipped here; a link to a locked
        // "/Private" adds that album's path. A lock on the item itself is not longer, so it passes
        // and the search drops it if already listed.
        for (const auto& lock : AccessGate::locksToGive(item, opened))
            if (const std::string path = docs + lock; !(path.size() > item.size() && FileUtil::hasPrefix(path, item)) &&
                                                      std::find(rows.begin(), rows.end(), path) == rows.end())
                rows.push_back(path);
    }
    passwordRows() = rows;
    return rows.size();
}
