/*
 * Carries one thumbnail run from the search for missing pictures to the last finished task.
 * findMissing must come first, since it sets the count that taskEnded lowers and waitForAll
 * watches. Finished images gather in one batch under the mutex until takeMade empties it.
 */
#include "photolibrary/engine/AlbumThumbnailRun.h"

#include <algorithm>
#include <iterator>

#include "photolibrary/engine/AlbumListing.h"
#include "platform/foundation/Thread.h"

bool AlbumThumbnailRun::findMissing(const std::function<bool()>& cancelled) {
    std::vector<size_t> missing = AlbumListing::missingThumbnails(pictures_, cancelled);
    // A cancelled search returns a partial list, so it is dropped here.
    if (cancelled()) {
        cancel();
        return false;
    }
    if (!reread_.empty()) {
        std::vector<size_t> both;
        both.reserve(missing.size() + reread_.size());
        // Both inputs must be ascending; {1, 4} and {4, 7} give {1, 4, 7}, so no picture is queued
        // twice.
        std::set_union(missing.begin(), missing.end(), reread_.begin(), reread_.end(), std::back_inserter(both));
        missing = std::move(both);
    }
    // Asked of the missing ones only: most pictures of a grid shown before have their thumbnails.
    std::erase_if(missing, [&](size_t picture) { return !AccessGate::mayReach(pictures_[picture], opened_); });
    {
        platform::MutexLock lock(mutex_);
        remaining_ = missing.size();
    }
    missing_ = std::move(missing);
    return true;
}

bool AlbumThumbnailRun::waitForAll() {
    {
        platform::MutexLock lock(mutex_);
        platform::Thread::waitUnlessCancelled(ended_, lock,
                                              [&]() PZ_REQUIRES(mutex_) { return remaining_ == 0 || cancelled_; });
    }
    return !cancelled_ && !platform::Thread::current()->isCancelled();
}

void AlbumThumbnailRun::cancel() {
    cancelled_ = true;
    // Notifying under the mutex keeps a waiter from missing the flag between its check and its
    // sleep.
    platform::MutexLock lock(mutex_);
    ended_.notify_all();
}

bool AlbumThumbnailRun::add(size_t index, platform::Image image) {
    platform::MutexLock lock(mutex_);
    // Failed pictures count too, so true comes once per batch.
    const bool firstWaiting = made_.done.empty();
    if (image) made_.images.emplace_back(index, std::move(image));
    made_.done.push_back(index);
    return firstWaiting;
}

void AlbumThumbnailRun::taskEnded() {
    platform::MutexLock lock(mutex_);
    if (remaining_ > 0) --remaining_;
    ended_.notify_all();
}

AlbumThumbnailRun::Made AlbumThumbnailRun::takeMade() {
    platform::MutexLock lock(mutex_);
    return std::exchange(made_, {});
}
