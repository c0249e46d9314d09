/*
 * Shows one picture of a list at a time in a zoomable scroll view, with toolbar buttons and swipes
 * to step through the list and an action sheet to open, email or print the current file. The list
 * and the current index are the shared state: stepping changes the index, then reloads the
 * picture, which also resets the zoom and the title, and then updates the buttons. The scroll view
 * and the picture view are made in viewDidLoad, so the zoom and touch handlers work only after it.
 * The bars' visibility is kept by a separate helper that taps and steps drive.
 */
#include "media/ImagePreviewController.h"

#include <fmt/format.h>

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {
constexpr int64_t kContentModeAspectFit = 1;
}

std::shared_ptr<ImagePreviewController> ImagePreviewController::instance() {
    return std::make_shared<ImagePreviewController>();
}

ImagePreviewController::ImagePreviewController() { setHidesBottomBarWhenPushed(true); }

// An open sheet would outlast its screen, so it is closed here as cancelled and without animation.
// The sheet was given only a weak pointer to this object, which has already expired by now.
ImagePreviewController::~ImagePreviewController() {
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
}

Size ImagePreviewController::screenRealSize() { return ScreenUtil::screenRealSize(); }

// Returns an empty string for an empty list, an index past the end or an empty entry; loadImage
// and the sheet's handler take that as nothing to show or send.
std::string ImagePreviewController::getCurrentItem() const {
    if (currentIndex_ < files_.size() && files_[currentIndex_]) return *files_[currentIndex_];
    return {};
}

void ImagePreviewController::loadEdges() { setEdgesForExtendedLayout(15); }

void ImagePreviewController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    // shared_from_this() needs the object to be held by a shared_ptr already, as instance() makes
    // it; it yields a base pointer, hence the casts down.
    auto self = std::static_pointer_cast<ImagePreviewController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
    imageScrollView_ = ui::ScrollView::create(view()->bounds());
    imageScrollView_->setBackgroundColor(platform::Color::blackColor());
    imageScrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    imageScrollView_->setBounces(true);
    imageScrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(imageScrollView_);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);

    imageViewPreview_ = TapDetectingImageView::create(imageScrollView_->bounds());
    imageViewPreview_->addGestures();
    imageViewPreview_->setClipsToBounds(true);
    imageViewPreview_->setAutoresizingMask(ui::FlexibleAll);
    imageViewPreview_->setDelegate(std::weak_ptr<TapDetectingImageViewDelegate>(self));
    imageViewPreview_->setContentMode(kContentModeAspectFit);
    imageViewPreview_->setBackgroundColor(platform::Color::blackColor());
    imageViewPreview_->setTag(kImageViewTag);
    imageScrollView_->setContentSize(imageScrollView_->frame().size);
    imageScrollView_->addSubview(imageViewPreview_);
    // Comes after both views are in place, because it sets the picture, the zoom limits and the
    // frames on them.
    loadImage();

    if (auto nav = navigationController()) nav->setToolbarHidden(false);
    // The screen holds its toolbar items and they hold these handlers, so a strong pointer
    // captured here would form a cycle and the screen would never be freed.
    std::weak_ptr<ImagePreviewController> weak = self;
    auto space = [] { return ui::BarButtonItem::withSystemItem(ui::SystemItem::FlexibleSpace); };
    auto prev = ui::BarButtonItem::withImage(ui::ImageRef::named("rewindWeb.png", {24, 24}),
                                             ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
                                                 if (auto s = weak.lock()) s->previousImage();
                                             });
    prev->setTag(kPreviousTag);
    prev->setEnabled(false);
    auto next = ui::BarButtonItem::withImage(ui::ImageRef::named("forwardWeb.png", {24, 24}),
                                             ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
                                                 if (auto s = weak.lock()) s->fowardImage();
                                             });
    next->setTag(kNextTag);
    next->setEnabled(false);
    actionBarItem_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action, [weak](ui::BarButtonItem&) {
        if (auto s = weak.lock()) s->actionItem();
    });
    setToolbarItems({space(), prev, space(), next, space(), actionBarItem_});
    createDone();
    // Finds the two buttons by tag among the toolbar's items, so it must follow setToolbarItems;
    // until then both stay disabled.
    setToolBarItemEnabled();
}

void ImagePreviewController::viewDidAppear(bool animated) {
    AppOtherUIViewController::viewDidAppear(animated);
    bars_.setHidden(bars_.areShown());
    showTitle();
}

void ImagePreviewController::viewDidDisappear(bool animated) {
    AppOtherUIViewController::viewDidDisappear(animated);
    bars_.stopTimer();
}

void ImagePreviewController::cancelAct() {
    if (auto d = delegate()) d->cancelAction();
    AppOtherUIViewController::cancelAct();
}

// ---- Loading ----

void ImagePreviewController::loadImage() {
    if (!imageViewPreview_) return;
    // The old picture goes first, so a file that is missing or cannot be decoded leaves the black
    // background, not the previous picture under the new title.
    imageViewPreview_->setImage({});
    const std::string path = getCurrentItem();
    if (!path.empty()) {
        // Read shrunk to the screen's pixels when larger; a smaller picture stays as it is.
        const Size screen = screenRealSize();
        // The longer side bounds both directions, so the picture has enough pixels when the screen
        // is turned. On a 1170 by 2532 screen the box is 2532 by 2532, and a 4000 by 3000 picture
        // is read as 2532 by 1899.
        const double side = std::max(screen.width, screen.height);
        Image picture = Image::thumbnailOfFile(path, int(side), int(side), Image::ThumbnailMode::FitDown);
        if (picture) imageViewPreview_->setImage({{}, std::make_shared<const Image>(picture), picture.size(), {}});
    }
    // Each picture starts unzoomed, whatever the last one was left at. The layout is applied
    // directly, so it does not depend on the scale change having called scrollViewDidZoom.
    imageScrollView_->setZoomScale(1);
    setMaxMinZoomScalesForCurrentBounds();
    imageScrollView_->setZoomScale(imageScrollView_->minimumZoomScale());
    applyZoomLayout();
    showTitle();
}

void ImagePreviewController::showTitle() {
    if (currentIndex_ >= files_.size()) return;
    // The index counts from 0 and the title from 1: index 2 of 5 files gives "[3/5]" before the
    // file name.
    setTitle(fmt::format("[{}/{}]{}", currentIndex_ + 1, files_.size(), FileUtil::getFileName(getCurrentItem())));
}

void ImagePreviewController::setToolBarItemEnabled() {
    for (auto& item : toolbarItems()) {
        if (item->tag() == kPreviousTag) item->setEnabled(!files_.empty() && currentIndex_ != 0);
        // Adding 1 to the index avoids size() - 1, which would wrap round on an empty list. With 3
        // files, index 0 enables only next, 1 enables both and 2 only previous.
        if (item->tag() == kNextTag) item->setEnabled(!files_.empty() && currentIndex_ + 1 < files_.size());
    }
}

void ImagePreviewController::previousImage() {
    // Swipes arrive here too, whatever the button's state, so the end of the list is checked
    // again. The index changes before the calls below because they read it.
    if (currentIndex_ == 0) return;
    --currentIndex_;
    confirmShowNavigationBar();
    loadImage();
    setToolBarItemEnabled();
}

void ImagePreviewController::fowardImage() {
    if (currentIndex_ + 1 >= files_.size()) return;
    ++currentIndex_;
    confirmShowNavigationBar();
    loadImage();
    setToolBarItemEnabled();
}

// ---- Bars ----

void ImagePreviewController::confirmShowNavigationBar() {
    bars_.stopTimer();
    if (!bars_.areShown()) bars_.tap();
}

void ImagePreviewController::onlyShowNavBar() {
    if (!bars_.areShown()) bars_.tap();
    else bars_.showFor(kBarsHideSeconds);
}

// ---- Actions ----

void ImagePreviewController::dismissActionSheet() {
    // Closing with the cancel index makes alertViewDidDismissWithButtonIndex ignore it, so no
    // action is started.
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), true);
    actionSheet_.reset();
}

void ImagePreviewController::actionItem() {
    dismissActionSheet();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<ImagePreviewController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()))));
    sheet->addButton(FileBundleLocalizedString("Open In..."));
    sheet->addButton(FileBundleLocalizedString("Email"));
    // Print is left out where it is not supported, which moves Cancel up one place. The handler
    // therefore compares button titles, not positions, and both sides must use the same string
    // keys.
    if (UPrintUtil::isSupportPrint()) sheet->addButton(FileBundleLocalizedString("Print"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceBarButtonItem(actionBarItem_);
    actionSheet_ = sheet;
    sheet->show();
}

void ImagePreviewController::alertViewDidDismissWithButtonIndex(ui::AlertController& sheet, int64_t index) {
    if (index < 0 || index == sheet.cancelButtonIndex()) return;
    const std::string title = sheet.buttonTitleAtIndex(index);
    const std::string path = getCurrentItem();
    if (path.empty()) return;
    if (title == FileBundleLocalizedString("Email")) {
        // Kept in a member so that it outlives this call; it gets only a weak pointer back to the
        // screen.
        email_ = UEmail::create(weak_from_this());
        email_->emailFile({path});
    } else if (title == FileBundleLocalizedString("Print")) {
        UPrintUtil::printImage(path, actionBarItem_);
    } else if (title == FileBundleLocalizedString("Open In...")) {
        setupDocumentControllerWithURL(path);
        docInteractionController_->presentOpenInMenuFromBarButtonItem(actionBarItem_, true);
    }
}

// Must run before docInteractionController_ is used, since it creates the controller on first use
// and afterwards only changes its file.
void ImagePreviewController::setupDocumentControllerWithURL(const std::string& path) {
    if (docInteractionController_) docInteractionController_->setURL(path);
    else docInteractionController_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
}

// ---- Zoom and touches ----

void ImagePreviewController::setMaxMinZoomScalesForCurrentBounds() {
    // The picture view fills the scroll view at scale 1.
    imageScrollView_->setZoomLimits(1.0, kMaximumZoomScale);
}

// Frame and content size grow together so that the whole enlarged picture can be scrolled to: a
// 400 by 800 scroll view at scale 2 gives 800 by 1600 for both.
void ImagePreviewController::applyZoomLayout() {
    const double s = imageScrollView_->zoomScale();
    const Size size = imageScrollView_->frame().size;
    imageViewPreview_->setFrame({{0, 0}, {size.width * s, size.height * s}});
    imageScrollView_->setContentSize(imageViewPreview_->frame().size);
}

void ImagePreviewController::scrollViewDidZoom(ui::ScrollView&) { applyZoomLayout(); }

std::shared_ptr<ui::View> ImagePreviewController::viewForZoomingInScrollView(ui::ScrollView&) {
    return imageViewPreview_;
}

// The part of the unzoomed picture view that fills the scroll view at this scale. For 400 by 800,
// scale 2 and centre (300, 200) it is 200 by 400 with its corner at (200, 0). A scale of 0 counts
// as 1, to avoid dividing by zero.
Rect ImagePreviewController::zoomRectForScale(double scale, Point center) const {
    if (scale == 0) scale = 1;
    const double w = imageScrollView_->frame().width() / scale, h = imageScrollView_->frame().height() / scale;
    return {{center.x - w / 2, center.y - h / 2}, {w, h}};
}

// Doubles the scale from the minimum, and otherwise returns to the minimum. The tap point is
// divided by the current scale to get unzoomed coordinates.
void ImagePreviewController::tapDetectingImageViewGotDoubleTap(TapDetectingImageView&, Point p) {
    const double s = imageScrollView_->zoomScale() > 0 ? imageScrollView_->zoomScale() : 1;
    const double scale = s <= imageScrollView_->minimumZoomScale() ? s * 2 : imageScrollView_->minimumZoomScale();
    const Rect r = zoomRectForScale(scale, {p.x / s, p.y / s});
    imageScrollView_->setZoomScale(scale, true);
    // Read back because the zoom limits may have changed the scale asked for. The corner is then
    // scaled up and clamped: a corner at x 280 with z 2 gives 560, held to 400 if that is the
    // largest offset, so no space past the edge shows.
    const double z = imageScrollView_->zoomScale();
    const Point max = imageScrollView_->maximumContentOffset();
    imageScrollView_->setContentOffset({std::clamp(r.minX() * z, 0.0, max.x), std::clamp(r.minY() * z, 0.0, max.y)},
                                       true);
}

void ImagePreviewController::tapDetectingImageViewGotSingleTap(TapDetectingImageView&, Point) { bars_.tap(); }

void ImagePreviewController::swapeLeftImageView(TapDetectingImageView&, Point) {
    // While zoomed in, a swipe is for moving about the picture. The exact comparison works because
    // loadImage and the double tap return to the minimum scale, which is exactly 1.0.
    if (imageScrollView_->zoomScale() == 1) fowardImage();
}

void ImagePreviewController::swapeRightImageView(TapDetectingImageView&, Point) {
    if (imageScrollView_->zoomScale() == 1) previousImage();
}
