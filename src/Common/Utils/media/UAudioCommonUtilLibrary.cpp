// The photo-library side of UAudioCommonUtil: fetching and rendering library items, their cached
// thumbnails under SysThumbnail, the purges of cache files whose items are gone, and the job that
// saves files of the folder tree into the library.
#include <algorithm>
#include <filesystem>

#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/media/ImageUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/media/UPickPhotoUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

using platform::Image;
using platform::Size;
using platform::photos::PhotoLibrary;

namespace {

// Suffix that marks a cache entry for one item or album; entries without it are mirror folders.
// The purges below tell the two apart by this ending alone.
constexpr const char* kThumb = "_thumb";

// The size test comes first because the subtraction would wrap around for a string shorter than
// the suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Something (anything, a dangling link too) is at the path.
bool exists(const std::string& path) {
    // The error_code overload reports failure through `ec` instead of throwing, and the && makes
    // sure `ec` is read only after the call has filled it.
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// Looks at the thread that runs the caller, so a long loop here is stopped by cancelling its
// thread, not by a call on the job object.
bool cancelled() { return platform::Thread::current()->isCancelled(); }

platform::photos::FetchOptions mediaFetch(bool ascending) {
    platform::photos::FetchOptions o;
    o.sort = ascending ? platform::photos::FetchOptions::Sort::CreationDateAscending
                       : platform::photos::FetchOptions::Sort::CreationDateDescending;
    o.mediaTypes = {platform::photos::MediaType::Image, platform::photos::MediaType::Video};
    return o;
}

// The first read also writes: a missing value, or one that is not a date, is replaced by the
// current time and stored, so later reads return that same starting point instead of a moving
// "now".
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

std::vector<UAudioCommonUtil::LibraryAsset> UAudioCommonUtil::loadFetchResults(const LibraryAlbum* album, bool isOrder) {
    // A null `album` means the whole library, and `isOrder` true means oldest first. Without a
    // library the result is an empty list, which callers cannot tell from an empty album.
    auto lib = PhotoLibrary::shared();
    if (!lib) return {};
    return album ? lib->fetchAssetsInCollection(*album, mediaFetch(isOrder)) : lib->fetchAssets(mediaFetch(isOrder));
}

std::vector<UAudioCommonUtil::LibraryAsset> UAudioCommonUtil::getSystemALAssetsFromGroup(const LibraryAlbum& album) {
    return loadFetchResults(&album, true);
}

std::optional<UAudioCommonUtil::LibraryAsset> UAudioCommonUtil::getItemById(const std::string& identifier) {
    std::string id = identifier;
    if (id.rfind("file://", 0) == 0) id = id.substr(7);
    while (!id.empty() && id.front() == '/') id.erase(0, 1);
    auto lib = PhotoLibrary::shared();
    if (id.empty() || !lib) return std::nullopt;
    return lib->assetWithLocalIdentifier(id);
}

// Identifiers that no longer resolve are dropped, so the result can be shorter than the input and
// positions need not match. Order is kept, and an identifier given twice is looked up twice.
std::vector<UAudioCommonUtil::LibraryAsset> UAudioCommonUtil::getItemByIds(const std::vector<std::string>& identifiers) {
    std::vector<LibraryAsset> out;
    for (const auto& id : identifiers)
        if (auto a = getItemById(id)) out.push_back(std::move(*a));
    return out;
}

uint64_t UAudioCommonUtil::getPhotoFileSize(const LibraryAsset& asset) { return UPickPhotoUtil::getFileSize(asset); }

uint64_t UAudioCommonUtil::getPhotosFileSize(const std::vector<LibraryAsset>& assets) {
    uint64_t sum = 0;
    for (const auto& a : assets) sum += getPhotoFileSize(a);
    return sum;
}

// Fetches the album afresh and asks for the size of each item in turn, so the cost grows with the
// album; the sort order has no bearing on the sum.
uint64_t UAudioCommonUtil::getTotalSizeForALAssetsGroup(const LibraryAlbum& album) {
    return getPhotosFileSize(loadFetchResults(&album, false));
}

Image UAudioCommonUtil::phAssetToImage(const LibraryAsset& asset) {
    return phAssetToImage(asset, platform::photos::kImageManagerMaximumSize);
}

Image UAudioCommonUtil::phAssetToImage(const LibraryAsset& asset, Size size) {
    if (asset.localIdentifier.empty()) return {};
    Image picture;
    platform::photos::ImageRequestOptions options;
    // The request must be synchronous: the callback writes to the local `picture` by reference,
    // and the method reads it as soon as requestImage returns. With network access allowed the
    // call can block for a download, so keep it off the main thread.
    options.synchronous = true;
    options.networkAccessAllowed = true;
    platform::photos::ImageManager::defaultManager().requestImage(
        asset, size, platform::photos::ContentMode::AspectFit, options,
        [&](const Image& img, const platform::Value&) { picture = img; });
    // A size that is not positive in both directions asks for no scaling, so the delivered picture
    // is returned as it came. Otherwise it goes through resizedImage, since the requested size is
    // only a target for the image manager.
    if (!picture || size.width <= 0 || size.height <= 0) return picture;
    return ImageUtil::resizedImage(picture, size);
}

Image UAudioCommonUtil::generateThumbnailToSys(const LibraryAsset& asset) { return phAssetToImage(asset, thumbSize()); }

std::vector<std::string> UAudioCommonUtil::generateFilesForLibrary(const LibraryAlbum* album, const std::string& folder) {
    // Null has to be stopped here, because loadFetchResults would take it as the whole library and
    // export everything.
    if (!album) return {};
    FileOpertion::createDirectory(folder);
    std::vector<std::string> written;
    for (const auto& asset : loadFetchResults(album, true)) {
        // Cancellation is checked between items only. Files exported before it stay on disk and
        // are still returned, so the caller can use or remove them.
        if (cancelled()) break;
        std::string path = UPickPhotoUtil::exportAssetFromLibrary(asset, folder, nullptr, false);
        // An empty path stands for an item that was not exported; it is left out and the loop goes
        // on with the next one.
        if (!path.empty()) written.push_back(std::move(path));
    }
    return written;
}

bool UAudioCommonUtil::saveImageFromALAsset(const LibraryAsset& asset, const std::string& newPath) {
    const std::vector<uint8_t> data = UPickPhotoUtil::getImageData(asset);
    // Nothing is written when the item yields no bytes, so a file already at `newPath` is not
    // replaced by an empty one.
    if (data.empty() || newPath.empty()) return false;
    return ImageUtil::writeDataAtomically(newPath, data);
}

// ---- Library cache paths and thumbnails ----

std::string UAudioCommonUtil::getPhotoLibraryPath(const LibraryAlbum& album) {
    const std::string documents = FileUtil::documentDirectory();
    if (documents.empty()) return {};
    // A key for the cache rather than a folder that has to exist. checkSystemGroupsExists compares
    // folder names with titles sanitized in the same way, so both places must change together.
    return documents + "/" + PhotoLibrary::sanitizedFileName(album.localizedTitle);
}

namespace {
// The name of a library item below its album's pseudo path: its identifier, which no other item
// shares (two items of one album may well have the same file name), with its file's extension.
std::string libraryItemName(const UAudioCommonUtil::LibraryAsset& asset) {
    const std::string name = PhotoLibrary::sanitizedFileName(asset.localIdentifier);
    const std::string extension = FileUtil::getFileExtension(PhotoLibrary::sanitizedFileName(asset.filename));
    // checkSystemALAsetsExists builds its list of names to keep from this same form plus "_thumb";
    // if the two ever differ, the purge deletes the thumbnails of items that still exist. An item
    // without extension gets no trailing dot.
    return extension.empty() ? name : name + "." + extension;
}
}  // namespace

std::string UAudioCommonUtil::getPhotoLibraryAssetPath(const LibraryAlbum& album, const LibraryAsset& asset) {
    const std::string albumPath = getPhotoLibraryPath(album);
    if (albumPath.empty()) return {};
    return albumPath + "/" + libraryItemName(asset);
}

std::string UAudioCommonUtil::getThumbFileDirectory(const LibraryAlbum& album, bool isCreate) {
    const std::string pseudo = getPhotoLibraryPath(album);
    // An empty pseudo path is handed back as empty, so no cache location is worked out, or
    // created, for a path that names no album.
    return pseudo.empty() ? std::string() : getThumbFileForPath(pseudo, true, isCreate);
}

std::string UAudioCommonUtil::getThumbFileDirectory(const LibraryAlbum& album, const LibraryAsset& asset, bool isCreate) {
    const std::string pseudo = getPhotoLibraryAssetPath(album, asset);
    return pseudo.empty() ? std::string() : getThumbFileForPath(pseudo, true, isCreate);
}

std::string UAudioCommonUtil::getThumbFileForVideo(const std::string& fileURL) {
    std::string path = fileURL.rfind("file://", 0) == 0 ? fileURL.substr(7) : fileURL;
    return getThumbFileForPath(path, false, true);
}

// The item is rendered at full-screen size first; `path` plays no part in the rendering and is
// only handed on with the picture.
Image UAudioCommonUtil::generateScreenForPath(const std::string& path, const LibraryAsset& asset) {
    return createFullScreenFromImage(phAssetToImage(asset, getFullScreenSize()), path);
}

void UAudioCommonUtil::generateThumbnailWithAsset(const LibraryAsset& asset, const LibraryAlbum& album) {
    const std::string pseudo = getPhotoLibraryAssetPath(album, asset);
    // The cached file is looked for before anything is rendered, because rendering may have to
    // fetch the item over the network. The lookup passes false for `isCreate`, as a mere check has
    // no need to create anything. This makes repeated calls for the same item cheap.
    if (pseudo.empty() || FileUtil::isReguralFilePath(getThumbFileForPath(pseudo, true, false))) return;
    generateThumbnailForPath(pseudo, generateThumbnailToSys(asset), asset.isVideo(), true, asset.duration);
}

std::vector<UAudioCommonUtil::LibraryAsset> UAudioCommonUtil::generateThumbnailForLibraryReturnAssets(
    const LibraryAlbum& album) {
    // The list is fetched once and returned in the order the thumbnails were made, oldest first.
    // An item stays in it whether or not its thumbnail could be made.
    auto assets = loadFetchResults(&album, true);
    for (const auto& a : assets) generateThumbnailWithAsset(a, album);
    return assets;
}

void UAudioCommonUtil::generateThumbnailForGroups(const std::vector<LibraryAlbum>& albums) {
    for (const auto& album : albums) UPickPhotoUtil::posterImageToPath(album);
}

// ---- Purges ----

void UAudioCommonUtil::checkImageFileExists() {
    const std::string root = FileOpertion::getLocalThumbnailDirectory();
    const std::string documents = FileUtil::documentDirectory();
    // With either directory unknown the comparisons below would be made against paths such as
    // "/name", nearly everything would seem to be gone, and the cache would be deleted.
    if (root.empty() || documents.empty()) return;
    // Mirror folders of items that are gone.
    for (const auto& entry : FileUtil::getCurrentFilesAndFoldersFullPath(root)) {
        const std::string name = FileUtil::getFileName(entry);
        // Works on the top level only: a mirror folder "Trips" stays as long as Documents holds
        // something called "Trips". Entries ending in "_thumb" are left to the second pass, which
        // first has to strip the suffix.
        if (!endsWith(name, kThumb) && !exists(documents + "/" + name)) FileUtil::deleteFile(entry);
    }
    // Item cache folders of items that are gone, deepest first.
    std::vector<std::string> caches;
    for (const auto& entry : FileUtil::subpathsFullPathAtPath(root)) {
        if (!endsWith(FileUtil::getFileName(entry), kThumb)) continue;
        if (entry == root + "/" + kThumb) {
            FileUtil::deleteFile(entry);  // the shared folder of items outside Documents
            continue;
        }
        caches.push_back(entry);
    }
    for (auto it = caches.rbegin(); it != caches.rend(); ++it) {
        // Turns a cache entry back into the path of its item by cutting the root in front and the
        // suffix behind: with root "/c/T", "/c/T/a/b.jpg_thumb" gives "/a/b.jpg", which is then
        // looked for below Documents.
        const std::string rel = it->substr(root.size(), it->size() - root.size() - std::string(kThumb).size());
        if (!exists(documents + rel)) FileUtil::deleteFile(*it);
    }
}

void UAudioCommonUtil::checkSystemGroupsExists(const std::vector<LibraryAlbum>& albums) {
    const std::string root = FileOpertion::getSysThumbnailDirectory();
    if (root.empty()) return;
    std::set<std::string> titles;
    // `albums` has to be the complete list, since a folder whose title is not in this set is
    // removed below; an empty list clears every top-level entry.
    for (const auto& a : albums) titles.insert(PhotoLibrary::sanitizedFileName(a.localizedTitle));
    for (const auto& entry : FileUtil::getCurrentFilesAndFoldersFullPath(root)) {
        const std::string name = FileUtil::getFileName(entry);
        if (endsWith(name, kThumb)) {
            FileUtil::deleteFile(entry);  // album posters are made again on demand
        } else if (!titles.count(name)) {
            FileUtil::deleteFile(entry);
            // The poster beside the folder goes along with it, whichever of the two the listing
            // names first.
            FileUtil::deleteFile(entry + kThumb);
        }
    }
}

void UAudioCommonUtil::checkSystemALAsetsExists(const LibraryAlbum& album, const std::vector<LibraryAsset>& items) {
    // An empty list is not taken as proof that the album is empty, so the cache is left alone.
    if (items.empty()) return;
    const std::string pseudo = getPhotoLibraryPath(album);
    const std::string folder = pseudo.empty() ? std::string() : getThumbMirrorDirectory(pseudo, true);
    if (folder.empty()) return;
    std::set<std::string> names;
    // `items` has to hold the whole album, not just the part on screen: an entry in the folder
    // survives only if its name is in this set.
    for (const auto& a : items) names.insert(libraryItemName(a) + kThumb);
    for (const auto& entry : FileUtil::getCurrentFilesAndFoldersFullPath(folder)) {
        const std::string name = FileUtil::getFileName(entry);
        if (!endsWith(name, kThumb) || !names.count(name)) FileUtil::deleteFile(entry);
    }
}

// The two clear times live under separate keys, so saving one does not move the other. Each getter
// records the current time when nothing is stored yet.
platform::Date UAudioCommonUtil::getSystemCacheClearTime() { return storedDateOrNow(kClearThumbnailTimeKey); }
void UAudioCommonUtil::saveClearTime(platform::Date date) { storeDate(kClearThumbnailTimeKey, date); }
platform::Date UAudioCommonUtil::getSystemCacheClearChildTime() { return storedDateOrNow(kClearChildTimeKey); }
void UAudioCommonUtil::saveClearChildTime(platform::Date date) { storeDate(kClearChildTimeKey, date); }

// ---- The save-to-library job ----

UAudioCommonUtil::UAudioCommonUtil(std::shared_ptr<IActionProgress> target, bool isCopy)
    : target_(std::move(target)), isCopy_(isCopy) {}

// The job returned is idle: set the album with setAssetGroup, then call importFilesToLibrary,
// which does the work on the calling thread.
std::shared_ptr<UAudioCommonUtil> UAudioCommonUtil::instanse(std::shared_ptr<IActionProgress> target, bool isCopy) {
    return std::make_shared<UAudioCommonUtil>(std::move(target), isCopy);
}

void UAudioCommonUtil::importFilesToLibrary(const std::vector<std::string>& paths) {
    // Held as a local so that its destructor runs on every way out, including the early return for
    // an empty list.
    RunningFileJobs::Scope job;
    importFiles_.clear();
    isSearching_ = true;
    isSuccess_ = false;
    for (const auto& path : paths) {
        if (cancelled()) break;
        // Files found in a folder are filtered by type while they are listed. A path given
        // directly is taken as it is, and the second loop counts it as skipped if its type does
        // not fit.
        if (FileUtil::isDirectoryFilePath(path))
            FileUtil::filesInFolder(path, importFiles_, false, &supportFileTypes());
        else
            importFiles_.push_back(path);
    }
    // With nothing to import the method ends without progress or notification, and isSuccess_
    // stays false.
    if (importFiles_.empty()) return;
    if (target_) target_->setProgressTotal(double(importFiles_.size()));

    // Points into assetGroup_, so the group must not be changed while the loop runs. Null means
    // that no album was chosen.
    const LibraryAlbum* album = assetGroup_ ? &*assetGroup_ : nullptr;
    int64_t saved = 0, failed = 0, skipped = 0;
    bool stopped = false;
    for (const auto& file : importFiles_) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        if (isSupportPhotoOrVideo(file)) {
            // A file the library refuses is a failure, not a file done.
            if (UPickPhotoUtil::addAssetToGroupWithURL(file, album)) ++saved;
            else ++failed;
        } else {
            ++skipped;
        }
        // Counts a file whatever became of it, so the steps add up to the announced total unless
        // the job is cancelled.
        if (target_) target_->progressFinished(1);
    }
    // Skipped files do not spoil success: 5 files with 3 saved and 2 skipped succeed, while a
    // single failure does not. After a cancellation the three counts add up to less than the
    // total, because the flag is checked before each file.
    isSuccess_ = failed == 0 && !stopped;
    importResult_ = platform::Value(platform::Value::Dictionary{
        {"total", int64_t(importFiles_.size())}, {"saved", saved}, {"failed", failed}, {"skipped", skipped},
        {"cancelled", stopped}});
    // The result and isSuccess_ are set before the notification goes out, so an observer that
    // reads the job finds its final state.
    PZ_LOG("UAudioCommonUtil", __func__, "saved={} failed={} skipped={} cancelled={}", saved, failed, skipped, stopped);
    platform::NotificationCenter::defaultCenter().postNotification(kPhotoImportFinishedNotification, int64_t{0},
                                                                    importResult_);
}

std::shared_ptr<UAudioCommonUtil> UAudioCommonUtil::importFilesToLibrary(const std::vector<std::string>& paths,
                                                                         std::shared_ptr<IActionProgress> target) {
    return importFilesToLibrary(paths, std::move(target), std::nullopt);
}

std::shared_ptr<UAudioCommonUtil> UAudioCommonUtil::importFilesToLibrary(const std::vector<std::string>& paths,
                                                                         std::shared_ptr<IActionProgress> target,
                                                                         const std::optional<LibraryAlbum>& assetGroup) {
    auto job = instanse(std::move(target), false);
    // The album must be set before the run, which reads it once at the start of saving. The run is
    // over by the time the job is returned, so the caller receives it for its results.
    job->setAssetGroup(assetGroup);
    job->importFilesToLibrary(paths);
    return job;
}
