/*
 * Answers requests for an asset's picture, bytes or video path by wrapping the work in a closure
 * that ends by calling the handler. start() runs the closure on a job and keeps a weak reference
 * to its thread under the request's number, which is how cancelImageRequest() finds it; a
 * synchronous request calls the same closure inline. Cancelling only sets a flag, so the closures
 * must look at it themselves. mutex_ guards the number counter and the map, and is not held while
 * a handler runs.
 */
#include "platform/photos/ImageManager.h"

#include <cmath>
#include <filesystem>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

namespace {

constexpr const char* kLogClass = "ImageManager";

bool authorized() {
    auto lib = PhotoLibrary::shared();
    return lib && lib->isAuthorized();
}

Value cancelledInfo() { return Value(Value::Dictionary{{"PHImageCancelledKey", true}}); }

}  // namespace

ImageManager& ImageManager::defaultManager() {
    static ImageManager manager;
    return manager;
}

Image ImageManager::renderImage(const Asset& asset, Size target, ContentMode mode) {
    const std::string& source = asset.isVideo() ? asset.posterPath : asset.filePath;
    // A video without a poster path, or a picture without a file path, gives a null image without
    // touching the disk.
    if (source.empty()) return {};
    PZ_LOG_DEBUG(kLogClass, __func__, "{} at {}x{} {}", asset.localIdentifier, target.width, target.height,
                 threadPlaceText());
    // One side of zero or less is enough to ask for the full picture, not just
    // kImageManagerMaximumSize.
    const bool maximum = target.width <= 0 || target.height <= 0;
    if (maximum) return Image::contentsOfFile(source).upright();
    int w = int(std::lround(target.width)), h = int(std::lround(target.height));
    if (mode == ContentMode::AspectFill && asset.pixelWidth > 0 && asset.pixelHeight > 0) {
        // Covering the box without cutting: the box grows to the picture's proportions.
        const double scale = std::max(target.width / asset.pixelWidth, target.height / asset.pixelHeight);
        // For a 4096x2048 picture and a 256x256 box the scales are 0.0625 and 0.125; the larger
        // gives 512x256, which covers the box. Rounding up keeps a fraction from leaving a side
        // one pixel short.
        w = std::max(1, int(std::ceil(asset.pixelWidth * scale)));
        h = std::max(1, int(std::ceil(asset.pixelHeight * scale)));
    }
    // A target side under half a pixel rounds to 0, so both sides are raised to at least 1.
    return Image::thumbnailOfFile(source, std::max(1, w), std::max(1, h), Image::ThumbnailMode::FitDown);
}

ImageManager::RequestID ImageManager::start(std::function<void(bool cancelled)> work) {
    // Held until running_ has its entry: a job that finishes at once waits at its own lock, so its
    // erase cannot come before the insertion and leave a stale entry behind.
    MutexLock lock(mutex_);
    const RequestID id = next_++;
    auto thread = jobs_.start(
        [this, id, work = std::move(work)] {
            // Runs without the lock, so a handler may start or cancel other requests. A cancel
            // that came before the work began is passed in as true.
            work(Thread::current()->isCancelled());
            MutexLock l(mutex_);
            running_.erase(id);
        },
        "PhotoImageRequest");
    running_[id] = thread;
    return id;
}

void ImageManager::cancelImageRequest(RequestID id) {
    MutexLock lock(mutex_);
    auto it = running_.find(id);
    // A finished request has already erased its entry, so cancelling it late, or cancelling the 0
    // of a synchronous request, does nothing.
    if (it == running_.end()) return;
    if (auto t = it->second.lock()) t->cancel();
}

ImageManager::RequestID ImageManager::requestImage(const Asset& asset, Size targetSize, ContentMode contentMode,
                                                   const ImageRequestOptions& options, ImageHandler handler) {
    auto run = [asset, targetSize, contentMode, handler](bool cancelled) {
        if (cancelled) return handler({}, cancelledInfo());
        // Authorization is looked up when the job runs, not when the request is made.
        Image image = authorized() ? renderImage(asset, targetSize, contentMode) : Image();
        // The work may be long; a cancel that came meanwhile still wins.
        if (Thread::current()->isCancelled()) return handler({}, cancelledInfo());
        Value::Dictionary info{{"PHImageResultIsDegradedKey", false}};
        if (!image) info["PHImageErrorKey"] = Value("The picture could not be read");
        handler(image, Value(std::move(info)));
    };
    if (options.synchronous) {
        run(false);
        // Not a number that can be cancelled: those from start() count up from 1.
        return 0;
    }
    return start(run);
}

ImageManager::RequestID ImageManager::requestImageData(const Asset& asset, const ImageRequestOptions& options,
                                                       DataHandler handler) {
    auto run = [asset, handler](bool cancelled) {
        if (cancelled) return handler({}, {}, cancelledInfo());
        std::vector<uint8_t> data;
        if (authorized() && !asset.isVideo()) {
            const FileDescriptor in = FileDescriptor::openFile(asset.filePath);
            if (!in || !in.readUpTo(data, SIZE_MAX)) data.clear();
        }
        Value::Dictionary info;
        // Set only when bytes were read, so a video, an unreadable file, an empty file and a
        // missing authorization all give no data and an empty dictionary.
        if (!data.empty()) info["PHImageFileURLKey"] = Value("file://" + asset.filePath);
        handler(data, asset.filename, Value(std::move(info)));
    };
    if (options.synchronous) {
        run(false);
        return 0;
    }
    return start(run);
}

ImageManager::RequestID ImageManager::requestVideoFile(const Asset& asset, VideoHandler handler) {
    return start([asset, handler](bool cancelled) {
        if (cancelled) return handler({}, cancelledInfo());
        // A picture, a missing file or no authorization all end as an empty path, with nothing in
        // the information to tell them apart.
        const bool ok = authorized() && asset.isVideo() && FileStatus::leadsToFile(asset.filePath);
        handler(ok ? asset.filePath : std::string(), Value());
    });
}

}  // namespace platform::photos
