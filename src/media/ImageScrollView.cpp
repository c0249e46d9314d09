/*
 * Shows one entry of the viewer's list as a zoomable page, from reading its picture to laying it
 * out and describing it as text. loadImage reads on the caller's thread and passes the result to
 * displayImage, which queues itself to the main thread and drops an answer for an entry the page
 * no longer shows. The atomic entry index is what ties the threads together: loads note it at the
 * start and it is checked again before anything is shown. Zoom changes run through
 * applyZoomLayout, which sizes the picture view, and layoutSubviews, which centres it. The parent
 * is held weakly, so methods that need it do nothing once it is gone.
 */
#include "media/ImageScrollView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "media/MainThreadRelease.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/DumpText.h"

namespace ui = platform::ui;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {
constexpr const char* kLogClass = "ImageScrollView";

// The aspect-fit content mode of an image view.
constexpr int64_t kContentModeAspectFit = 1;

// An empty image gives an empty reference, so displaying a failed read clears the picture view
// instead of keeping the former entry's picture.
ui::ImageRef refOf(const Image& image) {
    if (!image) return {};
    return ui::ImageRef{{}, std::make_shared<const Image>(image), image.size(), {}};
}

// The cache name of a library item's preview: "SYS_" and the identifier's part before its first
// "/", with anything but letters, digits, "-" and "_" replaced, so that it stays one file name.
std::string libraryPreviewPseudoPath(const std::string& identifier) {
    // With no "/" find returns npos and substr keeps the whole identifier. For example
    // "AB-12/L0/001" becomes "AB-12", and the file name "SYS_AB-12.jpg".
    std::string id = identifier.substr(0, identifier.find('/'));
    for (auto& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return FileUtil::documentDirectory() + "/SYS_" + id + ".jpg";
}
}  // namespace

// The set-up is a separate step because it calls shared_from_this, which works only once a
// shared_ptr owns the page; the constructor is too early for that. A page made with the
// constructor alone has no picture view.
std::shared_ptr<ImageScrollView> ImageScrollView::create(Rect frame) {
    auto page = std::make_shared<ImageScrollView>(frame);
    page->setUp();
    return page;
}

ImageScrollView::ImageScrollView(Rect frame) : ScrollView(frame) {}

ImageScrollView::~ImageScrollView() { ui::Animation::removeAllAnimations(*this); }

void ImageScrollView::setUp() {
    // The page is its own scroll delegate and the delegate of its picture view. Both are given
    // weak references, so the page does not keep itself alive in a cycle.
    auto self = std::static_pointer_cast<ImageScrollView>(shared_from_this());
    setContentSize(frame().size);
    setShowsIndicators(false);
    setBounces(true);
    setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    setBackgroundColor(platform::Color::blackColor());
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    imageView_ = TapDetectingImageView::create(bounds());
    imageView_->setBackgroundColor(platform::Color::blackColor());
    imageView_->setClipsToBounds(true);
    imageView_->setContentMode(kContentModeAspectFit);
    imageView_->setDelegate(std::weak_ptr<TapDetectingImageViewDelegate>(self));
    addSubview(imageView_);
    setZoomLimits(1, kMaximumZoomScale);
}

void ImageScrollView::setFrame(const Rect& frame) {
    ScrollView::setFrame(frame);
    // The picture view exists only after setUp, so a frame set before that is just stored by the
    // base class.
    if (imageView_) applyZoomLayout();
}

// The entry index stays as it is: until a new picture is displayed, describeSelf reports the page
// as that entry, still loading.
void ImageScrollView::clearPicture() {
    imageView_->setImage({});
    originalSize_ = {};
    removePlayButton();
}

// ---- Loading ----

Image ImageScrollView::readPicture(const ImageScrollViewProtocol& parent, uint64_t index, Size* original) {
    // `original` is written only when the size is known, so the caller must pass in a zero size. A
    // library item takes it from its asset record, a file from its header.
    auto item = parent.getFullItem(index);
    if (!item) return {};
    if (item->asset) {
        const auto& asset = *item->asset;
        *original = {double(asset.pixelWidth), double(asset.pixelHeight)};
        const std::string preview = ThumbnailCache::getScreenFilePath(libraryPreviewPseudoPath(asset.localIdentifier));
        if (platform::FileStatus::leadsToFile(preview))
            if (Image cached = Image::contentsOfOwnFile(preview)) return cached;
        // No stored preview could be read, so the parent makes the picture and it is written under
        // the preview path, where the next read finds it. Unlike the file branch below, this one
        // can return an empty image.
        Image picture = parent.CreateImageByIndex(index);
        if (picture && !preview.empty()) ThumbnailCache::createJpegImageFileToPath(preview, picture);
        return picture;
    }
    if (auto size = Image::pixelSizeOfFile(item->filepath)) *original = *size;
    Image picture = ThumbnailCache::getFullScreenImage(item->filepath);
    return picture ? picture : ThumbnailCache::getDefaultImage(false);
}

// The index is read once, so the whole load works on a single entry even if the page is given
// another one meanwhile; displayImage then compares that index again and drops the outdated
// picture. The page and the parent are held strongly while reading, and since this may run on a
// worker, where the last reference could end, each exit hands them to releaseOnMain.
void ImageScrollView::loadImage(uint64_t index, const Image& image, Size original) {
    auto keep = std::static_pointer_cast<ImageScrollView>(shared_from_this());
    const uint64_t shown = imageIndex_.load();
    if (index != kNoImageIndex && index != shown) {
        releaseOnMain(keep);  // the page was re-used meanwhile
        return;
    }
    if (image) {
        displayImage(image, shown, original);
        releaseOnMain(keep);
        return;
    }
    auto parent = parent_.lock();
    if (!parent || shown == kNoImageIndex) {
        releaseOnMain(parent);
        releaseOnMain(keep);
        return;
    }
    Size read{};
    Image picture = readPicture(*parent, shown, &read);
    releaseOnMain(parent);
    displayImage(picture, shown, read);
    releaseOnMain(keep);
}

void ImageScrollView::displayImage(const Image& image, uint64_t index, Size original) {
    // Posted, not hopToMain: the viewer's worker never waits for the main thread, which may be
    // waiting for the worker to go idle (ViewerPictureLoader::waitUntilIdle).
    if (!platform::RunLoop::isMainThread()) {
        // The queued call owns the page, so it still exists when the main thread gets to it.
        auto keep = std::static_pointer_cast<ImageScrollView>(shared_from_this());
        platform::RunLoop::main().post([keep, image, index, original] { keep->displayImage(image, index, original); });
        return;
    }
    // Passing kNoImageIndex skips this check and shows the picture whatever entry the page has.
    if (index != kNoImageIndex && index != imageIndex_.load()) return;  // a late answer for an old entry
    // Holds the page until the end of the method, even if the pictureShown_ callback drops the
    // last outside reference.
    auto keep = shared_from_this();
    // Zoom goes back to 1 before the new limits are worked out, so the former picture's zoom does
    // not carry over. Then come the limits, the minimum scale, the layout and last the offset,
    // each relying on the step before.
    setZoomScale(1.0);
    auto parent = parent_.lock();
    if (parent && parent->isAutoPlay()) addGestures();
    imageView_->setImage(refOf(image));
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(minimumZoomScale());
    applyZoomLayout();
    // The place a zoomed picture was dragged to goes with its zoom: a page re-used from a zoomed
    // one would otherwise show the new picture's empty far side, out of a finger's reach.
    setContentOffset(minimumContentOffset());
    // Removed first in every case: a re-used page would otherwise stack a second button, or keep
    // one over a still picture.
    removePlayButton();
    if (parent && isVideoPage()) {
        playButton_ = ui::Button::create(ui::ButtonType::Custom, playButtonFrame());
        playButton_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        playButton_->setImage(ui::ImageRef::named(kPlayButtonImage, {kPlayButtonSide, kPlayButtonSide}));
        // The button belongs to the page, so its handler holds the page weakly; a strong reference
        // would be a cycle.
        std::weak_ptr<ImageScrollView> weak = std::static_pointer_cast<ImageScrollView>(keep);
        playButton_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto s = weak.lock()) s->playVideo();
        });
        addSubview(playButton_);
    }
    // The size shown is the entry's own: a picture of unknown size (the default picture of a file
    // no loader reads) shows none, never the size of the entry the page showed before.
    originalSize_ = original;
    // What is shown now is the preview, so the next zooming double tap may read the full picture
    // for this entry.
    isOriginal_ = false;
    // Called last, when picture, zoom, button and size are all in place for the callback to see.
    if (pictureShown_) {
        auto shown = pictureShown_;  // the call may replace it
        shown();
    }
}

bool ImageScrollView::isVideoPage() const {
    auto parent = parent_.lock();
    const uint64_t i = imageIndex_.load();
    return parent && i != kNoImageIndex && parent->isVideo(i);
}

// ---- Zoom ----

void ImageScrollView::setMaxMinZoomScalesForCurrentBounds() {
    // The picture view fills the page at scale 1 (the picture is fitted inside it), so the
    // smallest scale is the one at which it fills the page.
    const Size page = bounds().size;
    const Size view = imageView_->bounds().size;
    double min = 1.0;
    // Dividing by the current zoom gives the view's unzoomed size. On a page 400 wide at zoom 2
    // the view is 800 wide, so 400 / (800 / 2) gives a minimum of 1.
    if (view.width > 0 && view.height > 0 && zoomScale() > 0)
        min = std::min(page.width / (view.width / zoomScale()), page.height / (view.height / zoomScale()));
    setZoomLimits(min, kMaximumZoomScale);
}

// The size is always derived from the page and the scale, not from the previous frame, so repeated
// calls do not add up. The origin is set to 0 here, and the requested layout pass centres a
// picture smaller than the page.
void ImageScrollView::applyZoomLayout() {
    const double s = zoomScale();
    const Size page = frame().size;
    Rect f{{0, 0}, {page.width * s, page.height * s}};
    imageView_->setFrame(f);
    setContentSize(f.size);
    setNeedsLayout();
}

void ImageScrollView::scrollViewDidZoom(ui::ScrollView&) { applyZoomLayout(); }

std::shared_ptr<ui::View> ImageScrollView::viewForZoomingInScrollView(ui::ScrollView&) {
    // Returning none turns zooming off for a video; zoomToRect and the double tap ask this method
    // first and stop as well.
    if (!imageView_ || isVideoPage()) return nullptr;
    return imageView_;
}

// On a 400x800 page, scale 2 around (300, 500) gives a 200x400 rectangle at (200, 300). It may
// reach past the picture's edges; zoomToRect clamps the resulting offset.
Rect ImageScrollView::zoomRectForScale(double scale, Point center) const {
    if (scale <= 0) scale = 1;
    const double w = frame().width() / scale, h = frame().height() / scale;
    return {{center.x - w / 2, center.y - h / 2}, {w, h}};
}

void ImageScrollView::zoomToRect(const Rect& rect, bool animated) {
    if (rect.isEmpty() || !viewForZoomingInScrollView(*this)) return;
    const double scale = std::min(frame().width() / rect.width(), frame().height() / rect.height());
    // The scale is read back after setting it, because the offset must match the zoom really in
    // force, which the limits may have changed. For the rectangle at (200, 300) and zoom 2 the
    // offset is (400, 600) before clamping.
    setZoomScale(scale, animated);
    const double s = zoomScale();
    const Point max = maximumContentOffset();
    setContentOffset({std::clamp(rect.minX() * s, 0.0, max.x), std::clamp(rect.minY() * s, 0.0, max.y)}, animated);
}

void ImageScrollView::tapDetectingImageViewGotDoubleTap(TapDetectingImageView&, Point p) {
    if (!viewForZoomingInScrollView(*this)) return;
    // The tap is in the zoomed picture's coordinates; the zoom rectangle in the unzoomed ones.
    const double s = zoomScale() > 0 ? zoomScale() : 1;
    // At zoom 2 a tap at (600, 1000) is the picture point (300, 500).
    const Point center{p.x / s, p.y / s};
    double scale;
    if (zoomScale() <= minimumZoomScale()) {
        // The full picture is read only on zooming in, and not again when it is already shown or
        // on its way. The zoom does not wait for it: the preview is enlarged until the sharper
        // picture replaces it.
        if (!isOriginal_ && !isLoadingOriginal()) startOriginalLoad();
        scale = zoomScale() * 2;
    } else {
        scale = minimumZoomScale();
    }
    zoomToRect(zoomRectForScale(scale, center), true);
}

// Gives the visible centre in unzoomed coordinates, which stay meaningful when the page size
// changes. Take it together with scaleToRestoreAfterRotation before the change, and pass both to
// restoreCenterPoint after it.
Point ImageScrollView::pointToCenterAfterRotation() const {
    const Rect b = bounds();
    const double s = zoomScale() > 0 ? zoomScale() : 1;
    return {b.midX() / s, b.midY() / s};
}

double ImageScrollView::scaleToRestoreAfterRotation() const {
    // This is the single-precision rounding step, so a scale that differs from the minimum only by
    // rounding counts as the minimum. The 0 returned then is raised by restoreCenterPoint to
    // whatever the minimum is after the rotation.
    const double epsilon = 1.1920928955078125e-7;
    return zoomScale() <= minimumZoomScale() + epsilon ? 0 : zoomScale();
}

void ImageScrollView::restoreCenterPoint(Point oldCenter, double oldScale) {
    setZoomScale(std::clamp(oldScale, minimumZoomScale(), maximumZoomScale()));
    const double s = zoomScale();
    const Size b = bounds().size;
    // Puts the old centre back in the middle: centre (200, 400) at zoom 2 on a 400x800 page gives
    // offset (200, 400). The clamping below keeps the page from showing space beyond the content,
    // and the outer max with 0 wins if the content is smaller than the page.
    Point offset{oldCenter.x * s - b.width / 2, oldCenter.y * s - b.height / 2};
    const Point max = maximumContentOffset();
    offset.x = std::max(std::min(offset.x, max.x), 0.0);
    offset.y = std::max(std::min(offset.y, max.y), 0.0);
    setContentOffset(offset);
}

// ---- The full picture ----

bool ImageScrollView::isLoadingOriginal() const { return jobs_.isExecuting(); }

void ImageScrollView::cancelThread() { jobs_.cancel(); }

// Any running read is cancelled even when no new one can start. The job gets copies of the path
// and index and only a weak reference to the page, so it touches no page state off the main thread
// and does not keep the page alive.
void ImageScrollView::startOriginalLoad() {
    cancelThread();
    auto parent = parent_.lock();
    const uint64_t index = imageIndex_.load();
    if (!parent || index == kNoImageIndex) return;
    auto item = parent->getFullItem(index);
    if (!item) return;
    const std::string path = item->asset ? item->asset->filePath : item->filepath;
    if (path.empty()) return;
    const Size screen = ThumbnailCache::getFullScreenSize();
    // The longer screen side caps both width and height, so the limit is the same in either
    // orientation: a 1000x2000 screen gives 8000.
    const int capW = int(std::max(screen.width, screen.height) * kOriginalScreenFactor);
    std::weak_ptr<ImageScrollView> weak = std::static_pointer_cast<ImageScrollView>(shared_from_this());
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, path, index, capW](ScreenJob& job) {
            // The header first: a file that is no picture is left alone, and the decoder then
            // shrinks while it reads, never holding more than the cap.
            auto size = Image::pixelSizeOfFile(path);
            if (!size || job.isCancelled()) return;
            Image picture = Image::thumbnailOfFile(path, capW, capW, Image::ThumbnailMode::FitDown);
            // Checked again because the decoding is the long step, and a cancel may have come
            // during it.
            if (!picture || job.isCancelled()) return;
            PZ_LOG(kLogClass, "loadOriginImage", "{} {}x{} read as {}x{}", FileUtil::getFileName(path), size->width,
                   size->height, picture.pixelWidth(), picture.pixelHeight());
            job.postToMain([weak, picture, index] {
                auto self = weak.lock();
                // The page may have been given another entry after the job started; its picture
                // must not land there.
                if (!self || self->imageIndex() != index) return;
                // Only the image is swapped. The view's frame comes from page size and zoom, so
                // the user's zoom and position stay as they are.
                self->imageView_->setImage(refOf(picture));
                self->isOriginal_ = true;
            });
        },
        "ImageScrollView.original", false);
}

// ---- Video ----

void ImageScrollView::playVideo() {
    auto parent = parent_.lock();
    const uint64_t index = imageIndex_.load();
    if (!parent || index == kNoImageIndex) return;
    auto url = parent->getItemURL(index);
    if (!url || url->empty()) return;
    // The page passes itself as the player's listener, so the end of the video comes back through
    // onFinishedPlayer, which lets a running slide show go on.
    parent->playVideoFile(*url,
                          std::weak_ptr<IUMoviePlayer>(std::static_pointer_cast<ImageScrollView>(shared_from_this())));
}

void ImageScrollView::actionAutoPlay() {
    auto parent = parent_.lock();
    if (!parent || !parent->isAutoPlay()) return;
    // For a video the parent's next step is left to onFinishedPlayer, so the show does not move on
    // while it plays.
    if (isVideoPage()) playVideo();
    else parent->startAutoPlay();
}

void ImageScrollView::onFinishedPlayer(const std::string&, const platform::Value&) {
    auto parent = parent_.lock();
    if (parent && parent->isAutoPlay()) parent->startAutoPlay();
}

void ImageScrollView::removePlayButton() {
    if (playButton_) playButton_->removeFromSuperview();
    playButton_.reset();
}

// Centred in the bounds, not in the content: on a 400x800 page at offset 0 the button sits at
// (168, 368).
Rect ImageScrollView::playButtonFrame() const {
    const Rect b = bounds();
    return {{b.minX() + (b.width() - kPlayButtonSide) / 2, b.minY() + (b.height() - kPlayButtonSide) / 2},
            {kPlayButtonSide, kPlayButtonSide}};
}

// ---- Taps and swipes ----

void ImageScrollView::tapDetectingImageViewGotSingleTap(TapDetectingImageView&, Point) {
    auto parent = parent_.lock();
    if (!parent) return;
    parent->showHoverView();
    // Besides toggling the bars, a touch pauses a running slide show; the swipes below pause it
    // too, without touching the bars.
    if (parent->isAutoPlay()) parent->pausePhoto();
}

void ImageScrollView::swapeLeftImageView(TapDetectingImageView&, Point) {
    if (auto parent = parent_.lock(); parent && parent->isAutoPlay()) parent->pausePhoto();
}

void ImageScrollView::swapeRightImageView(TapDetectingImageView&, Point) {
    if (auto parent = parent_.lock(); parent && parent->isAutoPlay()) parent->pausePhoto();
}

// ---- Layout and text ----

void ImageScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const Size b = bounds().size;
    Rect f = imageView_->frame();
    // A picture 300 wide on a page 400 wide starts at 50; one as wide as the page or wider starts
    // at 0 and is scrolled instead.
    f.origin.x = f.width() < b.width ? (b.width - f.width()) / 2 : 0;
    f.origin.y = f.height() < b.height ? (b.height - f.height()) / 2 : 0;
    imageView_->setFrame(f);
    if (playButton_) playButton_->setFrame(playButtonFrame());
}

std::string ImageScrollView::describeSelf() const {
    auto parent = parent_.lock();
    const uint64_t shown = imageIndex_.load();
    // A page whose first picture is still being read reads as the entry it was asked for.
    const uint64_t index = shown != kNoImageIndex ? shown : askedIndex_.load();
    if (!parent || index == kNoImageIndex) return "Picture (none)";
    std::string out = parent->isVideo(index) ? "Video " : "Picture ";
    out += ui::quotedText(parent->captionForIndex(index));
    if (originalSize_.width > 0 && shown != kNoImageIndex)
        out += " " + std::to_string(int64_t(originalSize_.width)) + "x" + std::to_string(int64_t(originalSize_.height));
    if (!hasPicture() || shown == kNoImageIndex) out += " (loading)";
    // The zoom is given relative to the fitted scale, and the small margin keeps rounding from
    // being reported as zoom. With minimum 1 and scale 2.5 the text is " zoom 2.5x".
    if (zoomScale() > minimumZoomScale() + 1e-6) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " zoom %.3gx", zoomScale() / minimumZoomScale());
        out += buf;
    }
    if (isOriginal_) out += " full size";
    for (const auto& t : ui::Animation::transitionsOf(*this)) out += " (" + t.describe() + ")";
    return out;
}

void ImageScrollView::describe(std::string& out, int indent) const {
    // A page of the paging view is on screen only where it meets the view's visible part.
    if (auto pager = std::dynamic_pointer_cast<ui::ScrollView>(superview()))
        if (!frame().intersects(pager->bounds())) return;
    // A nearly transparent page counts as hidden, and its play button is left out with it.
    if (isHidden() || alpha() < 0.01) return;
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += describeSelf();
    out += '\n';
    if (playButton_) playButton_->describe(out, indent + 1);
}
