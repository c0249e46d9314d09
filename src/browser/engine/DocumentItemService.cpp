#include "browser/engine/DocumentItemService.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "browser/engine/FilePropertyTotalFiles.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogClass = "DocumentItemService";

bool fail(platform::Error* error, int code, const std::string& path) {
    return platform::setError(error, platform::Error::posix(code, path));
}

// One plain component that is not blank.
bool isItemName(const std::string& name) {
    return !NSStringCategory::trim(name).empty() && FileUtil::isSafeComponent(name);
}

// Moves the cache of `from` back to `to` (a move of the item that failed after its cache had gone
// ahead): the folder mirror first, which dealwithThumbnailAndScreenImage no longer recognises once
// `from` is no folder on disk.
void moveCacheBack(const std::string& from, const std::string& to, bool folder) {
    std::error_code ec;
    if (folder) {
        const std::string mirrorFrom = ThumbnailCacheFiles::getThumbMirrorDirectory(from);
        const std::string mirrorTo = ThumbnailCacheFiles::getThumbMirrorDirectory(to);
        if (!mirrorFrom.empty() && !mirrorTo.empty() && platform::FileStatus::exists(mirrorFrom)) {
            fs::create_directories(fs::path(mirrorTo).parent_path(), ec);
            fs::rename(mirrorFrom, mirrorTo, ec);
        }
    }
    FileManagerUtil::dealwithThumbnailAndScreenImage(from, to, false);
}

// Removes the cache made for `path` by a copy that failed (the item itself is not there).
void removeCache(const std::string& path, bool folder) {
    std::error_code ec;
    if (const std::string dir = ThumbnailCacheFiles::getThumbFileDirectory(path, false, false); !dir.empty())
        fs::remove_all(dir, ec);
    if (folder) {
        if (const std::string mirror = ThumbnailCacheFiles::getThumbMirrorDirectory(path); !mirror.empty())
            fs::remove_all(mirror, ec);
    }
}

}  // namespace

bool DocumentItemService::copyItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                   IActionProgress* progress, platform::Error* error) {
    if (path.empty() || desPath.empty()) return fail(error, EINVAL, desPath);
    // Checked before the cache and the locks go ahead, so that those of an item already there are
    // never touched.
    if (platform::FileStatus::exists(desPath)) return fail(error, EEXIST, desPath);
    const bool carryCache = thumbnails == Thumbnails::Follow;
    // Only a cache that went ahead needs to know what the source is, to be taken back.
    const bool folder = carryCache && FileUtil::isDirectoryFileType(path);
    if (carryCache) FileManagerUtil::dealwithThumbnailAndScreenImage(path, desPath, true);
    // The copy is locked from the moment it appears; a failed copy takes its locks with it.
    const auto before = FileManagerUtil::getAllPasswordFileList(desPath);
    FileManagerUtil::copyFileAndPassword(path, desPath);
    platform::Error e;
    if (FileMoveUtil::copyItem(path, desPath, progress, &e)) return true;
    for (const auto& locked : FileManagerUtil::getAllPasswordFileList(desPath))
        if (std::find(before.begin(), before.end(), locked) == before.end())
            FileManagerUtil::removeFilePassword(locked);
    if (carryCache) removeCache(desPath, folder);
    PZ_LOG_WARN(kLogClass, __func__, "copy {} -> {} failed ({})", path, desPath, e.code);
    if (error) *error = e;
    return false;
}

bool DocumentItemService::moveItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                   platform::Error* error) {
    if (!moveWithLocks(path, desPath, thumbnails, error)) return false;
    CommonUtil::checkBookMark();
    return true;
}

bool DocumentItemService::moveWithLocks(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                        platform::Error* error) {
    if (path.empty() || desPath.empty()) return fail(error, EINVAL, desPath);
    const bool carryCache = thumbnails == Thumbnails::Follow;
    bool folder = false;
    if (carryCache) {
        if (platform::FileStatus::exists(desPath)) return fail(error, EEXIST, desPath);
        // The cache is found through the item, which must still be at its old place.
        folder = FileUtil::isDirectoryFileType(path);
        FileManagerUtil::dealwithThumbnailAndScreenImage(path, desPath, false);
    }
    // A move never replaces: a name taken meanwhile fails the move and destroys nothing.
    if (!FileMoveUtil::moveItem(path, desPath, error)) {
        PZ_LOG_WARN(kLogClass, __func__, "move {} -> {} failed", path, desPath);
        if (carryCache) moveCacheBack(desPath, path, folder);
        return false;
    }
    FileManagerUtil::cutFileAndPassword(path, desPath);
    return true;
}

bool DocumentItemService::renameItem(const std::string& directory, const std::string& oldName,
                                     const std::string& newName, const std::optional<std::string>& folderPassword,
                                     platform::Error* error) {
    if (!isItemName(newName)) return fail(error, EINVAL, newName);
    if (!isItemName(oldName)) return fail(error, EINVAL, oldName);
    const std::string oldPath = directory + "/" + oldName;
    const std::string newPath = directory + "/" + newName;
    const bool moves = newName != oldName;
    if (moves) {
        if (platform::FileStatus::exists(newPath)) return fail(error, EEXIST, newPath);
        if (!platform::FileStatus::exists(oldPath)) return fail(error, ENOENT, oldPath);
        // The cache goes ahead of the item while the item still tells what it is, so a folder's
        // mirror (its children's thumbnails) goes along too. The bookmarks wait until the rename
        // stands, so that one put back below keeps them.
        if (!moveWithLocks(oldPath, newPath, Thumbnails::Follow, error)) return false;
    } else if (!platform::FileStatus::exists(oldPath)) {
        return fail(error, ENOENT, oldPath);
    }
    // A file's form has no password fields: its lock stays as it is.
    platform::Error lockError;
    if (folderPassword && FileUtil::isDirectoryFileType(newPath) &&
        !FileManagerUtil::saveFilePassword(newPath, *folderPassword, &lockError)) {
        // The rename and its password are one change: a folder is not left under its new name with
        // a lock other than the one asked for. It goes back, with its old locks.
        PZ_LOG_WARN(kLogClass, __func__, "password of {} not saved ({}), rename undone", newPath,
                    lockError.localizedDescription());
        if (platform::Error back; moves && !moveWithLocks(newPath, oldPath, Thumbnails::Follow, &back)) {
            PZ_LOG_ERROR(kLogClass, __func__, "cannot put {} back as {} ({})", newPath, oldPath, back.code);
            CommonUtil::checkBookMark();
        }
        if (error) *error = lockError;
        return false;
    }
    if (moves) CommonUtil::checkBookMark();
    return true;
}

void DocumentItemService::supersedeItem(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || !platform::FileStatus::exists(oldPath)) return;
    FileManagerUtil::cutFileAndPassword(oldPath, newPath);
    if (platform::Error e; !FileUtil::deleteFile(oldPath, &e))
        PZ_LOG_WARN(kLogClass, __func__, "cannot remove {} ({})", oldPath, e.code);
    CommonUtil::checkBookMark();
}

DocumentItemService::RemoveResult DocumentItemService::removeItems(const std::vector<std::string>& items,
                                                                   RemoveObserver& observer) {
    // Everything at and below the items, contents before their folder.
    const FilePropertyFiles list = FilePropertyTotalFiles::filesizeWithURLs(items);
    if (observer.isCancelled()) return RemoveResult::NotStarted;
    if (list.wasCancelled) {
        // A partial list is not the selection, so nothing is removed.
        PZ_LOG(kLogClass, __func__, "listing cut short, nothing removed");
        return RemoveResult::ListingCutShort;
    }
    observer.willRemove(list.files.size());
    // The caches go first: they are found through the items, which must still be there. A folder's
    // own cache (its cover) goes with the mirror of its children's.
    for (const auto& item : items) FileManagerUtil::removeThumbAndScreenImage(item);
    uint64_t done = 0;
    bool cancelled = false;
    for (const auto& entry : list.files) {
        if (observer.isCancelled()) {
            cancelled = true;
            break;
        }
        observer.removing(entry, done++);
        if (platform::Error error; !FileUtil::deleteFile(entry, &error))
            PZ_LOG_WARN(kLogClass, __func__, "cannot delete {}: {}", entry, error.code);
    }
    // The passwords go with their items. After a cancel, exactly the entries of what is gone go:
    // a lock on something not reached stays on it.
    for (const auto& item : items) {
        if (!cancelled) {
            FileManagerUtil::removeFileAndChildrenPassword(item);
            continue;
        }
        for (const auto& locked : FileManagerUtil::getAllPasswordFileList(item))
            if (!platform::FileStatus::exists(locked)) FileManagerUtil::removeFilePassword(locked);
    }
    CommonUtil::checkBookMark();
    return cancelled ? RemoveResult::Cancelled : RemoveResult::Removed;
}
