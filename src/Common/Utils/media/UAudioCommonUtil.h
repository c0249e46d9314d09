// UAudioCommonUtil.h — the thumbnail and preview cache of pictures and videos: where each cached
// file lives, how thumbnails (75 x 75 points, square), screen previews and folder thumbnails are
// made, the video badge with its duration, staleness, and keeping the cache in step when items
// are copied, moved or deleted.
//
// Cache files live under System/LocalThumbnail (Documents items) and System/SysThumbnail (photo-
// library items): for an item at Documents/a/b.jpg the folder LocalThumbnail/a/b.jpg_thumb holds
// b_75_75.jpg and b_screen.jpg; LocalThumbnail/a mirrors the folder a. Items outside Documents
// are keyed by a hash of their absolute path under LocalThumbnail/_thumb, so two temporary copies
// with the same name never show each other's pictures. Every file is written to a temporary name
// and renamed, so any thread may make any file at any time and a reader never sees half a file.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "platform/photos/Asset.h"

class IActionProgress;

class UAudioCommonUtil {
public:
    UAudioCommonUtil() = delete;
    static constexpr const char* kClearChildTimeKey = "SYSTEM_CLEAR_PHOTO_CHILD_TIME";
    static constexpr const char* kClearThumbnailTimeKey = "SYSTEM_CLEAR_PHOTO_THUMBNAIL_TIME";

    // What generateThumbnailAndScreen makes (a bit set: both is 3).
    static constexpr int kGenerateThumbnail = 1;
    static constexpr int kGenerateScreen = 2;
    static constexpr int kGenerateBoth = 3;

    // ---- Media types (lower-case extensions) ----

    // jpg, jpeg, bmp, gif, ico, png, tiff, tif, heic.
    static const std::set<std::string>& supportImagesTypes();
    // The video extensions mp4, mov, m4v, 3gp.
    static const std::set<std::string>& supportAudioTypes();
    // Both sets: the files that get thumbnails.
    static const std::set<std::string>& supportFileTypes();
    // The archive extensions (those the product opens), then the picture and video extensions: the
    // types that land somewhere the album screens and the web page show.
    static std::vector<std::string> supportFileTypesAndArchiveType();
    static bool isSupportPhotoOrVideo(const std::string& path);
    // Whether the file is taken for a video: any file that is not one of the picture types.
    static bool isVideo(const std::string& path);

    // ---- Sizes (pixels) ----

    // 75 x 75 points times the screen's scale; thumbLength is its width.
    static platform::Size thumbSize();
    static double thumbLength();
    // 40 x 40 points times the screen's scale (album rows).
    static platform::Size tableImageSize();
    // The screen in pixels: the size previews are fitted into.
    static platform::Size getFullScreenSize();

    // ---- Cache paths ("" when no container is open) ----

    // The item's cache folder; created when asked.
    static std::string getThumbFileDirectory(const std::string& path, bool isSystem, bool isCreate = false);
    // The thumbnail file; its folder created when asked.
    static std::string getThumbFileForPath(const std::string& path, bool isSystem, bool isCreate = true);
    // The preview file (Documents items only).
    static std::string getScreenFilePath(const std::string& path, bool isCreate = true);
    static bool isHadScreenFilePath(const std::string& path);
    // The folder mirror LocalThumbnail + relative path: the caches of a folder's children; "" for
    // items outside Documents.
    static std::string getThumbMirrorDirectory(const std::string& path, bool isSystem = false);

    // ---- Making thumbnails and previews ----

    // Makes the thumbnail and/or preview of a picture or video file and writes them (placeholders
    // for what cannot be read). Answers the thumbnail for gType 1, the preview otherwise.
    static platform::Image generateThumbnailAndScreen(const std::string& path, int gType = kGenerateBoth);
    static platform::Image generateThumbnail(const std::string& path);
    static platform::Image generateScreen(const std::string& path);
    // The same from a picture already in hand (`durText` non-empty puts the video badge on the
    // thumbnail); with an empty path nothing is written.
    static platform::Image generateThumbnailAndScreenWithSourceImage(const platform::Image& image, int gType,
                                                                     const std::string& durText,
                                                                     const std::string& filepath);
    // Writes a given picture as the item's thumbnail: fitted (not cropped) when wider than 160
    // pixels, the badge with the duration text when asked; answers what was written.
    static platform::Image generateThumbnailForPath(const std::string& path, const platform::Image& thumbnail,
                                                    bool isCombination, bool isSystem, double duration);
    // Makes, writes and answers the preview of one file.
    static platform::Image createFullScreenItemPicture(const std::string& path);
    // Writes a given picture (the placeholder when null) unchanged as the file's preview.
    static platform::Image createFullScreenFromImage(const platform::Image& image, const std::string& pFilePath);
    // Previews for every media file below a folder, or for the one file.
    static void createFullScreenPicture(const std::string& path);
    // The folder's thumbnail: a copy of its first picture's (or video's) thumbnail, or the album
    // placeholder when it holds none; reused while it matches that thumbnail byte for byte in size.
    static platform::Image getFirstThumbnail(const std::string& folder);
    // The first media file directly in the folder (by name), else in its subfolders depth first;
    // "" when none. Links are not followed, to files or folders: none of them is a cover.
    static std::string getFolderFirstPicPath(const std::string& folder);
    // A folder's first thumbnail; a file's cached thumbnail, made (with its preview) when missing.
    static platform::Image generateThumbnailAndScreenFromPath(const std::string& path);
    // The same for a file's thumbnail only.
    static platform::Image generateThumbnailFromPath(const std::string& path);
    // For every child folder and media file, by name, until the current thread is cancelled.
    static void genearteThumbAndScreenForFolderPath(const std::string& folder);
    static void genearteThumbFileForFolderPath(const std::string& folder);

    // ---- Scaled pictures ----

    static platform::Image getScreenImageScaleImageFormImage(const platform::Image& image);
    // The file's picture fitted into the screen, decoded at a reduced size where the type allows.
    static platform::Image getScreenImageScaleImageFormPath(const std::string& path);
    // The file's picture crop-filled to `size`, respectively to the thumbnail size.
    static platform::Image getImageScaleImageFromPath(const std::string& path, platform::Size size);
    static platform::Image getThumbImageScaleImageFormPath(const std::string& path);
    // The video's first frame crop-filled (thumbnail width) or fitted to `size`, with the badge
    // when asked; the placeholder when there is no frame.
    static platform::Image getVideoScaleImageFromPath(const std::string& path, platform::Size size, bool isCombination);
    static platform::Image getVideoThumbScaleImageFromPath(const std::string& path, bool isCombination);
    static platform::Image getVideoScreenScaleImageFromPath(const std::string& path, bool isCombination);
    // The picture with the video badge across its bottom and `text` right-aligned on it.
    static platform::Image combinationVideo(const platform::Image& image, const std::string& text);
    static platform::Image combinationVideo(const platform::Image& image);
    static bool isCanGenerateScreen(const std::string&) { return true; }

    // ---- Placeholders (bundle pictures) ----

    // "AlbumThumbnail.png" for a folder, else "PhotoThumbnail.png".
    static platform::Image getDefaultImage(bool isFolder);
    static platform::Image getLockDefaultImage();

    // ---- Writers (atomic: temporary name, then rename) ----

    // JPEG at `quality` (0.8 for the cache); a null picture writes nothing and answers false, a
    // picture that cannot be encoded leaves an empty file.
    static bool createJpegImageFileToPath(const std::string& path, const platform::Image& img, double quality = 0.8);
    static bool createJpegImageFileToPath100(const std::string& path, const platform::Image& img);
    // PNG; a null picture or one that cannot be encoded leaves an empty file.
    static bool createPngImageFileToPath(const std::string& path, const platform::Image& img);

    // ---- Keeping the cache in step with the items ----

    // The item's thumbnail, remade (with its preview) first when missing or older than the file;
    // null when it still cannot be read.
    static platform::Image getThumbnailImage(const std::string& path);
    // The item's preview, remade first when missing or not newer than the file.
    static platform::Image getFullScreenImage(const std::string& path);
    // Deletes the item's cache folder and, for a folder, its mirror. Call before deleting the item.
    static void removeThumbAndScreenImage(const std::string& path);
    // Deletes a folder's mirror only.
    static void removeDirectoryThumbAndScreenImage(const std::string& folder);
    // Copies (isCopy) or moves the cache of `path` to the names of `desPath`, before the item
    // itself is copied or moved: the folder mirror, the item cache folder, and the files inside
    // renamed after the new name.
    static void dealwithThumbnailAndScreenImage(const std::string& path, const std::string& desPath, bool isCopy);
    // Deletes the whole LocalThumbnail folder.
    static void removeFileImageLocalCache();

    // ==== Photo library (UAudioCommonUtilLibrary.cpp) ====
    // Library items are cached under SysThumbnail by pseudo paths: an album is Documents/<title>,
    // an item Documents/<title>/<file name>, both names made safe first. An album given as null
    // stands for the whole library.
    using LibraryAsset = platform::photos::Asset;
    using LibraryAlbum = platform::photos::AssetCollection;

    // ---- Fetching and rendering ----

    // The pictures and videos of the album (or library) by creation date, oldest first unless not
    // `isOrder`.
    static std::vector<LibraryAsset> loadFetchResults(const LibraryAlbum* album, bool isOrder = true);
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
    static bool saveImageFromALAsset(const LibraryAsset& asset, const std::string& newPath);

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

    // ---- The save-to-library job (an instance per run) ----

    static constexpr const char* kPhotoImportFinishedNotification = "PhotoImportFinishedNotification";
    static std::shared_ptr<UAudioCommonUtil> instanse(std::shared_ptr<IActionProgress> target, bool isCopy);
    UAudioCommonUtil(std::shared_ptr<IActionProgress> target, bool isCopy);
    // Saves the files (folders expanded to their pictures and videos) into the library and the
    // album, on the calling thread, until it is cancelled; then posts
    // "PhotoImportFinishedNotification" (object 0, user info "total", "saved", "failed",
    // "skipped", "cancelled"). The same counts stay in importResult().
    void importFilesToLibrary(const std::vector<std::string>& paths);
    // Class-level shortcuts: a job with that target (may be null) and album (null: none).
    static std::shared_ptr<UAudioCommonUtil> importFilesToLibrary(const std::vector<std::string>& paths,
                                                                  std::shared_ptr<IActionProgress> target);
    static std::shared_ptr<UAudioCommonUtil> importFilesToLibrary(const std::vector<std::string>& paths,
                                                                  std::shared_ptr<IActionProgress> target,
                                                                  const std::optional<LibraryAlbum>& assetGroup);
    const std::shared_ptr<IActionProgress>& target() const { return target_; }
    void setTarget(std::shared_ptr<IActionProgress> t) { target_ = std::move(t); }
    const std::optional<LibraryAlbum>& assetGroup() const { return assetGroup_; }
    void setAssetGroup(std::optional<LibraryAlbum> g) { assetGroup_ = std::move(g); }
    const std::vector<std::string>& importFiles() const { return importFiles_; }
    bool isCopy() const { return isCopy_; }
    bool isSearching() const { return isSearching_; }
    bool isSuccess() const { return isSuccess_; }
    const platform::Value& importResult() const { return importResult_; }
    int64_t objectTag() const { return objectTag_; }
    void setObjectTag(int64_t tag) { objectTag_ = tag; }

private:
    std::shared_ptr<IActionProgress> target_;
    bool isCopy_ = false;
    std::vector<std::string> importFiles_;
    std::optional<LibraryAlbum> assetGroup_;
    bool isSearching_ = false;
    bool isSuccess_ = false;
    platform::Value importResult_;
    int64_t objectTag_ = 0;
};
