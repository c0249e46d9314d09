// The cache-keeping side of FileManagerUtil: thin forwards to the cache's files, so callers that
// already deal with an item's passwords keep its pictures in step the same way. No picture is
// made here (ThumbnailCache makes and reads them).
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"

void FileManagerUtil::removeThumbAndScreenImage(const std::string& path) {
    ThumbnailCacheFiles::removeThumbAndScreenImage(path);
}
void FileManagerUtil::removeDirectoryThumbAndScreenImage(const std::string& folder) {
    ThumbnailCacheFiles::removeDirectoryThumbAndScreenImage(folder);
}
void FileManagerUtil::dealwithThumbnailAndScreenImage(const std::string& path, const std::string& desPath,
                                                      bool isCopy) {
    ThumbnailCacheFiles::dealwithThumbnailAndScreenImage(path, desPath, isCopy);
}
void FileManagerUtil::removeFileImageLocalCache() { ThumbnailCacheFiles::removeFileImageLocalCache(); }
