// DocumentItemService.h — the one way the browser's screens copy, move, rename and remove items of
// the Documents tree. What hangs on an item's path goes with the item, in the same call:
//   - its lock and every lock below it (the item passwords): they are stored for the new path
//     before the item goes there, so a copy or a moved item is locked from the moment it appears,
//     and an item whose locks cannot be stored (the settings not writable) is neither copied nor
//     moved nor renamed; the old path's locks go once the item has left it; a removal drops
//     exactly the locks of what is gone;
//   - its thumbnails and previews: a rename and a removal always keep the cache in step; a copy or
//     move carries it only where the asking screen shows it (Thumbnails::Follow, the album
//     screens), and puts it back when the item could not follow;
//   - the reading bookmarks: after a move, rename or removal the bookmarks whose item is gone are
//     dropped, also when the job was cancelled half-way.
//
// Nothing here shows anything or knows a screen: a screen asks, then shows the answer (its overlay,
// its status line, its messages). Failures answer false with an errno error naming the path
// (FileMoveUtil's errors for the moves and copies), or FileManagerUtil's kPasswordNotSaved when
// locks cannot be stored, and nothing at the target is ever replaced. No item goes to a name the
// program keeps for itself in the root of Documents (ReservedNames): refused with its error.
//
// Thread-safe (no state of its own): called from the screens' workers and from the main thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/Error.h"

class IActionProgress;

class DocumentItemService {
public:
    DocumentItemService() = delete;

    // Whether copies and moves take the thumbnail cache along. The browser's rows leave it for the
    // cache's own staleness check (it is remade when older than its item); the album screens,
    // whose rows and tiles are the cache, carry it.
    enum class Thumbnails { Stay, Follow };

    // Copies the item at `path` (a folder with its contents) to the free path `desPath`
    // (FileMoveUtil::copyItem). The copy is locked like its source from the moment it appears; a
    // failed or cancelled copy leaves no copy, no lock it added and no cache it added. Each written
    // chunk is reported to `progress`. False with FileManagerUtil's kPasswordNotSaved, and nothing
    // copied, when the locks of the copy cannot be stored.
    [[nodiscard]] static bool copyItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                       IActionProgress* progress, platform::Error* error = nullptr);

    // Moves the item at `path` to the free path `desPath` without ever replacing anything there
    // (FileMoveUtil::moveItem); its locks follow it, then the bookmarks of vanished items are
    // dropped. False, with nothing changed (the cache back where it was), on failure; with
    // FileManagerUtil's kPasswordNotSaved when its locks cannot be stored for the new path. False
    // with kErrorDomain / kOriginalLeft (the deletion's reason as its description) when, across file
    // systems, the item stands whole at `desPath`, locked as it was, but its original could not be
    // removed entirely: what is left of it stays locked where it is.
    [[nodiscard]] static bool moveItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                       platform::Error* error = nullptr);
    static constexpr const char* kErrorDomain = "DocumentItemService";
    static constexpr int64_t kOriginalLeft = 1;
    // Whether `error` says that a moved item stands at its new place with part of its original left.
    static bool isOriginalLeft(const platform::Error& error);

    // Renames `oldName` of `directory` to `newName` (both one plain component): the no-replace move,
    // with its thumbnails (a folder's with those of everything in it), locks and bookmarks in step.
    // Equal names change nothing but still need the item to be there. With `folderPassword`, a
    // folder's password becomes it afterwards ("" unlocks it); a file keeps its lock. False, with
    // EINVAL, EEXIST or ENOENT naming the path, when a name is not valid, the new name is taken or
    // the old item is missing; false with FileManagerUtil's kPasswordNotSaved when the folder's
    // password or the locks it carries could not be stored, and then nothing changed: the folder
    // keeps its old name and its old locks, its bookmarks too. A rename is never done without the
    // lock it was asked for, and there is nothing to undo: the lock is stored first.
    [[nodiscard]] static bool renameItem(const std::string& directory, const std::string& oldName,
                                         const std::string& newName, const std::optional<std::string>& folderPassword,
                                         platform::Error* error = nullptr);

    // The file at `newPath`, just written in place of `oldPath` (a save under another name), takes
    // the old one's place: the old file's lock passes to it, the old file goes, and the bookmarks of
    // vanished items are dropped. Nothing happens when `oldPath` is gone already. False, with
    // FileManagerUtil's kPasswordNotSaved and the old file left as it was, when its lock cannot be
    // stored for the new one.
    [[nodiscard]] static bool supersedeItem(const std::string& oldPath, const std::string& newPath,
                                            platform::Error* error = nullptr);

    // What a removal tells the job that runs it. Every call comes on the removing thread.
    class RemoveObserver {
    public:
        virtual ~RemoveObserver() = default;
        // Asked before anything is removed and between entries: true stops the removal there.
        virtual bool isCancelled() { return false; }
        // What the person was shown of `item` (one of the items) when it was chosen; none when the
        // screen cannot tell.
        virtual std::optional<FileUtil::ItemKind> shownAs(const std::string& item) {
            (void)item;
            return std::nullopt;
        }
        // The number of entries about to be removed (contents before their folders), once.
        virtual void willRemove(uint64_t count) { (void)count; }
        // Entry `index` (from 0) of that many is removed next.
        virtual void removing(const std::string& entry, uint64_t index) { (void)entry, (void)index; }
        // Once at the end, for each of the items (in their order) that is still there although
        // every entry of it was asked to go: the first reason the file system gave for keeping
        // something of it. An item kept only because a cancel came first is not among them.
        virtual void notRemoved(const std::string& item, const platform::Error& why) { (void)item, (void)why; }
    };

    enum class RemoveResult {
        Removed,          // every entry was asked to go (one the file system kept is logged)
        Cancelled,        // stopped between entries: what is gone took its locks along
        NotStarted,       // cancelled before the first entry: nothing changed
        ListingCutShort,  // the listing was stopped from outside: nothing changed
    };
    // Removes `items` with everything at or below them, contents before their folder. An item goes
    // only as what it was shown as (RemoveObserver::shownAs; FileUtil::deleteShownItem): one shown
    // as a file or a link goes alone, never walked, and only while it is one; one shown as a folder
    // only while it is a folder. What stands in its place instead is left with its caches and
    // locks, and named with notRemoved (the reason in the person's words). An item's
    // caches go just before its first entry (found through the item, which is still there then), in
    // the same loop: progress moves and a cancel is heeded from the first item on, and an item a
    // cancel kept from keeps its caches. After the last entry, or at a cancel, the locks of what is
    // gone go and a lock on anything not reached stays; the bookmarks of vanished items are dropped.
    // A listing cut short from outside (a cancel of the measuring jobs) is not the selection:
    // nothing is removed then.
    static RemoveResult removeItems(const std::vector<std::string>& items, RemoveObserver& observer);

private:
    // moveItem without the bookmarks' clean-up, which the caller does once its change stands. With
    // `desPassword`, the item's own lock at the new path becomes it ("" unlocks), stored with the
    // carried ones before the item moves.
    [[nodiscard]] static bool moveWithLocks(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                                            const std::optional<std::string>& desPassword, platform::Error* error);
};
