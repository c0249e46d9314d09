/*
 * Runs a web view through the screen's life cycle and applies text size and page zoom to it by
 * script. viewDidLoad creates the view, then the toolbar items, then the encoding observer;
 * releaseObjectsUWebView undoes the observer and the view. The delegate is attached only while the
 * screen is showing, and its callbacks drive the busy signs and the load flags. Methods that use
 * the web view check it first, as it is null before loading and after release.
 */
#include "viewers/UWebViewController.h"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

UWebViewController::~UWebViewController() { releaseObjectsUWebView(); }

void UWebViewController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    initWebView();
    createToolbarItems();
    // The handler captures a bare this, so it must not outlive the screen: releaseObjectsUWebView
    // stops observing, also from the destructor.
    observe(kEncodingChangeNotification, [this](const platform::Notification& n) { encodingChange(n); });
}

void UWebViewController::stopLoading() {
    if (!defaultWebView_) return;
    defaultWebView_->stopLoading();
    defaultWebView_->loadHTMLString("");
    // The blank page is a load of its own, so it is stopped as well.
    defaultWebView_->stopLoading();
}

std::vector<std::shared_ptr<ui::BarButtonItem>> UWebViewController::currentToolbarItems() const {
    // The toolbar on screen comes first, then the items held by the navigation controller, and
    // this screen's own items last. Empty lists are passed over.
    if (auto nav = navigationController()) {
        if (auto bar = nav->toolbar(); bar && !bar->items().empty()) return bar->items();
        if (!nav->toolbarItems().empty()) return nav->toolbarItems();
    }
    return toolbarItems();
}

void UWebViewController::setToolBarItemIndex(int64_t tag, bool enabled) {
    for (const auto& item : currentToolbarItems()) {
        if (item && item->tag() == tag) {
            item->setEnabled(enabled);
            return;
        }
    }
}

void UWebViewController::initWebView() {
    defaultWebView_ = CustomWebView::create(webViewFrame());
    // shared_from_this needs an owning shared_ptr, so this runs from viewDidLoad and not from a
    // constructor.
    defaultWebView_->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
    defaultWebView_->setMultipleTouchEnabled(true);
    defaultWebView_->setScalesPageToFit(true);
    defaultWebView_->setContentMode(2);  // scale aspect fill
    defaultWebView_->setAutoresizingMask(ui::FlexibleAll);
    defaultWebView_->setDataDetectorTypes(ui::kWebDataDetectorAll);
    view()->addSubview(defaultWebView_);
    textFontSize_ = 100;
}

platform::Rect UWebViewController::webViewFrame() { return view()->bounds(); }

// With type 0, the larger button at 100 stores 110, then sends "110%" as text size and 1.1 as
// zoom. Types other than 0 and 1 keep the stored size and just send it again.
void UWebViewController::changeTextFontSize(int64_t senderTag) {
    if (sizeZoomType_ == 0 || sizeZoomType_ == 1) {
        if (senderTag == kLargerTag && textFontSize_ < kMaxTextSize) textFontSize_ += kTextSizeStep;
        else if (senderTag == kSmallerTag && textFontSize_ > kMinTextSize) textFontSize_ -= kTextSizeStep;
    }
    setWebViewFontsize(textFontSize_);
    if (sizeZoomType_ == 0) setWebViewZoom(double(textFontSize_) / 100);
}

// Applies a size without storing it, so the next larger or smaller step still starts from
// textFontSize_.
void UWebViewController::setWebViewSizeZoom(int64_t percent) {
    setWebViewFontsize(percent);
    if (sizeZoomType_ == 0) setWebViewZoom(double(percent) / 100);
}

void UWebViewController::setWebViewFontsize(int64_t percent) {
    if (defaultWebView_) defaultWebView_->stringByEvaluatingJavaScriptFromString(fmt::format(kTextSizeScript, percent));
}

void UWebViewController::setWebViewZoom(double zoom) {
    if (defaultWebView_) defaultWebView_->stringByEvaluatingJavaScriptFromString(fmt::format(kZoomScript, zoom));
}

std::optional<double> UWebViewController::getZoomNumber() {
    if (!defaultWebView_) return std::nullopt;
    const std::string answer = defaultWebView_->stringByEvaluatingJavaScriptFromString(kZoomQuery);
    // An empty answer means no zoom was set. An answer that isn't a number comes out of atof as 0.
    if (answer.empty()) return std::nullopt;
    return std::atof(answer.c_str());
}

void UWebViewController::rewindWeb() {
    if (!defaultWebView_ || !defaultWebView_->canGoBack()) return;
    defaultWebView_->stopLoading();
    defaultWebView_->goBack();
}

void UWebViewController::nextWeb() {
    if (!defaultWebView_ || !defaultWebView_->canGoForward()) return;
    defaultWebView_->stopLoading();
    defaultWebView_->goForward();
}

void UWebViewController::webViewDidStartLoad(ui::WebView&) {
    // Nothing in the callbacks sets this back to true; that is left to setSuccessLoaded.
    // isCompleted_ isn't cleared here and keeps its value from the load before.
    isSuccessLoaded_ = false;
    ui::Application::shared().setNetworkActivityIndicatorVisible(true);
    startAnimating();
}

void UWebViewController::webViewDidFinishLoad(ui::WebView&) {
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
    stopAnimating();
    isCompleted_ = true;
    pageLoaded_ = true;
    // Written after every finished load, so a value stored in between is replaced.
    platform::UserDefaults::standard().setInteger(0, kCacheModelKey);
}

void UWebViewController::webViewDidFailLoad(ui::WebView& webView, const platform::Error& error) {
    stopAnimating();
    // Only error code 0 blanks the page; other errors leave its content alone.
    if (error.code == 0) webView.loadHTMLString("");
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
    setToolBarItemEnabled();
    // Completed means that the load ended, not that it worked; pageLoaded_ is set only by a
    // finished load.
    isCompleted_ = true;
}

void UWebViewController::viewWillAppear(bool animated) {
    AppOtherUIViewController::viewWillAppear(animated);
    // Restores the delegate that viewWillDisappear removed. On the first appearance this just sets
    // the same one again.
    if (defaultWebView_)
        defaultWebView_->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
}

void UWebViewController::viewWillDisappear(bool animated) {
    AppOtherUIViewController::viewWillDisappear(animated);
    if (defaultWebView_) {
        defaultWebView_->stopLoading();
        defaultWebView_->setDelegate({});
    }
    // With the delegate gone, no finish or failure callback will come to turn the indicator off.
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

void UWebViewController::viewDidUnload() {
    AppOtherUIViewController::viewDidUnload();
    releaseObjectsUWebView();
}

// Can run twice, from viewDidUnload and again from the destructor: the second pass finds no web
// view and empty strings. Clearing fullpath_ also makes shownItemPath empty.
void UWebViewController::releaseObjectsUWebView() {
    stopObserving();
    if (defaultWebView_) {
        defaultWebView_->removeFromSuperview();
        defaultWebView_->stopLoading();
        defaultWebView_->loadHTMLString("");
        // Cleared before the reference is dropped, since another owner could keep the web view
        // alive after this screen.
        defaultWebView_->setDelegate({});
        defaultWebView_.reset();
    }
    mimeType_.clear();
    fullpath_.clear();
}
