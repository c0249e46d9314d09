// ThumbnailCache.h — the thumbnail and preview cache of pictures and videos: how thumbnails (75 x 75 points, square),
// screen previews and folder thumbnails are made, the video badge with its duration, and staleness. Where each cached
// file lives, and keeping the cache in step when items are copied, moved or deleted, is ThumbnailCacheFiles' (which
// makes no picture, so that the file jobs need no picture or video reader). Every file is written to a temporary name
// and renamed, so any thread may make any file at any time and a reader never sees half a file.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class ThumbnailCache {
public:
    ThumbnailCache() = delete;

    // What generateThumbnailAndScreen makes (a bit set: both is 3).
    static constexpr int kGenerateThumbnail = 1;
    static constexpr int kGenerateScreen = 2;
    static constexpr int kGenerateBoth = 3;

    // ---- Sizes (pixels) ----

    // 75 x 75 points times the screen's scale; thumbLength is its width.
    static platform::Size thumbSize();
    static double thumbLength();
    // 40 x 40 points times the screen's scale (album rows).
    static platform::Size tableImageSize();
    // The screen in pixels: the size previews are fitted into.
    static platform::Size getFullScreenSize();

    // ---- Cache paths: ThumbnailCacheFiles' (its comments say what each answers) ----

    static std::string getThumbFileDirectory(const std::string& path, bool isSystem, bool isCreate = false) {
        return ThumbnailCacheFiles::getThumbFileDirectory(path, isSystem, isCreate);
    }
    static std::string getThumbFileForPath(const std::string& path, bool isSystem, bool isCreate = true) {
        return ThumbnailCacheFiles::getThumbFileForPath(path, isSystem, isCreate);
    }
    static std::vector<std::string> getThumbFilesForPaths(const std::vector<std::string>& paths) {
        return ThumbnailCacheFiles::getThumbFilesForPaths(paths);
    }
    static std::string getScreenFilePath(const std::string& path, bool isCreate = true) {
        return ThumbnailCacheFiles::getScreenFilePath(path, isCreate);
    }
    static bool isHadScreenFilePath(const std::string& path) { return ThumbnailCacheFiles::isHadScreenFilePath(path); }
    static std::string getThumbMirrorDirectory(const std::string& path, bool isSystem = false) {
        return ThumbnailCacheFiles::getThumbMirrorDirectory(path, isSystem);
    }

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
    // The folder's thumbnail (its cover): a copy of its first picture's (or video's) thumbnail, or
    // the album placeholder when it holds none; reused while its record names that picture and it
    // matches that thumbnail byte for byte in size. Written with the record of the picture it was
    // drawn from (recordCoverSource). Null, and nothing written, when the job asking was cancelled
    // during the search.
    static platform::Image getFirstThumbnail(const std::string& folder);
    // The same from `first`, the folder's first picture as getFolderFirstPicPath answered it (""
    // for none), without searching again.
    static platform::Image getFirstThumbnailFrom(const std::string& folder, const std::string& first);
    // Whether the folder's cached cover may be shown as it is: it is there, its record names the
    // picture it was drawn from, or none (the album picture), and whoever sees the folder may still
    // reach that picture (AccessGate, the locks on the way to the folder opened). A lock set since
    // on the picture, or on a folder on its way, guards what was drawn from it, whenever it was
    // drawn; so does a cover with no record (one of an earlier version), which is made again.
    static bool isCoverCurrent(const std::string& folder);
    // Records that the folder's cover was just written from the picture at `source` (below the
    // folder); "" for a cover drawn from no picture (a placeholder).
    static void recordCoverSource(const std::string& folder, const std::string& source);
    // The first media file directly in the folder (by name), else in its subfolders depth first;
    // "" when none. Links are not followed, to files or folders, and nothing behind a lock that
    // whoever sees the folder has not opened (a locked picture or folder in it) is taken: none of
    // them is a cover. The search is bounded: past kMostFoldersSearched folders read, or
    // kMostEntriesSearched entries read in them, it gives up and answers "" (the folder shows the
    // placeholder), as it does as soon as the job asking is cancelled. It reads folders: ask it
    // from a job, never on the main loop.
    static std::string getFolderFirstPicPath(const std::string& folder);
    // A cover is found in the first folders of any album a person keeps; a tree of hundreds of
    // thousands of folders without a picture is not read to its end for one.
    static constexpr size_t kMostFoldersSearched = 4096;
    static constexpr size_t kMostEntriesSearched = 256 * 1024;
    // Tests: `hook` hears each folder the search is about to read, on the thread that searches.
    static void setFolderSearchHookForTesting(std::function<void(const std::string& folder)> hook);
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

    // ---- Stale pictures made again ----

    // The item's thumbnail, remade (with its preview) first when missing or older than the file;
    // null when it still cannot be read.
    static platform::Image getThumbnailImage(const std::string& path);
    // The item's preview, remade first when missing or not newer than the file.
    static platform::Image getFullScreenImage(const std::string& path);
};
