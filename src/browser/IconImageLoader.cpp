#include "browser/IconImageLoader.h"

#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "browser/ShowItemsIcon.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/Thread.h"

namespace {

// Makes one thumbnail for one row or tile, on the pool's worker.
void loadOne(const std::string& filePath, const std::optional<platform::ui::IndexPath>& indexPath,
             const std::weak_ptr<ShowItemsIcon>& weakIcon, const std::weak_ptr<IconImageLoadDelegate>& weakDelegate,
             const IconImageLoader::ImageMaker& maker) {
    const auto worker = platform::Thread::current();
    platform::Thread::sleepForTimeInterval(IconImageLoader::kPauseSeconds);
    if (worker->isCancelled()) return;
    platform::Image image;
    {
        // The thumbnail is written into the cache, which a clearing must not pull away meanwhile.
        // The listing waits for this pool when it goes, so this never waits for a clearing: while
        // one runs the thumbnail is left for the next load.
        auto job = RunningFileJobs::tryScope();
        if (!job) return;
        image = maker ? maker(filePath) : ThumbnailCache::getThumbnailImage(filePath);
    }
    if (worker->isCancelled()) return;  // finished its file, but nobody wants it any more
    auto delegate = weakDelegate.lock();
    if (!delegate) return;
    auto icon = weakIcon.lock();
    if (image && indexPath) {
        delegate->onIconImageLoadFinisehd(filePath, *indexPath, image);
    } else if (image && icon) {
        delegate->onIconImageLoadFinisehd(filePath, icon, image);
    } else if (!image) {
        delegate->onIconImageLoadNotFinisehd(filePath, image);
    }
    // The screen may have let go of its listing or tile meanwhile: it must not die on this thread
    // (a listing's loader would wait here for this very load).
    platform::releaseOnMain(icon);
    platform::releaseOnMain(delegate);
}

}  // namespace

std::shared_ptr<IconImageLoader> IconImageLoader::instance() { return std::make_shared<IconImageLoader>(); }

IconImageLoader::IconImageLoader() {
    // The loader cancels itself: a raw this is safe because the registration ends in the destructor.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        kCancelNotification, [this](const platform::Notification&) { cancel(); });
}

IconImageLoader::~IconImageLoader() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    cancel();
}

void IconImageLoader::setImageMaker(ImageMaker maker) {
    platform::MutexLock lock(mutex_);
    maker_ = std::move(maker);
}

void IconImageLoader::loadImage(const std::string& path, const platform::ui::IndexPath& indexPath,
                                std::weak_ptr<IconImageLoadDelegate> delegate) {
    add(path, indexPath, {}, std::move(delegate));
}

void IconImageLoader::loadImage(const std::string& path, const std::shared_ptr<ShowItemsIcon>& icon,
                                std::weak_ptr<IconImageLoadDelegate> delegate) {
    add(path, std::nullopt, icon, std::move(delegate));
}

void IconImageLoader::add(std::string path, std::optional<platform::ui::IndexPath> indexPath,
                          std::weak_ptr<ShowItemsIcon> icon, std::weak_ptr<IconImageLoadDelegate> delegate) {
    ImageMaker maker;
    {
        platform::MutexLock lock(mutex_);
        maker = maker_;
    }
    pool_.add([path = std::move(path), indexPath, icon = std::move(icon), delegate = std::move(delegate),
               maker = std::move(maker)] { loadOne(path, indexPath, icon, delegate, maker); });
}

void IconImageLoader::cancel() {
    platform::MutexLock lock(mutex_);
    if (pool_.count() > 0) pool_.cancelAll();
}
