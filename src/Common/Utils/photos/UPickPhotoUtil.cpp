/*
 * Wraps the device photo library in static calls that block until they have an answer. Reads fetch
 * albums and assets as plain values, and changes run as blocks through performChangesAndWait and
 * refer to albums and assets by local identifier. An export reserves a free file name first, then
 * lets a picture or video writer fill that file, then adds the thumbnail and preview if asked.
 * Saving goes the other way: one change creates the asset and a second puts it into an album. No
 * state is kept here beyond one user-defaults flag for file dates.
 */
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <condition_variable>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/media/ImageUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

using platform::Image;
using platform::Size;
using platform::photos::ContentMode;
using platform::photos::ImageManager;
using platform::photos::ImageRequestOptions;
using platform::photos::PhotoLibrary;

namespace {
constexpr const char* kLogClass = "UPickPhotoUtil";

// The change requests for inserting and deleting take identifiers, not Asset values. Order and
// duplicates of the input are kept.
std::vector<std::string> identifiersOf(const std::vector<UPickPhotoUtil::Asset>& assets) {
    std::vector<std::string> ids;
    for (auto& a : assets) ids.push_back(a.localIdentifier);
    return ids;
}

// Removes what a failed export may have left at the path (an empty or partial file).
void removeLeftover(const std::string& path) {
    // The export is reported failed either way; a file that cannot go is logged by deleteFile.
    if (!path.empty() && FileUtil::isReguralFilePath(path)) (void)FileUtil::deleteFile(path);
}

}  // namespace

// ---- Albums ----

std::vector<UPickPhotoUtil::Album> UPickPhotoUtil::getGroups() { return getAllAlbums(); }

std::vector<UPickPhotoUtil::Album> UPickPhotoUtil::getAllAlbums() {
    auto lib = PhotoLibrary::shared();
    if (!lib) return {};
    auto user = lib->fetchTopLevelUserCollections();
    // Titles compare with ASCII letters lowered, so "beach", "Alps", "alps" come out as "Alps",
    // "alps", "beach". The stable sort leaves titles that differ only in case in the order the
    // library gave them.
    std::stable_sort(user.begin(), user.end(), [](const Album& a, const Album& b) {
        return platform::Ascii::lowered(a.localizedTitle) < platform::Ascii::lowered(b.localizedTitle);
    });
    // Every smart album (the device answers them all to the regular-album subtype).
    auto smart = lib->fetchAssetCollections(platform::photos::CollectionType::SmartAlbum);
    // Smart albums go after the sorted user albums and keep the library's order. findGroupByName
    // takes the first match, so in this list a user album wins over a smart album of the same
    // title.
    user.insert(user.end(), smart.begin(), smart.end());
    return user;
}

std::string UPickPhotoUtil::getGroupName(const Album& album) { return album.localizedTitle; }

std::optional<UPickPhotoUtil::Album> UPickPhotoUtil::findGroupByName(const std::string& name,
                                                                     const std::vector<Album>& groups) {
    const std::string wanted = platform::Ascii::lowered(name);
    // The match is returned as a copy, so it stays valid after the caller's list is gone.
    for (const auto& g : groups)
        if (platform::Ascii::lowered(getGroupName(g)) == wanted) return g;
    return std::nullopt;
}

// Matches by title, not by identifier, so the result may be another album that shares the title.
// Use isSameGroup where identity matters.
std::optional<UPickPhotoUtil::Album> UPickPhotoUtil::findGroup(const Album& album, const std::vector<Album>& groups) {
    return findGroupByName(getGroupName(album), groups);
}

bool UPickPhotoUtil::isGroupSupportAddPhoto(const Album* album) {
    return !album || isGroupPHPhotosSupportAddPhoto(album);
}

bool UPickPhotoUtil::isGroupPHPhotosSupportAddPhoto(const Album* album) {
    using platform::photos::EditOperation;
    // Either permission is enough: AddContent covers putting existing assets in, CreateContent
    // covers making new ones there.
    return !album || album->canPerformEditOperation(EditOperation::AddContent) ||
           album->canPerformEditOperation(EditOperation::CreateContent);
}

// Null never equals anything here, not even another null: two "All Photos" rows, both null, answer
// false, and a caller has to treat that case itself.
bool UPickPhotoUtil::isSameGroup(const Album* a, const Album* b) {
    return a && b && a->localIdentifier == b->localIdentifier;
}

// The title is compared exactly and only among user albums, so "Trip" does not stop "trip" from
// being made, although findGroupByName would treat the two as one.
std::optional<UPickPhotoUtil::Album> UPickPhotoUtil::createAlbum(const std::string& title) {
    auto lib = PhotoLibrary::shared();
    if (!lib) return std::nullopt;
    for (const auto& album : lib->fetchAssetCollections(platform::photos::CollectionType::Album))
        if (album.localizedTitle == title) return album;
    // The block fills in the identifier of the album to be. The album itself can be fetched only
    // after the change has gone through, hence the second lookup by identifier below.
    std::string id;
    if (!lib->performChangesAndWait([&](auto& r) { id = r.creationRequestForAssetCollectionWithTitle(title); }))
        return std::nullopt;
    return lib->collectionWithLocalIdentifier(id);
}

// ---- Assets ----

std::string UPickPhotoUtil::getALAssetName(const Asset& asset) { return asset.filename; }
std::string UPickPhotoUtil::getALAssetName(const Album& album) { return album.localizedTitle; }
// A file's name as it is stored, a backslash a character of it.
std::string UPickPhotoUtil::getALAssetName(const std::string& path) { return PathText::itemName(path); }
uint64_t UPickPhotoUtil::getFileSize(const Asset& asset) { return asset.fileSize; }
uint64_t UPickPhotoUtil::getFileSize(const std::string& path) { return FileUtil::getFileSize(path); }

std::optional<std::string> UPickPhotoUtil::getPHAssetUrl(const Asset& asset) {
    // The file path is checked as well as the type, because an asset without a file has nothing a
    // URL could point to.
    if (asset.mediaType != platform::photos::MediaType::Image || asset.filePath.empty()) return std::nullopt;
    return platform::URL::fileURLWithPath(asset.filePath).absoluteString();
}

std::optional<std::string> UPickPhotoUtil::getAssetsUrl(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return platform::URL::fileURLWithPath(path).absoluteString();
}

bool UPickPhotoUtil::isSameAsset(const Asset* a, const Asset* b) {
    return a && b && a->localIdentifier == b->localIdentifier;
}

bool UPickPhotoUtil::isKeepOriginDatetime() {
    auto value = platform::UserDefaults::standard().objectForKey(kKeepOriginTimeKey);
    // A missing value, or one that is not a number, counts as false, so the creation date is kept
    // only after the setting has been turned on.
    return value && value->isNumber() && value->boolValue();
}

void UPickPhotoUtil::saveKeepOriginDatetime(bool keep) {
    platform::UserDefaults::standard().setBool(keep, kKeepOriginTimeKey);
    platform::UserDefaults::resetStandardUserDefaults();
}

// ---- Pictures ----

Image UPickPhotoUtil::imageFromALAsset(const Asset& asset) { return PhotoLibraryUtil::phAssetToImage(asset); }

Image UPickPhotoUtil::CreateFullScreenFromALAsset(const Asset& asset) {
    const auto screen = platform::Device::screenPixels();
    return PhotoLibraryUtil::phAssetToImage(asset, platform::Size{screen.width, screen.height});
}

std::vector<uint8_t> UPickPhotoUtil::getImageData(const Asset& asset) {
    std::vector<uint8_t> out;
    ImageRequestOptions options;
    // With a synchronous request the handler has run before requestImageData returns. That is what
    // makes it valid for the handler to write to the local `out` by reference; an asynchronous
    // request would need shared state, as in videoPHAssetURLToFile.
    options.synchronous = true;
    // Lets the library download an original that is not on the device, so this call can last as
    // long as the download.
    options.networkAccessAllowed = true;
    ImageManager::defaultManager().requestImageData(
        asset, options,
        [&](const std::vector<uint8_t>& data, const std::string&, const platform::Value&) { out = data; });
    return out;
}

std::vector<uint8_t> UPickPhotoUtil::getImageData(const std::string& path) {
    auto data = FileUtil::readFileData(path, UINT64_MAX);
    // A failed read and an empty file both give an empty vector; the caller cannot tell them
    // apart.
    return data ? *data : std::vector<uint8_t>();
}

Image UPickPhotoUtil::posterImage(const Album* album) { return posterImage(album, ThumbnailCache::thumbSize()); }

Image UPickPhotoUtil::posterImage(const Album* album, Size size) {
    auto lib = PhotoLibrary::shared();
    if (!lib) return {};
    platform::photos::FetchOptions first;
    // Only the first item is needed, so the fetch stops at one instead of listing the whole album
    // or library.
    first.fetchLimit = 1;
    auto items = album ? lib->fetchAssetsInCollection(*album, first) : lib->fetchAssets(first);
    // An empty album still gets a placeholder to show, while an empty library (null album) gives a
    // null image.
    if (items.empty()) return album ? ThumbnailCache::getDefaultImage(true) : Image();
    Image picture;
    ImageRequestOptions options;
    options.synchronous = true;
    options.networkAccessAllowed = true;
    ImageManager::defaultManager().requestImage(items.front(), size, ContentMode::AspectFill, options,
                                                [&](const Image& img, const platform::Value&) { picture = img; });
    // AspectFill covers the target instead of matching it: a 4000 by 3000 picture asked for at 200
    // by 200 may come back about 267 by 200. The extra resize brings it to the requested size. A
    // null picture is not passed on to it.
    return picture ? ImageUtil::resizedImage(picture, size) : Image();
}

std::string UPickPhotoUtil::posterImageToPath(const Album& album) {
    return posterImageToPath(album, posterImage(&album));
}

// The pseudo path is the key under which the thumbnail is stored, and getThumbFileForLibrary looks
// it up by the same key, so both must go on using getPhotoLibraryPath. The path is returned
// whatever became of the thumbnail; an empty answer means only that the album has no pseudo path.
std::string UPickPhotoUtil::posterImageToPath(const Album& album, const Image& poster) {
    const std::string pseudo = PhotoLibraryUtil::getPhotoLibraryPath(album);
    if (pseudo.empty()) return {};
    ThumbnailCache::generateThumbnailForPath(pseudo, poster, false, true, 0);
    return pseudo;
}

std::string UPickPhotoUtil::getThumbFileForLibrary(const Album& album) {
    const std::string pseudo = PhotoLibraryUtil::getPhotoLibraryPath(album);
    return pseudo.empty() ? std::string() : ThumbnailCache::getThumbFileForPath(pseudo, true, true);
}

// ---- Export ----

std::string UPickPhotoUtil::exportAssetFromLibrary(const Asset& asset, const std::string& desPath,
                                                   IActionProgress* delegate, bool isGenerateFullScreenImage) {
    // The name comes from whoever made the asset: it is made safe before it names a file.
    const std::string fileName = PhotoLibrary::sanitizedFileName(asset.filename);
    const std::string name = FileUtil::getFileNameNoExtension(fileName);
    std::string extension = FileUtil::getFileExtension(fileName);
    // A video has no import format and keeps its own extension. For a picture the extension must
    // agree with the writer chosen below: with the JPEG format "IMG_1.png" is written as
    // "IMG_1.jpg", and with a format that is neither JPEG nor PNG it keeps "png".
    const std::string format = asset.isVideo() ? std::string() : ImageSettings::getImageFormatForImport();
    if (format == ImageSettings::jpgFormat()) extension = "jpg";
    else if (format == ImageSettings::pngFormat()) extension = "png";
    // The free name is taken at once, so that another export of a same-named item at the same
    // moment takes the next one; the writers below replace the empty file when they are done.
    const std::string path = FileUtil::createFreeFile(desPath, name, extension);
    if (path.empty()) return {};

    if (asset.isVideo()) {
        // A complete copy is kept even when the thread was cancelled meanwhile: what counts is the
        // file there, not the answer.
        (void)videoPHAssetURLToFile(asset, path, delegate);
        // A failed copy has already removed the reserved file, so a missing file is the sign of
        // failure.
        if (!FileUtil::isReguralFilePath(path)) return {};
        // After a cancellation the copied video is still reported, but the work for its thumbnail
        // and preview is skipped.
        if (!isGenerateFullScreenImage || platform::Thread::current()->isCancelled()) return path;
        if (Image thumb = PhotoLibraryUtil::generateThumbnailToSys(asset))
            ThumbnailCache::generateThumbnailForPath(path, thumb, true, false, asset.duration);
    } else {
        // Progress advances by the asset's size before the writing starts, so a picture that then
        // fails has been counted too.
        if (delegate) {
            delegate->updateTitle(name);
            delegate->progressFinished(asset.fileSize);
        }
        bool written;
        if (format == ImageSettings::jpgFormat()) written = assetToJpgFile(asset, path);
        else if (format == ImageSettings::pngFormat()) written = assetToPngFile(asset, path);
        else written = PhotoLibraryUtil::saveImageFromALAsset(asset, path);
        // The JPEG and PNG writers clean up after themselves, and the second removal then finds no
        // file and does nothing. It is needed for saveImageFromALAsset, as the reserved empty file
        // would otherwise stay in the folder under a picture's name.
        if (!written) {
            removeLeftover(path);
            PZ_LOG_WARN(kLogClass, __func__, "nothing written for {}", asset.localIdentifier);
            return {};
        }
        if (isGenerateFullScreenImage)
            if (Image thumb = PhotoLibraryUtil::generateThumbnailToSys(asset))
                ThumbnailCache::generateThumbnailForPath(path, thumb, false, false, 0);
    }
    if (isGenerateFullScreenImage) PhotoLibraryUtil::generateScreenForPath(path, asset);
    return path;
}

std::vector<std::string> UPickPhotoUtil::exportAssetsFromLibrary(const std::vector<Asset>& assets,
                                                                 const std::string& desPath, IActionProgress* delegate,
                                                                 bool isGenerateFullScreenImage) {
    RunningFileJobs::Scope job;
    std::vector<std::string> written;
    for (const auto& asset : assets) {
        // Cancellation is looked at between assets, so paths already written are still returned.
        if (platform::Thread::current()->isCancelled()) break;
        std::string path = exportAssetFromLibrary(asset, desPath, delegate, isGenerateFullScreenImage);
        // Failed assets are left out and the batch goes on. With three assets of which the second
        // fails, two paths come back, so positions in the result do not line up with the input.
        if (!path.empty()) written.push_back(std::move(path));
    }
    return written;
}

bool UPickPhotoUtil::assetToJpgFile(const Asset& asset, const std::string& path) {
    Image full = PhotoLibraryUtil::phAssetToImage(asset);
    // The size is checked because in an export the path already holds the reserved empty file: its
    // presence proves nothing, only its content does. On failure a regular file at the path is
    // removed, even one that was there before the call.
    if (!full || !ThumbnailCache::createJpegImageFileToPath100(path, full) || FileUtil::getFileSize(path) == 0) {
        removeLeftover(path);
        return false;
    }
    return true;
}

// Follows the same steps and the same failure rule as assetToJpgFile; a change to one usually
// belongs in the other.
bool UPickPhotoUtil::assetToPngFile(const Asset& asset, const std::string& path) {
    Image full = PhotoLibraryUtil::phAssetToImage(asset);
    if (!full || !ThumbnailCache::createPngImageFileToPath(path, full) || FileUtil::getFileSize(path) == 0) {
        removeLeftover(path);
        return false;
    }
    return true;
}

bool UPickPhotoUtil::videoPHAssetURLToFile(const Asset& asset, const std::string& desPath, IActionProgress*) {
    if (asset.localIdentifier.empty() || !asset.isVideo() || desPath.empty()) return false;
    struct Slot {
        platform::Mutex m;
        bool done PZ_GUARDED_BY(m) = false;
        bool copied PZ_GUARDED_BY(m) = false;
    };
    // The handler may run on another thread and shares ownership of the slot. The waiting side can
    // see `done` and return while the handler is still letting go of the mutex, so the mutex must
    // not live on this function's stack.
    auto slot = std::make_shared<Slot>();
    // Read once before the request, so changing the setting during the copy does not affect this
    // file.
    const bool keepTime = isKeepOriginDatetime();
    ImageManager::defaultManager().requestVideoFile(
        asset, [slot, desPath, asset, keepTime](const std::string& source, const platform::Value&) {
            // FileUtil::copyFile leaves no partial destination behind when it fails.
            bool ok = !source.empty() && FileUtil::copyFile(source, desPath, true, false, nullptr);
            // The copy is whole without its date; setFileModifiedDate logs a refusal.
            if (ok && keepTime) (void)FileUtil::setFileModifiedDate(asset.creationDate, asset.creationDate, desPath);
            if (ok) PZ_LOG(kLogClass, "videoPHAssetURLToFile", "{} Copied correctly", desPath);
            // Both flags are set under one lock and only after the copy and its date are finished,
            // so whoever sees `done` also sees the final `copied` and a complete file.
            platform::MutexLock lock(slot->m);
            slot->copied = ok;
            slot->done = true;
        });
    // The caller's run loop keeps turning while the library answers.
    bool cancelled = false;
    auto& loop = platform::RunLoop::current();
    for (;;) {
        {
            // The lock is dropped before the run loop turns. If the handler were delivered by that
            // loop while the lock was held, it would wait for a mutex its own thread holds.
            platform::MutexLock lock(slot->m);
            if (slot->done) break;
        }
        loop.runOnce(0.01);
        // Cancellation is only remembered and does not end the wait. Returning early would let the
        // handler write to the destination after the caller had moved on.
        cancelled = cancelled || platform::Thread::current()->isCancelled();
    }
    platform::MutexLock lock(slot->m);
    if (!slot->copied) removeLeftover(desPath);
    // A copy that finished despite a cancellation answers false but leaves its file in place,
    // which is why exportAssetFromLibrary looks at the file and ignores this answer.
    return slot->copied && !cancelled;
}

// An explicit name wins. Otherwise text containing "://" is read as a URL and anything else as a
// path. The result is sanitized because it is joined to the folder as a single component. The file
// itself is not created here.
std::string UPickPhotoUtil::createLibraryTempPath(const std::string& urlOrPath, const std::string& name) {
    std::string fileName = name;
    if (fileName.empty())
        fileName = urlOrPath.find("://") != std::string::npos ? URLUtil::getUrlFileName(urlOrPath)
                                                              : FileUtil::getFileName(urlOrPath);
    const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
    if (folder.empty()) return {};
    return folder + "/" + PhotoLibrary::sanitizedFileName(fileName);
}

// Only the folder of `path` is used. For "/t/x.jpg" and an asset named "IMG_1.png" the file lands
// in "/t" under the asset's name, so callers must go on with the returned path and not the one
// they passed.
std::string UPickPhotoUtil::createFileFromLibraryURL(const std::string& identifier, const std::string& path) {
    auto asset = PhotoLibraryUtil::getItemById(identifier);
    if (!asset) return {};
    return exportAssetFromLibrary(*asset, FileUtil::getFileDirectory(path), nullptr, false);
}

std::string UPickPhotoUtil::createFileFromLibraryURLTemp(const std::string& identifier, const std::string& filename) {
    return createFileFromLibraryURL(identifier, createLibraryTempPath(identifier, filename));
}

// ---- Saving ----

namespace {

std::optional<std::vector<UPickPhotoUtil::Asset>> createAndAdd(
    const std::function<std::string(platform::photos::ChangeRequest&)>& create, const UPickPhotoUtil::Album* album) {
    auto lib = PhotoLibrary::shared();
    if (!lib) return std::nullopt;
    std::string id;
    platform::Error error;
    // Creating the asset and adding it to the album are separate changes, so a refused album
    // cannot undo the saved asset. An empty identifier counts as a refusal even when the change
    // itself went through, since the asset could not be fetched without it.
    if (!lib->performChangesAndWait([&](auto& r) { id = create(r); }, &error) || id.empty()) {
        PZ_LOG_WARN(kLogClass, "addAssetToGroupWithURL", "refused: {}", error.code);
        return std::nullopt;
    }
    auto assets = lib->fetchAssetsWithLocalIdentifiers({id});
    // The asset is saved either way: a smart album takes no content (it shows what its rule
    // selects), and a user album may have gone meanwhile.
    if (album && !UPickPhotoUtil::addAssetToCustomAlbum(assets, album))
        PZ_LOG_WARN(kLogClass, "addAssetToGroupWithURL", "saved, but not put into the album {}", album->localizedTitle);
    return assets;
}

}  // namespace

std::optional<std::vector<UPickPhotoUtil::Asset>> UPickPhotoUtil::addAssetToGroupWithURL(const std::string& filePath,
                                                                                         const Album* album) {
    if (filePath.empty()) return std::nullopt;
    const bool video = UAudioCommonUtil::isVideo(filePath);
    PZ_LOG(kLogClass, __func__, "{} {}", video ? "video" : "picture", filePath);
    return createAndAdd(
        [&](platform::photos::ChangeRequest& r) {
            // Pictures and videos need different creation requests; the kind was decided from the
            // path before the change began.
            return video ? r.creationRequestForAssetFromVideoAtFileURL(filePath)
                         : r.creationRequestForAssetFromImageAtFileURL(filePath);
        },
        album);
}

std::optional<std::vector<UPickPhotoUtil::Asset>> UPickPhotoUtil::addAssetToGroupWithURL(const Image& image,
                                                                                         const Album* album) {
    if (!image) return std::nullopt;
    return createAndAdd([&](platform::photos::ChangeRequest& r) { return r.creationRequestForAssetFromImage(image); },
                        album);
}

std::optional<std::vector<UPickPhotoUtil::Asset>> UPickPhotoUtil::addAssetToGroupWithURL(const Asset& asset,
                                                                                         const Album* album) {
    // The asset is in the library already, so without an album there is nothing to do. Unlike in
    // the other two overloads, an empty answer is no sign of failure here: no asset is ever
    // created.
    if (album && !addAssetToCustomAlbum({asset}, album))
        PZ_LOG_WARN(kLogClass, __func__, "not put into the album {}", album->localizedTitle);
    return std::nullopt;
}

bool UPickPhotoUtil::addAssetToCustomAlbum(const std::vector<Asset>& assets, const Album* album) {
    auto lib = PhotoLibrary::shared();
    // Null stands for the whole library elsewhere, but there is no album to insert into, so it
    // answers false.
    if (!album || !lib) return false;
    return lib->performChangesAndWait([&](auto& r) { r.insertAssets(album->localIdentifier, identifiersOf(assets)); });
}

// ---- Deleting ----

bool UPickPhotoUtil::deleteAssets(const std::vector<Asset>& assets) {
    auto lib = PhotoLibrary::shared();
    // An empty list answers false without starting a change, so the user is not asked to confirm
    // deleting nothing.
    if (assets.empty() || !lib) return false;
    return lib->performChangesAndWait([&](auto& r) { r.deleteAssets(identifiersOf(assets)); });
}

// Each call is a change of its own with its own confirmation; for several assets pass them to
// deleteAssets together.
bool UPickPhotoUtil::deleteAsset(const Asset& asset) { return deleteAssets({asset}); }
