// AlbumPlaces.h — where the screens show an item of the Documents tree, so that nothing is put
// (renamed, pasted, extracted) where no screen shows it.
//
// The root of Documents shows its folders (the album list: albums, and any other folder as the
// list of everything in it) and its archives (the local documents); a picture or video put there
// belongs in ".Default Album", where the album list would move it anyway. An album (a folder of
// the root whose name begins with ".") and every folder inside it show folders, pictures and
// videos only. Any other folder below Documents shows everything.
//
// Thread-safe (no state).
#pragma once
#include <string>
#include <vector>

class AlbumPlaces {
public:
    AlbumPlaces() = delete;

    enum class Place {
        Here,          // shown where it was put
        DefaultAlbum,  // a picture or video at the root: shown once in ".Default Album"
        Nowhere,       // no screen would show it there
    };
    // Where an item named `name` (a folder when `isFolder`) put into `folder` is shown. A folder
    // outside Documents is no screen's business: Here.
    static Place placeFor(const std::string& folder, const std::string& name, bool isFolder);
    // Documents/".Default Album", made (with its parents) when asked and nothing is there; "" when
    // there is no Documents folder.
    static std::string defaultAlbum(bool create = true);
    // Whether `path` is an album or lies inside one.
    static bool isInAlbum(const std::string& path);
    // Whether `folder` holds, at any depth, a file that an album would not show.
    static bool holdsFilesAlbumsHide(const std::string& folder);
    // Takes out of `folder`, at every depth, every file that an album would not show (anything but
    // pictures and videos); answers their names, in path order.
    static std::vector<std::string> dropFilesAlbumsHide(const std::string& folder);
    // Whether `folder` holds any file (or link) at any depth.
    static bool holdsAnyFile(const std::string& folder);
    // The first item at any depth in `folder`, in path order, that an album would not show (anything
    // but a folder, a picture or a video; a link neither), as a path relative to `folder`
    // ("sub/notes.txt"); "" when an album would show everything in it. Stops at the first.
    static std::string firstItemAlbumsHide(const std::string& folder);

    // Why `folder` would not show such an item: what albums, or the root, show.
    static std::string whyNotShown(const std::string& folder);
    // The localized text of `key` with each "%@" filled in order by `values`.
    static std::string format(const std::string& key, const std::vector<std::string>& values);
    // The types an album shows, in the order of the album's own table ("mp4, mov, ...").
    static std::string albumTypesText();
};
