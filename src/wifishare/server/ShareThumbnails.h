// ShareThumbnails.h — thumbnails for the web interface, made once each on a small pool so that a
// listing or an upload never waits for them: a listing asks for the missing ones and answers at
// once, an upload hands over the thumbnail and preview of the file it placed; a request for a
// thumbnail that is not there yet makes it then (or waits for the worker already making it).
// Every thumbnail is written under a temporary name and renamed (ThumbnailCache), so a reader
// never sees half a file.
//
// A picture of more than kMaxPixels pixels gets no thumbnail or preview from here (the file itself
// stays as it is): a small file can hold that many, and decoding them would hold a worker, or the
// request thread that fetches the thumbnail, for seconds. Thread-safe.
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
    bool makeNow(const std::string& path);
    // Waits until nothing is queued or being made (tests).
    void waitUntilIdle();
    // While held, the workers start nothing (tests: what is queued stays queued until released).
    void holdForTesting(bool held);

private:
    ShareThumbnails() = default;
    void enqueue(const std::string& path, bool withPreview);
    void run(const std::string& path);
    void done(const std::string& path);

    platform::Mutex mutex_;
    std::condition_variable changed_;
    // Queued or being made, with whether the preview is to be made too.
    std::map<std::string, bool> pending_ PZ_GUARDED_BY(mutex_);
    bool held_ PZ_GUARDED_BY(mutex_) = false;
    platform::JobPool pool_{"ShareThumbnails", kWorkers};
};
