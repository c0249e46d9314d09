// UPickPhotoUtil.h — the application's one door to the device photo library: albums and their
// names, assets with their names, sizes and files, pictures of them, export into the folder tree,
// saving files into the library (into an album or none) and deleting library items.
//
// Every operation is synchronous on the calling thread (long exports, saves and deletions run on
// the callers' background threads). Without access to the library every fetch is empty, every
// picture null and every change fails. An album argument given as null stands for the whole
// library (the album list's "All Photos" row).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"

class IActionProgress;

class UPickPhotoUtil {
public:
    UPickPhotoUtil() = delete;
    static constexpr const char* kKeepOriginTimeKey = "SystemTransferFileKeepOriginTime";
    using Asset = platform::photos::Asset;
    using Album = platform::photos::AssetCollection;

    // ---- Albums ----

    static std::vector<Album> getGroups();
    // The top-level user albums and folders by title, then every smart album.
    static std::vector<Album> getAllAlbums();
    static std::string getGroupName(const Album& album);
    // Anything that is not an album (the "All Photos" text) is its own name.
    static std::string getGroupName(const std::string& other) { return other; }
    // The first album of the list named `name` ignoring case.
    static std::optional<Album> findGroupByName(const std::string& name, const std::vector<Album>& groups);
    static std::optional<Album> findGroup(const Album& album, const std::vector<Album>& groups);
    // Whether assets may be saved into the album; true for null (the whole library).
    static bool isGroupSupportAddPhoto(const Album* album);
    static bool isGroupPHPhotosSupportAddPhoto(const Album* album);
    static bool isSameGroup(const Album* a, const Album* b);
    // The user album with exactly that title, made when none exists; none when that fails.
    [[nodiscard]] static std::optional<Album> createAlbum(const std::string& title);

    // ---- Assets: names, sizes, files ----

    static std::string getALAssetName(const Asset& asset);
    static std::string getALAssetName(const Album& album);
    static std::string getALAssetName(const std::string& path);
    static uint64_t getFileSize(const Asset& asset);
    static uint64_t getFileSize(const std::string& path);
    static uint64_t getAlAssetSizeByPath(const std::string&) { return 0; }
    // A picture's file as a "file://" text; none for a video.
    static std::optional<std::string> getPHAssetUrl(const Asset& asset);
    static std::optional<std::string> getAssetsUrl(const Asset& asset) { return getPHAssetUrl(asset); }
    static std::optional<std::string> getAssetsUrl(const std::string& path);
    static bool isSameAsset(const Asset* a, const Asset* b);
    // The camera import asks it; nothing is saved from there.
    static bool isSavePhotos(const std::string&) { return false; }
    // "SystemTransferFileKeepOriginTime": exported videos keep the asset's creation date.
    static bool isKeepOriginDatetime();
    static void saveKeepOriginDatetime(bool keep);

    // ---- Pictures ----

    // The asset at its full size; null for a null asset or an unreadable one.
    static platform::Image imageFromALAsset(const Asset& asset);
    // The asset fitted into the screen's pixel size.
    static platform::Image CreateFullScreenFromALAsset(const Asset& asset);
    // A picture's original bytes (a path: the file's contents); empty when unreadable.
    static std::vector<uint8_t> getImageData(const Asset& asset);
    static std::vector<uint8_t> getImageData(const std::string& path);
    // The album's (null: the library's) first item fitted into the size; the album placeholder for
    // an empty album; null when the library gives no picture.
    static platform::Image posterImage(const Album* album);
    static platform::Image posterImage(const Album* album, platform::Size size);
    // Writes the poster as the library thumbnail of Documents/<title>; answers that pseudo path.
    static std::string posterImageToPath(const Album& album);
    static std::string posterImageToPath(const Album& album, const platform::Image& poster);
    static std::string getThumbFileForLibrary(const Album& album);

    // ---- Export into the folder tree ----

    // Writes the asset into `desPath` under a free name (a picture in the import format), with its
    // thumbnail and preview when asked; answers the path written, "" when nothing was written.
    [[nodiscard]] static std::string exportAssetFromLibrary(const Asset& asset, const std::string& desPath,
                                                            IActionProgress* delegate, bool isGenerateFullScreenImage);
    // Each asset in order until the current thread is cancelled; the paths written.
    static std::vector<std::string> exportAssetsFromLibrary(const std::vector<Asset>& assets,
                                                            const std::string& desPath, IActionProgress* delegate,
                                                            bool isGenerateFullScreenImage = false);
    // The asset's full-size picture as JPEG at quality 1.0, respectively as PNG; false on failure.
    [[nodiscard]] static bool assetToJpgFile(const Asset& asset, const std::string& path);
    [[nodiscard]] static bool assetToPngFile(const Asset& asset, const std::string& path);
    // Copies the video's original file to `desPath`, pumping the caller's run loop until the
    // library has answered. False when the thread was cancelled meanwhile or nothing could be
    // copied; then no file (not even an empty one) is left at the path.
    [[nodiscard]] static bool videoPHAssetURLToFile(const Asset& asset, const std::string& desPath,
                                                    IActionProgress* delegate);
    // A path in a new folder tmp/<UUID> named `name`, else the URL's (or path's) file name.
    static std::string createLibraryTempPath(const std::string& urlOrPath, const std::string& name = {});
    // Exports the asset of that identifier (or file URL) into the folder of `path`; the path
    // written (carrying the asset's own name), "" when none.
    [[nodiscard]] static std::string createFileFromLibraryURL(const std::string& identifier, const std::string& path);
    [[nodiscard]] static std::string createFileFromLibraryURLTemp(const std::string& identifier,
                                                                  const std::string& filename = {});

    // ---- Saving into the library ----

    // A picture or video file (by its extension) becomes a new asset, put at the front of `album`
    // when given; the created assets, or none when the library refused.
    [[nodiscard]] static std::optional<std::vector<Asset>> addAssetToGroupWithURL(const std::string& filePath,
                                                                                  const Album* album);
    [[nodiscard]] static std::optional<std::vector<Asset>> addAssetToGroupWithURL(const platform::Image& image,
                                                                                  const Album* album);
    // An existing asset is only added to the album; answers none.
    [[nodiscard]] static std::optional<std::vector<Asset>> addAssetToGroupWithURL(const Asset& asset,
                                                                                  const Album* album);
    // Puts the assets at the front of the album in one change; false without an album or when refused.
    [[nodiscard]] static bool addAssetToCustomAlbum(const std::vector<Asset>& assets, const Album* album);

    // ---- Deleting ----

    // Deletes the assets in one change after the user confirmed; whether they were deleted.
    [[nodiscard]] static bool deleteAssets(const std::vector<Asset>& assets);
    [[nodiscard]] static bool deleteAsset(const Asset& asset);
};
