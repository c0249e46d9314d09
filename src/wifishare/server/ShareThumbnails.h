// ShareThumbnails.h — thumbnails and covers for the web interface, made once each on a small pool
// (the decode helpers' queue: its workers ask DecodeService) and kept in the thumbnail cache, so
// that no request waits for one: a listing asks for the missing thumbnails and covers and answers
// at once, an upload hands over the thumbnail and preview of the file it placed, and a request
// that fetches one still queued or being made is told when it is done (whenMade) and answered then,
// holding no serving thread meanwhile (HTTPDeferredResponse). A fetch moves what it waits for to the
// front of the queue. Every picture is written under a temporary name and renamed
// (ThumbnailCache), so a reader never sees half a file.
//
// What is queued and being made is named by the cache file it makes (a thumbnail, a folder's or an
// album's cover), whichever kind of item it is made from.
//
// A picture of more than kMaxPixels pixels gets no thumbnail or preview from here (the file itself
// stays as it is), and a folder whose cover it would be gets the placeholder of a picture that
// cannot be shown: a small file can hold that many, and decoding them would hold a worker for
// seconds. Thread-safe.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"

class ShareThumbnails {
public:
    static constexpr size_t kWorkers = 2;
    // Requests past this many waiting are dropped (a fetch asks again).
    static constexpr size_t kMaxWaiting = 4096;
    // 128 megapixels: more than a camera's largest pictures.
    static constexpr uint64_t kMaxPixels = 128ull * 1024 * 1024;

    // Told, once, that what a fetch waited for is no longer queued nor being made (made, or not:
    // the cache file tells), on the thread that made it (or dropped it). It must not block.
    using Ready = std::function<void()>;
    // Makes a cache file, on a worker of the pool.
    using Make = std::function<void()>;

    static ShareThumbnails& shared();

    // Queues the thumbnail of the picture or video file at `path` unless it is queued, being made
    // or already there; answers its cache file.
    std::string request(const std::string& path);
    // Queues the thumbnail and the screen-size preview of a file just placed, made again even when
    // a thumbnail of an earlier file of that name is there.
    void requestAfterUpload(const std::string& path);
    // Queues the making of the folder's cover (a copy of its first picture's thumbnail: made again
    // when that picture changed, ThumbnailCache::getFirstThumbnail) unless it is queued or being
    // made.
    void requestCover(const std::string& folder);
    // Queues `make`, which writes the cache file `file` (a thumbnail or cover of the photo library),
    // unless that file is queued or being made, or is there and not to be made `again`.
    void requestFile(const std::string& file, Make make, bool again = false);

    // For a fetch of the cache file `file`: whether it is queued or being made; then `ready` is
    // told when it no longer is, and a queued one is made before what only a listing asked for.
    // False, and `ready` is not kept, when it is neither.
    [[nodiscard]] bool whenMade(const std::string& file, Ready ready);
    // Whether the cache file `file` is queued or being made.
    bool isPending(const std::string& file) const;

    // Waits until nothing is queued or being made (tests).
    void waitUntilIdle();
    // While held, the workers start nothing (tests: what is queued stays queued until released).
    void holdForTesting(bool held);

private:
    ShareThumbnails() = default;
    // The making of one file, shared by the copies of its task in the pool's queue (a fetch queues it
    // again, ahead): the first copy to run makes it; dropped unrun, it tells its waiters so.
    struct Task;
    struct Pending {
        uint64_t id = 0;
        std::function<void(bool withPreview)> make;
        // The preview of a local picture or video is made with its thumbnail.
        bool withPreview = false;
        bool running = false;
        std::weak_ptr<Task> task;
        std::vector<Ready> waiters;
    };
    void enqueue(const std::string& file, std::function<void(bool)> make, bool withPreview);
    void schedule(const std::shared_ptr<Task>& task, int priority);
    void run(const Task& task);
    // The making of `file` (queued as `id`) has ended, or been dropped: its waiters are told.
    void done(const std::string& file, uint64_t id);

    mutable platform::Mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Pending> pending_ PZ_GUARDED_BY(mutex_);
    // Its size, read without the lock: a listing of an album of many pictures asks for the first
    // kMaxWaiting of them, and for the others looks no further than their names.
    std::atomic<size_t> waiting_{0};
    uint64_t nextId_ PZ_GUARDED_BY(mutex_) = 1;
    bool held_ PZ_GUARDED_BY(mutex_) = false;
    platform::JobPool pool_{"ShareThumbnails", kWorkers};
};
