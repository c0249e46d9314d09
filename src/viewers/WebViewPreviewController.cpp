/*
 * Shows one local file in a web view and drives the screen around it. loadData picks the route by
 * extension, size and MIME type. Texts go through readPage, whose job reads and escapes and then
 * hands back a step that fills the web view on the main thread; other files go to the web view
 * directly. When the web view finishes, webViewDidFinishLoad restores text size, zoom and offset,
 * then fits the slider to the page. cancelAct writes those values back on closing. Paging moves
 * currentIndex_ through files_ and runs loadData again, which first drops a read still on its way.
 */
#include "viewers/WebViewPreviewController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <fmt/format.h>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/CodeFactory.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "Common/Utils/ui/ApplicationUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "app/preferences/PickSystemLanguage.h"
#include "app/shell/MyWindow.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Html.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "WebViewPreviewController";

// The text of the file at `path` in its remembered or detected encoding ("" when unreadable), read
// on the screen's job.
std::string readText(const std::string& path) {
    PZ_LOG_DEBUG(kLogClass, "readPage", "{} {}", FileUtil::getFileName(path), platform::threadPlaceText());
    return EncodingUtil::getFileContent(path).value_or("");
}

// A missing key and a stored null both give nullopt, so the caller can tell "not recorded" from a
// recorded 0.
std::optional<int64_t> integerOf(const platform::Value::Dictionary& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || it->second.isNull()) return std::nullopt;
    return it->second.integerValue();
}

std::optional<double> doubleOf(const platform::Value::Dictionary& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || it->second.isNull()) return std::nullopt;
    return it->second.doubleValue();
}

}  // namespace

std::shared_ptr<WebViewPreviewController> WebViewPreviewController::createWebViewPreviewController() {
    return std::make_shared<WebViewPreviewController>();
}

WebViewPreviewController::WebViewPreviewController() {
    setHidesBottomBarWhenPushed(true);
    setEdgesForExtendedLayout(0xF);  // the page lies under the bars (full-screen layout)
}

// viewWillDisappear normally removes the tap observer already and resets the token; the check here
// covers a screen that ends while still bound.
WebViewPreviewController::~WebViewPreviewController() {
    if (actionSheet_) actionSheet_->setDelegate({});
    if (tapToken_) platform::NotificationCenter::defaultCenter().removeObserver(*tapToken_);
}

// Works only while a shared_ptr owns the screen, so not in the constructor or the destructor. That
// is why the delegate, slider and observer are wired from viewDidLoad on.
std::shared_ptr<WebViewPreviewController> WebViewPreviewController::self() {
    return std::static_pointer_cast<WebViewPreviewController>(shared_from_this());
}

// ---- Life cycle ----

void WebViewPreviewController::viewDidLoad() {
    view()->setBackgroundColor(platform::Color::blackColor());
    UWebViewController::viewDidLoad();
    if (auto nav = navigationController()) nav->setToolbarHidden(false);
    if (auto web = defaultWebView()) web->setCustomDelegate(std::weak_ptr<ICustomWebView>(self()));
    createSlider();
    // Must run before loadData, which chooses by these tables: with them empty, every file would
    // end on the "Not Supported" page.
    fillTypeTables();
    if (isCancel_) createCancel();
    loadData();
}

// The tables differ in what they hold, whatever their names say: loadData looks up
// mediaMimeTypes_, docMimeTypes_ and textTypes_ by lower-case extension, while loadDataTypes_ and
// imageDataTypes_ are looked up by MIME type.
void WebViewPreviewController::fillTypeTables() {
    mediaMimeTypes_ = USupportFile::mediasExtension();
    docMimeTypes_ = USupportFile::documentExtension();
    loadDataTypes_ = {"text/plain", "text/html", "application/xhtml+xml", "image/svg+xml"};
    textTypes_ = CodeFactory::allSupportTextExtensions();
    imageDataTypes_ = USupportFile::imageMimeType();
}

void WebViewPreviewController::createSlider() {
    auto web = defaultWebView();
    if (!web) return;
    // The slider is placed by the web view's frame: with a frame at x 0 and 320 wide it starts at
    // x 313 and is 7 wide.
    const platform::Rect frame = web->frame();
    // The slider runs vertically along the right edge of the page, over its whole height.
    sliderPage_ = ui::Slider::create(
        {frame.origin.x + frame.width() - kSliderThickness, frame.origin.y, kSliderThickness, frame.height()});
    // A placeholder range; setSliderOffset sets the real one once the page has a height, and until
    // then the slider stays hidden.
    sliderPage_->setRange(0, 1);
    sliderPage_->setValue(0);
    sliderPage_->setThumbImage(ControlUtil::bundleImage("slide_ball.png"));
    sliderPage_->setMinimumTrackImage(ControlUtil::bundleImage("slide_top.png"));
    sliderPage_->setMaximumTrackImage(ControlUtil::bundleImage("slide_bottom.png"));
    sliderPage_->setHidden(true);
    sliderPage_->setAutoresizingMask(web->autoresizingMask());
    // The slider belongs to the screen, so a strong reference in its handler would be a cycle that
    // keeps both alive.
    std::weak_ptr<WebViewPreviewController> weak = self();
    sliderPage_->addTarget(ui::ValueChanged, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->changeSlider();
    });
    view()->addSubview(sliderPage_);
}

void WebViewPreviewController::viewWillAppear(bool animated) {
    UWebViewController::viewWillAppear(animated);
    bindWindowObserver();
}

void WebViewPreviewController::viewWillDisappear(bool animated) {
    unBindWindowObserver();
    // As the web view's own load stops, so does a page on its way to it.
    dropPageOnItsWay();
    UWebViewController::viewWillDisappear(animated);
}

// Does nothing when the key window is not a MyWindow. A null view ends the observing.
void WebViewPreviewController::setWindowObserver(const std::shared_ptr<ui::View>& view) {
    auto window = std::dynamic_pointer_cast<MyWindow>(ui::Application::shared().keyWindow());
    if (window) window->setViewToObserve(view);
}

// The observed view is set on each call, but the notification is registered only once: with two
// registrations one tap would run showHoverView twice.
void WebViewPreviewController::bindWindowObserver() {
    setWindowObserver(defaultWebView());
    if (tapToken_) return;
    std::weak_ptr<WebViewPreviewController> weak = self();
    tapToken_ = platform::NotificationCenter::defaultCenter().addObserver(MyWindow::kTapOneNotification,
                                                                          [weak](const platform::Notification&) {
                                                                              if (auto s = weak.lock())
                                                                                  s->showHoverView();
                                                                          });
}

// The token is reset after the removal so that the next bind registers again and the destructor
// does not remove it a second time.
void WebViewPreviewController::unBindWindowObserver() {
    setWindowObserver(nullptr);
    if (tapToken_) platform::NotificationCenter::defaultCenter().removeObserver(*tapToken_);
    tapToken_.reset();
}

// ---- Loading ----

void WebViewPreviewController::encodingChange(const platform::Notification&) { loadData(); }

std::string WebViewPreviewController::notSupportedPage() {
    return "<html><br/><br/><center><font size=+10 color='Blue'>" +
           platform::Html::escaped(FileBundleLocalizedString("Not Supported")) + "</font></center></html>";
}

// For a screen of 1024 x 768 the viewport gets "width=1024.000000" and the video element the
// rounded "1024" and "768".
std::string WebViewPreviewController::mediaPage(const std::string& path, double width, double height) {
    const std::string viewport = fmt::format(
        "<meta name='viewport' content='width={:f}; minimum-scale=1.0; maximum-scale={:f}; user-scalable=1;'/>", width,
        6.0);
    // A file name may hold quotes and tags: the path is escaped for the attribute.
    return "<html> \t\t\t<head>" + viewport +
           " \t\t\t<title></title> \t\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" "
           "/>\t\t\t"
           "</head> \t\t\t<body  style=\"margin:0\"> \t\t\t<video id=\"myVideo\"  src=\"file://" +
           platform::Html::escaped(path) + "\" autoplay width=\"" + fmt::format("{:0.0f}", width) + "\" height=\"" +
           fmt::format("{:0.0f}", height) + "\" controls> \t\t\t</video> \t\t\t</body> \t\t\t</html>";
}

std::string WebViewPreviewController::sourcePage(const std::string& text) {
    // Escaped whole first ("&" too, so that a file holding "&lt;" shows "&lt;" and not "<"), then
    // its line breaks, spaces and tabs made visible. Each byte stands for itself in both, so the
    // page is made a slice at a time, and a job told to stop stops within a slice (and has no page).
    constexpr size_t kSlice = size_t(1) << 20;
    const auto thread = platform::Thread::current();
    std::string page;
    // A text of 2.5 MiB takes three rounds, at 0, 1 MiB and 2 MiB; substr cuts the last slice to
    // the half that remains. An empty text takes none and gives an empty page.
    for (size_t at = 0; at < text.size(); at += kSlice) {
        // The empty answer looks like that of an empty file, but readPage tests for cancellation
        // before it shows anything, so it does not replace a page.
        if (thread->isCancelled()) return {};
        page += StringUtil::encodeUrl(platform::Html::escaped(std::string_view(text).substr(at, kSlice)));
    }
    return page;
}

// The load type set here is read later: cancelAct then saves no text size or position, and
// actionItem offers no Print.
void WebViewPreviewController::loadNotSupported() {
    setLoadType(kLoadNotSupported);
    if (auto web = defaultWebView()) web->loadHTMLString(notSupportedPage());
}

void WebViewPreviewController::loadRequest(const platform::URL& url) {
    if (auto web = defaultWebView()) web->loadRequest(url);
}

// A right button that is already there is kept. loadData clears the button first, so each file
// that can be read in another encoding gets its own.
void WebViewPreviewController::addEncodingButton() {
    if (navigationItem().rightBarButtonItem()) return;
    std::weak_ptr<WebViewPreviewController> weak = self();
    BarItemUtil::createRightButtonItem(
        *this,
        [weak] {
            if (auto s = weak.lock()) s->pickChangeEncoding();
        },
        FileBundleLocalizedString("Encoding"));
}

void WebViewPreviewController::readPage(std::function<ShowPage()> read) {
    // The earlier read is dropped before the flag is set and the overlay starts. The other way
    // round, the drop would clear the new flag and stop the new overlay.
    dropPageOnItsWay();
    pageOnItsWay_ = true;
    startAnimating();
    // The console writes the screen once the page is there, as the user sees it a moment later. The
    // wait is the screen's: a read dropped, or one of a screen gone, keeps nobody waiting while it
    // stops.
    pageWait_ = std::make_shared<ui::ContentLoading::Wait>();
    // Held weakly, so that a job whose read was replaced finds its own wait gone and cannot end
    // the one of the newer read.
    std::weak_ptr<ui::ContentLoading::Wait> waiting = pageWait_;
    std::weak_ptr<WebViewPreviewController> weak = self();
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, read = std::move(read), waiting](ScreenJob& job) {
            // Runs on the job's thread, so `read` must carry copies of what it needs and leave the
            // screen alone; only the step it returns gets the screen.
            ShowPage show = read();
            // The step is captured by reference and lives in this job function, so it may be used
            // only until the function returns.
            if (!job.isCancelled())
                job.onMain([&] {
                    auto s = weak.lock();
                    if (!s) return;
                    s->pageOnItsWay_ = false;
                    s->stopAnimating();
                    show(*s);
                });
            // Reached by a cancelled job too, and by one whose screen is gone, so the wait ends on
            // every way out of the read.
            if (auto wait = waiting.lock()) wait->end();
        },
        "WebViewPreviewController.read");
}

// Also cancels a subclass's work, which shares the same current job. It may be called with nothing
// on its way: the flag then returns early, so stopAnimating runs only for an overlay that readPage
// started.
void WebViewPreviewController::dropPageOnItsWay() {
    jobs_.cancel();
    if (pageWait_) pageWait_->end();
    pageWait_.reset();
    if (!pageOnItsWay_) return;
    pageOnItsWay_ = false;
    stopAnimating();
}

void WebViewPreviewController::loadTooLarge() {
    // The load that finished completed nothing the screen keeps: the page that says so may load.
    setCompleted(false);
    loadNotSupported();
    setToolBarItemEnabled();
}

// The first match wins, in this order: unsupported by configuration, medium, too large, document,
// text by MIME type, source by extension, else "Not Supported". A file whose type is text/plain is
// therefore loaded as data even when its extension is also in textTypes_.
void WebViewPreviewController::loadData() {
    platform::assertMainThread();
    setCompleted(false);
    dropPageOnItsWay();
    auto web = defaultWebView();
    if (!web) return;
    if (!isSupport_) {
        loadNotSupported();
        setToolBarItemEnabled();
        return;
    }
    // Takes away the Encoding button of the file shown before; the two text branches below add it
    // again.
    navigationItem().setRightBarButtonItem(nullptr);
    const std::string path = fullpath();
    setTitle(FileUtil::getFileName(path));
    const std::string ext = PathText::lowerExtension(path);
    // Tested before the size, since the player page only names the file: a film of 700 MiB still
    // plays.
    if (mediaMimeTypes_.count(ext)) {
        const platform::Rect bounds = ScreenUtil::currentBounds();
        web->loadHTMLString(mediaPage(path, bounds.width(), bounds.height()));
        setToolBarItemEnabled();
        return;
    }
    // The limit itself passes: 52,428,800 bytes are still loaded, one byte more is not.
    if (FileUtil::getFileSize(path) > kMaxFileSize) {
        // Never read: such a file could not be held in memory.
        loadNotSupported();
        setToolBarItemEnabled();
        return;
    }
    // An unknown type becomes "". Such a file can still be shown by its extension, but
    // webViewDidFinishLoad and saveTextInfoToUserInfo then leave the text size alone.
    setMimeType(URLUtil::mimeTypeOfFile(path).value_or(""));
    if (docMimeTypes_.count(ext)) {
        setLoadType(kLoadRequest);
        setSizeZoomType(1);
        loadRequest(platform::URL::fileURLWithPath(path));
    } else if (loadDataTypes_.count(mimeType())) {
        addEncodingButton();
        setSizeZoomType(0);
        setLoadType(kLoadFileData);
        // Path and type are copied here on the main thread, as the job must not ask the screen,
        // which may have moved on to another file.
        readPage([path, mime = mimeType()] {
            // The capture initialiser runs when this step is made, which is on the job: there the
            // file is read. Only the body runs on the main thread. It moves the text out, so the
            // step can be run only once.
            return ShowPage([text = readText(path), path, mime](WebViewPreviewController& s) mutable {
                auto web = s.defaultWebView();
                if (!web) return;
                // Declared as utf-8 whatever encoding the file was read with.
                web->loadData(std::move(text), mime, "utf-8");
                // Loaded as data, the page is still the file's: its links open files of its folder only.
                web->setPageFolder(FileUtil::getFileDirectory(path));
            });
        });
    } else if (textTypes_.count(ext)) {
        addEncodingButton();
        setSizeZoomType(1);
        setLoadType(kLoadSource);
        // The same split as above: reading and escaping both happen in the capture, on the job,
        // where sourcePage can see that it was cancelled.
        readPage([path] {
            return ShowPage([page = sourcePage(readText(path))](WebViewPreviewController& s) mutable {
                if (auto web = s.defaultWebView()) web->loadHTMLString(std::move(page));
            });
        });
    } else {
        loadNotSupported();
    }
    // Does not wait for the read: the paging buttons already fit the new index while the page is
    // still on its way, so the user can page on.
    setToolBarItemEnabled();
}

void WebViewPreviewController::pickChangeEncoding() {
    auto picker = PickSystemLanguage::instance();
    picker->setFullpath(fullpath());
    picker->setIsCanCanceled(true);
    auto nav = ui::NavigationController::create(picker);
    nav->setModalTransitionStyle(0);
    myPresentModalViewController(nav, true);
}

// The style holds a percentage: "120%" loses its sign and gives 120. A body without a set size
// answers "" and falls back to textFontSize.
int64_t WebViewPreviewController::currentTextSize() {
    auto web = defaultWebView();
    if (!web) return textFontSize();
    std::string answer = web->stringByEvaluatingJavaScriptFromString(kTextSizeQuery);
    while (!answer.empty() && answer.front() == '%') answer.erase(0, 1);
    while (!answer.empty() && answer.back() == '%') answer.pop_back();
    if (answer.empty()) return textFontSize();
    // atoll reads the leading digits only, so "87.5" gives 87, and a text that does not start with
    // a number gives 0.
    return std::atoll(answer.c_str());
}

// Kept per MIME type, as the default for files without a record of their own. An image has no text
// to size, and without a type there is no key to save under.
void WebViewPreviewController::saveTextInfoToUserInfo() {
    if (mimeType().empty() || imageDataTypes_.count(mimeType())) return;
    CommonUtil::saveWebViewFontsize(double(currentTextSize()), mimeType(), getZoomNumber());
}

void WebViewPreviewController::cancelAct() {
    platform::assertMainThread();
    auto web = defaultWebView();
    if (web) {
        // The delegate goes first, so that stopping the load below sends no load events to a
        // screen that is closing.
        web->setDelegate({});
        // A page that is still loading is stopped and nothing is saved: its size and offset would
        // overwrite the record of an earlier, complete visit with values of a half-loaded page.
        if (isPageOnItsWay() || web->isLoading()) {
            dropPageOnItsWay();
            web->stopLoading();
        } else if (loadType() != kLoadNotSupported) {
            saveTextInfoToUserInfo();
            // A file opened from a bookmark keeps its last-open record as it was, and one from a
            // connected server gets none; the settings per MIME type are saved for both.
            if (!isLoadFromBookMark_ && !isConnectedServer_)
                UWebViewUtil::saveLastOpenPath(fullpath(), currentTextSize(), currentOffsetY(), getZoomNumber());
        }
    }
    platform::UserDefaults::standard().setInteger(0, kCacheModelKey);
    myDismissModalViewControllerAnimated(false);
}

// ---- Scrolling ----

std::shared_ptr<ui::ScrollView> WebViewPreviewController::currentScrollView() const {
    auto web = defaultWebView();
    return web ? web->scrollView() : nullptr;
}

int64_t WebViewPreviewController::currentOffsetY() const {
    auto scroll = currentScrollView();
    return scroll ? int64_t(scroll->contentOffset().y) : 0;
}

void WebViewPreviewController::setSliderOffset() {
    auto scroll = currentScrollView();
    if (!sliderPage_) return;
    // The range is the part of the page that lies outside the view: a page 3000 high in a view of
    // 800 gives 0 to 2200. An offset of 2230, pulled past the end, is held at 2200.
    const double height = scroll ? scroll->contentSize().height - scroll->frame().height() : 0;
    // A positive height also proves that there is a scroll view, since it is 0 without one; the
    // lines below rely on that.
    if (height > 0) {
        sliderPage_->setRange(0, height);
        sliderPage_->setValue(std::min(scroll->contentOffset().y, height));
        sliderPage_->setHidden(!isShowControl());
    } else {
        sliderPage_->setHidden(true);
    }
}

void WebViewPreviewController::changeSlider() {
    if (sliderPage_) scrollTo(sliderPage_->value());
}

void WebViewPreviewController::scrollTo(double offsetY) {
    auto scroll = currentScrollView();
    // An offset at or past the end of the page is ignored, not cut: a remembered 5000 leaves a
    // page that is now 3000 high where it is.
    if (!scroll || offsetY >= scroll->contentSize().height) return;
    scroll->setContentOffset({scroll->contentOffset().x, offsetY});
}

void WebViewPreviewController::endScroll(CustomWebView&) {
    // While a search runs, its scrolling leaves the slider as it is.
    if (!isSearching()) setSliderOffset();
}

// ---- Load events ----

void WebViewPreviewController::webViewDidStartLoad(ui::WebView& webView) {
    UWebViewController::webViewDidStartLoad(webView);
}

void WebViewPreviewController::webViewDidFinishLoad(ui::WebView& webView) {
    UWebViewController::webViewDidFinishLoad(webView);
    // Tested before anything is restored, so a page that is too large is not marked as loaded. The
    // "Not Supported" page loaded in its place finishes here as well, which is why actionItem also
    // checks the load type.
    if (webView.document().tooLarge) return loadTooLarge();
    if (!mimeType().empty()) loadedSetFontSize();
    // Comes after the text size and zoom, because both change the page height from which the
    // slider takes its range.
    setSliderOffset();
    setSuccessLoaded(true);
}

// Looks for values from the most particular to the most general: the bookmark when the file was
// opened from one, then the last-open record, then the settings of the MIME type. The first one
// found is used alone; a field it lacks is not filled from the next.
void WebViewPreviewController::loadedSetFontSize() {
    std::optional<platform::Value::Dictionary> record;
    if (isLoadFromBookMark_) record = CommonUtil::getBookMarkByPath(fullpath());
    if (!record) record = UWebViewUtil::getLastOpenByPath(fullpath());
    if (record) {
        setTextFontSize(integerOf(*record, CommonUtil::kRecordFontSizeKey).value_or(100));
        if (textFontSize() != 100) setWebViewFontsize(textFontSize());
        if (auto zoom = doubleOf(*record, CommonUtil::kRecordZoomKey)) setWebViewZoom(*zoom);
        // Scrolling comes last: with larger text the page is higher, and scrollTo would ignore an
        // offset that lies past the end of the page at its first size.
        if (auto y = integerOf(*record, CommonUtil::kRecordScrollYKey); y && *y != 0) scrollTo(double(*y));
        return;
    }
    // These settings serve files without a record of their own, so they bring a size and a zoom
    // but no scroll position.
    auto settings = CommonUtil::getWebViewFontSize(mimeType());
    if (!settings) return;
    if (auto size = doubleOf(*settings, CommonUtil::kWebViewFontSizeRecordKey)) {
        setTextFontSize(int64_t(*size));
        if (textFontSize() != 100) setWebViewFontsize(textFontSize());
    }
    if (auto zoom = doubleOf(*settings, CommonUtil::kRecordZoomKey)) setWebViewZoom(*zoom);
}

bool WebViewPreviewController::webViewShouldStartLoad(ui::WebView& webView, const std::string& url,
                                                      ui::WebNavigationType type) {
    const auto parsed = platform::URL::URLWithString(url);
    // A URL that cannot be parsed has the scheme "", so the http branch below can use `parsed`
    // without another check.
    const std::string scheme = parsed ? parsed->scheme() : "";
    if (type == ui::WebNavigationType::LinkClicked) {
        if (scheme == "http" || scheme == "https") {
            // Loaded anew as the page's own request; the tap itself goes no further.
            webView.loadRequest(*parsed);
            return false;
        }
        // Other tapped links, local files among them, are left to the web view; the checks below
        // concern only navigation that no tap started.
        return true;
    }
    // The whole URL is compared as text, so the shown file with a fragment added counts as another
    // one and is refused.
    if (scheme == "file") return url == platform::URL::fileURLWithPath(fullpath()).absoluteString();
    // Allowed only until the load completes. loadData and loadTooLarge therefore clear the
    // completed mark before they hand over a new page.
    if (url == "about:blank") return !isCompleted();
    return true;
}

// ---- Toolbar ----

std::shared_ptr<ui::BarButtonItem> WebViewPreviewController::imageItem(const std::string& image, int64_t tag,
                                                                       std::function<void()> action) {
    auto item = ui::BarButtonItem::withImage(ui::ImageRef::named(image, {24, 24}), ui::BarButtonItemStyle::Plain,
                                             [action = std::move(action)](ui::BarButtonItem&) { action(); });
    // setToolBarItemEnabled switches the buttons by this tag, not by their place in the bar.
    item->setTag(tag);
    return item;
}

void WebViewPreviewController::createToolbarItems() {
    std::weak_ptr<WebViewPreviewController> weak = self();
    // Calling through a member pointer still dispatches virtually, so the paging buttons run a
    // subclass's rewindWeb or nextWeb where it overrides them.
    auto call = [weak](void (WebViewPreviewController::*op)()) {
        return [weak, op] {
            if (auto s = weak.lock()) ((*s).*op)();
        };
    };
    auto rewind = imageItem("rewindWeb.png", kRewindTag, call(&WebViewPreviewController::rewindWeb));
    rewind->setEnabled(false);
    auto next = imageItem("forwardWeb.png", kForwardTag, call(&WebViewPreviewController::nextWeb));
    next->setEnabled(false);
    auto larger = imageItem("Enlarge.png", kLargerTag, [weak] {
        if (auto s = weak.lock()) s->changeTextFontSize(kLargerTag);
    });
    auto smaller = imageItem("Decrease.png", kSmallerTag, [weak] {
        if (auto s = weak.lock()) s->changeTextFontSize(kSmallerTag);
    });
    std::vector<std::shared_ptr<ui::BarButtonItem>> items = {
        rewind, ControlUtil::createSpaceItem(), next,    ControlUtil::createSpaceItem(),
        larger, ControlUtil::createSpaceItem(), smaller, ControlUtil::createSpaceItem()};
    // Left out for a file from a connected server, for which cancelAct writes no last-open record
    // either; addBookMarkItem_ is not set then.
    if (!isConnectedServer_) {
        addBookMarkItem_ = imageItem("NewBookmark.png", 0, call(&WebViewPreviewController::saveBookMark));
        items.push_back(addBookMarkItem_);
        items.push_back(ControlUtil::createSpaceItem());
    }
    // Kept in a member because the action sheet, the Open In menu and the print panel are all
    // anchored to this button.
    actionBarItem_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action, [weak](ui::BarButtonItem&) {
        if (auto s = weak.lock()) s->actionItem();
    });
    items.push_back(actionBarItem_);
    setToolbarItems(items);
}

// Of three files, index 0 turns off rewind, index 2 turns off forward (2 + 1 is not below 3), and
// index 1 leaves both on. Without files both are off.
void WebViewPreviewController::setToolBarItemEnabled() {
    const uint64_t count = files_.size();
    setToolBarItemIndex(kRewindTag, count > 0 && currentIndex_ != 0);
    setToolBarItemIndex(kForwardTag, count > 0 && currentIndex_ + 1 < count);
    setToolBarItemIndex(kLargerTag, true);
    setToolBarItemIndex(kSmallerTag, true);
}

std::string WebViewPreviewController::getItem() const {
    return currentIndex_ < files_.size() ? files_[currentIndex_] : fullpath();
}

void WebViewPreviewController::rewindWeb() {
    platform::assertMainThread();
    // The index is unsigned: going back from 0 would wrap to a huge value.
    if (files_.empty() || currentIndex_ == 0) return;
    if (auto web = defaultWebView()) web->stopLoading();
    // The index moves first, because getItem reads the new path from it. loadData then drops a
    // read on its way and sets the buttons for the new place.
    --currentIndex_;
    setFullpath(getItem());
    if (!fullpath().empty()) loadData();
}

void WebViewPreviewController::nextWeb() {
    platform::assertMainThread();
    // Written as index + 1 so that no unsigned subtraction is needed; on the last file the page
    // stays.
    if (files_.empty() || currentIndex_ + 1 >= files_.size()) return;
    if (auto web = defaultWebView()) web->stopLoading();
    ++currentIndex_;
    setFullpath(getItem());
    if (!fullpath().empty()) loadData();
}

void WebViewPreviewController::saveBookMark() {
    platform::assertMainThread();
    CommonUtil::saveBookMarkPathZoom(fullpath(), currentTextSize(), currentOffsetY(), getZoomNumber());
    showMessage(FileBundleLocalizedString("AddBookMarkSuccess"));
}

// ---- Actions ----

void WebViewPreviewController::dismissActionSheet() {
    // Closed through its cancel index, which alertViewDidDismissWithButtonIndex ignores, so taking
    // the sheet away starts no action.
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), true);
    actionSheet_.reset();
}

void WebViewPreviewController::actionItem() {
    dismissActionSheet();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kActionSheetTag);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    sheet->addButton(FileBundleLocalizedString("Open In..."));
    sheet->addButton(FileBundleLocalizedString("Email"));
    if (ApplicationUtil::isSystemVersionAfter6()) sheet->addButton(FileBundleLocalizedString("Sharing"));
    // Print needs a page that finished loading and is not the "Not Supported" one.
    if (isSuccessLoaded() && loadType() != kLoadNotSupported && UPrintUtil::isSupportPrint())
        sheet->addButton(FileBundleLocalizedString("Print"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceBarButtonItem(actionBarItem_);
    actionSheet_ = sheet;
    sheet->show();
}

void WebViewPreviewController::alertViewDidDismissWithButtonIndex(ui::AlertController& sheet, int64_t index) {
    if (sheet.tag() != kActionSheetTag || index < 0 || index == sheet.cancelButtonIndex()) return;
    // The choice goes by title, as optional buttons shift the indices: Print is at 3 with Sharing
    // in the sheet and at 2 without it. A title must therefore be looked up with the same key here
    // and in actionItem.
    const std::string title = sheet.buttonTitleAtIndex(index);
    if (title == FileBundleLocalizedString("Open In...")) {
        setupDocumentControllerWithURL(fullpath());
        docInteractionController_->presentOpenInMenuFromBarButtonItem(actionBarItem_, true);
    } else if (title == FileBundleLocalizedString("Email")) {
        // Held in a member so that the mail object outlives this method.
        email_ = UEmail::create(std::weak_ptr<ui::ViewController>(self()));
        email_->emailFile({fullpath()});
    } else if (title == FileBundleLocalizedString("Print")) {
        if (auto web = defaultWebView()) UPrintUtil::printWeb(*web, actionBarItem_, FileUtil::getFileName(fullpath()));
    } else if (title == FileBundleLocalizedString("Sharing")) {
        shareFile();
    }
}

void WebViewPreviewController::setupDocumentControllerWithURL(const std::string& path) {
    if (docInteractionController_) docInteractionController_->setURL(path);
    else docInteractionController_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
}

// showControl toggles, so it is called only while the bars are hidden; with the bars shown it
// would take them away.
void WebViewPreviewController::shareFile() {
    // On a tablet the popover points at the toolbar: the controls come back first.
    if (platform::Device::idiom() == platform::UserInterfaceIdiom::Pad && !isShowControl()) showControl();
    UShareUtil::shareItems(self(), {platform::activity::ActivityItem::file(fullpath())}, activityPopover_);
}
