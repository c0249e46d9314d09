// ShareThumbnails.h — thumbnails for the web interface, made once each on a small pool so that a
// listing never waits for them: a listing asks for the missing ones and answers at once; a request
// for a thumbnail that is not there yet makes it then (or waits for the worker already making it).
// Every thumbnail is written under a temporary name and renamed (UAudioCommonUtil), so a reader
// never sees half a file. Thread-safe.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/JobPool.h"

class ShareThumbnails {
public:
    static constexpr size_t kWorkers = 2;
    // Requests past this many waiting are dropped (they are made when they are fetched).
    static constexpr size_t kMaxWaiting = 4096;

    static ShareThumbnails& shared();

    // Queues the thumbnail of the picture or video file at `path` unless it is queued, being made
    // or already there.
    void request(const std::string& path);
    // Makes the thumbnail now unless it is there; waits when a worker is making it. Whether the
    // thumbnail file exists afterwards.
    bool makeNow(const std::string& path);
    // Waits until nothing is queued or being made (tests).
    void waitUntilIdle();

private:
    ShareThumbnails() = default;
    void done(const std::string& path);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> pending_;  // queued or being made
    platform::JobPool pool_{"ShareThumbnails", kWorkers};
};
