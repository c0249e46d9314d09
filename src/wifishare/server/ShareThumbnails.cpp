#include "wifishare/server/ShareThumbnails.h"

#include <algorithm>
#include <filesystem>

#include "Common/Utils/media/UAudioCommonUtil.h"

namespace {
bool hasThumbnail(const std::string& path) {
    std::error_code ec;
    const std::string thumb = UAudioCommonUtil::getThumbFileForPath(path, false, false);
    return !thumb.empty() && std::filesystem::is_regular_file(thumb, ec);
}

void make(const std::string& path) {
    if (!hasThumbnail(path)) UAudioCommonUtil::generateThumbnailAndScreen(path, UAudioCommonUtil::kGenerateThumbnail);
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
        std::lock_guard lock(mutex_);
        pending_.erase(path);
    }
    changed_.notify_all();
}

void ShareThumbnails::request(const std::string& path) {
    if (hasThumbnail(path)) return;
    std::lock_guard lock(mutex_);
    if (pending_.count(path) || pending_.size() >= kMaxWaiting) return;
    pending_.insert(path);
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
    pool_.add([pending] { make(pending->path); }, 0, path);
}

bool ShareThumbnails::makeNow(const std::string& path) {
    {
        std::unique_lock lock(mutex_);
        if (pending_.count(path)) {
            // Queued: take it off the queue and make it here; being made: wait for the worker.
            lock.unlock();
            const bool taken = pool_.remove(path);
            lock.lock();
            if (!taken) {
                platform::Thread::waitUnlessAbandoned(changed_, lock, [&] { return !pending_.count(path); });
                return hasThumbnail(path);
            }
        }
        pending_.insert(path);
    }
    make(path);
    done(path);
    return hasThumbnail(path);
}

void ShareThumbnails::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_.empty(); });
}
