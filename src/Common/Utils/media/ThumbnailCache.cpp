#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "platform/foundation/Ascii.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/media/ImageUtil.h"
#include "Common/Utils/media/UAudioUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/FileOpertion.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/DecodeService.h"
#include "platform/graphics/Image.h"
#include "platform/video/VideoAsset.h"

namespace fs = std::filesystem;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kLogClass = "ThumbnailCache";

std::string lowerExtension(const std::string& path) {
    std::string ext = FileUtil::getFileExtension(path);
    return platform::Ascii::lowered(ext);
}

bool exists(const std::string& path) { return platform::FileStatus::exists(path); }

uintmax_t byteSize(const std::string& path) { return platform::FileStatus::fileSize(path).value_or(0); }

// Media entries of a folder by name: what the folder loops walk.
std::vector<fs::directory_entry> sortedEntries(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

bool isRealDirectory(const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_directory(ec) && !e.is_symlink(ec);
}

bool isCancelled() {
    auto t = platform::Thread::current();
    return t && t->isCancelled();
}

bool isAbandoned() {
    auto t = platform::Thread::current();
    return t && t->isAbandoned();
}

// The file's picture fitted into the screen as the fit-without-enlarging rule says, decoded with
// shrink-on-load; null when the file cannot be decoded.
Image screenPictureOfFile(const std::string& path) {
    const auto size = Image::pixelSizeOfFile(path);
    if (!size || size->width <= 0 || size->height <= 0) return {};
    const Size box = ThumbnailCache::getFullScreenSize();
    Size target = *size;
    const bool keep = std::min(box.width, box.height) >= std::max(size->width, size->height) || *size == box ||
                      (size->width == box.height && size->height == box.width);
    if (!keep) {
        auto fitted = UIImageCategory::newSizeForPictureSize(*size, UIImageCategory::kContentModeScaleAspectFit, box);
        if (!fitted || fitted->width <= 0 || fitted->height <= 0) return {};
        target = *fitted;
    }
    const int w = int(target.width), h = int(target.height);
    Image img = Image::thumbnailOfFile(path, w, h, Image::ThumbnailMode::FitDown);
    // The reduction rounds on its own; the fitted size is exact.
    if (img && (img.pixelWidth() != w || img.pixelHeight() != h)) img = img.drawnInto(w, h, Rect(0, 0, w, h));
    return img;
}

Image placeholderOr(const Image& img, bool isFolder = false) {
    return img ? img : ThumbnailCache::getDefaultImage(isFolder);
}

// Whether what was made of a decode that gave no picture (its placeholder) may stand in the cache
// for the file, so that the file is not read again: only when the file itself was at fault. A
// decode that could not run (no helper), was ended from outside or was stopped with its job says
// nothing of the file: its placeholder is shown, not kept, and the next request reads the file again.
bool mayKeep(const Image& decoded) { return decoded || !platform::DecodeService::lastFailureWasNotTheFiles(); }

// Writes a picture of the thumbnail cache. The cache is made again whenever a file is missing or
// empty, so it is not flushed to disk: a flush per file would cost more than making the picture.
bool writeCachePicture(const std::string& path, const Image& img) {
    if (path.empty() || !img) return false;
    // A job whose owner waits for it to end has its decodes stopped midway (Image): what it would
    // write now, the placeholder of a picture it did not finish reading, would stand for the file
    // until the cache is cleared. The next request makes it.
    if (isAbandoned()) return false;
    return platform::AtomicFile::write(path, img.jpegData(0.8), nullptr, 0644, platform::AtomicFile::Durability::Cache);
}

bool writeCacheData(const std::string& path, const std::vector<uint8_t>& data) {
    return !path.empty() &&
           platform::AtomicFile::write(path, data, nullptr, 0644, platform::AtomicFile::Durability::Cache);
}

// A cache file that is there and holds something.
bool isFilled(const std::string& path) { return exists(path) && byteSize(path) > 0; }

// Writes the made pictures, when they may be kept, and answers the one gType asks for.
Image storeMade(const std::string& path, int gType, const Image& thumb, const Image& screen, bool keep) {
    if (!path.empty() && keep) {
        if (gType & ThumbnailCache::kGenerateThumbnail)
            writeCachePicture(ThumbnailCache::getThumbFileForPath(path, false, true), thumb);
        if (gType & ThumbnailCache::kGenerateScreen)
            writeCachePicture(ThumbnailCache::getScreenFilePath(path, true), screen);
    }
    return gType == ThumbnailCache::kGenerateThumbnail ? thumb : screen;
}

}  // namespace

// ---- Sizes ----

Size ThumbnailCache::thumbSize() {
    const double s = platform::Device::screenScale();
    return {75 * s, 75 * s};
}

double ThumbnailCache::thumbLength() { return thumbSize().width; }

Size ThumbnailCache::tableImageSize() {
    const double s = platform::Device::screenScale();
    return {40 * s, 40 * s};
}

Size ThumbnailCache::getFullScreenSize() {
    const auto screen = platform::Device::screenSize();
    const double s = platform::Device::screenScale();
    return {std::round(screen.width * s), std::round(screen.height * s)};
}

// ---- Making ----

Image ThumbnailCache::generateThumbnailAndScreen(const std::string& path, int gType) {
    PZ_LOG_DEBUG(kLogClass, __func__, "{} {}", path, platform::threadPlaceText());
    if (UAudioCommonUtil::isVideo(path)) {
        double seconds = 0;
        Image frame = UAudioUtil::getGenerateThumbNailDataWithVideo(path, &seconds);
        return generateThumbnailAndScreenWithSourceImage(frame, gType, UAudioUtil::getDurationText(seconds), path);
    }
    // Pictures are decoded once, reduced while decoding, and the thumbnail is cut from the preview
    // when the preview covers the thumbnail's box. An extreme shape (a panorama) fits the screen
    // with a side shorter than the box: its thumbnail is made from the picture itself, since
    // enlarging the preview would blur away what the picture shows.
    Image screen, thumb;
    if (gType & kGenerateScreen) screen = screenPictureOfFile(path);
    if (gType & kGenerateThumbnail) {
        const Size box = thumbSize();
        if (screen && screen.pixelWidth() >= box.width && screen.pixelHeight() >= box.height)
            thumb = ImageUtil::imageByScalingAndCroppingForSize(screen, box);
        else if (screen || !(gType & kGenerateScreen))
            thumb = Image::thumbnailOfFile(path, int(box.width), int(box.height), Image::ThumbnailMode::Fill);
    }
    const bool decoded = (thumb || !(gType & kGenerateThumbnail)) && (screen || !(gType & kGenerateScreen));
    return storeMade(path, gType, placeholderOr(thumb), placeholderOr(screen), decoded || mayKeep({}));
}

Image ThumbnailCache::generateThumbnail(const std::string& path) {
    return generateThumbnailAndScreen(path, kGenerateThumbnail);
}
Image ThumbnailCache::generateScreen(const std::string& path) {
    return generateThumbnailAndScreen(path, kGenerateScreen);
}

Image ThumbnailCache::generateThumbnailAndScreenWithSourceImage(const Image& image, int gType,
                                                                const std::string& durText,
                                                                const std::string& filepath) {
    Image thumb, screen;
    if (image) {
        if (gType & kGenerateThumbnail) {
            thumb = ImageUtil::imageByScalingAndCroppingForSize(image, thumbSize());
            if (thumb && !durText.empty()) thumb = combinationVideo(thumb, durText);
        }
        if (gType & kGenerateScreen) screen = getScreenImageScaleImageFormImage(image);
    }
    if ((gType & kGenerateThumbnail) && !thumb) {
        thumb = getDefaultImage(false);
        if (!durText.empty()) thumb = combinationVideo(thumb, durText);
    }
    return storeMade(filepath, gType, thumb, placeholderOr(screen), mayKeep(image));
}

Image ThumbnailCache::generateThumbnailForPath(const std::string& path, const Image& thumbnail, bool isCombination,
                                               bool isSystem, double duration) {
    const std::string thumbPath = getThumbFileForPath(path, isSystem, true);
    Image img = placeholderOr(thumbnail);
    if (img.size().width * img.scale() > 160) img = ImageUtil::resizedImage(img, thumbSize());
    if (isCombination) img = combinationVideo(img, UAudioUtil::getDurationText(duration));
    if (mayKeep(thumbnail)) writeCachePicture(thumbPath, img);
    return img;
}

Image ThumbnailCache::createFullScreenItemPicture(const std::string& path) {
    Image screen;
    if (UAudioCommonUtil::supportAudioTypes().count(lowerExtension(path))) {
        double seconds = 0;
        screen =
            ImageUtil::resizedImage(UAudioUtil::getGenerateThumbNailDataWithVideo(path, &seconds), getFullScreenSize());
    } else {
        screen = getScreenImageScaleImageFormPath(path);
    }
    if (!mayKeep(screen)) return placeholderOr(screen);
    screen = placeholderOr(screen);
    writeCachePicture(getScreenFilePath(path, true), screen);
    return screen;
}

Image ThumbnailCache::createFullScreenFromImage(const Image& image, const std::string& pFilePath) {
    Image screen = placeholderOr(image);
    if (mayKeep(image)) writeCachePicture(getScreenFilePath(pFilePath, true), screen);
    return screen;
}

void ThumbnailCache::createFullScreenPicture(const std::string& path) {
    if (!FileUtil::isDirectoryFilePath(path)) {
        createFullScreenItemPicture(path);
        return;
    }
    std::vector<std::string> files;
    FileUtil::filesInFolder(path, files, false, &UAudioCommonUtil::supportFileTypes());
    for (const auto& f : files) {
        if (isCancelled()) return;
        createFullScreenItemPicture(f);
    }
}

namespace {

// A test's hook on every folder the cover search reads (setFolderSearchHookForTesting); the flag
// spares the lock without one.
struct FolderSearchHook {
    platform::Mutex mutex;
    std::function<void(const std::string&)> hook PZ_GUARDED_BY(mutex);
    std::atomic<bool> set{false};
};

FolderSearchHook& folderSearchHook() {
    static FolderSearchHook h;
    return h;
}

void reachedFolder(const std::string& folder) {
    auto& h = folderSearchHook();
    if (!h.set.load(std::memory_order_acquire)) return;
    std::function<void(const std::string&)> hook;
    {
        platform::MutexLock lock(h.mutex);
        hook = h.hook;
    }
    if (hook) hook(folder);
}

// One search for a folder's first picture: what whoever sees the folder opened, and what it has
// read so far of its budget.
struct FirstPictureSearch {
    AccessGate::Opened opened;
    size_t folders = 0;
    size_t entries = 0;
    bool ended = false;  // the budget is spent, or the job asking was cancelled: nothing more is read
};

// An entry of a folder the search read, with its name apart: names are compared as they are
// sorted, and a folder may hold a search's whole budget of entries.
struct NamedEntry {
    std::string name;
    fs::directory_entry entry;
};

// The entries of `folder` by name; false (the search ended) when reading them would pass the
// search's budget or its job was cancelled.
bool readWithinBudget(const std::string& folder, FirstPictureSearch& search, std::vector<NamedEntry>& out) {
    if (isCancelled() || ++search.folders > ThumbnailCache::kMostFoldersSearched) {
        search.ended = true;
        return false;
    }
    reachedFolder(folder);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (++search.entries > ThumbnailCache::kMostEntriesSearched) {
            search.ended = true;
            return false;
        }
        out.push_back({it->path().filename().string(), *it});
    }
    std::sort(out.begin(), out.end(), [](const NamedEntry& a, const NamedEntry& b) { return a.name < b.name; });
    return true;
}

// The first picture or video of `folder` by name, else of its folders depth first, that the
// search's asker may reach.
std::string firstPictureReached(const std::string& folder, FirstPictureSearch& search) {
    std::vector<NamedEntry> entries;
    if (!readWithinBudget(folder, search, entries)) return {};
    // Only a picture the folder really holds: a link may lead into a locked album, and the cover
    // is shown to whoever may see this folder. Nor one behind a lock of its own, or of a folder in
    // this one: whoever sees the folder has not opened those.
    for (const auto& [name, e] : entries) {
        std::error_code ec;
        if (e.is_regular_file(ec) && !e.is_symlink(ec) && UAudioCommonUtil::isSupportPhotoOrVideo(name) &&
            AccessGate::mayReach(e.path().string(), search.opened))
            return e.path().string();
    }
    // Links to folders are not followed: a link to an ancestor would never end the search.
    for (const auto& [name, e] : entries) {
        if (!isRealDirectory(e) || !AccessGate::mayReach(e.path().string(), search.opened)) continue;
        std::string found = firstPictureReached(e.path().string(), search);
        if (!found.empty() || search.ended) return found;
    }
    return {};
}

// The picture the folder's cover was drawn from, as its record names it: "" for none (the album
// picture); nothing when there is no record, or it names no place below the folder.
std::optional<std::string> recordedCoverSource(const std::string& folder) {
    constexpr size_t kLongestRecord = 64 * 1024;
    const std::string record = ThumbnailCacheFiles::getCoverSourceFile(folder);
    if (record.empty()) return std::nullopt;
    const platform::FileDescriptor in = platform::FileDescriptor::openFile(record);
    std::string relative;
    if (!in || !in.readUpTo(relative, kLongestRecord + 1) || relative.size() > kLongestRecord) return std::nullopt;
    if (relative.empty()) return std::string();
    if (!platform::SafePath::isSafeRelativePath(relative)) return std::nullopt;
    return folder + "/" + relative;
}

// Drops the record of the folder's cover before a new cover is written: a cover without one is
// not shown until it is made again, so a new cover never stands under the record of an old one.
void forgetCoverSource(const std::string& folder) {
    const std::string record = ThumbnailCacheFiles::getCoverSourceFile(folder);
    std::error_code ec;
    if (!record.empty()) fs::remove(record, ec);
}

}  // namespace

void ThumbnailCache::setFolderSearchHookForTesting(std::function<void(const std::string& folder)> hook) {
    auto& h = folderSearchHook();
    platform::MutexLock lock(h.mutex);
    h.set.store(static_cast<bool>(hook), std::memory_order_release);
    h.hook = std::move(hook);
}

void ThumbnailCache::recordCoverSource(const std::string& folder, const std::string& source) {
    const std::string record = ThumbnailCacheFiles::getCoverSourceFile(folder);
    if (record.empty()) return;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string relative;
    if (!source.empty()) {
        if (source.size() <= base.size() + 1 || source.compare(0, base.size() + 1, base + "/") != 0) {
            forgetCoverSource(folder);  // names nothing below the folder: none is better than a wrong one
            return;
        }
        relative = source.substr(base.size() + 1);
    }
    // A record that cannot be written leaves none (forgotten before the cover was written): the
    // cover is then made again before it is shown.
    if (!platform::AtomicFile::write(record, relative, nullptr, 0644, platform::AtomicFile::Durability::Cache))
        PZ_LOG_WARN(kLogClass, __func__, "the record of {}'s cover could not be written", folder);
}

bool ThumbnailCache::isCoverCurrent(const std::string& folder) {
    if (!exists(getThumbFileForPath(folder, false, false))) return false;
    const auto source = recordedCoverSource(folder);
    if (!source) return false;
    if (source->empty()) return true;
    // The picture itself, not a link: a cover is never drawn through one.
    const auto st = platform::FileStatus::entry(*source);
    return st && S_ISREG(st->st_mode) && AccessGate::mayReach(*source, AccessGate::Opened::wayTo(folder));
}

std::string ThumbnailCache::getFolderFirstPicPath(const std::string& folder) {
    PZ_LOG_DEBUG(kLogClass, __func__, "{} {}", folder, platform::threadPlaceText());
    FirstPictureSearch search{AccessGate::Opened::wayTo(folder)};
    std::string first = firstPictureReached(folder, search);
    if (search.ended && !isCancelled())
        PZ_LOG(kLogClass, __func__, "{}: no cover; gave up after {} folders and {} entries", folder,
               std::min(search.folders, kMostFoldersSearched), std::min(search.entries, kMostEntriesSearched));
    return first;
}

Image ThumbnailCache::getFirstThumbnail(const std::string& folder) {
    const std::string first = getFolderFirstPicPath(folder);
    // A search cut short by its job's end found nothing to go by: nothing is written.
    if (isCancelled()) return {};
    return getFirstThumbnailFrom(folder, first);
}

Image ThumbnailCache::getFirstThumbnailFrom(const std::string& folder, const std::string& first) {
    const std::string thumbPath = getThumbFileForPath(folder, false, true);
    const std::string itemThumb = first.empty() ? std::string() : getThumbFileForPath(first, false, false);
    const bool itemThumbExists = exists(itemThumb);
    // The cover is this picture's while its record says so: one of another (a picture a lock
    // guards since) is made again, whatever its size.
    if (itemThumbExists && exists(thumbPath) && byteSize(thumbPath) > 0 && byteSize(thumbPath) == byteSize(itemThumb) &&
        recordedCoverSource(folder) == first) {
        if (Image cached = Image::contentsOfOwnFile(thumbPath)) return cached;
    }
    if (itemThumbExists) {
        // A byte copy of the item's thumbnail: the next request then reuses it without decoding.
        const platform::FileDescriptor in = platform::FileDescriptor::openFile(itemThumb);
        std::vector<uint8_t> data;
        if (!in || !in.readUpTo(data, SIZE_MAX)) data.clear();
        if (Image img = data.empty() ? Image() : Image::contentsOfOwnFile(itemThumb)) {
            forgetCoverSource(folder);
            if (writeCacheData(thumbPath, data)) recordCoverSource(folder, first);
            return img;
        }
    }
    Image img = first.empty() ? getDefaultImage(true) : generateThumbnailAndScreen(first);
    // The first picture's own pictures were kept unless its decode failed for a reason not its own:
    // nor is the cover made of them. Recorded only once written: a record never names the picture of
    // a cover that is not there.
    if (!first.empty() && !mayKeep({})) return img;
    if (img) forgetCoverSource(folder);
    if (writeCachePicture(thumbPath, img)) recordCoverSource(folder, first);
    return img;
}

Image ThumbnailCache::generateThumbnailAndScreenFromPath(const std::string& path) {
    if (FileUtil::isDirectoryFilePath(path)) return getFirstThumbnail(path);
    const std::string thumb = getThumbFileForPath(path, false, false);
    if (exists(thumb)) {
        if (Image img = Image::contentsOfOwnFile(thumb)) return img;
    }
    return generateThumbnailAndScreen(path);
}

Image ThumbnailCache::generateThumbnailFromPath(const std::string& path) {
    if (FileUtil::isDirectoryFilePath(path)) return getFirstThumbnail(path);
    return generateThumbnail(path);
}

void ThumbnailCache::genearteThumbAndScreenForFolderPath(const std::string& folder) {
    RunningFileJobs::Scope job;
    for (const auto& e : sortedEntries(folder)) {
        if (isCancelled()) return;
        std::error_code ec;
        if (e.is_directory(ec) || UAudioCommonUtil::isSupportPhotoOrVideo(e.path().string()))
            generateThumbnailAndScreenFromPath(e.path().string());
    }
}

void ThumbnailCache::genearteThumbFileForFolderPath(const std::string& folder) {
    RunningFileJobs::Scope job;
    for (const auto& e : sortedEntries(folder)) {
        if (isCancelled()) return;
        std::error_code ec;
        if (e.is_directory(ec) || UAudioCommonUtil::isSupportPhotoOrVideo(e.path().string()))
            generateThumbnailFromPath(e.path().string());
    }
}

// ---- Scaled pictures ----

Image ThumbnailCache::getScreenImageScaleImageFormImage(const Image& image) {
    if (!image) return {};
    const Size full = getFullScreenSize();
    Image img = ImageUtil::resizedImage(image, full);
    if (!img) img = UIImageCategory::imageForceToSize(image, ImageUtil::getImageResizeSize(image, full));
    return img;
}

Image ThumbnailCache::getScreenImageScaleImageFormPath(const std::string& path) { return screenPictureOfFile(path); }

Image ThumbnailCache::getImageScaleImageFromPath(const std::string& path, Size size) {
    return Image::thumbnailOfFile(path, int(std::lround(size.width)), int(std::lround(size.height)),
                                  Image::ThumbnailMode::Fill);
}

Image ThumbnailCache::getThumbImageScaleImageFormPath(const std::string& path) {
    return getImageScaleImageFromPath(path, thumbSize());
}

Image ThumbnailCache::getVideoScaleImageFromPath(const std::string& path, Size size, bool isCombination) {
    double seconds = 0;
    Image img = placeholderOr(UAudioUtil::getGenerateThumbNailDataWithVideo(path, &seconds));
    img = size.width == thumbLength() ? ImageUtil::imageByScalingAndCroppingForSize(img, size)
                                      : ImageUtil::resizedImage(img, size);
    img = placeholderOr(img);
    if (isCombination) img = combinationVideo(img, UAudioUtil::getDurationText(seconds));
    return img;
}

Image ThumbnailCache::getVideoThumbScaleImageFromPath(const std::string& path, bool isCombination) {
    return getVideoScaleImageFromPath(path, thumbSize(), isCombination);
}

Image ThumbnailCache::getVideoScreenScaleImageFromPath(const std::string& path, bool isCombination) {
    return getVideoScaleImageFromPath(path, getFullScreenSize(), isCombination);
}

Image ThumbnailCache::combinationVideo(const Image& image, const std::string& text) {
    if (!image) return {};
    const Size picture = ImageUtil::displayedPixelSize(image);
    Image badge = UIImageCategory::bundleImageName("video_flag.png");
    Size b = ImageUtil::displayedPixelSize(badge);
    if (badge && b.width > picture.width && b.width > 0) {
        const Size scaled{picture.width, std::max(1.0, std::round(b.height * picture.width / b.width))};
        badge = UIImageCategory::imageForceToSize(badge, scaled);
        b = scaled;
    }
    return ImageUtil::combinationImage(image, badge, picture.height - b.height, text);
}

Image ThumbnailCache::combinationVideo(const Image& image) { return combinationVideo(image, {}); }

// ---- Placeholders ----

Image ThumbnailCache::getDefaultImage(bool isFolder) {
    Image img = UIImageCategory::bundleImageName(isFolder ? "AlbumThumbnail.png" : "PhotoThumbnail.png");
    if (img) return img;
    // Without the bundle a plain grey square keeps every caller supplied with a picture.
    const int edge = int(thumbLength());
    return Image::filled(edge, edge, platform::Color::lightGrayColor());
}

Image ThumbnailCache::getLockDefaultImage() { return UIImageCategory::bundleImageName("LockPhotoAlbum.png"); }

// ---- Writers ----

bool ThumbnailCache::createJpegImageFileToPath(const std::string& path, const Image& img, double quality) {
    if (path.empty() || !img) return false;
    return ImageUtil::writeDataAtomically(path, img.jpegData(quality));
}

bool ThumbnailCache::createJpegImageFileToPath100(const std::string& path, const Image& img) {
    return createJpegImageFileToPath(path, img, 1.0);
}

bool ThumbnailCache::createPngImageFileToPath(const std::string& path, const Image& img) {
    if (path.empty()) return false;
    return ImageUtil::writeDataAtomically(path, img ? img.pngData() : std::vector<uint8_t>{});
}

// ---- Keeping the cache in step ----

Image ThumbnailCache::getThumbnailImage(const std::string& path) {
    const std::string thumb = getThumbFileForPath(path, false, false);
    if (thumb.empty()) return {};
    const auto fileDate = FileUtil::getFileMidified(path);
    const auto thumbDate = isFilled(thumb) ? FileUtil::getFileMidified(thumb) : std::nullopt;
    if (!thumbDate || !fileDate || *fileDate > *thumbDate) generateThumbnailAndScreen(path, kGenerateBoth);
    return Image::contentsOfOwnFile(thumb);
}

Image ThumbnailCache::getFullScreenImage(const std::string& path) {
    const std::string screen = getScreenFilePath(path, false);
    if (screen.empty()) return {};
    const auto fileDate = FileUtil::getFileMidified(path);
    const auto screenDate = isFilled(screen) ? FileUtil::getFileMidified(screen) : std::nullopt;
    if (!screenDate || !fileDate || !(*fileDate < *screenDate)) generateThumbnailAndScreen(path, kGenerateBoth);
    return Image::contentsOfOwnFile(screen);
}
