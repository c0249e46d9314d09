// DocumentItemService.h — the one way the browser's screens copy and move items of the Documents
// tree. What hangs on an item's path goes with the item, in the same call:
//   - its lock and every lock below it (the item passwords): a copy is locked from the moment it
//     appears, a move takes the locks along only once it has succeeded;
//   - its thumbnails and previews: a copy or move carries them only where the asking screen shows
//     them (Thumbnails::Follow, the album screens), and puts them back when the item could not
//     follow;
//   - the reading bookmarks: after each move the bookmarks whose item is gone are dropped, also
//     when the job was cancelled half-way.
//
// Nothing here shows anything or knows a screen: a screen asks, then shows the answer (its overlay,
// its status line, its messages). Failures answer false with an errno error naming the path
// (FileMoveUtil's errors for the moves and copies), and nothing at the target is ever replaced.
//
// Thread-safe (no state of its own): called from the screens' workers and from the main thread.
#pragma once
#include <string>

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
    // chunk is reported to `progress`.
    static bool copyItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                         IActionProgress* progress, platform::Error* error = nullptr);

    // Moves the item at `path` to the free path `desPath` without ever replacing anything there
    // (FileMoveUtil::moveItem); its locks follow it, then the bookmarks of vanished items are
    // dropped. False, with nothing changed (the cache back where it was), on failure.
    static bool moveItem(const std::string& path, const std::string& desPath, Thumbnails thumbnails,
                         platform::Error* error = nullptr);
};
