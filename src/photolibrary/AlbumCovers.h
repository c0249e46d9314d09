// AlbumCovers.h — what the album list's rows show that takes reading: a local album's cover (the
// thumbnail of its first picture, searched through its folders and made first when missing) and a
// library album's count and cover (its newest item at the row's size). All of it is found on the
// covers' own workers, never on the main loop, and kept: the list asks each time it draws a row,
// and is answered at once with what is kept (nothing yet: the album picture shows, and a library
// row its name alone); when nothing is kept, or what is kept no longer holds, the work is queued
// and the entry handed to the list once it is done, which draws the row again.
//
// What is kept holds until the album changes. A local album's search is kept while the album's
// folder has the same entries (its own time of change), its first picture is the same file,
// unchanged and still one the list may show (the lock gate asked again at every drawing), and no
// change was told inside it (albumChanged: a sub-folder's count changed, the list redraws the
// row after a change); a search that gave up within its bound is kept the same way. A library
// row is kept until the photo library changes (libraryChanged). A cover already made is made again
// only when its picture changed, so drawing the list again, however often, neither walks an album
// nor decodes.
//
// Not a screen: the album list owns it. Main thread only; its workers reach it on the main thread
// alone, through a weak reference, and end with it (a search under way stops at its next folder).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/JobPool.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"

class AlbumCovers {
public:
    // Hears, on the main thread, that what the row of `entry` shows was found.
    using Made = std::function<void(const std::string& entry)>;
    explicit AlbumCovers(Made made);
    ~AlbumCovers();
    AlbumCovers(const AlbumCovers&) = delete;
    AlbumCovers& operator=(const AlbumCovers&) = delete;

    // The cover of the local album `folder`; null while none was found (the album picture shows),
    // or when the album holds no picture or video the list may show, or none within the search's
    // bound (`empty` then says so).
    platform::Image localCover(const std::string& folder, bool* empty);
    // What the library row `entry` shows of `album` (none: the whole library), its cover at `size`
    // pixels.
    struct LibraryRow {
        bool fetched = false;   // false: nothing is known yet
        size_t count = 0;       // its pictures and videos
        platform::Image cover;  // null for an empty album
    };
    LibraryRow libraryRow(const std::string& entry, const std::optional<platform::photos::AssetCollection>& album,
                          platform::Size size);

    // Something at or below `path` (absolute) changed: the album that holds it is searched again at
    // its next drawing.
    void albumChanged(const std::string& path);
    // The photo library changed: every library row is fetched again at its next drawing.
    void libraryChanged();

private:
    struct Local {
        bool searched = false;  // a search's answer is kept
        bool current = false;   // and no change was told since
        std::string first;      // its first picture; "" for none
        std::string firstStamp;
        std::string folderStamp;  // the album folder's, taken before the search read it
        platform::Image picture;
        uint64_t searching = 0;  // the search under way; 0 for none
    };
    struct Library {
        bool fetched = false;  // a fetch's answer is kept
        bool current = false;  // and the library did not change since
        size_t count = 0;
        std::string stamp;  // what the picture was made from
        platform::Image picture;
        uint64_t fetching = 0;  // the fetch under way; 0 for none
    };
    struct State {
        std::map<std::string, Local> local;
        std::map<std::string, Library> library;
        uint64_t lastWork = 0;
        Made made;
    };
    // Whether the search kept for `folder` still holds.
    static bool stillHolds(const std::string& folder, const Local& kept);
    void search(const std::string& folder, Local& kept);
    void fetch(const std::string& entry, const std::optional<platform::photos::AssetCollection>& album,
               platform::Size size, Library& kept);

    std::shared_ptr<State> state_;
    // Last: its tasks end before the rest goes.
    platform::JobPool pool_;
};
