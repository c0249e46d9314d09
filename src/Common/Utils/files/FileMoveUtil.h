// FileMoveUtil.h — the one way items of the folder tree are moved and copied into place: nothing
// that is at the target is ever replaced. Thread-safe (no shared state).
//
// rename(2) silently overwrites an existing file, and a name chosen as free can be taken a moment
// later (a Wi-Fi upload landing in the same folder). Every move therefore claims its target with
// renameat2(RENAME_NOREPLACE): when anything is there at that instant the move fails with EEXIST
// and both items stay as they were. Across file systems (EXDEV) the item is copied where it can be
// renamed to its target, the copy is compared with the source, claimed at the target the same way,
// and only then is the source deleted; on any failure the copy is removed and the source stays.
//
// Such a copy on its way has a short hidden name of the program's own, whatever the item's name,
// and is made where nobody reaches it: the application's temporary folder when that lies on the
// target's mount, else beside the target. There it is no item of its folder yet: the listings
// leave it out, and the lock gate guards it by the locks of the source and of the target
// (StagingItems), for no lock is stored under its own name. A copy beside its target is recorded
// before it exists and its record held while it is written, so that the clean-up of what killed
// moves left (removeStaleStaging) takes the program's own copies only, and never one being
// written; a copy whose record cannot be written (the program's folder full or read-only) is not
// begun at all, and the move or copy fails with kNotRecordedDomain. A copy that cannot be removed
// keeps its record, for the next launch's clean-up, and stays a leftover (StagingItems) that no
// listing names and nobody reaches, launch after launch, until it goes, also where its file
// system is away at a launch or comes back at another place. The temporary folder is emptied at
// every launch.
//
// Such a copy is known by its path: a move of a folder that holds one left behind takes its record
// and its hold along to the new place (across file systems, where no walk that copies takes it,
// it goes with the source), and a folder below which a copy is being written right now, which its
// writer knows by its path, is not moved until the copy has taken its place.
//
// Errors are errno errors (platform::Error::posix) naming the path they concern.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "platform/foundation/Error.h"

class IActionProgress;

class FileMoveUtil {
public:
    FileMoveUtil() = delete;

    static constexpr const char* kErrorDomain = platform::Error::kPOSIXDomain;
    // The domain of a move or copy refused before it began because the record of its copy on its
    // way could not be written (the code is the record's errno: ENOSPC, EROFS, EPERM, ...).
    static constexpr const char* kNotRecordedDomain = "FileMoveUtil.NotRecorded";

    // Moves the item at `path` (a folder with everything in it, a link as the link itself) to
    // `desPath`. False, with nothing changed, when the source is missing, when anything is at
    // `desPath`, when `desPath` lies inside the source, when an item is being written below the
    // source right now (EBUSY), or when the file system refuses. Also
    // false, with the deletion's error, when across file systems the copy stands whole at
    // `desPath` but the source could not be deleted entirely: the overload below tells that case.
    [[nodiscard]] static bool moveItem(const std::string& path, const std::string& desPath,
                                       platform::Error* error = nullptr);
    // The same; `*copyStands` is true exactly when the move failed with the item standing whole at
    // `desPath` and what could not be deleted of the source left where it was.
    [[nodiscard]] static bool moveItem(const std::string& path, const std::string& desPath, bool* copyStands,
                                       platform::Error* error = nullptr);

    // Moves the item into `folder` under `name` or, when that is taken, the first free name of the
    // unique-name rule ("name 2.ext"; folders "name 2"); a name taken between its choice and the
    // move makes it try the next. Answers the path the item went to; "" on failure (nothing
    // changed), also for a name that could leave the folder.
    [[nodiscard]] static std::string moveItemToFreeName(const std::string& path, const std::string& folder,
                                                        const std::string& name, platform::Error* error = nullptr);
    // The same, and `beforeMove` runs for each name chosen before the item is moved there (the
    // locks of what the item holds stored for that name, say): false stops there, nothing moved,
    // with the error it gave.
    using BeforeMove = std::function<bool(const std::string& target, platform::Error* error)>;
    [[nodiscard]] static std::string moveItemToFreeName(const std::string& path, const std::string& folder,
                                                        const std::string& name, const BeforeMove& beforeMove,
                                                        platform::Error* error = nullptr);

    // Copies the item at `path` (a folder with its contents; links as links) to `desPath`, which
    // must be free: a file is copied into a file without a name in the folder of `desPath` where
    // the file system makes such files, anything else as a copy on its way (above), and the copy
    // is claimed at `desPath` only when complete, so a partial copy never shows in the tree and
    // nothing at `desPath` is replaced. False on a cancel of the calling thread or any failure; then nothing
    // is left behind, and `error` says why (ENOSPC for a full disk, ECANCELED for a cancel). Each written chunk is
    // reported to `delegate`.
    [[nodiscard]] static bool copyItem(const std::string& path, const std::string& desPath, IActionProgress* delegate,
                                       platform::Error* error = nullptr);

    // Removes what moves and copies killed before they ended left beside their targets: the hidden
    // copies they were making there, files or folders, as recorded when each began (StagingRecord;
    // the temporary folder, where copies are made when they can be, is emptied on its own). A name alone never makes an
    // item a leftover, as any name may be a user's album or file; a copy whose writer still works on it, in this
    // process or another, stays. So does one the file system keeps, or whose file system is not
    // mounted at this launch: its record stays for the next, and it is held as a leftover
    // (StagingItems) for this run. Answers how many went.
    static size_t removeStaleStaging();

    // A test's stand-in for the removal of a hidden copy, after a failed move or copy and by
    // removeStaleStaging (it answers whether the item went); nullptr puts the real one back.
    static void setStagingRemovalForTesting(bool (*remove)(const std::string& path));
    // A test's look at a copy on its way, complete, just before it is claimed at `target` (on the
    // mover's thread, which waits for it); nullptr takes it away.
    static void setBeforeClaimForTesting(void (*look)(const std::string& staging, const std::string& target));

    // Whether the two trees hold the same: same kinds, same names, the same bytes in every file,
    // the same link targets.
    static bool isSameTree(const std::string& a, const std::string& b);
};
