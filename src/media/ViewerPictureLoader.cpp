/*
 * Turns page requests into worker runs. admit lists a request under the lock and queues a run if
 * the flag says none is out. run works from a copy of the list: it serves one request, or makes
 * one preview when the copy is empty. At its end it queues the next run or clears the flag under
 * the lock admit takes, so no request slips in unseen between the two.
 */
#include "media/ViewerPictureLoader.h"

#include <algorithm>

#include "Common/Utils/media/ThumbnailCache.h"
#include "media/MainThreadRelease.h"

ViewerPictureLoader::ViewerPictureLoader(Screen& screen, std::string name) : screen_(screen), worker_(name, 1) {}

void ViewerPictureLoader::admit(const std::optional<Request>& request) {
    platform::MutexLock lock(mutex_);
    if (request) {
        Request r = *request;
        // A replacement gets a number of its own too, so a run still holding the older copy can
        // tell that its request was superseded.
        r.serial = nextSerial_++;
        if (r.index == screen_.visibleIndex() && !r.onScreen)
            r.onScreen = std::make_shared<platform::ui::ContentLoading::Wait>();
        admitRequest(pending_, std::move(r));
    }
    if (isLoading_) return;  // the run queued or running sees the request
    isLoading_ = true;
    queueRun();
}

void ViewerPictureLoader::queueRun() {
    // The loader lives as long as the screen that owns it: a run holds both through one pointer.
    auto owner = screen_.owner();
    std::weak_ptr<ViewerPictureLoader> weak =
        owner ? std::shared_ptr<ViewerPictureLoader>(owner, this) : std::shared_ptr<ViewerPictureLoader>();
    worker_.add([weak] {
        auto self = weak.lock();
        if (!self) return;  // the screen is going: the loader goes with it
        self->run();
        // This may be the last strong pointer by now; letting it go here would end the loader, and
        // its pool, on the pool's own thread.
        releaseOnMain(self);
    });
}

// A request whose page is already gone matches nothing, not even another such request, and is
// appended.
void ViewerPictureLoader::admitRequest(std::vector<Request>& pending, Request request) {
    auto page = request.page.lock();
    auto same =
        std::find_if(pending.begin(), pending.end(), [&](const Request& r) { return page && r.page.lock() == page; });
    if (same != pending.end()) *same = std::move(request);  // the newer request, in the older one's place
    else pending.push_back(std::move(request));
    releaseOnMain(page);
}

// Scans from the newest end: with entries 4, 5, 6 pending and 5 on screen it returns 1, with 9 on
// screen it returns 2. An empty list also gives 0, so the caller must check for that first.
size_t ViewerPictureLoader::chooseRequest(const std::vector<Request>& pending, uint64_t visibleIndex) {
    for (size_t i = pending.size(); i-- > 0;)
        if (pending[i].index == visibleIndex) return i;
    return pending.empty() ? 0 : pending.size() - 1;
}

std::vector<ViewerPictureLoader::Request> ViewerPictureLoader::pending() const {
    platform::MutexLock lock(mutex_);
    return pending_;
}

bool ViewerPictureLoader::isLoading() const {
    platform::MutexLock lock(mutex_);
    return isLoading_;
}

void ViewerPictureLoader::setPauseForTesting(std::function<void()> pause) {
    platform::MutexLock lock(mutex_);
    pauseForTesting_ = std::move(pause);
}

void ViewerPictureLoader::remove(uint64_t serial) {
    platform::MutexLock lock(mutex_);
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [&](const Request& r) { return r.serial == serial; }),
        pending_.end());
}

std::optional<std::string> ViewerPictureLoader::firstFileWithoutPreview() {
    for (const auto& file : screen_.previewFiles()) {
        if (file.empty() || previewsTried_.count(file)) continue;
        if (!ThumbnailCache::isHadScreenFilePath(file)) return file;
    }
    return std::nullopt;
}

void ViewerPictureLoader::run() {
    const auto snapshot = pending();
    if (!snapshot.empty()) {
        const Request& request = snapshot[chooseRequest(snapshot, screen_.visibleIndex())];
        std::function<void()> pause;
        {
            platform::MutexLock lock(mutex_);
            pause = pauseForTesting_;
        }
        if (pause) pause();
        auto page = request.page.lock();
        if (page) {
            // Admission takes the same lock, so a request admitted meanwhile is seen here.
            bool newest = false;
            {
                platform::MutexLock lock(mutex_);
                newest = std::any_of(pending_.begin(), pending_.end(),
                                     [&](const Request& r) { return r.serial == request.serial; });
                // Set under the lock, so a newer request for this page cannot be admitted between
                // the check and the change of entry.
                if (newest) page->setImageIndex(request.index);
            }
            if (newest) page->loadImage(request.index, request.image, request.original);
        }
        // Removal goes by serial: if the request was replaced during the read, the replacement
        // stays pending for the next run.
        remove(request.serial);
        releaseOnMain(page);
    } else if (auto file = firstFileWithoutPreview()) {
        // Marked before the attempt, so that a failed write does not bring the same file up again
        // in the check below.
        previewsTried_.insert(*file);
        ThumbnailCache::createFullScreenItemPicture(*file);
    }
    // Worked out before locking, since it asks the screen and the thumbnail cache, and admit would
    // have to wait meanwhile.
    const bool morePreviews = firstFileWithoutPreview().has_value();
    platform::MutexLock lock(mutex_);
    if (pending_.empty() && !morePreviews) {
        isLoading_ = false;
        return;
    }
    queueRun();
}
