// ImageViewScrollController.h — the full-screen viewer of pictures and videos.
//
// It pages horizontally through a list of entries (ViewerEntries: the picture and video files of a
// folder or a local album, or the items of a photo-library album), starting at the one the user
// tapped; its paging (ViewerPaging) lays three re-used pages around the entry on screen. The
// pictures are read by the screen's
// picture loader (ViewerPictureLoader), fed by load requests that the pages post as the
// notification kLoadedNotification with this screen as object; it serves the visible page first
// and in its idle time builds the missing screen previews of the listed files. A tap shows the
// bars (navigation bar and toolbar), which hide again after 5 seconds; the title reads
// "3 of 10 - name.jpg".
// The toolbar has the actions, previous, the slide show, next and delete. The slide show
// (ViewerSlideShow) lays its own page over the paging view, which it puts away while it runs; the
// action sheet and delete are the screen's actions (ViewerActions).
//
// The creator configures the screen before it is shown: setCurrentItem, setElcAssets, and for a
// photo-library album setGroup and setIsSystem(true).
//
// Threads: the screen is main thread only, except the operations of ImageScrollViewProtocol that
// say otherwise and the posting of load requests, which any thread may do. The list is read under
// its lock, the paging's entry on screen is atomic; the loader's worker asks for both. The actions' mail export
// and library deletion are the screen's jobs (ScreenJobs); each puts the screen back as it ends,
// even once replaced or cancelled.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/ui/ViewerBars.h"
#include "app/screens/AppOtherUIViewController.h"
#include "app/screens/ScreenJobs.h"
#include "app/shell/IShownItem.h"
#include "media/IUMoviePlayer.h"
#include "media/ImageScrollView.h"
#include "media/ImageScrollViewProtocol.h"
#include "media/ImageViewerItem.h"
#include "media/ViewerActions.h"
#include "media/ViewerEntries.h"
#include "media/ViewerPaging.h"
#include "media/ViewerPictureLoader.h"
#include "media/ViewerSlideShow.h"
#include "media/ViewerToolbar.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/values/Asset.h"

class ImageViewScrollController : public AppOtherUIViewController, public ImageScrollViewProtocol, public IShownItem {
public:
    static constexpr const char* kLoadedNotification = "QVImageViewScrollLoadedNotification";
    static constexpr double kBarsHideSeconds = ViewerBars::kHideSeconds;

    // The toolbar's items by their tags.
    using enum ViewerToolbar::Tag;

    // Opens the movie player on a file over `viewer`, telling `delegate` when it ends; none opened
    // when it answers false. The media library sets it at start-up; without one a video says it
    // cannot be played (a slide show then goes on with the next entry).
    using VideoPlayerOpener = std::function<bool(ImageViewScrollController& viewer, const std::string& path,
                                                 std::weak_ptr<IUMoviePlayer> delegate)>;
    static void setVideoPlayerOpener(VideoPlayerOpener opener);

    static std::shared_ptr<ImageViewScrollController> instance();
    ImageViewScrollController();
    ~ImageViewScrollController() override;

    // ---- Configuration (before the screen is shown) ----
    void setCurrentItem(ImageViewerItem item) { currentItem_ = std::move(item); }
    const std::optional<ImageViewerItem>& currentItem() const { return currentItem_; }
    void setElcAssets(std::vector<ImageViewerItem> items) { entries_.set(std::move(items)); }
    void setGroup(std::optional<platform::photos::AssetCollection> group) { group_ = std::move(group); }
    const std::optional<platform::photos::AssetCollection>& group() const { return group_; }
    void setIsSystem(bool on) { isSystem_ = on; }
    void setDisplayType(int type) { displayType_ = type; }
    int displayType() const { return displayType_; }

    // ---- The list and the pages ----
    ViewerEntries& entries() { return entries_; }
    ViewerPaging& paging() { return paging_; }
    // The entry on screen (any thread), and the page that shows it.
    uint64_t currentIndex() const { return paging_.currentIndex(); }
    // The lock guards the picture on screen as it guards its file.
    std::string shownItemPath() const override { return getItemURL(currentIndex()).value_or(std::string()); }
    std::shared_ptr<ImageScrollView> getCurrentScrollView() const {
        return paging_.findImageViewByIndex(currentIndex());
    }

    // ---- ImageScrollViewProtocol ----
    std::optional<ImageViewerItem> getFullItem(uint64_t index) const override { return entries_.at(index); }
    bool isVideo(uint64_t index) const override;
    bool isSystem() const override { return isSystem_.load(); }
    platform::Image CreateImageByIndex(uint64_t index) const override;
    platform::Size currentScreen() const override;
    std::string captionForIndex(uint64_t index) const override;
    std::optional<std::string> getItemURL(uint64_t index) const override;
    bool isAutoPlay() const override { return slideShow_.isRunning(); }
    void startAutoPlay() override { slideShow_.goOn(); }
    void showHoverView() override;
    void pausePhoto() override { slideShow_.pause(); }
    void playVideoFile(const std::string& path, std::weak_ptr<IUMoviePlayer> delegate) override;
    // The screen's other forms (no title, a message) stay callable beside the one overridden here.
    using AppOtherUIViewController::startAnimating;
    void startAnimating(const std::string& title, bool isProgress) override;
    void stopAnimating() override;
    void setProgressTotal(float total) override;
    void setProgress(float value) override;

    // ---- The pictures' worker ----
    // Posts a request for `page` (none: only wakes the worker); nothing for kNoImageIndex. Any thread.
    void postNotification(uint64_t index, const platform::Image& image, const std::shared_ptr<ImageScrollView>& page,
                          platform::Size original = {});
    void postNotification();
    ViewerPictureLoader& pictureLoader() { return pictureLoader_; }

    // ---- Bars and toolbar ----
    ViewerBars& bars() { return bars_; }
    ViewerToolbar& tools() { return tools_; }
    // The toolbar and the title follow the entry on screen.
    void setToolItemEnalbed();

    // ---- Slide show ----
    ViewerSlideShow& slideShow() { return slideShow_; }

    // ---- Actions on the entry on screen ----
    ViewerActions& actions() { return actions_; }

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    void loadEdges() override;
    // The viewer is black behind its pictures: no background picture.
    bool initIsLoadBackground() override { return false; }
    std::string className() const override { return "ImageViewScrollController"; }

private:
    std::shared_ptr<ImageViewScrollController> self();
    void releaseImageViewScroll();

    std::optional<ImageViewerItem> currentItem_;
    ViewerEntries entries_;
    // The file last come on screen, and what it was then: all that a delete of it may remove.
    std::string fileShown_;
    FileUtil::ItemKind fileShownAs_ = FileUtil::ItemKind::File;
    std::optional<platform::photos::AssetCollection> group_;
    int displayType_ = 0;
    std::atomic<bool> isSystem_{false};
    // The screen as its paging sees it: the list's length, the page size, the entry to open at and
    // the pages' pictures.
    class PagingScreen : public ViewerPaging::Screen {
    public:
        explicit PagingScreen(ImageViewScrollController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        uint64_t entryCount() const override { return screen_.entries_.count(); }
        platform::Size pageSize() const override { return screen_.currentScreen(); }
        std::optional<uint64_t> startEntry() const override;
        std::weak_ptr<ImageScrollViewProtocol> pageDelegate() override;
        void requestPicture(const std::shared_ptr<ImageScrollView>& page, uint64_t index, const platform::Image& image,
                            platform::Size original) override {
            screen_.postNotification(index, image, page, original);
        }
        bool isShowRunning() const override { return screen_.isAutoPlay(); }
        void entryShown() override { screen_.setToolItemEnalbed(); }

    private:
        ImageViewScrollController& screen_;
    };
    PagingScreen pagingScreen_{*this};
    ViewerPaging paging_{pagingScreen_};
    // The screen as its picture loader sees it: the entry on screen and the files to preview.
    class LoaderScreen : public ViewerPictureLoader::Screen {
    public:
        explicit LoaderScreen(ImageViewScrollController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        uint64_t visibleIndex() const override { return screen_.currentIndex(); }
        std::vector<std::string> previewFiles() const override;

    private:
        ImageViewScrollController& screen_;
    };
    // The screen as its bars see it: the stack whose bars they are.
    ViewerBars::StackScreen barsScreen_{*this};
    ViewerBars bars_{barsScreen_};
    // The screen as its toolbar sees it: the items it shows and the actions they call.
    class ToolbarScreen : public ViewerToolbar::Screen {
    public:
        explicit ToolbarScreen(ImageViewScrollController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        void toolTapped(int64_t tag) override;
        ViewerToolbar::Items shownToolItems() override { return screen_.toolbarItems(); }
        void showToolItems(ViewerToolbar::Items items) override { screen_.setToolbarItems(std::move(items)); }

    private:
        ImageViewScrollController& screen_;
    };
    ToolbarScreen toolbarScreen_{*this};
    ViewerToolbar tools_{toolbarScreen_};
    // The screen as its slide show sees it: the list, the pages, and the paging view put away.
    class SlideShowScreen : public ViewerSlideShow::Screen {
    public:
        explicit SlideShowScreen(ImageViewScrollController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        uint64_t entryCount() const override { return screen_.entries_.count(); }
        uint64_t currentEntry() const override { return screen_.currentIndex(); }
        bool isVideoEntry(uint64_t index) const override { return screen_.isVideo(index); }
        void showEntry(uint64_t index) override;
        std::shared_ptr<ImageScrollView> pageShowing(uint64_t index) const override {
            return screen_.paging_.findImageViewByIndex(index);
        }
        void requestPicture(const std::shared_ptr<ImageScrollView>& page, uint64_t index) override {
            screen_.postNotification(index, {}, page);
        }
        void showStarted() override;
        void showEnded() override;
        std::shared_ptr<platform::ui::View> showParent() override { return screen_.view(); }
        std::weak_ptr<ImageScrollViewProtocol> pageDelegate() override;

    private:
        ImageViewScrollController& screen_;
    };
    SlideShowScreen slideShowScreen_{*this};
    ViewerSlideShow slideShow_{slideShowScreen_};
    // The screen as its actions see it: the entry on screen, the screen to present over, its jobs.
    class ActionsScreen : public ViewerActions::Screen {
    public:
        explicit ActionsScreen(ImageViewScrollController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        std::shared_ptr<platform::ui::ViewController> presenter() override { return screen_.self(); }
        ScreenJobs& jobs() override { return screen_.jobs_; }
        std::optional<ImageViewerItem> entryOnScreen() const override {
            return screen_.entries_.at(screen_.currentIndex());
        }
        FileUtil::ItemKind shownAs(const ImageViewerItem& entry) const override {
            return entry.filepath == screen_.fileShown_ ? screen_.fileShownAs_ : FileUtil::ItemKind::File;
        }
        bool isVideoOnScreen() const override { return screen_.isVideo(screen_.currentIndex()); }
        bool showsPictureOnScreen() const override;
        std::optional<std::string> fileOnScreen() const override { return screen_.getItemURL(screen_.currentIndex()); }
        bool isShowRunning() const override { return screen_.isAutoPlay(); }
        bool isDeviceLibrary() const override { return screen_.isSystem(); }
        std::shared_ptr<platform::ui::BarButtonItem> toolItem(int64_t tag) const override {
            return screen_.tools_.item(tag);
        }
        void showBars() override { screen_.bars_.setHidden(false); }
        void showBusy(bool busy) override;
        void showFailure(const std::string& text) override { screen_.showFailedMessage(text); }
        void unlist(const ImageViewerItem& entry) override;

    private:
        ImageViewScrollController& screen_;
    };
    ActionsScreen actionsScreen_{*this};
    ViewerActions actions_{actionsScreen_};
    LoaderScreen loaderScreen_{*this};
    // Its runs hold the screen while they work, so the screen's end only stops the pool.
    ViewerPictureLoader pictureLoader_{loaderScreen_, "ImageViewScrollController"};
    std::optional<platform::NotificationCenter::Token> backgroundToken_;
    ScreenJobs jobs_{"ImageViewScrollController", ScreenJob::Replaced::StillRun};  // last: its jobs are cancelled first
};
