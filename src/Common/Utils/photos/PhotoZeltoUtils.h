// PhotoZeltoUtils.h — the local albums (folders of the Documents root whose names begin with
// "."): the default album, album folder names, counts, the pseudo path of the local-documents
// row, and the entry point for deleting library items.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/photos/AlAssetMethod.h"
#include "platform/photos/values/Asset.h"

class IActionProgress;

class PhotoZeltoUtils {
public:
    PhotoZeltoUtils() = delete;

    // Documents/".Default Album", made (with its parents) when asked and nothing is there.
    static std::string getDefaultAlbum(bool create = true);
    // The folder name of an album the user named: in the Documents folder (or no folder) the
    // name with "." put in front unless it has one; in any other folder the name itself. Nothing
    // else changes but a "/" or NUL, which becomes "_" (a caller refuses such a name first), and
    // the dots and blanks of a name that the album form would refuse as it is shown (".." for
    // "...", a blank), which become "_" too: no album is made that the form could not name. The
    // form and the page refuse such a name first (see showsAsRefusedAlbumName); only an
    // extraction, whose names nobody typed, is given the "_" form.
    static std::string getDocumentAlbumName(const std::string& name);
    static std::string getDocumentAlbumName(const std::string& name, const std::string& folder);
    // Whether an album of the Documents folder named `name` would be shown under a name the album
    // form refuses: ".." for "...", a blank for ". ".
    static bool showsAsRefusedAlbumName(const std::string& name);
    // Deletes the items (assets in one confirmed change, or paths); whether all went.
    [[nodiscard]] static bool deletePhotos(std::shared_ptr<IActionProgress> delegate, std::vector<LibraryItem> items);
    // The folders and picture or video files directly in the folder.
    static uint64_t getFileNumber(const std::string& folder);
    // The pictures and videos of a library album; 0 for null.
    static uint64_t getPhotosNumberInGroup(const platform::photos::AssetCollection* album);
    // The archives directly in Documents: what reads as a file there (a regular file, or a link to
    // one) by an archive's name, never a pipe, socket or device named like one. Their full paths,
    // in the order the folder lists them.
    static std::vector<std::string> getLocalArchives();
    static uint64_t getLocalArchivesNumberFile();
    // Documents/"PhotoZelto_Local_Document": stands for the local-documents row (no folder there).
    static std::string localDocumentFullPath();
};
