#include "wifishare/server/ShareThumbnails.h"

#include <algorithm>
#include <filesystem>

#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/Image.h"

namespace {
constexpr const char* kLogClass = "ShareThumbnails";

bool hasThumbnail(const std::string& path) {
    return platform::FileStatus::leadsToFile(ThumbnailCacheFiles::getThumbFileForPath(path, false, false));
}

// Read from the picture's header, without decoding it.
bool isTooLarge(const std::string& path) {
    if (UAudioCommonUtil::isVideo(path)) return false;
    const auto size = platform::Image::pixelSizeOfFile(path);
    if (!size || size->width <= 0 || size->height <= 0) return false;
    return static_cast<double>(size->width) * static_cast<double>(size->height) >
           static_cast<double>(ShareThumbnails::kMaxPixels);
}

void make(const std::string& path, bool withPreview) {
    if (!withPreview && hasThumbnail(path)) return;
    if (isTooLarge(path)) {
        PZ_LOG(kLogClass, __func__, "no thumbnail: more than {} pixels", ShareThumbnails::kMaxPixels);
        return;
    }
    ThumbnailCache::generateThumbnailAndScreen(
        path, withPreview ? ThumbnailCache::kGenerateBoth : ThumbnailCache::kGenerateThumbnail);
}
}  // namespace

ShareThumbnails& ShareThumbnails::shared() {
    // Never destroyed: connections may ask for thumbnails while the program ends. Its pool's workers
    // end with the program's jobs.
    static ShareThumbnails* instance = new ShareThumbnails;
    return *instance;
}

void ShareThumbnails::done(const std::string& path) {
    {
        platform::MutexLock lock(mutex_);
        pending_.erase(path);
    }
    changed_.notify_all();
}

void ShareThumbnails::request(const std::string& path) {
    if (hasThumbnail(path)) return;
    enqueue(path, false);
}

void ShareThumbnails::requestAfterUpload(const std::string& path) { enqueue(path, true); }

void ShareThumbnails::enqueue(const std::string& path, bool withPreview) {
    platform::MutexLock lock(mutex_);
    if (auto it = pending_.find(path); it != pending_.end()) {
        it->second = it->second || withPreview;
        return;
    }
    if (pending_.size() >= kMaxWaiting) return;
    pending_.emplace(path, withPreview);
    // The path stops being pending when the task has run or has been dropped unrun (the pool ended).
    struct Pending {
        Pending(ShareThumbnails* o, std::string p) : owner(o), path(std::move(p)) {}
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending() { owner->done(path); }
        ShareThumbnails* owner;
        const std::string path;
    };
    auto pending = std::make_shared<Pending>(this, path);
    pool_.add([this, pending] { run(pending->path); }, 0, path);
}

void ShareThumbnails::run(const std::string& path) {
    bool withPreview = false;
    {
        platform::MutexLock lock(mutex_);
        if (held_) platform::Thread::waitUnlessAbandoned(changed_, lock, [&]() PZ_REQUIRES(mutex_) { return !held_; });
        if (auto it = pending_.find(path); it != pending_.end()) withPreview = it->second;
    }
    make(path, withPreview);
}

bool ShareThumbnails::makeNow(const std::string& path) {
    bool withPreview = false;
    {
        platform::MutexLock lock(mutex_);
        if (auto it = pending_.find(path); it != pending_.end()) {
            // Queued: take it off the queue and make it here; being made: wait for the worker.
            withPreview = it->second;
            lock.unlock();
            const bool taken = pool_.remove(path);
            lock.lock();
            if (!taken) {
                platform::Thread::waitUnlessAbandoned(changed_, lock,
                                                      [&]() PZ_REQUIRES(mutex_) { return !pending_.count(path); });
                return hasThumbnail(path);
            }
        }
        pending_[path] = withPreview;
    }
    make(path, withPreview);
    done(path);
    return hasThumbnail(path);
}

void ShareThumbnails::waitUntilIdle() {
    platform::MutexLock lock(mutex_);
    changed_.wait(lock.native(), [&]() PZ_REQUIRES(mutex_) { return pending_.empty(); });
}

void ShareThumbnails::holdForTesting(bool held) {
    {
        platform::MutexLock lock(mutex_);
        held_ = held;
    }
    changed_.notify_all();
}
