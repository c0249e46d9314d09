/*
 * Fetches and renders library items, names and fills their thumbnail cache, and purges cache
 * entries that no longer have an item. Caching rests on pseudo paths: an album or asset is turned
 * into a path below Documents, and ThumbnailCache maps that path to the real cache file. The
 * purges go the other way, from names found in the cache back to items, so both directions must
 * build names with the same helpers and the same "_thumb" suffix. Rendering is synchronous and
 * runs on the caller's thread. The two purge times are kept in the user defaults.
 */
#include "Common/Utils/photos/PhotoLibraryUtil.h"

#include <algorithm>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/ImageUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

using platform::Image;
using platform::Size;
using platform::photos::PhotoLibrary;

namespace {
constexpr const char* kLogClass = "PhotoLibraryUtil";
constexpr const char* kThumb = "_thumb";

// The length test comes first because the subtraction is unsigned and would wrap for a shorter
// name, such as "a.jpg" against "_thumb".
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Something (anything, a dangling link too) is at the path.
bool cancelled() { return platform::Thread::current()->isCancelled(); }

// Listing and counting both take their media types from here, so a count agrees with the list it
// belongs to.
platform::photos::FetchOptions mediaFetch(bool ascending) {
    platform::photos::FetchOptions o;
    o.sort = ascending ? platform::photos::FetchOptions::Sort::CreationDateAscending
                       : platform::photos::FetchOptions::Sort::CreationDateDescending;
    o.mediaTypes = {platform::photos::MediaType::Image, platform::photos::MediaType::Video};
    return o;
}

// The first call stores the present time, so later calls answer that same moment and an interval
// can be measured from it. A stored value that is not a date counts as missing and is overwritten.
platform::Date storedDateOrNow(const char* key) {
    auto& defaults = platform::UserDefaults::standard();
    if (auto v = defaults.objectForKey(key); v && v->isDate()) return *v->asDate();
    const platform::Date now = platform::Date::now();
    defaults.setObject(platform::Value(now), key);
    platform::UserDefaults::resetStandardUserDefaults();
    return now;
}

void storeDate(const char* key, platform::Date date) {
    platform::UserDefaults::standard().setObject(platform::Value(date), key);
    platform::UserDefaults::resetStandardUserDefaults();
}

}  // namespace

// ---- Fetching and rendering ----

std::vector<PhotoLibraryUtil::LibraryAsset> PhotoLibraryUtil::loadFetchResults(const LibraryAlbum* album,
                                                                               bool isOrder) {
    PZ_LOG_DEBUG(kLogClass, __func__, "{} {}", album ? album->localIdentifier : "library", platform::threadPlaceText());
    auto lib = PhotoLibrary::shared();
    if (!lib) return {};
    return album ? lib->fetchAssetsInCollection(*album, mediaFetch(isOrder)) : lib->fetchAssets(mediaFetch(isOrder));
}

size_t PhotoLibraryUtil::countAndNewest(const LibraryAlbum* album, std::optional<LibraryAsset>* newest) {
    PZ_LOG_DEBUG(kLogClass, __func__, "{} {}", album ? album->localIdentifier : "library", platform::threadPlaceText());
    // Cleared before the library is asked for, so the caller is not left with an old asset when
    // there is no library or no item.
    if (newest) newest->reset();
    auto lib = PhotoLibrary::shared();
    if (!lib) return 0;
    platform::photos::FetchOptions first = mediaFetch(false);
    if (newest) {
        // With the newest first, a limit of one makes the front item the newest. The count below
        // is given the media types alone, so this limit does not reach it.
        first.fetchLimit = 1;
        const auto found = album ? lib->fetchAssetsInCollection(*album, first) : lib->fetchAssets(first);
        if (!found.empty()) *newest = found.front();
    }
    return lib->countOfAssets(album, first.mediaTypes);
}

std::vector<PhotoLibraryUtil::LibraryAsset> PhotoLibraryUtil::getSystemALAssetsFromGroup(const LibraryAlbum& album) {
    return loadFetchResults(&album, true);
}

std::optional<PhotoLibraryUtil::LibraryAsset> PhotoLibraryUtil::getItemById(const std::string& identifier) {
    std::string id = identifier;
    if (id.rfind("file://", 0) == 0) id = id.substr(7);
    while (!id.empty() && id.front() == '/') id.erase(0, 1);
    auto lib = PhotoLibrary::shared();
    if (id.empty() || !lib) return std::nullopt;
    return lib->assetWithLocalIdentifier(id);
}

// Keeps the given order and any duplicates but drops unknown identifiers, so the result can be
// shorter and its positions need not match the input.
std::vector<PhotoLibraryUtil::LibraryAsset> PhotoLibraryUtil::getItemByIds(
    const std::vector<std::string>& identifiers) {
    std::vector<LibraryAsset> out;
    for (const auto& id : identifiers)
        if (auto a = getItemById(id)) out.push_back(std::move(*a));
    return out;
}

uint64_t PhotoLibraryUtil::getPhotoFileSize(const LibraryAsset& asset) { return UPickPhotoUtil::getFileSize(asset); }

uint64_t PhotoLibraryUtil::getPhotosFileSize(const std::vector<LibraryAsset>& assets) {
    uint64_t sum = 0;
    for (const auto& a : assets) sum += getPhotoFileSize(a);
    return sum;
}

uint64_t PhotoLibraryUtil::getTotalSizeForALAssetsGroup(const LibraryAlbum& album) {
    // The order is of no matter to a sum.
    return getPhotosFileSize(loadFetchResults(&album, false));
}

Image PhotoLibraryUtil::phAssetToImage(const LibraryAsset& asset) {
    return phAssetToImage(asset, platform::photos::kImageManagerMaximumSize);
}

Image PhotoLibraryUtil::phAssetToImage(const LibraryAsset& asset, Size size) {
    if (asset.localIdentifier.empty()) return {};
    Image picture;
    platform::photos::ImageRequestOptions options;
    // The handler writes to a local variable by reference, so it has to run before requestImage
    // returns; an asynchronous request would return an empty picture and write to a dead variable
    // later.
    options.synchronous = true;
    options.networkAccessAllowed = true;
    platform::photos::ImageManager::defaultManager().requestImage(
        asset, size, platform::photos::ContentMode::AspectFit, options,
        [&](const Image& img, const platform::Value&) { picture = img; });
    // A failed request gives the null image. A size without positive sides cannot be a target for
    // resizing, so the picture is then returned as delivered.
    if (!picture || size.width <= 0 || size.height <= 0) return picture;
    return ImageUtil::resizedImage(picture, size);
}

Image PhotoLibraryUtil::generateThumbnailToSys(const LibraryAsset& asset) {
    return phAssetToImage(asset, ThumbnailCache::thumbSize());
}

std::vector<std::string> PhotoLibraryUtil::generateFilesForLibrary(const LibraryAlbum* album,
                                                                   const std::string& folder) {
    // Null gives nothing here, unlike in loadFetchResults, where it stands for the whole library.
    if (!album) return {};
    FileOpertion::createDirectory(folder);
    std::vector<std::string> written;
    for (const auto& asset : loadFetchResults(album, true)) {
        // A cancel takes effect between assets; the files exported up to then stay and are
        // returned.
        if (cancelled()) break;
        std::string path = UPickPhotoUtil::exportAssetFromLibrary(asset, folder, nullptr, false);
        // An empty path means that the export gave no file; the asset is left out and the run goes
        // on.
        if (!path.empty()) written.push_back(std::move(path));
    }
    return written;
}

bool PhotoLibraryUtil::saveImageFromALAsset(const LibraryAsset& asset, const std::string& newPath) {
    const std::vector<uint8_t> data = UPickPhotoUtil::getImageData(asset);
    if (data.empty() || newPath.empty()) return false;
    return ImageUtil::writeDataAtomically(newPath, data);
}

// ---- Library cache paths and thumbnails ----

std::string PhotoLibraryUtil::getPhotoLibraryPath(const LibraryAlbum& album) {
    // Albums whose titles become the same safe name share one pseudo path, and with it their cache
    // folder. An empty answer means there is no Documents folder, and the callers here pass that
    // on or stop.
    const std::string documents = FileUtil::documentDirectory();
    if (documents.empty()) return {};
    return documents + "/" + PhotoLibrary::sanitizedFileName(album.localizedTitle);
}

namespace {
// The name of a library item below its album's pseudo path: its identifier, which no other item
// shares (two items of one album may well have the same file name), with its file's extension.
std::string libraryItemName(const PhotoLibraryUtil::LibraryAsset& asset) {
    const std::string name = PhotoLibrary::sanitizedFileName(asset.localIdentifier);
    const std::string extension = FileUtil::getFileExtension(PhotoLibrary::sanitizedFileName(asset.filename));
    // Without an extension the dot is left out too: "ID" and "jpg" give "ID.jpg", "ID" alone stays
    // "ID".
    return extension.empty() ? name : name + "." + extension;
}
}  // namespace

std::string PhotoLibraryUtil::getPhotoLibraryAssetPath(const LibraryAlbum& album, const LibraryAsset& asset) {
    const std::string albumPath = getPhotoLibraryPath(album);
    if (albumPath.empty()) return {};
    return albumPath + "/" + libraryItemName(asset);
}

std::string PhotoLibraryUtil::getThumbFileDirectory(const LibraryAlbum& album, bool isCreate) {
    const std::string pseudo = getPhotoLibraryPath(album);
    return pseudo.empty() ? std::string() : ThumbnailCache::getThumbFileForPath(pseudo, true, isCreate);
}

std::string PhotoLibraryUtil::getThumbFileDirectory(const LibraryAlbum& album, const LibraryAsset& asset,
                                                    bool isCreate) {
    const std::string pseudo = getPhotoLibraryAssetPath(album, asset);
    return pseudo.empty() ? std::string() : ThumbnailCache::getThumbFileForPath(pseudo, true, isCreate);
}

std::string PhotoLibraryUtil::getThumbFileForVideo(const std::string& fileURL) {
    std::string path = fileURL.rfind("file://", 0) == 0 ? fileURL.substr(7) : fileURL;
    // The second argument is false because this is the path of a real file, not a pseudo path of
    // the library.
    return ThumbnailCache::getThumbFileForPath(path, false, true);
}

Image PhotoLibraryUtil::generateScreenForPath(const std::string& path, const LibraryAsset& asset) {
    return ThumbnailCache::createFullScreenFromImage(phAssetToImage(asset, ThumbnailCache::getFullScreenSize()), path);
}

void PhotoLibraryUtil::generateThumbnailWithAsset(const LibraryAsset& asset, const LibraryAlbum& album) {
    const std::string pseudo = getPhotoLibraryAssetPath(album, asset);
    // The lookup passes false so that the mere test creates no folder. A thumbnail already there
    // is kept, even if the asset has changed since; its cache file must be removed before a new
    // one is made.
    if (pseudo.empty() || FileUtil::isReguralFilePath(ThumbnailCache::getThumbFileForPath(pseudo, true, false))) return;
    ThumbnailCache::generateThumbnailForPath(pseudo, generateThumbnailToSys(asset), asset.isVideo(), true,
                                             asset.duration);
}

std::vector<PhotoLibraryUtil::LibraryAsset> PhotoLibraryUtil::generateThumbnailForLibraryReturnAssets(
    const LibraryAlbum& album) {
    auto assets = loadFetchResults(&album, true);
    // Items with a thumbnail cost only the lookup, so a repeated call renders just those that lack
    // one.
    for (const auto& a : assets) generateThumbnailWithAsset(a, album);
    return assets;
}

void PhotoLibraryUtil::generateThumbnailForGroups(const std::vector<LibraryAlbum>& albums) {
    for (const auto& album : albums) UPickPhotoUtil::posterImageToPath(album);
}

// ---- Purges ----

void PhotoLibraryUtil::checkImageFileExists() {
    const std::string root = FileOpertion::getLocalThumbnailDirectory();
    const std::string documents = FileUtil::documentDirectory();
    // Both roots are needed: with an empty Documents path the tests below would look at the root
    // of the file system and take live items for missing.
    if (root.empty() || documents.empty()) return;
    // Mirror folders of items that are gone.
    for (const auto& entry : FileUtil::getCurrentFilesAndFoldersFullPath(root)) {
        // This pass looks at the top level only and leaves "_thumb" entries to the second pass,
        // since their names match an item only once the suffix is cut off.
        const std::string name = FileUtil::getFileName(entry);
        if (!endsWith(name, kThumb) && !platform::FileStatus::exists(documents + "/" + name))
            FileUtil::removeScratch(entry);
    }
    // Item cache folders of items that are gone, deepest first.
    std::vector<std::string> caches;
    for (const auto& entry : FileUtil::subpathsFullPathAtPath(root)) {
        if (!endsWith(FileUtil::getFileName(entry), kThumb)) continue;
        if (entry == root + "/" + kThumb) {
            FileUtil::removeScratch(entry);  // the shared folder of items outside Documents
            continue;
        }
        caches.push_back(entry);
    }
    for (auto it = caches.rbegin(); it != caches.rend(); ++it) {
        // Cuts the root from the front and the suffix from the end. With root "/c/T", the entry
        // "/c/T/Trip/a.jpg_thumb" has 21 characters; 21 - 4 - 6 leaves 11, "/Trip/a.jpg", which is
        // then looked for below Documents.
        const std::string rel = it->substr(root.size(), it->size() - root.size() - std::string(kThumb).size());
        if (!platform::FileStatus::exists(documents + rel)) FileUtil::removeScratch(*it);
    }
}

void PhotoLibraryUtil::checkSystemGroupsExists(const std::vector<LibraryAlbum>& albums) {
    const std::string root = FileOpertion::getSysThumbnailDirectory();
    if (root.empty()) return;
    std::set<std::string> titles;
    // Titles are made safe just as in getPhotoLibraryPath; raw titles would not match the folder
    // names, and caches of living albums would go. The list must hold all albums: an empty one
    // clears the whole folder.
    for (const auto& a : albums) titles.insert(PhotoLibrary::sanitizedFileName(a.localizedTitle));
    for (const auto& entry : FileUtil::getCurrentFilesAndFoldersFullPath(root)) {
        const std::string name = FileUtil::getFileName(entry);
        if (endsWith(name, kThumb)) {
            FileUtil::removeScratch(entry);  // album posters are made again on demand
        } else if (!titles.count(name)) {
            // For a vanished album "Trip" both "Trip", with its items' thumbnails, and the poster
            // "Trip_thumb" go.
            FileUtil::removeScratch(entry);
            FileUtil::removeScratch(entry + kThumb);
        }
    }
}

void PhotoLibraryUtil::checkSystemALAsetsExists(const LibraryAlbum& album, const std::vector<LibraryAsset>& items) {
    // An empty list removes nothing, so a fetch that came back empty does not wipe the album's
    // cache. Any other list must be complete, as thumbnails of items not in it are removed.
    if (items.empty()) return;
    const std::string pseudo = getPhotoLibraryPath(album);
    const std::string folder = pseudo.empty() ? std::string() : ThumbnailCache::getThumbMirrorDirectory(pseudo, true);
    if (folder.empty()) return;
    std::set<std::string> names;
    // An item "ID.jpg" is expected as "ID.jpg_thumb"; libraryItemName is shared with
    // getPhotoLibraryAssetPath so that the names agree.
    for (const auto& a : items) names.insert(libraryItemName(a) + kThumb);
    for (const auto& entry : FileUtil::getCurrentFilesAndFoldersFullPath(folder)) {
        const std::string name = FileUtil::getFileName(entry);
        if (!endsWith(name, kThumb) || !names.count(name)) FileUtil::removeScratch(entry);
    }
}

// The two purge times have keys of their own, so saving one leaves the other as it was.
platform::Date PhotoLibraryUtil::getSystemCacheClearTime() { return storedDateOrNow(kClearThumbnailTimeKey); }
void PhotoLibraryUtil::saveClearTime(platform::Date date) { storeDate(kClearThumbnailTimeKey, date); }
platform::Date PhotoLibraryUtil::getSystemCacheClearChildTime() { return storedDateOrNow(kClearChildTimeKey); }
void PhotoLibraryUtil::saveClearChildTime(platform::Date date) { storeDate(kClearChildTimeKey, date); }
