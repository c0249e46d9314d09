/*
 * Moves through a list of pictures whose paths are filled in as they are needed. Each move, or a
 * first appearance on an empty entry, starts a job that asks the delegate on a worker and then
 * stores the path and redraws on the main thread. The stored paths also serve on leaving, as the
 * record of what to delete.
 */
#include "media/OnlineImagePreviewController.h"

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "media/MainThreadRelease.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"

namespace {
constexpr const char* kLogClass = "OnlineImagePreviewController";
}  // namespace

namespace ui = platform::ui;

std::shared_ptr<OnlineImagePreviewController> OnlineImagePreviewController::instance() {
    return std::make_shared<OnlineImagePreviewController>();
}

void OnlineImagePreviewController::previousImage() {
    // The index is unsigned, so going below 0 would wrap to a huge value.
    if (currentIndex_ == 0) return;
    --currentIndex_;
    startFetch();
}

void OnlineImagePreviewController::fowardImage() {
    // Adding on the left keeps an empty list right: 0 + 1 >= 0 returns, whereas size() - 1 would
    // wrap.
    if (currentIndex_ + 1 >= files_.size()) return;
    ++currentIndex_;
    startFetch();
}

void OnlineImagePreviewController::viewDidAppear(bool animated) {
    ImagePreviewController::viewDidAppear(animated);
    if (currentIndex_ < files_.size() && !files_[currentIndex_]) startFetch();
}

void OnlineImagePreviewController::viewDidDisappear(bool animated) {
    ImagePreviewController::viewDidDisappear(animated);
    // Cancelled before the folders go, so that a late result is not stored and shown on a screen
    // that has left.
    cancelThread();
    removeTempFiles();
}

bool OnlineImagePreviewController::isFetching() const { return jobs_.isExecuting(); }

void OnlineImagePreviewController::cancelThread() { jobs_.cancel(); }

void OnlineImagePreviewController::startFetch() {
    cancelThread();
    BaseUIViewController::startAnimating();
    bars().stopTimer();
    const uint64_t index = currentIndex_;
    // Index, need and name are copied here on the main thread, so the worker never reads the
    // lists. An entry already fetched runs the job too: nothing is asked, and the main-thread step
    // just shows it.
    const bool needed = index < files_.size() && !files_[index];
    const std::string name = index < filesName_.size() ? filesName_[index] : std::string();
    std::weak_ptr<OnlineImagePreviewController> weak = std::static_pointer_cast<OnlineImagePreviewController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
    auto delegate = this->delegate();
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, delegate, index, needed, name](ScreenJob& job) mutable {
            std::string path;
            if (needed && delegate) path = delegate->loadImagePreviewByPath(name);
            // The worker may hold the last reference, and the delegate must not be destroyed on
            // this thread.
            releaseOnMain(delegate);
            // Dropped once a later fetch took over.
            job.postToMain([weak, index, path] {
                auto s = weak.lock();
                if (!s) return;
                // An empty path (nothing needed, no delegate or no answer) leaves the entry as it
                // was. The index is checked again because the list may have changed during the
                // fetch.
                if (!path.empty() && index < s->files_.size()) s->files_[index] = path;
                s->onlyShowNavBar();
                s->loadImage();
                s->setToolBarItemEnabled();
                s->BaseUIViewController::stopAnimating();
            });
        },
        "OnlineImagePreviewController.fetch", false);
}

void OnlineImagePreviewController::removeTempFiles() {
    // The fetched copies live in folders of their own inside the temporary folder; any other
    // folder (a path the delegate answered from elsewhere) is not ours to delete.
    const std::string temp = TempDirectoryUtil::tempDirectory();
    for (const auto& entry : files_) {
        if (!entry) continue;
        const std::string folder = FileUtil::getFileDirectory(*entry);
        // With T as the temporary folder, T/a/p.jpg gives T/a, which goes; T/p.jpg gives T itself,
        // which stays, as removing it would take every other temporary file along.
        if (folder.empty() || folder == temp || !platform::SafePath::isWithin(temp, folder)) {
            PZ_LOG(kLogClass, __func__, "kept {} (outside the temporary folder)", folder);
            continue;
        }
        std::error_code ec;
        if (platform::FileStatus::isFolder(folder)) std::filesystem::remove_all(folder, ec);
    }
}
