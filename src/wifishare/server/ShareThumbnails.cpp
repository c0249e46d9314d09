/*
 * Turns requests for missing cache files into background jobs, keyed by the file each one writes.
 * The request methods wrap the work in a closure for enqueue, which records it in pending_ and
 * hands a Task to the pool; a worker then goes through run, which calls the closure, and done,
 * which erases the entry and calls its waiters. The shared state is pending_, under mutex_.
 * Closures and waiters run outside that lock.
 */
#include "wifishare/server/ShareThumbnails.h"

#include <algorithm>
#include <atomic>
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

// The cache file of an item's thumbnail (a folder's: its cover).
std::string thumbnailOf(const std::string& path) {
    return ThumbnailCacheFiles::getThumbFileForPath(path, false, false);
}

bool hasThumbnail(const std::string& path) { return platform::FileStatus::leadsToFile(thumbnailOf(path)); }

// Read from the picture's header, without decoding it.
bool isTooLarge(const std::string& path) {
    if (UAudioCommonUtil::isVideo(path)) return false;
    const auto size = platform::Image::pixelSizeOfFile(path);
    if (!size || size->width <= 0 || size->height <= 0) return false;
    // Doubles keep the product of two large sides from overflowing an integer type. The limit
    // itself passes: 16384 x 8192 is 134217728, equal to kMaxPixels; one more row is too large.
    return static_cast<double>(size->width) * static_cast<double>(size->height) >
           static_cast<double>(ShareThumbnails::kMaxPixels);
}

void make(const std::string& path, bool withPreview) {
    // The thumbnail may have appeared while this waited in the queue. After an upload it proves
    // nothing: it may belong to an earlier file of the same name.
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

struct ShareThumbnails::Task {
    Task(ShareThumbnails* o, std::string f, uint64_t i) : owner(o), file(std::move(f)), id(i) {}
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Runs when the last closure holding the task is gone. If none started, the work was dropped,
    // and without this call the entry would stay in pending_ and its waiters would not be told.
    ~Task() {
        if (!started) owner->done(file, id);
    }
    ShareThumbnails* const owner;
    const std::string file;
    const uint64_t id;
    std::atomic<bool> started{false};
};

std::string ShareThumbnails::request(const std::string& path) {
    std::string file = thumbnailOf(path);
    // A request past the waiting ones is dropped (its fetch asks again): no need to look for it.
    if (waiting_.load(std::memory_order_relaxed) < kMaxWaiting && !platform::FileStatus::leadsToFile(file))
        enqueue(
            file, [path](bool withPreview) { make(path, withPreview); }, false);
    return file;
}

void ShareThumbnails::requestAfterUpload(const std::string& path) {
    enqueue(
        thumbnailOf(path), [path](bool withPreview) { make(path, withPreview); }, true);
}

void ShareThumbnails::requestCover(const std::string& folder) {
    enqueue(
        thumbnailOf(folder), [folder](bool) { makeCover(folder); }, false);
}

void ShareThumbnails::requestFile(const std::string& file, Make make, bool again) {
    if (file.empty() || (!again && platform::FileStatus::leadsToFile(file))) return;
    enqueue(
        file, [make = std::move(make)](bool) { make(); }, false);
}

void ShareThumbnails::enqueue(const std::string& file, std::function<void(bool)> make, bool withPreview) {
    std::shared_ptr<Task> task;
    {
        platform::MutexLock lock(mutex_);
        if (auto it = pending_.find(file); it != pending_.end()) {
            it->second.withPreview = it->second.withPreview || withPreview;
            return;
        }
        // The binding limit, tested under the lock; the test of waiting_ in request only saves a
        // look at the disk.
        if (pending_.size() >= kMaxWaiting) return;
        // Keeps an old task from ending a later entry for the same file: if entry 7 is gone and
        // the file is queued again as 8, done(file, 7) changes nothing.
        const uint64_t id = nextId_++;
        task = std::make_shared<Task>(this, file, id);
        Pending& pending = pending_[file];
        pending.id = id;
        pending.make = std::move(make);
        pending.withPreview = withPreview;
        // A weak reference: a strong one would keep a dropped task alive, so its destructor could
        // not tell the waiters.
        pending.task = task;
        waiting_.store(pending_.size(), std::memory_order_relaxed);
    }
    schedule(task, 0);
}

// The copies share one started flag, and its exchange lets a single copy through. Once set, it
// also keeps the destructor from calling done again.
void ShareThumbnails::schedule(const std::shared_ptr<Task>& task, int priority) {
    pool_.add(
        [this, task] {
            // Another copy of the task ran it already (a fetch queued it again, ahead).
            if (task->started.exchange(true)) return;
            run(*task);
            done(task->file, task->id);
        },
        priority, task->file);
}

void ShareThumbnails::run(const Task& task) {
    std::function<void(bool)> make;
    bool withPreview = false;
    {
        platform::MutexLock lock(mutex_);
        if (held_) platform::Thread::waitUnlessAbandoned(changed_, lock, [&]() PZ_REQUIRES(mutex_) { return !held_; });
        auto it = pending_.find(task.file);
        if (it == pending_.end() || it->second.id != task.id) return;
        // Set under the lock that whenMade takes, so a fetch sees either a queued entry to move
        // ahead or one already running.
        it->second.running = true;
        make = it->second.make;
        withPreview = it->second.withPreview;
    }
    if (make) make(withPreview);
}

// The entry is erased before the waiters are told, so isPending no longer finds it then. They are
// called without the lock and so can call back into this class.
void ShareThumbnails::done(const std::string& file, uint64_t id) {
    std::vector<Ready> waiters;
    {
        platform::MutexLock lock(mutex_);
        if (auto it = pending_.find(file); it != pending_.end() && it->second.id == id) {
            waiters = std::move(it->second.waiters);
            pending_.erase(it);
            waiting_.store(pending_.size(), std::memory_order_relaxed);
        }
    }
    changed_.notify_all();
    for (auto& ready : waiters) ready();
}

bool ShareThumbnails::whenMade(const std::string& file, Ready ready) {
    // Outlives the lock below: this may become the last reference, and then ~Task calls done,
    // which takes mutex_.
    std::shared_ptr<Task> ahead;
    {
        platform::MutexLock lock(mutex_);
        auto it = pending_.find(file);
        if (it == pending_.end()) return false;
        it->second.waiters.push_back(std::move(ready));
        // lock() gives null when the task is already being destroyed unrun. The waiter just added
        // is still told, as done needs the mutex before it takes the waiters.
        if (!it->second.running) ahead = it->second.task.lock();
    }
    // Someone waits for it: made before what a listing only asked for.
    if (ahead) schedule(ahead, 1);
    return true;
}

bool ShareThumbnails::isPending(const std::string& file) const {
    platform::MutexLock lock(mutex_);
    return pending_.count(file) != 0;
}

// Release a hold first: queued entries stay in pending_ while the workers are held.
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
