// PhotoLibraryUtil.h — the photo library's items: fetching and rendering them, their cached
// thumbnails under SysThumbnail, and the purges of cache files whose items are gone (of the
// Documents items' cache too) with the times of the last purges.
//
// Library items are cached under SysThumbnail by pseudo paths: an album is Documents/<title>,
// an item Documents/<title>/<file name>, both names made safe first. An album given as null
// stands for the whole library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"

class PhotoLibraryUtil {
public:
    PhotoLibraryUtil() = delete;
    static constexpr const char* kClearChildTimeKey = "SYSTEM_CLEAR_PHOTO_CHILD_TIME";
    static constexpr const char* kClearThumbnailTimeKey = "SYSTEM_CLEAR_PHOTO_THUMBNAIL_TIME";

    using LibraryAsset = platform::photos::Asset;
    using LibraryAlbum = platform::photos::AssetCollection;

    // ---- Fetching and rendering ----

    // The pictures and videos of the album (or library) by creation date, oldest first unless not
    // `isOrder`.
    static std::vector<LibraryAsset> loadFetchResults(const LibraryAlbum* album, bool isOrder = true);
    // How many pictures and videos the album (or library) holds, and the newest of them in
    // `newest` (none when it holds none), without fetching them all.
    static size_t countAndNewest(const LibraryAlbum* album, std::optional<LibraryAsset>* newest);
    static std::vector<LibraryAsset> getSystemALAssetsFromGroup(const LibraryAlbum& album);
    // The asset of a local identifier, also given as a file URL ("file:///<id>"); none when unknown.
    static std::optional<LibraryAsset> getItemById(const std::string& identifier);
    static std::vector<LibraryAsset> getItemByIds(const std::vector<std::string>& identifiers);
    static uint64_t getPhotoFileSize(const LibraryAsset& asset);
    static uint64_t getPhotosFileSize(const std::vector<LibraryAsset>& assets);
    static uint64_t getTotalSizeForALAssetsGroup(const LibraryAlbum& album);
    // The asset at full size, respectively fitted into `size` (pixels); null when unreadable.
    static platform::Image phAssetToImage(const LibraryAsset& asset);
    static platform::Image phAssetToImage(const LibraryAsset& asset, platform::Size size);
    // The asset fitted into the thumbnail size.
    static platform::Image generateThumbnailToSys(const LibraryAsset& asset);
    // Exports every picture and video of the album, oldest first, into `folder` (made), until the
    // current thread is cancelled; the paths written.
    static std::vector<std::string> generateFilesForLibrary(const LibraryAlbum* album, const std::string& folder);
    // The asset's own picture bytes written to the path; false (and no file) when none came.
    [[nodiscard]] static bool saveImageFromALAsset(const LibraryAsset& asset, const std::string& newPath);

    // ---- Library cache paths and thumbnails ----

    // Pseudo paths that name the cache files of library albums and items: Documents/<album title>
    // and Documents/<album title>/<item identifier>.<extension of its file>.
    static std::string getPhotoLibraryPath(const LibraryAlbum& album);
    static std::string getPhotoLibraryAssetPath(const LibraryAlbum& album, const LibraryAsset& asset);
    // The SysThumbnail thumbnail of the album, respectively of one of its assets.
    static std::string getThumbFileDirectory(const LibraryAlbum& album, bool isCreate);
    static std::string getThumbFileDirectory(const LibraryAlbum& album, const LibraryAsset& asset, bool isCreate);
    // The thumbnail path of a "file://" URL's file, its folder made.
    static std::string getThumbFileForVideo(const std::string& fileURL);
    // The asset at the screen's pixel size written as the preview of `path`.
    static platform::Image generateScreenForPath(const std::string& path, const LibraryAsset& asset);
    // The asset's library thumbnail (aspect kept; badge and duration for a video), made once.
    static void generateThumbnailWithAsset(const LibraryAsset& asset, const LibraryAlbum& album);
    // Thumbnails for the album's items, oldest first; answers the items.
    static std::vector<LibraryAsset> generateThumbnailForLibraryReturnAssets(const LibraryAlbum& album);
    static std::vector<LibraryAsset> generateThumbnailForLibrary(const LibraryAlbum&) { return {}; }
    // Each album's poster as the thumbnail of its pseudo path.
    static void generateThumbnailForGroups(const std::vector<LibraryAlbum>& albums);

    // ---- Purges of cache files whose items are gone ----

    static void checkImageFileExists();
    static void checkSystemGroupsExists(const std::vector<LibraryAlbum>& albums);
    static void checkSystemALAsetsExists(const LibraryAlbum& album, const std::vector<LibraryAsset>& items);
    // "SYSTEM_CLEAR_PHOTO_THUMBNAIL_TIME" / "SYSTEM_CLEAR_PHOTO_CHILD_TIME": stored now when missing.
    static platform::Date getSystemCacheClearTime();
    static void saveClearTime(platform::Date date);
    static platform::Date getSystemCacheClearChildTime();
    static void saveClearChildTime(platform::Date date);
};
