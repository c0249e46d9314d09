// ThumbnailCacheFiles.h — where the thumbnail and preview cache keeps the files of each item, and
// keeping those files in step when items are copied, moved or deleted. It makes no picture
// (ThumbnailCache does, over the picture and video readers), so the file jobs and the share
// server, which only look for a cached file or carry it along, need neither. Thread-safe (paths
// and whole-folder moves only).
//
// Cache files live under System/LocalThumbnail (Documents items) and System/SysThumbnail (photo-
// library items): for an item at Documents/a/b.jpg the folder LocalThumbnail/a/b.jpg_thumb holds
// b_75_75.jpg and b_screen.jpg; LocalThumbnail/a mirrors the folder a. Items outside Documents
// are keyed by a hash of their absolute path under LocalThumbnail/_thumb, so two temporary copies
// with the same name never show each other's pictures.
#pragma once
#include <string>
#include <vector>

class ThumbnailCacheFiles {
public:
    ThumbnailCacheFiles() = delete;

    // ---- Cache paths ("" when no container is open) ----

    // The item's cache folder; created when asked.
    static std::string getThumbFileDirectory(const std::string& path, bool isSystem, bool isCreate = false);
    // The thumbnail file; its folder created when asked.
    static std::string getThumbFileForPath(const std::string& path, bool isSystem, bool isCreate = true);
    // getThumbFileForPath(path, false, false) of each of `paths`, in order: the local thumbnails of a
    // whole album at once.
    static std::vector<std::string> getThumbFilesForPaths(const std::vector<std::string>& paths);
    // The record beside a folder's thumbnail (its cover) of the picture the cover was drawn from
    // (ThumbnailCache writes and reads it); "" when no container is open.
    static std::string getCoverSourceFile(const std::string& folder);
    // The preview file (Documents items only).
    static std::string getScreenFilePath(const std::string& path, bool isCreate = true);
    static bool isHadScreenFilePath(const std::string& path);
    // The folder mirror LocalThumbnail + relative path: the caches of a folder's children; "" for
    // items outside Documents.
    static std::string getThumbMirrorDirectory(const std::string& path, bool isSystem = false);

    // ---- Keeping the cache in step with the items ----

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
};
