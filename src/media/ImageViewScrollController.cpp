// The viewer screen: the requests its pages post to the picture loader, the answers it gives its
// collaborators (the paging, bars, toolbar, slide show and actions), and the list as a delete
// leaves it.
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

bool ImageViewScrollController::isVideo(uint64_t index) const {
    auto item = entries_.at(index);
    if (!item) return false;
    if (item->asset) return item->asset->isVideo();
    return UAudioCommonUtil::isVideo(item->filepath);
}

Image ImageViewScrollController::CreateImageByIndex(uint64_t index) const {
    auto item = entries_.at(index);
    if (!item || !item->asset) return {};
    return platform::photos::PhotoLibraryService::shared()->screenPicture(*item->asset);
}

Size ImageViewScrollController::currentScreen() const { return ScreenUtil::currentBounds().size; }

std::string ImageViewScrollController::captionForIndex(uint64_t index) const {
    auto item = entries_.at(index);
    if (!item) return {};
    const std::string name = item->asset ? item->asset->filename : PathText::itemName(item->filepath);
    return fmt::format("{} of {} - {}", index + 1, entries_.count(), name);
}

std::optional<std::string> ImageViewScrollController::getItemURL(uint64_t index) const {
    auto item = entries_.at(index);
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
    paging_.build(view());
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
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
    // Items may be saved into the whole library, or into an album that takes them.
    using platform::photos::EditOperation;
    tools_.build(!group_ || group_->canPerformEditOperation(EditOperation::AddContent) ||
                 group_->canPerformEditOperation(EditOperation::CreateContent));
}

void ImageViewScrollController::viewDidAppear(bool animated) {
    AppOtherUIViewController::viewDidAppear(animated);
    bars_.setHidden(true);
    paging_.resetScrollViewFrameAndSize();
    paging_.loadImages();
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

// ---- The worker ----

void ImageViewScrollController::postNotification(uint64_t index, const Image& image,
                                                 const std::shared_ptr<ImageScrollView>& page, Size original) {
    if (index == kNoImageIndex) return;
    if (page) page->setAskedIndex(index);
    ViewerPictureLoader::Request request{page, index, image, 0, original};
    platform::NotificationCenter::defaultCenter().postNotification(kLoadedNotification, LoadPost{this, request});
}

void ImageViewScrollController::postNotification() {
    platform::NotificationCenter::defaultCenter().postNotification(kLoadedNotification, LoadPost{this, std::nullopt});
}

std::vector<std::string> ImageViewScrollController::LoaderScreen::previewFiles() const {
    if (screen_.isSystem()) return {};
    std::vector<std::string> files;
    for (const auto& item : screen_.entries_.all())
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
            return screen_.paging_.rewind();
        case kPlayTag:
            return screen_.slideShow_.play();
        case kPauseTag:
            return screen_.pausePhoto();
        case kForwardTag:
            return screen_.paging_.forward();
        case kTrashTag:
            return screen_.actions_.confirmDelete();
        default:
            return;
    }
}

void ImageViewScrollController::setToolItemEnalbed() {
    const uint64_t c = currentIndex();
    // The entry comes on screen: what its file is now is what the person is shown (a link the
    // folder listed stays a link), whatever another program puts in its place while it is there.
    if (const auto entry = entries_.at(c); entry && !entry->asset && entry->filepath != fileShown_) {
        fileShown_ = entry->filepath;
        fileShownAs_ = FileUtil::itemKind(fileShown_) == FileUtil::ItemKind::Link ? FileUtil::ItemKind::Link
                                                                                  : FileUtil::ItemKind::File;
    }
    tools_.follow(c, entries_.count());
    setTitle(captionForIndex(c));
}

// ---- Slide show ----

void ImageViewScrollController::SlideShowScreen::showEntry(uint64_t index) {
    screen_.paging_.setCurrentIndex(index);
    screen_.currentItem_ = screen_.entries_.at(index);
    screen_.setToolItemEnalbed();
}

void ImageViewScrollController::SlideShowScreen::showStarted() {
    screen_.bars_.stopTimer();
    screen_.bars_.setHidden(true);
    // The show's page covers the paging view, which is put away meanwhile (it cannot be scrolled
    // and its page under the show drops its picture at every step).
    screen_.tools_.showPlaying(true);
    screen_.paging_.putAway();
}

void ImageViewScrollController::SlideShowScreen::showEnded() {
    screen_.tools_.showPlaying(false);
    screen_.currentItem_ = screen_.entries_.at(screen_.currentIndex());
    screen_.paging_.bringBack();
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

void ImageViewScrollController::ActionsScreen::unlist(const ImageViewerItem& entry) {
    const auto index = screen_.entries_.remove(entry);
    if (!index) return;
    if (screen_.entries_.count() > 0) return screen_.paging_.entryRemoved(*index);
    // The last one gone closes the viewer.
    screen_.bars_.showNavigationBar();
    auto nav = screen_.navigationController();
    if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == &screen_)
        nav->popViewController(false);
    else screen_.dismissViewController(false);  // the root of its own presentation closes it
}

// ---- Paging ----

std::optional<uint64_t> ImageViewScrollController::PagingScreen::startEntry() const {
    if (!screen_.currentItem_) return std::nullopt;
    return screen_.entries_.indexOf(*screen_.currentItem_);
}

std::weak_ptr<ImageScrollViewProtocol> ImageViewScrollController::PagingScreen::pageDelegate() {
    return std::weak_ptr<ImageScrollViewProtocol>(screen_.self());
}

// ---- Rotation ----

void ImageViewScrollController::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    AppOtherUIViewController::willRotateToInterfaceOrientation(to, duration);
    paging_.willRotate();
}

void ImageViewScrollController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    paging_.didRotate();
    AppOtherUIViewController::didRotateFromInterfaceOrientation(from);
}
