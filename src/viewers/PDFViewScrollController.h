// PDFViewScrollController.h — the PDF viewer: a file's pages full screen in a paging view,
// side by side or one under the other (the "SystemPDFDisplayDirection" setting, changed for this
// screen from its action sheet), 20 points apart. Only three page views exist, re-used for the
// current page and its neighbours; a page view that keeps its page is not drawn again. A strip of
// numbered page buttons lies at the bottom. The action item offers going to a page, a bookmark of
// the page and zoom, Open-in, mail, the reading direction, printing and sharing.
//
// A tap on a page shows the bars and the strip (they hide again after 5 s; after 10 s when a
// strip button or an action showed them). The title reads "3/10-name".
//
// The file is opened on the screen's job, with the pages shown first found there: poppler takes
// seconds to open a document of a million pages and to find its first page, and minutes over a
// hostile file. The pages show once it is in; until then the screen says it is loading, its bars
// up for the Cancel that leaves it at once (the job, which cannot stop inside poppler, is left to
// end by itself, as the end of the program leaves such work). Pages shown later are found the same
// way: poppler finds a page by building every page before it, so a page past those found so far (a
// jump to the last page from the strip or "Go to Page", a bookmark) is found on the screen's job
// too, and shown once it is in; the main loop only ever shows pages the document has at hand.
//
// Main thread only.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/ui/ViewerBars.h"
#include "app/screens/AppOtherUIViewController.h"
#include "app/screens/ScreenJobs.h"
#include "app/shell/IShownItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/DocumentInteractionController.h"
#include "platform/ui/controllers/PopoverController.h"
#include "platform/ui/views/ScrollView.h"
#include "viewers/PageScrollView.h"
#include "viewers/UPDFDocument.h"
#include "viewers/UPDFScrollView.h"

class UEmail;

class PDFViewScrollController : public AppOtherUIViewController,
                                public platform::ui::ScrollViewDelegate,
                                public PDFScrollViewProtocol,
                                public IPageScrollView,
                                public platform::ui::AlertViewDelegate,
                                public IShownItem {
public:
    static constexpr double kPageGap = 20;
    static constexpr double kStripHeight = 44;
    // A tap shows the bars and the strip for a while; a strip button or an action, which the
    // reader may follow with another, for longer.
    static constexpr double kHoverHideSeconds = 5.0;
    static constexpr double kActionHideSeconds = 10.0;
    static constexpr int64_t kPageTagBase = 100;
    static constexpr int64_t kActionSheetTag = 2002;
    static constexpr int64_t kGoToPageAlertTag = 2100;
    static constexpr int64_t kGoToPageFieldTag = 5001;
    // Bookmark record keys.
    static constexpr const char* kPageIndexKey = "SYSTEM_BOOKMARK_PAGEINDEX";
    static constexpr const char* kIsPortraitKey = "SYSTEM_BOOKMARK_ISPORTRAIT";
    static constexpr const char* kScaleKey = "SYSTEM_BOOKMARK_SCALE";

    static std::shared_ptr<PDFViewScrollController> instance();
    PDFViewScrollController();
    ~PDFViewScrollController() override;

    // ---- Configuration (before the screen is shown) ----
    void setFilepath(std::string path) { filepath_ = std::move(path); }
    const std::string& filepath() const { return filepath_; }
    // The lock guards the document shown as it guards its file.
    std::string shownItemPath() const override { return filepath_; }
    void setIsLoadFromBookMark(bool on) { isLoadFromBookMark_ = on; }
    void setIsSupportBookMark(bool on) { isSupportBookMark_ = on; }
    bool isSupportBookMark() const { return isSupportBookMark_; }

    // ---- State ----
    const std::shared_ptr<UPDFDocument>& pdfDocument() const { return pdfDocument_; }
    uint64_t pageCount() const { return pageCount_; }
    uint64_t currentIndex() const { return currentIndex_; }
    bool isVerticalScroll() const { return isVerticalScroll_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<PageScrollView>& pageScrollView() const { return pageScrollView_; }
    const std::array<std::shared_ptr<UPDFScrollView>, 3>& imageViews() const { return imageViews_; }
    std::shared_ptr<UPDFScrollView> findImageViewByIndex(uint64_t index) const;
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }

    // ---- PDFScrollViewProtocol ----
    void showHoverView() override { bars_.tap(); }
    double displayScale() const override { return displayScale_; }
    void setDisplayScale(double s) override { displayScale_ = s; }
    double displayLandScale() const override { return displayLandScale_; }
    void setDisplayLandScale(double s) override { displayLandScale_ = s; }

    // ---- Pages ----
    // Opens the file on the screen's job; the pages show once it is in (documentOpened).
    void initDocument();
    void loadImages();
    // Shows the pages around `index` in the three slots (at most three, fewer near the ends of a
    // short document); answers how many.
    size_t loadPage(uint64_t index);
    // The pages loadPage(index) shows.
    std::vector<int64_t> pagesOfLoadPage(uint64_t index) const;
    // Whether the pages at `indices` (0-based) can be shown at once: the document has found them
    // and tells their sizes without waiting (a document that did not open has nothing to find).
    bool arePagesAtHand(const std::vector<int64_t>& indices) const;
    void loadScrollViewWithPage(int slot, uint64_t index);
    void loadInScroll(uint64_t index);
    void replaceHiddenController(uint64_t index);
    void scrollViewToPageIndex(uint64_t index);
    void clickToPage(uint64_t index);
    void scrollToPageScrollView(uint64_t index);
    void pageScrollViewInitLoadPage();
    void setPageScrollViewDetailBgColor();
    void setToolItemEnalbed();
    // The bookmarked page (and zoom of this orientation) when opened from a bookmark; 0 otherwise.
    uint64_t findCurrentIndex();
    // The page index the bookmark holds, when the screen restores it (not checked against the
    // document).
    std::optional<int64_t> bookmarkedPageIndex() const;
    void changeDisplayDirection();
    platform::Rect frameForPagingScrollView() const;
    platform::Size contentSizeForPagingScrollView() const;
    platform::Rect frameForPageAtIndex(uint64_t index) const;
    bool isInterfacePortrait() const;

    // ---- IPageScrollView ----
    void clickPageScrollPage(platform::ui::Button& button) override;

    // ---- Controls: the navigation bar and the page strip ----
    bool isShowControl() const { return bars_.areShown(); }
    // A strip button or an action: the bars show for a while (10 s).
    void onlyShowControll();
    ViewerBars& bars() { return bars_; }

    // ---- Actions ----
    void actionMethod();
    void dismissActionSheet();
    void gotoPageAlert();
    void addBookMark();
    void shareFile();
    // The Open-in controller for `path`: made on the first Open-in, then given the new file.
    void setupDocumentControllerWithURL(const std::string& path);
    const std::shared_ptr<platform::ui::DocumentInteractionController>& docInteractionController() const {
        return docInteractionController_;
    }
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;
    void alertViewClickedButtonAtIndex(platform::ui::AlertController& alert, int64_t index) override;

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    void loadEdges() override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    bool initIsLoadBackground() override { return false; }
    std::string className() const override { return "PDFViewScrollController"; }

private:
    std::shared_ptr<PDFViewScrollController> self();
    platform::Size screenSize() const;
    // The document the job opened: the pager and the strip take its pages, shown at once when the
    // screen is up.
    void documentOpened(std::shared_ptr<UPDFDocument> document);
    // Finds the pages at `indices` on the screen's job (a newer find replaces it), then runs `then`
    // on the main thread while the screen lives.
    void findPages(std::vector<int64_t> indices, std::function<void(PDFViewScrollController&)> then);
    // The console writes the screen once the pages a job finds are there, as the user sees it a
    // moment later. The wait is the screen's (the job holds it weakly): a newer job's replaces it,
    // and a screen that goes keeps nobody waiting while its job runs on.
    std::weak_ptr<platform::ui::ContentLoading::Wait> waitForPages();

    std::string filepath_;
    bool isLoadFromBookMark_ = false;
    bool isSupportBookMark_ = true;
    std::shared_ptr<UPDFDocument> pdfDocument_;
    uint64_t pageCount_ = 1;
    uint64_t currentIndex_ = 0;
    bool isVerticalScroll_ = false;
    double displayScale_ = 0;
    double displayLandScale_ = 0;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<PageScrollView> pageScrollView_;
    std::array<std::shared_ptr<UPDFScrollView>, 3> imageViews_{};
    bool appeared_ = false;  // viewDidAppear came: the pages show as soon as the document is in
    // The screen came up before its first pages: it says it is loading, its bars up, until they show.
    bool showsOpening_ = false;
    std::shared_ptr<platform::ui::ContentLoading::Wait> pagesWait_;
    bool isDynamicScroll_ = false;
    bool isRotate_ = false;
    int64_t firstVisiblePageIndexBeforeRotation_ = 0;
    double percentScrolledIntoFirstVisiblePage_ = 0;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::shared_ptr<UEmail> email_;
    std::shared_ptr<platform::ui::DocumentInteractionController> docInteractionController_;
    std::shared_ptr<platform::ui::PopoverController> activityPopover_;
    // The screen as its bars see it: the stack whose navigation bar they are, and the strip that
    // comes and goes with it.
    class BarsScreen : public ViewerBars::StackScreen {
    public:
        explicit BarsScreen(PDFViewScrollController& screen) : StackScreen(screen), screen_(screen) {}
        void barsChanged(bool hidden) override {
            if (screen_.pageScrollView_) screen_.pageScrollView_->setHidden(hidden);
        }

    private:
        PDFViewScrollController& screen_;
    };
    BarsScreen barsScreen_{*this};
    ViewerBars bars_{
        barsScreen_,
        {.hideSeconds = kHoverHideSeconds, .withToolbar = false, .shownBy = ViewerBars::ShownBy::NavigationBar}};
    ScreenJobs jobs_{"PDFViewScrollController", ScreenJob::Replaced::Dropped};  // last: its jobs end first
};
