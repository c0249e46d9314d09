#include "browser/IconImageLoader.h"

#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "browser/ShowItemsIcon.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/Thread.h"

namespace {

// One thumbnail for one row or tile.
class IconImageLoaderOperation : public platform::Operation {
public:
    IconImageLoaderOperation(std::string path, std::optional<platform::ui::IndexPath> indexPath,
                             std::weak_ptr<ShowItemsIcon> icon, std::weak_ptr<IconImageLoadDelegate> delegate,
                             IconImageLoader::ImageMaker maker)
        : filePath_(std::move(path)),
          indexPath_(indexPath),
          icon_(std::move(icon)),
          delegate_(std::move(delegate)),
          maker_(std::move(maker)) {}

    void main() override {
        platform::Thread::sleepForTimeInterval(IconImageLoader::kPauseSeconds);
        if (isCancelled()) return;
        platform::Image image;
        {
            // The thumbnail is written into the cache, which a clearing must not pull away meanwhile.
            // The listing waits for this queue when it goes, so this never waits for a clearing:
            // while one runs the thumbnail is left for the next load.
            auto job = RunningFileJobs::tryScope();
            if (!job) return;
            image = maker_ ? maker_(filePath_) : FileManagerUtil::getThumbnailImage(filePath_);
        }
        if (isCancelled()) return;  // finished its file, but nobody wants it any more
        auto delegate = delegate_.lock();
        if (!delegate) return;
        auto icon = icon_.lock();
        if (image && indexPath_) {
            delegate->onIconImageLoadFinisehd(filePath_, *indexPath_, image);
        } else if (image && icon) {
            delegate->onIconImageLoadFinisehd(filePath_, icon, image);
        } else if (!image) {
            delegate->onIconImageLoadNotFinisehd(filePath_, image);
        }
        // The screen may have let go of its listing or tile meanwhile: it must not die on this
        // thread (a listing's loader would wait here for this very load).
        platform::releaseOnMain(icon);
        platform::releaseOnMain(delegate);
    }

private:
    std::string filePath_;
    std::optional<platform::ui::IndexPath> indexPath_;
    std::weak_ptr<ShowItemsIcon> icon_;
    std::weak_ptr<IconImageLoadDelegate> delegate_;
    IconImageLoader::ImageMaker maker_;
};

}  // namespace

std::shared_ptr<IconImageLoader> IconImageLoader::instance() { return std::make_shared<IconImageLoader>(); }

IconImageLoader::IconImageLoader() {
    queue_.setMaxConcurrentOperationCount(1);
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
    ImageMaker maker;
    {
        platform::MutexLock lock(mutex_);
        maker = maker_;
    }
    add(std::make_shared<IconImageLoaderOperation>(path, indexPath, std::weak_ptr<ShowItemsIcon>(), std::move(delegate),
                                                   std::move(maker)));
}

void IconImageLoader::loadImage(const std::string& path, const std::shared_ptr<ShowItemsIcon>& icon,
                                std::weak_ptr<IconImageLoadDelegate> delegate) {
    ImageMaker maker;
    {
        platform::MutexLock lock(mutex_);
        maker = maker_;
    }
    add(std::make_shared<IconImageLoaderOperation>(path, std::nullopt, icon, std::move(delegate), std::move(maker)));
}

void IconImageLoader::add(std::shared_ptr<platform::Operation> op) { queue_.addOperation(std::move(op)); }

void IconImageLoader::cancel() {
    platform::MutexLock lock(mutex_);
    if (queue_.operationCount() > 0) queue_.cancelAllOperations();
}
