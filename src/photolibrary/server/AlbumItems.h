// AlbumItems.h — the items of an album selection as texts, and the zip of a selection. An item is a
// path, the local-documents entry, the text of "All Photos" (the whole device library), or the item
// text of a library album or asset (libraryAlbumItem, libraryAssetItem). A zip of a selection may
// mix them all; it is written into the Documents root under a free name, and put there only when it
// is complete: a failure or a cancel leaves nothing behind, and items that could not be added are
// named. It shows nothing, so the album screens and the photo flavour of the web interface share
// it. Thread-safe: the zip and size operations run on a worker thread and stop when it is
// cancelled.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/photos/values/Asset.h"

class IActionProgress;

class AlbumItems {
public:
    AlbumItems() = delete;
    using Album = platform::photos::AssetCollection;
    using Asset = platform::photos::Asset;

    // The key of the local-documents entry: its title and the last component of its path.
    static constexpr const char* kLocalDocumentKey = "PhotoZelto_Local_Document";
    // Item texts of library albums and assets: the prefix followed by the local identifier.
    static constexpr const char* kLibraryAlbumPrefix = "photos-album:";
    static constexpr const char* kLibraryAssetPrefix = "photos-asset:";
    // The zip's base name when its first item gives none.
    static constexpr const char* kDefaultZipName = "Photo";

    // ---- Items ----
    static std::string libraryAlbumItem(const Album& album);
    static std::string libraryAssetItem(const Asset& asset);
    static bool isLibraryAlbumItem(const std::string& item);
    static bool isLibraryAssetItem(const std::string& item);
    // The album of an album item; none for anything else or an album no longer there.
    static std::optional<Album> libraryAlbumFromItem(const std::string& item);
    static std::optional<Asset> libraryAssetFromItem(const std::string& item);
    // The text of "All Photos", which stands for the whole device library.
    static std::string allPhotosItem();
    static bool isAllPhotosItem(const std::string& item) { return item == allPhotosItem(); }
    // The local-documents entry: its path (Documents/PhotoZelto_Local_Document) or the bare key.
    static bool isLocalDocumentItem(const std::string& item);
    // A library album, the whole library or a library asset: nothing on disk.
    static bool isLibraryItem(const std::string& item);

    // ---- Class-level zip and sizes ----
    // The base name for a zip of the item: an album's title, an asset's file name, a path's last
    // component with one leading "." removed; the extension cut off; "Archive" when empty.
    static std::string getZipFileNameNoExtension(const std::string& item);
    // The file name of a zip named `name`: "name.zip", the name shortened where the whole would
    // be too long for a file name (an album named with 254 bytes).
    static std::string zipFileName(const std::string& name);
    // What a zip of a selection wrote.
    struct ZipResult {
        bool written = false;              // the zip is complete at its path
        bool cancelled = false;            // the current thread was cancelled
        std::vector<std::string> leftOut;  // names of items that could not be added
        platform::Error error;             // why it was not made (ZipBase's), as the user is told
    };
    // Writes one zip of `items` at `zipPath` (nothing stays there unless it is complete, and a zip
    // that none of them went into failed, naming them). Entry names are relative to
    // `currentFolder`; at the Documents root albums lose their leading ".", library albums become
    // folders named by their titles (made safe and unique), the local-documents entry adds every
    // archive of the Documents root except `zipPath`. Library exports live in scratch folders that
    // go before it answers. Stops when the current thread is cancelled.
    static ZipResult zipMethod(const std::string& currentFolder, const std::string& zipPath,
                               const std::vector<std::string>& items, IActionProgress* delegate);
    // A zip of `items` put into the Documents root under `name`.zip or the first free name after
    // it: written in a scratch folder and moved there only when complete, so the root never holds
    // a partial zip. Worker thread; stops when the current thread is cancelled.
    struct ZipPlacement {
        ZipResult result;
        std::string placed;  // the zip's path in the Documents root; "" when none was put there
        bool cancelled = false;
    };
    static ZipPlacement zipIntoDocuments(const std::string& currentFolder, const std::vector<std::string>& items,
                                         const std::string& name, IActionProgress* delegate);
    // The plain files of the Documents root with an archive extension.
    static std::vector<std::string> getArchives();
    static uint64_t getArchivesSize();
    // The bytes of a selection: paths with their contents, the archives for the local-documents
    // entry, library albums and assets by their originals.
    static uint64_t getFilesSize(const std::vector<std::string>& items);
};
