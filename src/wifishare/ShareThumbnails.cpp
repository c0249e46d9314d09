/*
 * Makes missing thumbnails on a few worker threads, or on the caller's thread through makeNow.
 * queue_ holds the paths still waiting, while pending_ holds these and the ones being made, so a
 * path in pending_ but not in queue_ is in work. One mutex guards both, and changed_ wakes workers
 * and waiters alike. Thumbnails are made with the mutex released.
 */
#include "wifishare/ShareThumbnails.h"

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
    // Checked again here because the file may have appeared since the request was queued.
    if (!hasThumbnail(path)) UAudioCommonUtil::generateThumbnailAndScreen(path, UAudioCommonUtil::kGenerateThumbnail);
}
}  // namespace

ShareThumbnails& ShareThumbnails::shared() {
    static ShareThumbnails* instance = new ShareThumbnails;  // workers may outlive static destruction order
    return *instance;
}

ShareThumbnails::~ShareThumbnails() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker about to sleep cannot miss it. The lock must be
        // released before joining, as the workers need it to wake; paths still queued are not
        // made.
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& t : workers_) t.join();
}

void ShareThumbnails::start() {
    // Under the lock.
    if (!workers_.empty()) return;
    for (size_t i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
}

void ShareThumbnails::request(const std::string& path) {
    if (hasThumbnail(path)) return;
    std::lock_guard lock(mutex_);
    // A path already pending or one beyond the limit is dropped silently; the caller may ask again
    // later.
    if (pending_.count(path) || queue_.size() >= kMaxWaiting) return;
    start();
    pending_.insert(path);
    queue_.push_back(path);
    // Waiters for finished paths sleep on the same condition, so waking a single thread might
    // reach one of them and leave the workers asleep.
    changed_.notify_all();
}

bool ShareThumbnails::makeNow(const std::string& path) {
    {
        std::unique_lock lock(mutex_);
        if (pending_.count(path)) {
            // Queued: take it off the queue and make it here; being made: wait for the worker.
            auto it = std::find(queue_.begin(), queue_.end(), path);
            if (it == queue_.end()) {
                changed_.wait(lock, [&] { return !pending_.count(path); });
                return hasThumbnail(path);
            }
            // The path stays in pending_, so request does not queue it again and a second makeNow
            // waits for this one.
            queue_.erase(it);
        } else {
            pending_.insert(path);
        }
    }
    make(path);
    {
        std::lock_guard lock(mutex_);
        pending_.erase(path);
    }
    changed_.notify_all();
    // Looks at the file itself, since making it may have failed.
    return hasThumbnail(path);
}

void ShareThumbnails::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    // Also waits for paths that makeNow is making; requests arriving meanwhile prolong the wait.
    changed_.wait(lock, [&] { return pending_.empty(); });
}

void ShareThumbnails::work() {
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Tested before the queue, so stopping does not wait for the queue to drain.
            if (stopping_) return;
            path = queue_.front();
            queue_.pop_front();
        }
        make(path);
        {
            std::lock_guard lock(mutex_);
            // Removed only after the making, so a waiter that wakes finds the attempt complete.
            pending_.erase(path);
        }
        changed_.notify_all();
    }
}
