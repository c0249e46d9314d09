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

void makeCover(const std::string& folder) {
    // A first picture without a thumbnail is decoded for the cover: not one too large for that.
    const std::string first = ThumbnailCache::getFolderFirstPicPath(folder);
    if (!first.empty() && !hasThumbnail(first) && isTooLarge(first)) {
        PZ_LOG(kLogClass, __func__, "placeholder cover: more than {} pixels", ShareThumbnails::kMaxPixels);
        ThumbnailCache::generateThumbnailForPath(folder, ThumbnailCache::getDefaultImage(false), false, false, 0);
        ThumbnailCache::recordCoverSource(folder, "");  // drawn from no picture
        return;
    }
    ThumbnailCache::getFirstThumbnail(folder);
}
}  // namespace

ShareThumbnails& ShareThumbnails::shared() {
    // Never destroyed: connections may ask for thumbnails while the program ends. Its pool's workers
    // end with the program's jobs.
    static ShareThumbnails* instance = new ShareThumbnails;
    return *instance;
}

void ShareThumbnails::done(const std::string& key) {
    {
        platform::MutexLock lock(mutex_);
        pending_.erase(key);
    }
    changed_.notify_all();
}

void ShareThumbnails::request(const std::string& path) {
    if (hasThumbnail(path)) return;
    enqueue(path, false);
}

void ShareThumbnails::requestAfterUpload(const std::string& path) { enqueue(path, true); }

void ShareThumbnails::requestCover(const std::string& folder) { enqueue(kCoverKey + folder, false); }

void ShareThumbnails::enqueue(const std::string& key, bool withPreview) {
    platform::MutexLock lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end()) {
        it->second = it->second || withPreview;
        return;
    }
    if (pending_.size() >= kMaxWaiting) return;
    pending_.emplace(key, withPreview);
    // The key stops being pending when the task has run or has been dropped unrun (the pool ended).
    struct Pending {
        Pending(ShareThumbnails* o, std::string k) : owner(o), key(std::move(k)) {}
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending() { owner->done(key); }
        ShareThumbnails* owner;
        const std::string key;
    };
    auto pending = std::make_shared<Pending>(this, key);
    pool_.add([this, pending] { run(pending->key); }, 0, key);
}

void ShareThumbnails::run(const std::string& key) {
    bool withPreview = false;
    {
        platform::MutexLock lock(mutex_);
        if (held_) platform::Thread::waitUnlessAbandoned(changed_, lock, [&]() PZ_REQUIRES(mutex_) { return !held_; });
        if (auto it = pending_.find(key); it != pending_.end()) withPreview = it->second;
    }
    if (key.starts_with(kCoverKey)) makeCover(key.substr(std::char_traits<char>::length(kCoverKey)));
    else make(key, withPreview);
}

bool ShareThumbnails::claim(const std::string& key, bool whenIdle, bool& withPreview) {
    platform::MutexLock lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end()) {
        // Queued: take it off the queue and make it here; being made: wait for the worker.
        withPreview = it->second;
        lock.unlock();
        const bool taken = pool_.remove(key);
        lock.lock();
        if (!taken) {
            platform::Thread::waitUnlessAbandoned(changed_, lock,
                                                  [&]() PZ_REQUIRES(mutex_) { return !pending_.count(key); });
            return false;
        }
    } else if (!whenIdle) {
        return false;
    }
    pending_[key] = withPreview;
    return true;
}

bool ShareThumbnails::makeNow(const std::string& path) {
    bool withPreview = false;
    if (claim(path, true, withPreview)) {
        make(path, withPreview);
        done(path);
    }
    return hasThumbnail(path);
}

void ShareThumbnails::makeCoverNow(const std::string& folder, bool exists) {
    const std::string key = kCoverKey + folder;
    bool withPreview = false;
    if (!claim(key, !exists, withPreview)) return;
    makeCover(folder);
    done(key);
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
