// AlbumCovers.h — the pictures of the album list's rows, made off the main loop and kept: a local
// album's cover (the thumbnail of its first picture, made first when missing) and a library album's
// (its newest item at the row's size). The list asks for a row's cover each time it draws the row: a
// kept cover that is still the album's is answered at once; otherwise the one kept before (or none)
// is answered, and the cover is made on the covers' own workers, kept, and its entry handed to the
// list, which draws the row again. A library cover is kept while the same item is the album's newest,
// a local cover while the same first picture (its path, size and time of change) is the album's, so
// that drawing the list again, however often, decodes nothing.
//
// Not a screen: the album list owns it. Main thread only; its workers reach it on the main thread
// alone, through a weak reference, and end with it.
#pragma once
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
    // Hears, on the main thread, that the cover of the row of `entry` was made.
    using Made = std::function<void(const std::string& entry)>;
    explicit AlbumCovers(Made made);
    ~AlbumCovers();
    AlbumCovers(const AlbumCovers&) = delete;
    AlbumCovers& operator=(const AlbumCovers&) = delete;

    // The cover of the local album `folder`; null while none was made (the album picture shows) or
    // when the album holds no picture or video (`empty` then says so).
    platform::Image localCover(const std::string& folder, bool* empty);
    // The cover of the library row `entry` whose newest item is `newest` (none: the album is
    // empty), at `size` pixels; null while none was made, or for an empty album.
    platform::Image libraryCover(const std::string& entry, const platform::photos::Asset* newest, platform::Size size);

private:
    struct Kept {
        std::string stamp;  // what the picture was made from
        platform::Image picture;
        std::string making;  // the stamp of the cover being made; "" when none is
    };
    struct State {
        std::map<std::string, Kept> kept;
        Made made;
    };
    // The kept picture of `entry` when it was made from `stamp`; else makes it with `make` on the
    // workers (unless it is being made from that stamp already) and answers the one kept before.
    // `make` answers none when it made nothing (it is asked again at the next drawing).
    platform::Image cover(const std::string& entry, const std::string& stamp,
                          std::function<std::optional<platform::Image>()> make);

    std::shared_ptr<State> state_;
    // Last: its tasks end before the rest goes.
    platform::JobPool pool_;
};
