// AlbumThumbnailRun.h — one run of an album grid's thumbnails: what the pool's tasks share with the
// job that waits for them and with the main thread. The job finds which of the run's pictures have
// no thumbnail, or must be read again for a tile that shows none (findMissing), and waits until each
// is made or the run is cancelled (waitForAll); each task makes or reads one (add, then taskEnded);
// the main thread takes what was made (takeMade), one hand-off at a time, so the workers never wait
// for the main thread. Pictures are named by their index in the run. Thread-safe.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Utils/items/AccessGate.h"
#include "platform/foundation/Mutex.h"
#include "platform/graphics/Image.h"

class AlbumThumbnailRun {
public:
    // `reread`: the pictures (by index) whose tile shows none though the cache may hold their
    // thumbnail (the tile read the cache before it was there): they count as missing. `opened`: the
    // locks the grid has opened; a picture behind any other is never missing (nothing is made of it
    // for this grid, whose tile of it shows the lock).
    explicit AlbumThumbnailRun(std::vector<std::string> pictures, std::vector<size_t> reread = {},
                               AccessGate::Opened opened = {})
        : pictures_(std::move(pictures)), reread_(std::move(reread)), opened_(std::move(opened)) {}

    // The path of the run's picture `index`.
    const std::string& picture(size_t index) const { return pictures_[index]; }
    size_t pictureCount() const { return pictures_.size(); }

    // Finds which of the run's pictures the grid may see have no thumbnail or are to be read again
    // (on the job);
    // false, and the run cancelled, when `cancelled` says so meanwhile. None may be missing.
    bool findMissing(const std::function<bool()>& cancelled);
    // The pictures found missing, by index, in order; set by findMissing before anyone queues them.
    const std::vector<size_t>& missing() const { return missing_; }
    size_t missingCount() const { return missing_.size(); }

    // Waits on the job until every missing thumbnail is made or the run or the job is cancelled (a
    // cancel wakes the wait); answers whether they were all made.
    bool waitForAll();
    bool isCancelled() const { return cancelled_; }
    // What is still queued does nothing, and a wait ends.
    void cancel();

    // A task made picture `index` (an empty image when it could not); answers whether a hand-off
    // to the main thread must be queued for it (none is waiting yet).
    bool add(size_t index, platform::Image image);
    // A task ended, made or not.
    void taskEnded();

    // What was made since the last hand-off: the images by picture, and every picture done (with or
    // without an image).
    struct Made {
        std::vector<std::pair<size_t, platform::Image>> images;
        std::vector<size_t> done;
    };
    Made takeMade();

private:
    const std::vector<std::string> pictures_;
    const std::vector<size_t> reread_;  // in order
    const AccessGate::Opened opened_;
    std::vector<size_t> missing_;  // written by the job before the main thread reads it
    platform::Mutex mutex_;
    std::condition_variable ended_;               // a task ended
    size_t remaining_ PZ_GUARDED_BY(mutex_) = 0;  // tasks queued and not yet ended
    std::atomic<bool> cancelled_{false};
    Made made_ PZ_GUARDED_BY(mutex_);
};
