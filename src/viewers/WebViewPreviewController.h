// WebViewPreviewController.h — the web preview: one file of the folder tree in the web view.
// Office documents and RTF are handed to the web view as files; HTML, XHTML, SVG and plain text
// are read as text in the remembered or detected encoding (with an "Encoding" button); source
// files are shown as escaped text; audio and video play in a generated player page; anything else,
// and any file over 50 MiB that is no medium, shows the "Not Supported" page (such a file is never
// read), and so does a page the web view finds too large to be shown (WebDocument::tooLarge). The
// text of a file is read, and escaped, on the screen's job, never on the main loop: the busy
// overlay shows meanwhile, and the page counts as content on its way. Around the page: previous
// and next among the sibling files, larger and smaller text, a bookmark, the actions (Open In,
// Email, Sharing, Print) and a vertical scroll slider; a tap on the page shows or hides the bars.
// Text size, zoom and scroll position are remembered per file (the last-open record, written on
// close unless the file came from a bookmark or is a temporary copy) and text settings per MIME
// type.
//
// Links: a tapped http or https link opens in the same view; another local file opens only when
// tapped; any other navigation to a file other than the shown one is refused, and so is a blank
// page once the file has loaded. The EPUB screens derive from it, and read their pages on the same
// job. Main thread only; the loading, closing, bookmark and paging operations check that they run
// there.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Utils/ui/ViewerBars.h"
#include "app/screens/ScreenJobs.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/DocumentInteractionController.h"
#include "platform/ui/controllers/PopoverController.h"
#include "platform/ui/views/Slider.h"
#include "viewers/UWebViewController.h"

class UEmail;

class WebViewPreviewController : public UWebViewController, public platform::ui::AlertViewDelegate {
public:
    enum PreviewTag : int64_t { kRewindTag = 112, kForwardTag = 113 };
    static constexpr int64_t kActionSheetTag = 3100;
    // Files above this size (other than media) show the "Not Supported" page unread.
    static constexpr uint64_t kMaxFileSize = 0x3200000;
    static constexpr double kSliderThickness = 7;
    static constexpr const char* kTextSizeQuery = "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust";

    static std::shared_ptr<WebViewPreviewController> createWebViewPreviewController();
    WebViewPreviewController();
    ~WebViewPreviewController() override;

    // ---- Configuration (before the view loads) ----
    const std::vector<std::string>& files() const { return files_; }
    void setFiles(std::vector<std::string> files) { files_ = std::move(files); }
    uint64_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(uint64_t index) { currentIndex_ = index; }
    bool isLoadFromBookMark() const { return isLoadFromBookMark_; }
    void setIsLoadFromBookMark(bool on) { isLoadFromBookMark_ = on; }
    bool isConnectedServer() const { return isConnectedServer_; }
    void setIsConnectedServer(bool on) { isConnectedServer_ = on; }
    bool isCancel() const { return isCancel_; }
    void setIsCancel(bool on) { isCancel_ = on; }
    bool isSupport() const { return isSupport_; }
    void setIsSupport(bool on) { isSupport_ = on; }

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Controls ----
    // A tap on the page: the bars and slider are shown or hidden (they stay until the next tap).
    virtual void showHoverView() { bars_.tap(); }
    // Whether the bars are shown (the toolbar is not hidden).
    bool isShowControl() const { return bars_.areShown(); }
    // The bars and slider are shown or hidden at once.
    virtual void showControl() { bars_.setHidden(bars_.areShown()); }
    bool prefersStatusBarHidden() { return isShowControl(); }
    ViewerBars& bars() { return bars_; }
    virtual void setWindowObserver(const std::shared_ptr<platform::ui::View>& view);
    virtual void bindWindowObserver();
    virtual void unBindWindowObserver();

    // ---- Loading ----
    void encodingChange(const platform::Notification& notification) override;
    void loadData() override;
    void pickChangeEncoding();
    void loadNotSupported();
    void loadRequest(const platform::URL& url);
    void saveTextInfoToUserInfo();
    void cancelAct() override;
    // The page's scroll view and its vertical offset (0 without one).
    std::shared_ptr<platform::ui::ScrollView> currentScrollView() const;
    int64_t currentOffsetY() const;
    void setSliderOffset();
    void changeSlider();
    void scrollTo(double offsetY);
    void endScroll(CustomWebView& webView) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void loadedSetFontSize();
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const std::string& url,
                                platform::ui::WebNavigationType type) override;
    void createToolbarItems() override;
    void saveBookMark();
    void actionItem();
    void rewindWeb() override;
    void nextWeb() override;
    void setToolBarItemEnabled() override;
    // The file of `files` at `currentIndex`, else `fullpath`.
    std::string getItem() const;
    // The page's text size: the body's value when set, else textFontSize.
    int64_t currentTextSize();

    // ---- The action sheet ----
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& sheet, int64_t index) override;
    void shareFile();
    // The Open-in controller for `path`: made on the first Open-in, then given the new file.
    void setupDocumentControllerWithURL(const std::string& path);
    const std::shared_ptr<platform::ui::DocumentInteractionController>& docInteractionController() const {
        return docInteractionController_;
    }
    void dismissActionSheet();
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }
    const std::shared_ptr<platform::ui::Slider>& sliderPage() const { return sliderPage_; }

    // The player page for a medium at `path` in a screen of `width` x `height` (the path escaped).
    static std::string mediaPage(const std::string& path, double width, double height);
    // The page of source text: escaped for HTML, "&" first. Called on a job that is cancelled
    // meanwhile, it stops within a slice of the text and answers "".
    static std::string sourcePage(const std::string& text);
    static std::string notSupportedPage();

    std::string className() const override { return "WebViewPreviewController"; }

protected:
    // What a read on the screen's job hands to the main thread: the step that shows what it read.
    using ShowPage = std::function<void(WebViewPreviewController& screen)>;
    // Runs `read` on the screen's job, the busy overlay shown and the page counted as on its way,
    // then the step it answers on the main thread. Another load of the screen, its leaving and its
    // end drop it (nothing of it is shown).
    void readPage(std::function<ShowPage()> read);
    // Whether a page read on the screen's job has not yet reached the web view.
    bool isPageOnItsWay() const { return pageOnItsWay_; }
    // The page the web view finished is too large to be shown: the screen says so (the "Not
    // Supported" page here, as for a file past kMaxFileSize).
    virtual void loadTooLarge();
    // The screen's job frame: its reads, and a subclass's own work on the same one current job.
    ScreenJobs& screenJobs() { return jobs_; }
    // Drops a read on its way (its step will not run) and the overlay it showed.
    void dropPageOnItsWay();

private:
    std::shared_ptr<WebViewPreviewController> self();
    void addEncodingButton();
    void fillTypeTables();
    void createSlider();
    std::shared_ptr<platform::ui::BarButtonItem> imageItem(const std::string& image, int64_t tag,
                                                           std::function<void()> action);

    std::vector<std::string> files_;
    uint64_t currentIndex_ = 0;
    bool isLoadFromBookMark_ = false;
    bool isConnectedServer_ = false;
    bool isCancel_ = true;
    bool isSupport_ = true;
    std::set<std::string> mediaMimeTypes_, docMimeTypes_, loadDataTypes_, textTypes_, imageDataTypes_;
    std::shared_ptr<platform::ui::Slider> sliderPage_;
    std::shared_ptr<platform::ui::BarButtonItem> addBookMarkItem_, actionBarItem_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::shared_ptr<UEmail> email_;
    std::shared_ptr<platform::ui::DocumentInteractionController> docInteractionController_;
    std::shared_ptr<platform::ui::PopoverController> activityPopover_;
    std::optional<platform::NotificationCenter::Token> tapToken_;
    // The screen as its bars see it: the stack whose bars they are, and the slider that comes and
    // goes with them where the page scrolls.
    class BarsScreen : public ViewerBars::StackScreen {
    public:
        explicit BarsScreen(WebViewPreviewController& screen) : StackScreen(screen), screen_(screen) {}
        void barsChanged(bool) override { screen_.setSliderOffset(); }

    private:
        WebViewPreviewController& screen_;
    };
    BarsScreen barsScreen_{*this};
    ViewerBars bars_{barsScreen_, {.hideSeconds = std::nullopt}};
    bool pageOnItsWay_ = false;
    // The console's wait for the page on its way; ended once it is shown or dropped.
    std::shared_ptr<platform::ui::ContentLoading::Wait> pageWait_;
    ScreenJobs jobs_{"WebViewPreviewController", ScreenJob::Replaced::Dropped};  // last: its jobs are cancelled first
};
