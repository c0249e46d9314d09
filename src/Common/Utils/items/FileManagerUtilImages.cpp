// The cache-keeping side of FileManagerUtil: thin forwards to the thumbnail cache, so callers that
// already deal with an item's passwords keep its pictures in step the same way.
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"

platform::Image FileManagerUtil::getThumbnailImage(const std::string& path) {
    return ThumbnailCache::getThumbnailImage(path);
}
platform::Image FileManagerUtil::getFullScreenImage(const std::string& path) {
    return ThumbnailCache::getFullScreenImage(path);
}
void FileManagerUtil::removeThumbAndScreenImage(const std::string& path) {
    ThumbnailCache::removeThumbAndScreenImage(path);
}
void FileManagerUtil::removeDirectoryThumbAndScreenImage(const std::string& folder) {
    ThumbnailCache::removeDirectoryThumbAndScreenImage(folder);
}
void FileManagerUtil::dealwithThumbnailAndScreenImage(const std::string& path, const std::string& desPath,
                                                      bool isCopy) {
    ThumbnailCache::dealwithThumbnailAndScreenImage(path, desPath, isCopy);
}
void FileManagerUtil::removeFileImageLocalCache() { ThumbnailCache::removeFileImageLocalCache(); }
