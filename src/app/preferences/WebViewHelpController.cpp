/*
 * Shows a help page in a web view and drives it from toolbar buttons. viewDidLoad builds the view
 * and buttons, then starts the load; when the load ends, the delegate methods bring the buttons up
 * to date. The text size lives in textFontSize_ and is applied to the page by script, so it has to
 * be sent again for each page that loads.
 */
#include "app/preferences/WebViewHelpController.h"

#include <filesystem>

#include <fmt/format.h>

#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "WebViewHelpController";
}

std::string WebViewHelpController::bundledHelpIndex() {
    const std::string prefix = FileBundleLocalizedStringFromTable("prefix", "help", " ");
    // A prefix of one space counts as none and gives index.html; a prefix "_x" would give
    // index_x.html.
    const std::string name = "index" + (prefix == " " ? std::string() : prefix) + ".html";
    return (platform::Bundle::main().resourcePath() / "help" / name).string();
}

void WebViewHelpController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("WebInstruction"));
    webView_ = ui::WebView::create(view()->bounds());
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Set before loadData, so the end of the first load already reaches this screen.
    webView_->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
    view()->addSubview(webView_);
    createToolbarItems();
    if (auto nav = navigationController()) {
        nav->setToolbarHidden(false);
        // Shown as the root of a stack of its own (modally): Done closes it.
        if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this) createDone();
    }
    // Comes last because it needs webView_. An address set after this point is not loaded until
    // loadData is called again.
    loadData();
}

void WebViewHelpController::createToolbarItems() {
    // The screen owns the buttons and their handlers, so the handlers hold it weakly; a strong
    // reference would keep both alive for good.
    auto weak = platform::weakSelf(this);
    auto picture = [](const char* name) { return ui::ImageRef::named(name); };
    back_ = ui::BarButtonItem::withImage(picture("rewindWeb.png"), ui::BarButtonItemStyle::Plain,
                                         [weak](ui::BarButtonItem&) {
                                             if (auto self = weak.lock()) self->rewindWeb();
                                         });
    forward_ = ui::BarButtonItem::withImage(picture("forwardWeb.png"), ui::BarButtonItemStyle::Plain,
                                            [weak](ui::BarButtonItem&) {
                                                if (auto self = weak.lock()) self->nextWeb();
                                            });
    enlarge_ = ui::BarButtonItem::withImage(picture("Enlarge.png"), ui::BarButtonItemStyle::Plain,
                                            [weak](ui::BarButtonItem& b) {
                                                if (auto self = weak.lock()) self->changeTextFontSize(b.tag());
                                            });
    // The two size buttons run the same method, and the tag alone tells it which way to go.
    enlarge_->setTag(kEnlargeTag);
    decrease_ = ui::BarButtonItem::withImage(picture("Decrease.png"), ui::BarButtonItemStyle::Plain,
                                             [weak](ui::BarButtonItem& b) {
                                                 if (auto self = weak.lock()) self->changeTextFontSize(b.tag());
                                             });
    decrease_->setTag(kDecreaseTag);
    // There is no history before the first page; setToolBarItemEnabled turns these on once the web
    // view can move.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    auto space = [] { return ui::BarButtonItem::withSystemItem(ui::SystemItem::FlexibleSpace); };
    setToolbarItems({back_, space(), forward_, space(), enlarge_, space(), decrease_});
}

void WebViewHelpController::loadData() {
    if (!webView_) return;
    // This product has no instructions site: its own help stands in for the blank page.
    const std::string address =
        fullpath_.empty() ? platform::URL::fileURLWithPath(bundledHelpIndex()).absoluteString() : fullpath_;
    // Both sources pass through the same parsing, so the bundled file is first turned into a file
    // URL string. A string that does not parse is logged and leaves the web view as it was.
    auto url = platform::URL::URLWithString(address);
    if (!url) {
        PZ_LOG_WARN(kLogClass, __func__, "not a web address: {}", address);
        return;
    }
    webView_->loadRequest(*url);
}

void WebViewHelpController::rewindWeb() {
    if (!webView_ || !webView_->canGoBack()) return;
    // Ends a load still in progress before moving through the history.
    webView_->stopLoading();
    webView_->goBack();
}

void WebViewHelpController::nextWeb() {
    if (!webView_ || !webView_->canGoForward()) return;
    webView_->stopLoading();
    webView_->goForward();
}

void WebViewHelpController::setToolBarItemEnabled() {
    // The null checks let this run before the toolbar or web view exists; without a web view, back
    // and forward are disabled.
    if (back_) back_->setEnabled(webView_ && webView_->canGoBack());
    if (forward_) forward_->setEnabled(webView_ && webView_->canGoForward());
    if (enlarge_) enlarge_->setEnabled(true);
    if (decrease_) decrease_->setEnabled(true);
}

void WebViewHelpController::changeTextFontSize(int64_t tag) {
    // Steps by 10 and stops at the limits: 250 becomes 260, while 595 would be 605 and is held at
    // 600. Other tags change nothing.
    if (tag == kEnlargeTag) setWebViewSizeZoom(std::min(textFontSize_ + 10, kMaxTextSize));
    else if (tag == kDecreaseTag) setWebViewSizeZoom(std::max(textFontSize_ - 10, kMinTextSize));
}

void WebViewHelpController::setWebViewSizeZoom(int64_t percent) {
    // Remembered even without a web view, so later steps start from it. The value is not limited
    // here; changeTextFontSize does that for the buttons.
    textFontSize_ = percent;
    if (webView_) webView_->stringByEvaluatingJavaScriptFromString(fmt::format(kTextSizeScript, percent));
}

void WebViewHelpController::webViewDidFinishLoad(ui::WebView&) {
    // On a phone each finished page also resets textFontSize_ to 250, so the next step gives 260
    // or 240.
    setToolBarItemEnabled();
    // A phone opens the page larger; a tablet keeps the size chosen (which a new page would drop).
    setWebViewSizeZoom(platform::Device::idiom() != platform::UserInterfaceIdiom::Pad ? kPhoneTextSize : textFontSize_);
}

void WebViewHelpController::webViewDidFailLoad(ui::WebView&, const platform::Error& error) {
    PZ_LOG_WARN(kLogClass, __func__, "{} {}", error.domain, error.code);
    // A failed load can still leave history to move through, so the buttons are refreshed; the
    // text size is left alone.
    setToolBarItemEnabled();
}
