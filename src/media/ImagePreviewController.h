// ImagePreviewController.h — a simple preview of one picture at a time over a list of picture
// files: previous and next (also by swiping when not zoomed), zoom with a double tap, bars that
// hide by themselves after 6 seconds, and the actions Open In, Email and Print. No screen of this
// application opens it today; the paging viewer (ImageViewScrollController) is the picture viewer
// in use. OnlineImagePreviewController fetches its pictures on demand.
//
// The picture is read shrunk to the screen's pixel size (never larger), so a huge file never
// takes its full size in memory. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/ui/ViewerBars.h"
#include "app/screens/AppOtherUIViewController.h"
#include "media/TapDetectingImageView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/DocumentInteractionController.h"
#include "platform/ui/views/ScrollView.h"

class UEmail;

// What the opener of a preview offers it (all optional).
class IImagePreviewDelegate {
public:
    virtual ~IImagePreviewDelegate() = default;
    // The preview is being closed.
    virtual void cancelAction() {}
    // The local path of the picture `name` (fetched on demand); "" when it cannot be had. Called
    // on the preview's fetch thread.
    virtual std::string loadImagePreviewByPath(const std::string& name) {
        (void)name;
        return {};
    }
};

class ImagePreviewController : public AppOtherUIViewController,
                               public platform::ui::ScrollViewDelegate,
                               public TapDetectingImageViewDelegate,
                               public platform::ui::AlertViewDelegate {
public:
    // The bars stay a second longer here than in the album's viewer.
    static constexpr double kBarsHideSeconds = 6.0;
    static constexpr double kMaximumZoomScale = 4.0;
    static constexpr int64_t kPreviousTag = 1000;
    static constexpr int64_t kNextTag = 1001;
    static constexpr int64_t kImageViewTag = 100;

    static std::shared_ptr<ImagePreviewController> instance();
    ImagePreviewController();
    ~ImagePreviewController() override;

    // An entry is a picture's path, or none while it is not fetched yet.
    void setFiles(std::vector<std::optional<std::string>> files) { files_ = std::move(files); }
    const std::vector<std::optional<std::string>>& files() const { return files_; }
    void setCurrentIndex(uint64_t i) { currentIndex_ = i; }
    uint64_t currentIndex() const { return currentIndex_; }
    void setDelegate(std::weak_ptr<IImagePreviewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<TapDetectingImageView>& imageViewPreview() const { return imageViewPreview_; }
    const std::shared_ptr<platform::ui::ScrollView>& imageScrollView() const { return imageScrollView_; }

    // The entry at the current index when it is a path, else "".
    std::string getCurrentItem() const;
    virtual void loadImage();
    virtual void previousImage();
    virtual void fowardImage();
    void setToolBarItemEnabled();
    void showTitle();
    // A tap on the picture: the bars show for kBarsHideSeconds, or hide.
    void showHoverView() { bars_.tap(); }
    // After a move to another picture: the bars show (for a while) when they did not.
    void confirmShowNavigationBar();
    // The bars show for kBarsHideSeconds from now.
    void onlyShowNavBar();
    ViewerBars& bars() { return bars_; }
    void actionItem();
    // The Open-in controller for `path`: made on the first Open-in, then given the new file.
    void setupDocumentControllerWithURL(const std::string& path);
    const std::shared_ptr<platform::ui::DocumentInteractionController>& docInteractionController() const {
        return docInteractionController_;
    }
    void dismissActionSheet();
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& sheet, int64_t index) override;
    void cancelAct() override;
    // The screen's size in pixels.
    static platform::Size screenRealSize();

    // ---- Zoom and touches ----
    void setMaxMinZoomScalesForCurrentBounds();
    platform::Rect zoomRectForScale(double scale, platform::Point center) const;
    std::shared_ptr<platform::ui::View> viewForZoomingInScrollView(platform::ui::ScrollView&) override;
    void scrollViewDidZoom(platform::ui::ScrollView&) override;
    void tapDetectingImageViewGotSingleTap(TapDetectingImageView&, platform::Point) override;
    void tapDetectingImageViewGotDoubleTap(TapDetectingImageView&, platform::Point p) override;
    void swapeLeftImageView(TapDetectingImageView&, platform::Point) override;
    void swapeRightImageView(TapDetectingImageView&, platform::Point) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void loadEdges() override;
    bool initIsLoadBackground() override { return false; }
    std::string className() const override { return "ImagePreviewController"; }

protected:
    std::shared_ptr<IImagePreviewDelegate> delegate() const { return delegate_.lock(); }
    std::vector<std::optional<std::string>> files_;
    uint64_t currentIndex_ = 0;

private:
    void applyZoomLayout();

    std::shared_ptr<TapDetectingImageView> imageViewPreview_;
    std::shared_ptr<platform::ui::ScrollView> imageScrollView_;
    std::weak_ptr<IImagePreviewDelegate> delegate_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::shared_ptr<UEmail> email_;
    std::shared_ptr<platform::ui::DocumentInteractionController> docInteractionController_;
    std::shared_ptr<platform::ui::BarButtonItem> actionBarItem_;
    // The screen as its bars see it: the stack whose bars they are.
    ViewerBars::StackScreen barsScreen_{*this};
    ViewerBars bars_{barsScreen_, {.hideSeconds = kBarsHideSeconds, .shownBy = ViewerBars::ShownBy::NavigationBar}};
};
