// The viewer screen: the list, the three re-used pages and the requests they post to the picture
// loader, the bars, the toolbar, the paging view as the slide show puts it away and back, and the
// list as a delete leaves it.
#include "media/ImageViewScrollController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NotAvailableText.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "media/MainThreadRelease.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {
constexpr const char* kLogClass = "ImageViewScrollController";

// What the notification carries: the viewer it is meant for, and the request (none: only a wake).
struct LoadPost {
    const ImageViewScrollController* viewer;
    std::optional<ViewerPictureLoader::Request> request;
};

platform::Mutex g_openerMutex;
ImageViewScrollController::VideoPlayerOpener& opener() PZ_REQUIRES(g_openerMutex) {
    static ImageViewScrollController::VideoPlayerOpener o;
    return o;
}
}  // namespace

void ImageViewScrollController::setVideoPlayerOpener(VideoPlayerOpener o) {
    platform::MutexLock lock(g_openerMutex);
    opener() = std::move(o);
}

std::shared_ptr<ImageViewScrollController> ImageViewScrollController::instance() {
    return std::make_shared<ImageViewScrollController>();
}

ImageViewScrollController::ImageViewScrollController() { setHidesBottomBarWhenPushed(true); }

ImageViewScrollController::~ImageViewScrollController() {
    releaseImageViewScroll();
    pictureLoader_.cancelAll();
}

std::shared_ptr<ImageViewScrollController> ImageViewScrollController::self() {
    return std::static_pointer_cast<ImageViewScrollController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}

// ---- The list ----

void ImageViewScrollController::setElcAssets(std::vector<ImageViewerItem> items) {
    platform::MutexLock lock(itemsMutex_);
    elcAssets_ = std::move(items);
}

std::vector<ImageViewerItem> ImageViewScrollController::elcAssets() const {
    platform::MutexLock lock(itemsMutex_);
    return elcAssets_;
}

size_t ImageViewScrollController::count() const {
    platform::MutexLock lock(itemsMutex_);
    return elcAssets_.size();
}

std::optional<ImageViewerItem> ImageViewScrollController::getItem(uint64_t index) const {
    platform::MutexLock lock(itemsMutex_);
    if (index >= elcAssets_.size()) return std::nullopt;
    return elcAssets_[index];
}

std::shared_ptr<ImageScrollView> ImageViewScrollController::findImageViewByIndex(uint64_t index) const {
    for (auto& page : imageViews_)
        if (page && page->imageIndex() == index) return page;
    return nullptr;
}

std::optional<uint64_t> ImageViewScrollController::findCurrentIndex() {
    if (!currentItem_) return std::nullopt;
    platform::MutexLock lock(itemsMutex_);
    for (size_t i = 0; i < elcAssets_.size(); ++i)
        if (elcAssets_[i].isSameEntry(*currentItem_)) {
            currentIndex_ = i;
            return i;
        }
    return std::nullopt;
}

bool ImageViewScrollController::isVideo(uint64_t index) const {
    auto item = getItem(index);
    if (!item) return false;
    if (item->asset) return item->asset->isVideo();
    return UAudioCommonUtil::isVideo(item->filepath);
}

Image ImageViewScrollController::CreateImageByIndex(uint64_t index) const {
    auto item = getItem(index);
    if (!item || !item->asset) return {};
    return platform::photos::PhotoLibraryService::shared()->screenPicture(*item->asset);
}

Size ImageViewScrollController::currentScreen() const { return ScreenUtil::currentBounds().size; }

std::string ImageViewScrollController::captionForIndex(uint64_t index) const {
    auto item = getItem(index);
    if (!item) return {};
    const std::string name = item->asset ? item->asset->filename : PathText::itemName(item->filepath);
    return fmt::format("{} of {} - {}", index + 1, count(), name);
}

std::optional<std::string> ImageViewScrollController::getItemURL(uint64_t index) const {
    auto item = getItem(index);
    if (!item) return std::nullopt;
    // A library item's file is kept by the library on this device: it is read in place.
    if (item->asset) return item->asset->filePath.empty() ? std::nullopt : std::optional(item->asset->filePath);
    return item->filepath;
}

// ---- Busy overlay (the pages' calls) ----

void ImageViewScrollController::startAnimating(const std::string& title, bool isProgress) {
    BaseUIViewController::startAnimating(title, isProgress);
}
void ImageViewScrollController::stopAnimating() { BaseUIViewController::stopAnimating(); }
void ImageViewScrollController::setProgressTotal(float total) { BaseUIViewController::setProgressTotal(total); }
void ImageViewScrollController::setProgress(float value) { BaseUIViewController::setProgress(value); }

void ImageViewScrollController::playVideoFile(const std::string& path, std::weak_ptr<IUMoviePlayer> delegate) {
    VideoPlayerOpener open;
    {
        platform::MutexLock lock(g_openerMutex);
        open = opener();
    }
    if (open && open(*this, path, delegate)) return;
    PZ_LOG(kLogClass, __func__, "no movie player for {}", FileUtil::getFileName(path));
    showMessage(NotAvailableYetText(FileBundleLocalizedString("MediaPlayer")));
    // A show waiting for the player's end would wait for good: it goes on instead.
    if (auto d = delegate.lock()) d->onFinishedPlayer(path, platform::Value());
}

// ---- Life cycle ----

void ImageViewScrollController::loadEdges() { setEdgesForExtendedLayout(15); }

void ImageViewScrollController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    scrollView_ = ui::ScrollView::create(view()->bounds());
    scrollView_->setBounces(true);
    // Its frame comes from the screen's size (on appearing and after a rotation), not from the
    // view's: bars coming and going must not resize the pages.
    view()->addSubview(scrollView_);
    imageViews_ = {};
    std::weak_ptr<ImageViewScrollController> weak = self();
    observe(kLoadedNotification, [weak, me = static_cast<const void*>(this)](const platform::Notification& n) {
        auto post = std::any_cast<LoadPost>(&n.object);
        if (!post || post->viewer != me) return;  // another viewer's request
        // Posted from the worker too: the poster holds the screen, so it is alive here.
        if (auto s = weak.lock()) {
            s->pictureLoader_.admit(post->request);
            releaseOnMain(s);
        }
    });
    // Leaving the application ends a slide show, so that its idle-timer hold is not kept.
    observe("UIApplicationDidEnterBackgroundNotification", [weak](const platform::Notification&) {
        if (auto s = weak.lock(); s && s->isAutoPlay()) s->pausePhoto();
    });
    view()->setBackgroundColor(platform::Color::blackColor());
    scrollView_->setBackgroundColor(platform::Color::blackColor());
    scrollView_->setScrollEnabled(true);
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsIndicators(false);
    scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self()));
    scrollView_->setContentSize(contentSizeForPagingScrollView());
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
    // Items may be saved into the whole library, or into an album that takes them.
    using platform::photos::EditOperation;
    tools_.build(!group_ || group_->canPerformEditOperation(EditOperation::AddContent) ||
                 group_->canPerformEditOperation(EditOperation::CreateContent));
}

void ImageViewScrollController::viewDidAppear(bool animated) {
    AppOtherUIViewController::viewDidAppear(animated);
    bars_.setHidden(true);
    resetScrollViewFrameAndSize();
    loadImages();
    postNotification();
}

void ImageViewScrollController::viewWillDisappear(bool animated) {
    AppOtherUIViewController::viewWillDisappear(animated);
    bars_.stopTimer();
    bars_.showNavigationBar();
}

void ImageViewScrollController::viewDidDisappear(bool animated) {
    // Covered by the mail composer, a picker or the player, the show goes on; leaving ends it.
    if (!presentedViewController()) pausePhoto();
    AppOtherUIViewController::viewDidDisappear(animated);
    actions_.cancelMail();
}

void ImageViewScrollController::releaseImageViewScroll() {
    actions_.cancelMail();
    slideShow_.end();
    bars_.stopTimer();
}

// ---- Geometry ----

Rect ImageViewScrollController::frameForPagingScrollView() const {
    const Size s = currentScreen();
    return {{0, 0}, {s.width + kPageGap, s.height}};
}

Size ImageViewScrollController::contentSizeForPagingScrollView() const {
    const Size s = currentScreen();
    return {(s.width + kPageGap) * double(count()), s.height};
}

Rect ImageViewScrollController::frameForPageAtIndex(uint64_t index) const {
    const Size s = currentScreen();
    const Rect b = scrollView_ ? scrollView_->bounds() : frameForPagingScrollView();
    return {{b.width() * double(index), b.minY()}, s};
}

void ImageViewScrollController::resetScrollViewFrameAndSize() {
    if (!scrollView_) return;
    scrollView_->setFrame(frameForPagingScrollView());
    scrollView_->setContentSize(contentSizeForPagingScrollView());
}

// ---- Pages ----

void ImageViewScrollController::loadImages() {
    for (auto& page : imageViews_)
        if (page && page->hasPicture()) return;
    currentIndex_ = findCurrentIndex().value_or(0);
    loadPage(currentIndex());
    setToolItemEnalbed();
    scrollViewToPageIndex(currentIndex());
}

size_t ImageViewScrollController::loadPage(uint64_t e) {
    const uint64_t n = count();
    std::vector<uint64_t> window;
    if (n == 0) return 0;
    if (n == 1) window = {0};
    else if (n == 2) window = {0, 1};
    else if (e == 0) window = {0, 1, 2};
    else if (e >= n - 1) window = {n - 3, n - 2, n - 1};
    else window = {e - 1, e, e + 1};
    for (size_t j = 0; j < window.size(); ++j) loadScrollViewWithPage(int(j), window[j]);
    return window.size();
}

void ImageViewScrollController::loadScrollViewWithPage(int slot, uint64_t index) {
    if (slot < 0 || slot >= int(imageViews_.size()) || imageViews_[size_t(slot)]) return;
    auto page = ImageScrollView::create(frameForPageAtIndex(index));
    page->setParentdelegate(std::weak_ptr<ImageScrollViewProtocol>(self()));
    page->setContentSize(page->frame().size);
    postNotification(index, {}, page);
    page->setTag(kPageTagBase + slot);
    page->setFrame(frameForPageAtIndex(index));
    scrollView_->addSubview(page);
    imageViews_[size_t(slot)] = page;
}

void ImageViewScrollController::scrollViewDidScroll(ui::ScrollView& sv) {
    if (isRotate_ || &sv != scrollView_.get()) return;
    const double w = sv.bounds().width();
    if (w <= 0) return;
    int64_t index = int64_t(std::round(sv.bounds().minX() / w));
    const int64_t n = int64_t(count());
    if (index < 0) index = 0;
    if (index >= n) index = n - 1;
    if (index < 0) return;
    if (isAutoPlay()) setCurrentPageIndex(uint64_t(index));
    else replaceHiddenController(uint64_t(index));
}

void ImageViewScrollController::replaceHiddenController(uint64_t index) {
    if (index != currentIndex()) loadInScroll(index);
}

void ImageViewScrollController::setCurrentPageIndex(uint64_t index) {
    if (index == currentIndex()) return;
    currentIndex_ = index;
    setToolItemEnalbed();
}

void ImageViewScrollController::scrollViewToPageIndex(uint64_t index) {
    if (!scrollView_) return;
    scrollView_->setContentOffset(frameForPageAtIndex(index).origin, false);
}

void ImageViewScrollController::loadInScroll(uint64_t c) {
    // 1. The pictures on hand, by entry.
    std::map<uint64_t, PictureOnHand> onHand;
    for (auto& page : imageViews_)
        if (page && page->hasPicture() && page->imageIndex() != kNoImageIndex) {
            auto ref = page->imageView()->image();
            onHand[page->imageIndex()] = {ref.image ? *ref.image : Image(), page->originalSize()};
        }
    // 2. The neighbours.
    const uint64_t n = count();
    currentIndex_ = c;
    const int64_t prev = c == 0 ? 2 : int64_t(c) - 1;
    const int64_t next = c + 1 == n ? int64_t(c) - 2 : int64_t(c) + 1;
    auto s = imageViews_;
    // 3. Which page takes which entry.
    std::shared_ptr<ImageScrollView> current, prevPage, nextPage;
    std::vector<std::shared_ptr<ImageScrollView>> rest(s.begin(), s.end());
    auto take = [&rest](const std::shared_ptr<ImageScrollView>& p) {
        auto it = std::find(rest.begin(), rest.end(), p);
        if (it != rest.end()) rest.erase(it);
    };
    auto withIndex = [&](int64_t i, const std::shared_ptr<ImageScrollView>& other) -> std::shared_ptr<ImageScrollView> {
        if (i < 0) return nullptr;
        for (auto& p : s)
            if (p && p != other && p->imageIndex() == uint64_t(i)) return p;
        return nullptr;
    };
    if (auto found = withIndex(int64_t(c), nullptr)) {
        current = found;
        take(current);
        if (auto nx = withIndex(next, current)) {
            nextPage = nx;
            take(nx);
            prevPage = rest.empty() ? nullptr : rest[0];
        } else if (auto pv = withIndex(prev, current)) {
            prevPage = pv;
            take(pv);
            nextPage = rest.empty() ? nullptr : rest[0];
        } else {
            nextPage = rest.size() > 0 ? rest[0] : nullptr;
            prevPage = rest.size() > 1 ? rest[1] : nullptr;
        }
    } else {
        const Point offset = scrollView_->contentOffset();
        if (s[0] && s[0]->frame().contains(offset)) {
            current = s[0], prevPage = s[1], nextPage = s[2];
        } else if (s[1] && s[1]->frame().contains(offset)) {
            current = s[1], prevPage = s[0], nextPage = s[2];
        } else if (!s[2]) {
            if (s[0]) current = s[0], prevPage = s[1];
            else current = s[1], prevPage = s[0];
            nextPage = s[2];
        } else {
            current = s[2], prevPage = s[0], nextPage = s[1];
        }
    }
    // 4-6. Frames and pictures.
    std::shared_ptr<ImageScrollView> placedBefore, placed;
    if (current) {
        current->setFrame(frameForPageAtIndex(c));
        loadImageToImageView(current, c, onHand);
    }
    if (prev >= 0 && uint64_t(prev) < n) {
        auto page = !prevPage && n == 2 ? nextPage : prevPage;
        if (page && page != current) {
            page->setFrame(frameForPageAtIndex(uint64_t(prev)));
            loadImageToImageView(page, uint64_t(prev), onHand);
            placedBefore = page;
        }
    }
    if (next >= 0 && uint64_t(next) < n) {
        auto page = !nextPage && n == 2 ? prevPage : nextPage;
        if (page && page != current) {
            page->setFrame(frameForPageAtIndex(uint64_t(next)));
            loadImageToImageView(page, uint64_t(next), onHand);
            placed = page;
        }
    }
    // A list shrunk below three entries leaves a page with nothing to show where it stood, over or
    // beside the entry on screen: it goes (a later full lay-out makes the pages it needs).
    for (auto& page : imageViews_)
        if (page && page != current && page != placedBefore && page != placed) {
            page->removeFromSuperview();
            page.reset();
        }
    setToolItemEnalbed();
}

void ImageViewScrollController::loadImageToImageView(const std::shared_ptr<ImageScrollView>& page, uint64_t index,
                                                     std::map<uint64_t, PictureOnHand>& onHand) {
    auto it = onHand.find(index);
    if (it == onHand.end()) {
        postNotification(index, {}, page);
        return;
    }
    const PictureOnHand picture = it->second;
    onHand.erase(it);
    if (!picture.image) postNotification(index, {}, page);
    else if (page->imageIndex() != index) postNotification(index, picture.image, page, picture.original);
}

// ---- The worker ----

void ImageViewScrollController::postNotification(uint64_t index, const Image& image,
                                                 const std::shared_ptr<ImageScrollView>& page, Size original) {
    if (index == kNoImageIndex) return;
    ViewerPictureLoader::Request request{page, index, image, 0, original};
    platform::NotificationCenter::defaultCenter().postNotification(kLoadedNotification, LoadPost{this, request});
}

void ImageViewScrollController::postNotification() {
    platform::NotificationCenter::defaultCenter().postNotification(kLoadedNotification, LoadPost{this, std::nullopt});
}

std::vector<std::string> ImageViewScrollController::LoaderScreen::previewFiles() const {
    if (screen_.isSystem()) return {};
    std::vector<std::string> files;
    for (const auto& item : screen_.elcAssets())
        if (!item.asset && !item.filepath.empty()) files.push_back(item.filepath);
    return files;
}

// ---- Bars ----

void ImageViewScrollController::showHoverView() { bars_.tap(); }

// ---- Toolbar ----

void ImageViewScrollController::ToolbarScreen::toolTapped(int64_t tag) {
    switch (tag) {
        case kActionTag:
            return screen_.actions_.showSheet();
        case kRewindTag:
            return screen_.rewindPhoto();
        case kPlayTag:
            return screen_.slideShow_.play();
        case kPauseTag:
            return screen_.pausePhoto();
        case kForwardTag:
            return screen_.fowardPhoto();
        case kTrashTag:
            return screen_.actions_.confirmDelete();
        default:
            return;
    }
}

void ImageViewScrollController::setToolItemEnalbed() {
    const uint64_t c = currentIndex();
    tools_.follow(c, count());
    setTitle(captionForIndex(c));
}

void ImageViewScrollController::rewindPhoto() {
    if (isAutoPlay()) return;
    if (currentIndex() > 0) scrollViewToPageIndex(currentIndex() - 1);
    else setToolItemEnalbed();
}

void ImageViewScrollController::fowardPhoto() {
    if (isAutoPlay()) return;
    if (currentIndex() + 1 < count()) scrollViewToPageIndex(currentIndex() + 1);
    else setToolItemEnalbed();
}

// ---- Slide show ----

void ImageViewScrollController::SlideShowScreen::showEntry(uint64_t index) {
    screen_.currentIndex_ = index;
    screen_.currentItem_ = screen_.getItem(index);
    screen_.setToolItemEnalbed();
}

void ImageViewScrollController::SlideShowScreen::showStarted() {
    screen_.bars_.stopTimer();
    screen_.bars_.setHidden(true);
    // The show's page covers the paging view, which is put away meanwhile (it cannot be scrolled
    // and its page under the show drops its picture at every step).
    if (screen_.scrollView_) {
        screen_.scrollView_->setScrollEnabled(false);
        screen_.scrollView_->setHidden(true);
    }
    screen_.tools_.showPlaying(true);
    for (auto& page : screen_.imageViews_)
        if (page) page->addGestures();
}

void ImageViewScrollController::SlideShowScreen::showEnded() {
    screen_.tools_.showPlaying(false);
    screen_.currentItem_ = screen_.getItem(screen_.currentIndex());
    for (auto& page : screen_.imageViews_)
        if (page) {
            page->removeFromSuperview();
            page.reset();
        }
    screen_.loadImages();
    if (screen_.scrollView_) {
        screen_.scrollView_->setScrollEnabled(true);
        screen_.scrollView_->setHidden(false);
    }
}

std::weak_ptr<ImageScrollViewProtocol> ImageViewScrollController::SlideShowScreen::pageDelegate() {
    return std::weak_ptr<ImageScrollViewProtocol>(screen_.self());
}

// ---- Actions ----

bool ImageViewScrollController::ActionsScreen::showsPictureOnScreen() const {
    auto page = screen_.getCurrentScrollView();
    return page && page->hasPicture();
}

void ImageViewScrollController::ActionsScreen::showBusy(bool busy) {
    if (busy) screen_.BaseUIViewController::startAnimating();
    else screen_.BaseUIViewController::stopAnimating();
}

void ImageViewScrollController::deleteAfterScroll(const ImageViewerItem& entry) {
    uint64_t a = 0;
    size_t remaining = 0;
    {
        platform::MutexLock lock(itemsMutex_);
        auto it = std::find_if(elcAssets_.begin(), elcAssets_.end(),
                               [&](const ImageViewerItem& e) { return e.isSameEntry(entry); });
        if (it == elcAssets_.end()) return;
        a = uint64_t(it - elcAssets_.begin());
        elcAssets_.erase(it);
        remaining = elcAssets_.size();
    }
    if (remaining == 0) {
        bars_.showNavigationBar();
        auto nav = navigationController();
        if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == this)
            nav->popViewController(false);
        else dismissViewController(false);  // the root of its own presentation closes it
        return;
    }
    const uint64_t cur = currentIndex();
    uint64_t next = a < cur ? cur - 1 : cur;
    if (next >= remaining) next = remaining - 1;
    for (auto& page : imageViews_) {
        if (!page) continue;
        const uint64_t i = page->imageIndex();
        if (i == a) {
            page->setImageIndex(kNoImageIndex);
            page->clearPicture();
        } else if (i != kNoImageIndex && i > a) {
            page->setImageIndex(i - 1);
        }
    }
    if (scrollView_) scrollView_->setContentSize(contentSizeForPagingScrollView());
    currentIndex_ = kNoImageIndex;  // every page is placed anew
    loadInScroll(next);
    scrollViewToPageIndex(next);
    setToolItemEnalbed();
}

// ---- Rotation ----

void ImageViewScrollController::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    AppOtherUIViewController::willRotateToInterfaceOrientation(to, duration);
    isRotate_ = true;
    if (!scrollView_) return;
    double x = scrollView_->contentOffset().x;
    const double w = scrollView_->bounds().width();
    if (x >= 0 && w > 0) {
        firstVisiblePageIndexBeforeRotation_ = int32_t(std::floor(float(x) / float(w)));
        x -= w * firstVisiblePageIndexBeforeRotation_;
    } else {
        firstVisiblePageIndexBeforeRotation_ = 0;
    }
    percentScrolledIntoFirstVisiblePage_ = w > 0 ? x / w : 0;
}

void ImageViewScrollController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    resetScrollViewFrameAndSize();
    for (auto& page : imageViews_) {
        if (!page || page->imageIndex() == kNoImageIndex) continue;
        const Point center = page->pointToCenterAfterRotation();
        const double scale = page->scaleToRestoreAfterRotation();
        page->setFrame(frameForPageAtIndex(page->imageIndex()));
        page->setMaxMinZoomScalesForCurrentBounds();
        page->restoreCenterPoint(center, scale);
    }
    if (scrollView_) {
        const double w = scrollView_->bounds().width();
        scrollView_->setContentOffset(
            {w * firstVisiblePageIndexBeforeRotation_ + w * percentScrolledIntoFirstVisiblePage_, 0});
    }
    isRotate_ = false;
    AppOtherUIViewController::didRotateFromInterfaceOrientation(from);
}
