// Asset.h — the records of the device photo library: an asset (one picture or video), an asset
// collection (a user album, a smart album or a folder of albums), and the options of a fetch.
// They are plain values read from the library's index; a change goes through PhotoLibrary. They live
// apart from the library that reads them, so that a screen or an engine that passes them around
// does not link the index's database. Thread-safe (values).
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "platform/foundation/Date.h"

namespace platform::photos {

// The platform's numbering.
enum class MediaType : int { Unknown = 0, Image = 1, Video = 2, Audio = 3 };
enum class AuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
enum class CollectionType : int { Album = 1, SmartAlbum = 2, Folder = 3 };
enum class CollectionSubtype : int {
    AlbumRegular = 2,
    SmartAlbumVideos = 202,
    SmartAlbumUserLibrary = 209,
    Any = 0x7FFFFFFF,
};
enum class EditOperation : int {
    DeleteContent = 1,
    RemoveContent = 2,
    AddContent = 3,
    CreateContent = 4,
    RenameContent = 5,
    Delete = 6,
    Rename = 7,
};

struct Asset {
    std::string localIdentifier;
    MediaType mediaType = MediaType::Unknown;
    int pixelWidth = 0;
    int pixelHeight = 0;
    Date creationDate;
    double duration = 0;     // seconds; 0 for pictures
    std::string filename;    // the original file name, as the user gave it (made safe)
    uint64_t fileSize = 0;   // bytes of the original file
    std::string filePath;    // the stored original (absolute); read it, never change it
    std::string posterPath;  // a video's poster frame (JPEG), "" for pictures

    bool isVideo() const { return mediaType == MediaType::Video; }
    bool operator==(const Asset&) const = default;
};

struct AssetCollection {
    std::string localIdentifier;
    std::string localizedTitle;
    CollectionType type = CollectionType::Album;
    CollectionSubtype subtype = CollectionSubtype::AlbumRegular;
    bool canAddContent = true;     // user albums; smart albums and folders never
    std::string parentIdentifier;  // the folder holding it, "" at the top level

    bool isFolder() const { return type == CollectionType::Folder; }
    // What the user may do with the collection: user albums take, create, remove and delete
    // content when they accept content at all; smart albums and folders take nothing.
    bool canPerformEditOperation(EditOperation op) const;
    bool operator==(const AssetCollection&) const = default;
};

struct FetchOptions {
    // Sorted by creation date (then by insertion), ascending or descending; without it, in the
    // collection's own order (newest additions first) or the library's order of insertion.
    enum class Sort { None, CreationDateAscending, CreationDateDescending };
    Sort sort = Sort::None;
    // Only these media types; all when empty.
    std::set<MediaType> mediaTypes;
    // At most this many; 0 for all.
    size_t fetchLimit = 0;
};

}  // namespace platform::photos
