/*
 * Shows one PDF page scaled to the frame's width, then zooms and scrolls it. displayDocument
 * builds the page view, sets the zoom limits and takes the zoom shared through the parent, or
 * supplies it when none is set. Zoom changes go through applyZoomLayout, which resizes the page
 * view from pageSize_ and lets layoutSubviews centre it. Taps and pinches hand their final zoom
 * back to the parent. The rotation helpers save a centre and a scale for restoreCenterPoint to
 * apply under the new bounds.
 */
#include "viewers/UPDFScrollView.h"

#include <algorithm>
#include <cmath>

#include "Common/Utils/resources/BundleUtil.h"
#include "platform/ui/views/DumpText.h"

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {
// Scales closer than this to the minimum count as the minimum (float precision).
constexpr double kEpsilon = 1.1920928955078125e-7;

std::string failureText(UPDFDocument::Failure failure) {
    switch (failure) {
        case UPDFDocument::Failure::Locked:
            return FileBundleLocalizedString("PDFIsLocked");
        case UPDFDocument::Failure::TooLarge:
            return FileBundleLocalizedString("PDFIsTooLarge");
        case UPDFDocument::Failure::Damaged:
            return FileBundleLocalizedString("PDFIsDamaged");
        default:
            return {};
    }
}
}  // namespace

std::shared_ptr<UPDFScrollView> UPDFScrollView::create(Rect frame) { return std::make_shared<UPDFScrollView>(frame); }

UPDFScrollView::UPDFScrollView(Rect frame) : ScrollView(frame) {
    setContentSize(frame.size);
    setShowsIndicators(false);
    setBounces(true);
    setBackgroundColor(platform::Color::whiteColor());
    setZoomLimits(kMinimumZoomScale, kMaximumZoomScale);
    setUserInteractionEnabled(true);
}

// Drops both the page and the failure label, so displayDocument can be called again on the same
// view. The other methods take a null imageView_ to mean that no page is shown.
void UPDFScrollView::removeImageView() {
    if (imageView_) imageView_->removeFromSuperview();
    imageView_.reset();
    if (messageLabel_) messageLabel_->removeFromSuperview();
    messageLabel_.reset();
}

void UPDFScrollView::displayDocument(const std::shared_ptr<UPDFDocument>& document, int64_t index, bool isPortrait) {
    // The view is its own scroll delegate unless one was set before. This can't be done in the
    // constructor, where shared_from_this has no owner to refer to yet.
    if (!scrollDelegate())
        setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(
            std::static_pointer_cast<UPDFScrollView>(std::static_pointer_cast<ui::View>(shared_from_this()))));
    isPortrait_ = isPortrait;
    pdfDocument_ = document;
    currentIndex_ = index;
    removeImageView();
    // The view's own size stands in for the page when the document didn't open or the page has no
    // usable size.
    Size box = bounds().size;
    auto doc = document ? document->getPDFDoc() : nullptr;
    if (doc) {
        // At hand on the main loop (the screen finds a page on its job first); found here otherwise.
        const int number = int(index + 1);
        const auto size = doc->isPageAtHand(number) ? doc->pageSizeIfFound(number) : doc->pageSize(number);
        if (size && size->width > 0 && size->height > 0) box = *size;
    }
    // A page 800 x 1000 in a frame 400 wide gets pdfScale_ 0.5 and pageSize_ 400 x 500.
    pdfScale_ = box.width > 0 ? frame().width() / box.width : 1;
    pageSize_ = {box.width * pdfScale_, box.height * pdfScale_};
    // Returns to the wide limits and zoom 1, so nothing carries over from the page shown before.
    // imageView_ is null here, so applyZoomLayout would return at once if called.
    setZoomLimits(kMinimumZoomScale, kMaximumZoomScale);
    setZoomScale(1.0);
    imageView_ = PDFViewTiled::create(document, index + 1, {{0, 0}, pageSize_});
    imageView_->setScale(pdfScale_);
    imageView_->setDelegate(std::weak_ptr<TapDetectingPDFViewDelegate>(
        std::static_pointer_cast<UPDFScrollView>(std::static_pointer_cast<ui::View>(shared_from_this()))));
    addSubview(imageView_);
    // Only a document that failed to open gets a message; a null document shows a blank page. The
    // label is a subview of the page view and is kept in messageLabel_ for describeSelf.
    if (document && !doc) {
        messageLabel_ = ui::Label::create({{20, 0}, {std::max(0.0, frame().width() - 40), 88}});
        messageLabel_->setText(failureText(document->failure()));
        messageLabel_->setNumberOfLines(0);
        messageLabel_->setTextAlignment(ui::TextAlignment::Center);
        imageView_->addSubview(messageLabel_);
    }
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(minimumZoomScale());
    applyZoomLayout();
    // The zoom shared by the pages of this orientation.
    auto parent = parent_.lock();
    if (!parent) return;
    const double shared = isPortrait_ ? parent->displayScale() : parent->displayLandScale();
    // Zero means no zoom has been chosen for this orientation, so this page's fitted zoom becomes
    // the shared one.
    if (shared == 0) {
        if (isPortrait_) parent->setDisplayScale(zoomScale());
        else parent->setDisplayLandScale(zoomScale());
    } else if (shared != zoomScale()) {
        setZoomScale(shared, true);
        setContentOffset({0, 0}, true);
    }
}

void UPDFScrollView::setMaxMinZoomScalesForCurrentBounds() {
    double min = 1.0;
    // A page 600 x 750 in bounds 600 x 400 gives min(1, 0.533, 1), so it can shrink until its
    // whole height shows. The cap of 1 keeps a short page from being enlarged past the frame's
    // width.
    if (pageSize_.width > 0 && pageSize_.height > 0)
        min = std::min({bounds().width() / pageSize_.width, bounds().height() / pageSize_.height, 1.0});
    setZoomLimits(min, kMaximumZoomScale);
}

void UPDFScrollView::applyZoomLayout() {
    if (!imageView_) return;
    const double s = zoomScale();
    Rect f = imageView_->frame();
    // Computed from the size at zoom 1, not from the current frame, so repeated zooms don't
    // compound.
    f.size = {pageSize_.width * s, pageSize_.height * s};
    imageView_->setFrame(f);
    setContentSize(f.size);
    // Forces the layout now, so the page is centred for its new size before the caller goes on to
    // set an offset.
    setNeedsLayout();
    layoutIfNeeded();
}

void UPDFScrollView::scrollViewDidZoom(ui::ScrollView&) {
    applyZoomLayout();
    // A pinch of the user's sets the zoom the other pages of this orientation take.
    if (isZooming()) scrollViewDidEndZooming(zoomScale());
}

std::shared_ptr<ui::View> UPDFScrollView::viewForZoomingInScrollView(ui::ScrollView&) { return imageView_; }

void UPDFScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (!imageView_) return;
    const Size b = bounds().size;
    Rect f = imageView_->frame();
    // Each axis is centred by itself: a page 300 wide in bounds of 400 starts at 50, and one wider
    // than the bounds starts at 0 so that scrolling reaches its edge.
    f.origin.x = f.width() < b.width ? (b.width - f.width()) / 2 : 0;
    f.origin.y = f.height() < b.height ? (b.height - f.height()) / 2 : 0;
    imageView_->setFrame(f);
}

void UPDFScrollView::scrollViewDidEndZooming(double scale) {
    auto parent = parent_.lock();
    if (!parent) return;
    if (isPortrait_) parent->setDisplayScale(scale);
    else parent->setDisplayLandScale(scale);
}

void UPDFScrollView::pinchZoom(double scale) {
    setZoomScale(scale);
    scrollViewDidEndZooming(zoomScale());
}

// The area that fills the frame at the given scale, in unzoomed page points. In a 400 x 600 frame,
// scale 2 around (200, 250) gives a 200 x 300 rectangle at (100, 100).
Rect UPDFScrollView::zoomRectForScale(double scale, Point center) const {
    if (scale <= 0) scale = 1;
    const double w = frame().width() / scale, h = frame().height() / scale;
    return {{center.x - w / 2, center.y - h / 2}, {w, h}};
}

void UPDFScrollView::zoomToRect(const Rect& rect, bool animated) {
    if (rect.isEmpty() || !imageView_) return;
    // The smaller ratio keeps the whole rectangle in view, and the empty check above prevents a
    // division by zero.
    setZoomScale(std::min(frame().width() / rect.width(), frame().height() / rect.height()), animated);
    // Zoom and largest offset are read back after the change, so the offset fits the scale in
    // effect. A rectangle at (100, 100) at zoom 2 scrolls to (200, 200), unless the limit is
    // lower.
    const double s = zoomScale();
    const Point max = maximumContentOffset();
    setContentOffset({std::clamp(rect.minX() * s, 0.0, max.x), std::clamp(rect.minY() * s, 0.0, max.y)}, animated);
}

void UPDFScrollView::tapDetectingImageViewGotSingleTap(PDFViewTiled&, Point) {
    if (auto parent = parent_.lock()) parent->showHoverView();
}

void UPDFScrollView::tapDetectingImageViewGotDoubleTap(PDFViewTiled&, Point p) {
    // The tap is in the zoomed page's points; the zoom rectangle in the unzoomed ones.
    const double s = zoomScale() > 0 ? zoomScale() : 1;
    // Anything above the minimum goes back to it, so a page pinched to 3 returns there instead of
    // doubling to 6.
    const double scale = zoomScale() <= minimumZoomScale() ? zoomScale() * 2 : minimumZoomScale();
    zoomToRect(zoomRectForScale(scale, {p.x / s, p.y / s}), true);
    scrollViewDidEndZooming(zoomScale());
}

// Dividing by the zoom makes the centre independent of it, as restoreCenterPoint expects.
Point UPDFScrollView::pointToCenterAfterRotation() const {
    const Rect b = bounds();
    const double s = zoomScale() > 0 ? zoomScale() : 1;
    return {b.midX() / s, b.midY() / s};
}

// Zero stands for "at the minimum". restoreCenterPoint clamps it up to the minimum of the new
// bounds, so a fitted page stays fitted after rotation.
double UPDFScrollView::scaleToRestoreAfterRotation() const {
    return zoomScale() <= minimumZoomScale() + kEpsilon ? 0 : zoomScale();
}

// The zoom limits must already suit the new bounds, so setMaxMinZoomScalesForCurrentBounds comes
// first. With centre (200, 250) and scale 2 in 400 x 600 bounds, the offset is (200, 200) before
// clamping.
void UPDFScrollView::restoreCenterPoint(Point oldCenter, double oldScale) {
    setZoomScale(std::clamp(oldScale, minimumZoomScale(), maximumZoomScale()));
    const double s = zoomScale();
    const Size b = bounds().size;
    const Point max = maximumContentOffset();
    setContentOffset({std::clamp(oldCenter.x * s - b.width / 2, 0.0, max.x),
                      std::clamp(oldCenter.y * s - b.height / 2, 0.0, max.y)});
}

int UPDFScrollView::drawVisibleTiles(const PDFViewTiled::TileSink& sink) const {
    if (!imageView_) return 0;
    const double s = zoomScale() > 0 ? zoomScale() : 1;
    const Rect b = bounds();
    const Rect page = imageView_->frame();
    // The visible part in the page view's unzoomed points.
    const Rect visible{{(b.minX() - page.minX()) / s, (b.minY() - page.minY()) / s}, {b.width() / s, b.height() / s}};
    return imageView_->drawVisibleTiles(visible, s, sink);
}

std::string UPDFScrollView::describeSelf() const {
    std::string out = imageView_ ? imageView_->describeSelf() : std::string("PDFPage (none)");
    // The small margin keeps rounding from reporting a zoom on a page that is at its minimum.
    if (zoomScale() > minimumZoomScale() + 1e-6) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " zoom %.3gx", zoomScale());
        out += buf;
    }
    if (messageLabel_) out += " " + ui::quotedText(messageLabel_->text());
    return out;
}

void UPDFScrollView::describe(std::string& out, int indent) const {
    // A page of the paging view is on screen only where it meets the view's visible part.
    if (auto pager = std::dynamic_pointer_cast<ui::ScrollView>(superview()))
        if (!frame().intersects(pager->bounds())) return;
    if (isHidden() || alpha() < 0.01) return;
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += describeSelf();
    out += '\n';
}
