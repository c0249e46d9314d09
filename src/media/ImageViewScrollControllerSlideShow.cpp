// The slide show: one full-screen page laid over the paging view moves from entry to entry with a
// transition of the kind, direction and duration of the settings; videos on the way play in the
// movie player and the show goes on when they end. The show holds the idle timer while it runs
// and lets go on every way out (pause, end of the list, leaving the screen, the application
// going to the background, teardown).
#include <fmt/format.h>

#include "Common/Utils/media/UAudioCommonUtil.h"
#include "app/preferences/ImageSlideUtil.h"
#include "media/ImageViewScrollController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Animation.h"

namespace {
constexpr const char* kLogClass = "ImageViewScrollController";
}  // namespace

namespace ui = platform::ui;

std::pair<std::string, std::string> ImageViewScrollController::slideTransition(int64_t kind, int64_t direction) {
    static const char* const kTypes[] = {"push",       "rippleEffect", "fade",       "oglFlip",
                                         "suckEffect", "pageCurl",     "pageUnCurl", "cube"};
    static const char* const kSubtypes[] = {"fromTop", "fromBottom", "fromLeft", "fromRight"};
    const std::string type = kind >= 0 && kind < 8 ? kTypes[kind] : "push";
    std::string subtype;
    if (direction >= 0 && direction < 4) subtype = kSubtypes[direction];
    else if (kind == 3) subtype = "fromTop";
    return {type, subtype};
}

void ImageViewScrollController::takeIdleHold() {
    if (holdsIdleTimer_) return;
    holdsIdleTimer_ = true;
    unLockScreen();
}

void ImageViewScrollController::releaseIdleHold() {
    if (!holdsIdleTimer_) return;
    holdsIdleTimer_ = false;
    lockScreen();
}

void ImageViewScrollController::playPhoto() {
    platform::assertMainThread();
    if (isAutoPlay_ || count() < 2) return;
    bars_.stopTimer();
    takeIdleHold();
    bars_.setHidden(true);
    // The show's page covers the paging view, which is put away meanwhile (it cannot be scrolled
    // and its page under the show drops its picture at every step).
    if (scrollView_) {
        scrollView_->setScrollEnabled(false);
        scrollView_->setHidden(true);
    }
    isAutoPlay_ = true;
    tools_.showPlaying(true);
    for (auto& page : imageViews_)
        if (page) page->addGestures();
    initSlideShow();
    slideShowView_->setImageIndex(currentIndex());
    if (auto shown = findImageViewByIndex(currentIndex()); shown && shown->hasPicture()) {
        auto ref = shown->imageView()->image();
        slideShowView_->displayImage(ref.image ? *ref.image : platform::Image(), currentIndex(), shown->originalSize());
    } else {
        postNotification(currentIndex(), {}, slideShowView_);
    }
    PZ_LOG(kLogClass, __func__, "from {} of {}", currentIndex() + 1, count());
    if (isVideo(currentIndex())) {
        slideShowView_->playVideo();
        return;
    }
    std::weak_ptr<ImageViewScrollController> weak = self();
    autoPlayTimer_ = platform::RunLoop::main().addTimer(kSlideStartDelay, false, [weak] {
        if (auto s = weak.lock()) {
            s->autoPlayTimer_.reset();
            s->startAutoPlay();
        }
    });
}

void ImageViewScrollController::startAutoPlay() {
    if (!isAutoPlay_) return;
    const uint64_t n = count();
    if (!ImageSlideUtil::isRepeatShow() && currentIndex() + 1 >= n) {
        pausePhoto();
        return;
    }
    stopAutoPlay(false);
    std::weak_ptr<ImageViewScrollController> weak = self();
    autoPlayTimer_ = platform::RunLoop::main().addTimer(kSlideStepDelay, false, [weak] {
        if (auto s = weak.lock()) {
            s->autoPlayTimer_.reset();
            s->autoPlay();
        }
    });
}

void ImageViewScrollController::autoPlay() {
    stopAutoPlay(false);
    if (!isAutoPlay_ || !slideShowView_) return;
    if (auto under = findImageViewByIndex(currentIndex()); under && under->hasPicture()) under->clearPicture();
    auto [type, subtype] =
        slideTransition(ImageSlideUtil::getSlideTypeEnum(), ImageSlideUtil::getSlideDirectionTypeEnum());
    performTransition(type, subtype, slideShowView_, kSlideAnimationKey);
}

void ImageViewScrollController::performTransition(const std::string& type, const std::string& subtype,
                                                  const std::shared_ptr<ImageScrollView>& page,
                                                  const std::string& key) {
    if (!page) return;
    const uint64_t n = count();
    if (n == 0) return;
    const uint64_t shown = page->imageIndex();
    const uint64_t next = shown == kNoImageIndex || shown + 1 >= n ? 0 : shown + 1;
    currentIndex_ = next;
    currentItem_ = getItem(next);
    setToolItemEnalbed();
    // Read on the worker like every page: the main thread never decodes a picture. The request
    // goes in before the page takes the entry, so that a worker still serving the previous step
    // finds its request replaced and leaves the page's entry alone.
    postNotification(next, {}, page);
    page->setImageIndex(next);
    page->forgetOriginalSize();
    ui::Transition transition{type, subtype, double(ImageSlideUtil::getSlideInterval()), "easeInEaseOut", key};
    std::weak_ptr<ImageViewScrollController> weak = self();
    std::weak_ptr<ImageScrollView> weakPage = page;
    ui::Animation::addTransition(page, transition, [weak, weakPage](bool finished) {
        auto s = weak.lock();
        if (s) s->animationDidStop(weakPage.lock(), finished);
    });
}

void ImageViewScrollController::animationDidStop(const std::shared_ptr<ImageScrollView>& page, bool finished) {
    if (!page || !finished) return;
    ui::Animation::removeAllAnimations(*page);
    page->actionAutoPlay();
}

void ImageViewScrollController::stopAutoPlay(bool clearAutoPlay) {
    if (autoPlayTimer_) platform::RunLoop::main().cancelTimer(*autoPlayTimer_);
    autoPlayTimer_.reset();
    if (clearAutoPlay) isAutoPlay_ = false;
}

void ImageViewScrollController::pausePhoto() {
    platform::assertMainThread();
    if (!isAutoPlay_) return;
    releaseIdleHold();
    tools_.showPlaying(false);
    stopAutoPlay(true);
    currentItem_ = getItem(currentIndex());
    for (auto& page : imageViews_)
        if (page) {
            page->removeFromSuperview();
            page.reset();
        }
    loadImages();
    if (scrollView_) {
        scrollView_->setScrollEnabled(true);
        scrollView_->setHidden(false);
    }
    removeSlideShow();
    PZ_LOG(kLogClass, __func__, "at {} of {}", currentIndex() + 1, count());
}

void ImageViewScrollController::initSlideShow() {
    if (slideShowView_) return;
    slideShowView_ = ImageScrollView::create(view()->bounds());
    slideShowView_->setAutoresizingMask(ui::FlexibleAll);
    slideShowView_->setParentdelegate(std::weak_ptr<ImageScrollViewProtocol>(self()));
    slideShowView_->setImageIndex(kNoImageIndex);
    view()->addSubview(slideShowView_);
    view()->bringSubviewToFront(slideShowView_);
}

void ImageViewScrollController::removeSlideShow() {
    if (!slideShowView_) return;
    ui::Animation::removeAllAnimations(*slideShowView_);
    slideShowView_->removeFromSuperview();
    slideShowView_.reset();
}
