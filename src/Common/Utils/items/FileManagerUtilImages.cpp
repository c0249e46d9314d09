// The cache-keeping side of FileManagerUtil: thin forwards to the thumbnail cache, so callers that
// already deal with an item's passwords keep its pictures in step the same way.
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/UAudioCommonUtil.h"

platform::Image FileManagerUtil::getThumbnailImage(const std::string& path) { return UAudioCommonUtil::getThumbnailImage(path); }
platform::Image FileManagerUtil::getFullScreenImage(const std::string& path) { return UAudioCommonUtil::getFullScreenImage(path); }
void FileManagerUtil::removeThumbAndScreenImage(const std::string& path) { UAudioCommonUtil::removeThumbAndScreenImage(path); }
void FileManagerUtil::removeDirectoryThumbAndScreenImage(const std::string& folder) {
    UAudioCommonUtil::removeDirectoryThumbAndScreenImage(folder);
}
void FileManagerUtil::dealwithThumbnailAndScreenImage(const std::string& path, const std::string& desPath, bool isCopy) {
    UAudioCommonUtil::dealwithThumbnailAndScreenImage(path, desPath, isCopy);
}
void FileManagerUtil::removeFileImageLocalCache() { UAudioCommonUtil::removeFileImageLocalCache(); }
