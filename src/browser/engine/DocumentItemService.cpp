#include "browser/engine/DocumentItemService.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ReservedNames.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "browser/engine/FilePropertyTotalFiles.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogClass = "DocumentItemService";

// The item of `items` that `entry` is or lies in (the nearest, where one holds another); none for
// an entry of no item.
const std::string* itemHolding(const std::string& entry, const std::unordered_set<std::string>& items) {
    std::string path = entry;
    for (;;) {
        if (auto found = items.find(path); found != items.end()) return &*found;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) return nullptr;
        path.resize(slash);
    }
}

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

// Takes back the locks stored for `desPath` and below it ahead of an item that did not follow:
// those not among `before`, the ones that were there already. One whose removal cannot be written
// (the store logs it) is dropped at the next launch, as nothing is at its path.
void takeBackLocks(const std::string& desPath, const std::vector<std::string>& before) {
    for (const auto& locked : FileManagerUtil::getAllPasswordFileList(desPath))
        if (std::find(before.begin(), before.end(), locked) == before.end())
            FileManagerUtil::removeFilePassword(locked);
}

}  // namespace

bool DocumentItemService::copyItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                   IActionProgress* progress, platform::Error* error) {
    if (path.empty() || desPath.empty()) return fail(error, EINVAL, desPath);
    if (ReservedNames::isReservedPath(desPath)) return platform::setError(error, ReservedNames::refusal());
    // Checked before the cache and the locks go ahead, so that those of an item already there are
    // never touched.
    if (platform::FileStatus::exists(desPath)) return fail(error, EEXIST, desPath);
    // The copy is locked from the moment it appears, by locks already stored: one that cannot be
    // stored makes no copy at all.
    const auto before = FileManagerUtil::getAllPasswordFileList(desPath);
    if (platform::Error lockError; !FileManagerUtil::copyFileAndPassword(path, desPath, &lockError)) {
        PZ_LOG_WARN(kLogClass, __func__, "locks of {} not stored for {} ({}), nothing copied", path, desPath,
                    lockError.localizedDescription());
        if (error) *error = lockError;
        return false;
    }
    const bool carryCache = thumbnails == Thumbnails::Follow;
    // Only a cache that went ahead needs to know what the source is, to be taken back.
    const bool folder = carryCache && FileUtil::isDirectoryFileType(path);
    if (carryCache) FileManagerUtil::dealwithThumbnailAndScreenImage(path, desPath, true);
    platform::Error e;
    if (FileMoveUtil::copyItem(path, desPath, progress, &e)) return true;
    // A failed copy takes its locks and its cache with it.
    takeBackLocks(desPath, before);
    if (carryCache) removeCache(desPath, folder);
    PZ_LOG_WARN(kLogClass, __func__, "copy {} -> {} failed ({})", path, desPath, e.code);
    if (error) *error = e;
    return false;
}

bool DocumentItemService::moveItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                   platform::Error* error) {
    platform::Error e;
    const bool moved = moveWithLocks(path, desPath, thumbnails, std::nullopt, &e);
    // An item that stands at its new place has left the old one, as far as bookmarks go.
    if (moved || isOriginalLeft(e)) CommonUtil::checkBookMark();
    if (!moved && error) *error = std::move(e);
    return moved;
}

bool DocumentItemService::isOriginalLeft(const platform::Error& error) {
    return error.domain == kErrorDomain && error.code == kOriginalLeft;
}

bool DocumentItemService::moveWithLocks(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                        const std::optional<std::string>& desPassword, platform::Error* error) {
    if (path.empty() || desPath.empty()) return fail(error, EINVAL, desPath);
    // A name the program keeps for itself is no place for an item of a person's: what lies at it
    // is taken for the program's own.
    if (ReservedNames::isReservedPath(desPath)) return platform::setError(error, ReservedNames::refusal());
    // Checked before the locks and the cache go ahead, so that those of an item already there are
    // never touched.
    if (platform::FileStatus::exists(desPath)) return fail(error, EEXIST, desPath);
    // The locks are stored for the new place before the item goes there, and the old place keeps
    // them until it has gone: a lock that cannot be stored leaves the item where it is, and a move
    // cut short anywhere leaves the item locked wherever it is (the launch drops the entries of
    // the place it is not).
    const auto before = FileManagerUtil::getAllPasswordFileList(desPath);
    platform::Error lockError;
    bool stored = FileManagerUtil::copyFileAndPassword(path, desPath, &lockError);
    if (stored && desPassword && !FileManagerUtil::saveFilePassword(desPath, *desPassword, &lockError)) {
        takeBackLocks(desPath, before);
        stored = false;
    }
    if (!stored) {
        PZ_LOG_WARN(kLogClass, __func__, "locks of {} not stored for {} ({}), nothing moved", path, desPath,
                    lockError.localizedDescription());
        if (error) *error = lockError;
        return false;
    }
    const bool carryCache = thumbnails == Thumbnails::Follow;
    bool folder = false;
    if (carryCache) {
        // The cache is found through the item, which must still be at its old place.
        folder = FileUtil::isDirectoryFileType(path);
        FileManagerUtil::dealwithThumbnailAndScreenImage(path, desPath, false);
    }
    // A move never replaces: a name taken meanwhile fails the move and destroys nothing.
    bool copyStands = false;
    platform::Error moveError;
    if (!FileMoveUtil::moveItem(path, desPath, &copyStands, &moveError)) {
        if (copyStands) {
            // Across file systems the item stands whole at its new place, locked there as it was,
            // with its cache; what could not be deleted of the original keeps its locks where it
            // is, and the entries of what is gone go.
            PZ_LOG_WARN(kLogClass, __func__, "moved {} -> {}, but the original could not be removed entirely", path,
                        desPath);
            FileManagerUtil::removeGonePasswords(path);
            std::string why = moveError.localizedDescription();
            return platform::setError(error, platform::Error::withDescription(kErrorDomain, kOriginalLeft, why));
        }
        if (error) *error = moveError;
        PZ_LOG_WARN(kLogClass, __func__, "move {} -> {} failed", path, desPath);
        if (carryCache) moveCacheBack(desPath, path, folder);
        takeBackLocks(desPath, before);
        return false;
    }
    // The old place's entries go; one that cannot be written is dropped at the next launch.
    FileManagerUtil::removeFileAndChildrenPassword(path);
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
    if (moves && ReservedNames::isReserved(directory, newName))
        return platform::setError(error, ReservedNames::refusal());
    if (moves && platform::FileStatus::exists(newPath)) return fail(error, EEXIST, newPath);
    if (!platform::FileStatus::exists(oldPath)) return fail(error, ENOENT, oldPath);
    // A file's form has no password fields: its lock stays as it is.
    const std::optional<std::string> password =
        FileUtil::isDirectoryFileType(oldPath) ? folderPassword : std::optional<std::string>();
    if (!moves) {
        platform::Error lockError;
        if (!password || FileManagerUtil::saveFilePassword(newPath, *password, &lockError)) return true;
        PZ_LOG_WARN(kLogClass, __func__, "password of {} not saved ({})", newPath, lockError.localizedDescription());
        if (error) *error = lockError;
        return false;
    }
    // The new name and its lock are one change: the lock asked for is stored under the new name
    // before the folder takes it, or the folder keeps its old name and locks. The cache goes
    // ahead of the item while the item still tells what it is, so a folder's mirror (its
    // children's thumbnails) goes along too. The bookmarks go only once the rename stands.
    if (!moveWithLocks(oldPath, newPath, Thumbnails::Follow, password, error)) return false;
    CommonUtil::checkBookMark();
    return true;
}

bool DocumentItemService::supersedeItem(const std::string& oldPath, const std::string& newPath,
                                        platform::Error* error) {
    if (oldPath.empty() || !platform::FileStatus::exists(oldPath)) return true;
    // The old file goes only once its lock is stored for the new one.
    if (platform::Error lockError; !FileManagerUtil::copyFileAndPassword(oldPath, newPath, &lockError)) {
        PZ_LOG_WARN(kLogClass, __func__, "lock of {} not stored for {} ({})", oldPath, newPath,
                    lockError.localizedDescription());
        if (error) *error = lockError;
        return false;
    }
    if (platform::Error e; !FileUtil::deleteFile(oldPath, &e)) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot remove {} ({})", oldPath, e.code);
    } else {
        FileManagerUtil::removeFileAndChildrenPassword(oldPath);
    }
    CommonUtil::checkBookMark();
    return true;
}

DocumentItemService::RemoveResult DocumentItemService::removeItems(const std::vector<std::string>& items,
                                                                   RemoveObserver& observer) {
    // What each item was shown as decides what of it may go. One shown as a file or a link goes as
    // itself alone, never walked: a folder put in its place meanwhile stays with all it holds. One
    // shown as a folder is walked, and its own entry goes only while it is a folder. An item the
    // screen cannot tell about is walked as it is now.
    std::unordered_map<std::string, FileUtil::ItemKind> shownAs;
    std::vector<std::string> alone, walked;
    for (const auto& item : items) {
        const auto shown = observer.shownAs(item);
        if (shown) shownAs.emplace(item, *shown);
        (shown && *shown != FileUtil::ItemKind::Folder ? alone : walked).push_back(item);
    }
    // Everything at and below the items walked, contents before their folder.
    const FilePropertyFiles list =
        walked.empty() ? FilePropertyFiles{} : FilePropertyTotalFiles::filesizeWithURLs(walked);
    if (observer.isCancelled()) return RemoveResult::NotStarted;
    if (list.wasCancelled) {
        // A partial list is not the selection, so nothing is removed.
        PZ_LOG(kLogClass, __func__, "listing cut short, nothing removed");
        return RemoveResult::ListingCutShort;
    }
    std::vector<std::string> entries = std::move(alone);
    entries.insert(entries.end(), list.files.begin(), list.files.end());
    observer.willRemove(entries.size());
    // An item's caches go just before its first entry: they are found through the item, which is
    // still there then, and a folder's own cache (its cover) goes with the mirror of its children's.
    // Taken in the loop, they never hold up a cancel or the progress, however many items there are.
    const std::unordered_set<std::string> selected(items.begin(), items.end());
    std::unordered_set<std::string> cachesGone;
    std::unordered_map<std::string, platform::Error> kept;  // the first failure of each item
    uint64_t done = 0;
    bool cancelled = false;
    for (const auto& entry : entries) {
        if (observer.isCancelled()) {
            cancelled = true;
            break;
        }
        observer.removing(entry, done++);
        const std::string* item = itemHolding(entry, selected);
        if (const auto shown = item && *item == entry ? shownAs.find(entry) : shownAs.end(); shown != shownAs.end()) {
            // The item itself, as it was shown: what stands in its place instead keeps its caches.
            if (FileUtil::itemKind(entry) == shown->second && cachesGone.insert(*item).second)
                FileManagerUtil::removeThumbAndScreenImage(*item);
            if (platform::Error error; !FileManagerUtil::deleteShownItem(entry, shown->second, &error)) {
                PZ_LOG_WARN(kLogClass, __func__, "left {}: {}", entry, error.localizedDescription());
                kept.try_emplace(*item, error);
            }
            continue;
        }
        if (item && cachesGone.insert(*item).second) FileManagerUtil::removeThumbAndScreenImage(*item);
        if (platform::Error error; !FileUtil::deleteFile(entry, &error)) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot delete {}: {}", entry, error.code);
            if (item) kept.try_emplace(*item, error);
        }
    }
    // The passwords go with their items: exactly the entries of what is gone go, cancelled or not.
    // A lock on something not reached, or that could not be deleted, stays on it, and so does the
    // lock of the local-documents row, which stands for archives and is itself nothing to delete.
    for (const auto& item : items) FileManagerUtil::removeGonePasswords(item);
    // An item gone before the removal reached it (none of its entries was listed) leaves no cache.
    if (!cancelled)
        for (const auto& item : items)
            if (!cachesGone.count(item) && !platform::FileStatus::exists(item))
                FileManagerUtil::removeThumbAndScreenImage(item);
    CommonUtil::checkBookMark();
    for (const auto& item : items)
        if (auto failed = kept.find(item); failed != kept.end() && platform::FileStatus::exists(item))
            observer.notRemoved(item, failed->second);
    return cancelled ? RemoveResult::Cancelled : RemoveResult::Removed;
}
