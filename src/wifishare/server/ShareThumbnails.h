// ShareThumbnails.h — thumbnails and folder covers for the web interface, made once each on a small
// pool so that a listing or an upload never waits for them: a listing asks for the missing
// thumbnails and for its folders' covers and answers at once, an upload hands over the thumbnail
// and preview of the file it placed; a request for a thumbnail or cover that is not there yet, or is
// still queued, makes it then (or waits for the worker already making it). Every picture is written
// under a temporary name and renamed (ThumbnailCache), so a reader never sees half a file.
//
// A picture of more than kMaxPixels pixels gets no thumbnail or preview from here (the file itself
// stays as it is), and a folder whose cover it would be gets the placeholder of a picture that
// cannot be shown: a small file can hold that many, and decoding them would hold a worker, or the
// request thread that fetches the picture, for seconds. Thread-safe.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"

class ShareThumbnails {
public:
    static constexpr size_t kWorkers = 2;
    // Requests past this many waiting are dropped (they are made when they are fetched).
    static constexpr size_t kMaxWaiting = 4096;
    // 128 megapixels: more than a camera's largest pictures.
    static constexpr uint64_t kMaxPixels = 128ull * 1024 * 1024;

    static ShareThumbnails& shared();

    // Queues the thumbnail of the picture or video file at `path` unless it is queued, being made
    // or already there.
    void request(const std::string& path);
    // Queues the thumbnail and the screen-size preview of a file just placed, made again even when
    // a thumbnail of an earlier file of that name is there.
    void requestAfterUpload(const std::string& path);
    // Makes the thumbnail now unless it is there; waits when a worker is making it. Whether the
    // thumbnail file exists afterwards.
    [[nodiscard]] bool makeNow(const std::string& path);
    // Queues the making of the folder's cover (a copy of its first picture's thumbnail: made again
    // when that picture changed, ThumbnailCache::getFirstThumbnail) unless it is queued or being
    // made.
    void requestCover(const std::string& folder);
    // For a fetch of the folder's cover: made now when it is queued, or when nothing is making it and
    // `exists` is false; waits when a worker is making it.
    void makeCoverNow(const std::string& folder, bool exists);
    // Waits until nothing is queued or being made (tests).
    void waitUntilIdle();
    // While held, the workers start nothing (tests: what is queued stays queued until released).
    void holdForTesting(bool held);

private:
    ShareThumbnails() = default;
    // What is queued and being made is named by a key: a thumbnail by its file's path, a cover by
    // its folder's path after kCoverKey (no path starts so).
    static constexpr const char* kCoverKey = "cover:";
    void enqueue(const std::string& key, bool withPreview);
    void run(const std::string& key);
    void done(const std::string& key);
    // Whether the caller makes `key` now: it was queued (it is taken off the queue), or nothing was
    // making it and `whenIdle`; either way it is marked as being made, with `withPreview` as it was
    // asked. False when it was being made: the call waited for the worker.
    bool claim(const std::string& key, bool whenIdle, bool& withPreview);

    platform::Mutex mutex_;
    std::condition_variable changed_;
    // Queued or being made, with whether the preview is to be made too.
    std::map<std::string, bool> pending_ PZ_GUARDED_BY(mutex_);
    bool held_ PZ_GUARDED_BY(mutex_) = false;
    platform::JobPool pool_{"ShareThumbnails", kWorkers};
};
