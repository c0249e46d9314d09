// ImageScrollView.h — one page of the picture viewer: a zooming scroll view showing one entry of
// the viewer's list, fitted to the page.
//
// The page reads the entry's screen preview (building it when missing) on the viewer's worker
// thread and shows it on the main thread; it reads the full picture only when the user double-taps
// to zoom in, as the page's job (ScreenJobs: a replaced load shows nothing) and shrunk on load to
// what the zoom can show. A video shows a
// play button that hands the file to the movie player. Zooming: minimum fits the picture,
// maximum 10; a double tap doubles the scale around the tap, the next returns to the minimum.
//
// imageIndex and the loads are thread-safe; everything else is main thread only.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/ScreenJobs.h"
#include "media/IUMoviePlayer.h"
#include "media/ImageScrollViewProtocol.h"
#include "media/TapDetectingImageView.h"
#include "platform/ui/views/ScrollView.h"

namespace platform::ui {
class Button;
}

class ImageScrollView : public platform::ui::ScrollView,
                        public platform::ui::ScrollViewDelegate,
                        public TapDetectingImageViewDelegate,
                        public IUMoviePlayer {
public:
    static constexpr double kMaximumZoomScale = 10.0;
    // The full picture is read at most this many times the screen's pixel size on each side: a
    // larger file (a decompression bomb among them) is shrunk while it is decoded.
    static constexpr double kOriginalScreenFactor = 4.0;
    static constexpr const char* kPlayButtonImage = "playVideo.png";
    static constexpr double kPlayButtonSide = 64;

    static std::shared_ptr<ImageScrollView> create(platform::Rect frame);
    explicit ImageScrollView(platform::Rect frame);
    ~ImageScrollView() override;

    const std::shared_ptr<TapDetectingImageView>& imageView() const { return imageView_; }
    void setParentdelegate(std::weak_ptr<ImageScrollViewProtocol> p) { parent_ = std::move(p); }
    std::shared_ptr<ImageScrollViewProtocol> parentdelegate() const { return parent_.lock(); }
    const std::shared_ptr<platform::ui::Button>& playButton() const { return playButton_; }
    uint64_t imageIndex() const { return imageIndex_.load(); }
    void setImageIndex(uint64_t i) { imageIndex_ = i; }
    // The entry the page was last asked to show (the worker makes it the page's own when it serves
    // the request): a page with no entry yet reads as that entry, on its way. Any thread.
    void setAskedIndex(uint64_t i) { askedIndex_ = i; }
    bool isOriginal() const { return isOriginal_; }
    bool hasPicture() const { return imageView_->hasImage(); }
    // The entry's own pixel size (of the file or library item); zero when unknown.
    platform::Size originalSize() const { return originalSize_; }
    // Drops the picture (the slide show clears the page it covers).
    void clearPicture();
    // Called on the main thread each time the page has shown a picture as its entry's: the slide
    // show reads its next picture on a page off screen and moves on once it is in.
    void setPictureShown(std::function<void()> shown) { pictureShown_ = std::move(shown); }

    // Shows `image` when given (when `index` is kNoImageIndex or the page's index), of the entry's
    // pixel size `original`; otherwise reads the picture of the page's entry, when `index` is
    // kNoImageIndex or the page's index. Any thread: the reading happens on the caller's thread,
    // the showing on the main thread.
    void loadImage(uint64_t index, const platform::Image& image, platform::Size original = {});
    // Shows the picture (fitted, zoom at the minimum, play button for a video) as the entry's, of
    // the entry's pixel size `original` (zero: not known, as for a picture no loader reads, which
    // shows the default picture). Main thread; from another thread it is queued there and shown
    // only if the page still shows `index`.
    void displayImage(const platform::Image& image, uint64_t index = kNoImageIndex, platform::Size original = {});

    // Plays the entry (a video) in the movie player.
    void playVideo();
    // The slide show's step after a transition: a video plays, anything else goes on.
    void actionAutoPlay();
    void onFinishedPlayer(const std::string& url, const platform::Value& info) override;

    void addGestures() { imageView_->addGestures(); }
    void removeGestures() { imageView_->removeGestures(); }

    void setMaxMinZoomScalesForCurrentBounds();
    // The rectangle of the unzoomed picture that `scale` shows around `center`.
    platform::Rect zoomRectForScale(double scale, platform::Point center) const;
    // Zooms so that `rect` (unzoomed picture coordinates) fills the page.
    void zoomToRect(const platform::Rect& rect, bool animated);
    platform::Point minimumContentOffset() const { return {0, 0}; }
    platform::Point pointToCenterAfterRotation() const;
    double scaleToRestoreAfterRotation() const;
    void restoreCenterPoint(platform::Point oldCenter, double oldScale);

    // The full picture, read on the page's own thread (a running read is cancelled first).
    void startOriginalLoad();
    void cancelThread();
    bool isLoadingOriginal() const;
    void removePlayButton();
    platform::Rect playButtonFrame() const;

    // ---- Delegates ----
    std::shared_ptr<platform::ui::View> viewForZoomingInScrollView(platform::ui::ScrollView&) override;
    void scrollViewDidZoom(platform::ui::ScrollView&) override;
    void tapDetectingImageViewGotSingleTap(TapDetectingImageView&, platform::Point) override;
    void tapDetectingImageViewGotDoubleTap(TapDetectingImageView&, platform::Point p) override;
    void swapeLeftImageView(TapDetectingImageView&, platform::Point) override;
    void swapeRightImageView(TapDetectingImageView&, platform::Point) override;

    void layoutSubviews() override;
    void setFrame(const platform::Rect& frame) override;
    std::string className() const override { return "ImageScrollView"; }
    std::string describeSelf() const override;
    // A page of the paging view that lies outside what it shows is left out of the screen text.
    void describe(std::string& out, int indent) const override;

private:
    void setUp();
    // The picture of entry `index` as the page shows it: the screen preview (built when missing),
    // the default picture for an unreadable file. Any thread.
    static platform::Image readPicture(const ImageScrollViewProtocol& parent, uint64_t index, platform::Size* original);
    void applyZoomLayout();
    bool isVideoPage() const;

    std::shared_ptr<TapDetectingImageView> imageView_;
    std::weak_ptr<ImageScrollViewProtocol> parent_;
    std::shared_ptr<platform::ui::Button> playButton_;
    std::atomic<uint64_t> imageIndex_{kNoImageIndex};
    std::atomic<uint64_t> askedIndex_{kNoImageIndex};
    bool isOriginal_ = false;
    platform::Size originalSize_{};
    std::function<void()> pictureShown_;
    // Last: the load is cancelled before the view goes.
    ScreenJobs jobs_{"ImageScrollView", ScreenJob::Replaced::Dropped};
};
