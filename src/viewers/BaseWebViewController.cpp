/*
 * Runs one web view through a screen's life: viewDidLoad builds it and then starts the load of the
 * stored address, if there is one. The web view reports back through the delegate calls, which
 * switch the network indicator, set the text size and turn a failure into a page.
 * HelpWebViewController adds a gate on navigation, asked before a page loads.
 */
#include "viewers/BaseWebViewController.h"

#include <fmt/format.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/Html.h"
#include "platform/ui/controllers/Application.h"

namespace ui = platform::ui;

BaseWebViewController::~BaseWebViewController() { releaseHelpWebViewController(); }

void BaseWebViewController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    initWebView();
    loadDataStart();
}

void BaseWebViewController::loadDataStart() {
    if (url_) loadData(*url_);
}

void BaseWebViewController::setWebViewFontsize(int64_t percent) {
    if (webView_) webView_->stringByEvaluatingJavaScriptFromString(fmt::format(kTextSizeScript, percent));
}

void BaseWebViewController::initWebView() {
    auto v = view();
    webView_ = ui::WebView::create(v->bounds());
    // Needs this screen to be owned by a shared_ptr already, because shared_from_this() throws
    // otherwise; so it cannot move to the constructor.
    webView_->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
    webView_->setScalesPageToFit(true);
    webView_->setContentMode(0);  // scale to fill
    webView_->setAutoresizingMask(ui::FlexibleAll);
    v->addSubview(webView_);
}

void BaseWebViewController::loadData(const platform::URL& url) {
    if (webView_) webView_->loadRequest(url);
}

// Runs on unload and again from the destructor; the second call finds no web view and returns. The
// delegate is detached before the blank page is loaded, so that load reports nothing to a screen
// being torn down, and the indicator is therefore switched off by hand.
void BaseWebViewController::releaseHelpWebViewController() {
    if (!webView_) return;
    webView_->removeFromSuperview();
    webView_->stopLoading();
    webView_->setDelegate({});
    webView_->loadHTMLString("");
    webView_.reset();
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

void BaseWebViewController::viewDidUnload() {
    AppOtherUIViewController::viewDidUnload();
    releaseHelpWebViewController();
}

void BaseWebViewController::webViewDidStartLoad(ui::WebView&) {
    ui::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void BaseWebViewController::webViewDidFinishLoad(ui::WebView&) {
    // Done on each finished load, since the script sets a style on the body of the page then
    // shown.
    setWebViewFontsize(platform::Device::idiom() == platform::UserInterfaceIdiom::Pad ? kTabletTextSize
                                                                                      : kPhoneTextSize);
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

// The first five codes are ignored in any domain, but 102 and 204 only in WebKit's: 102 from
// another domain gets the error page.
bool BaseWebViewController::isIgnoredFailure(const platform::Error& error) {
    switch (error.code) {
        case 101:
        case -999:
        case -1009:
        case -1005:
        case -1004:
            return true;
        case 102:
        case 204:
            return error.domain == "WebKitErrorDomain";
        default:
            return false;
    }
}

std::string BaseWebViewController::errorPage(const std::string& description) {
    return "<html><center><font size=+10 color='red'>An error occurred:<br>" + platform::Html::escaped(description) +
           "</font></center></html>";
}

void BaseWebViewController::webViewDidFailLoad(ui::WebView& webView, const platform::Error& error) {
    if (error.code == 0) webView.loadHTMLString("");
    else if (!isIgnoredFailure(error)) webView.loadHTMLString(errorPage(error.localizedDescription()));
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

bool HelpWebViewController::webViewShouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType type) {
    if (type == ui::WebNavigationType::LinkClicked) return true;
    // A string of ours (the error page, the blank page as the screen closes) has no address.
    if (url == "about:blank") return true;
    // The addresses are compared as whole strings, so one differing only by a fragment is refused
    // too.
    if (ownPageLoaded_ || !this->url() || url != this->url()->absoluteString()) return false;
    ownPageLoaded_ = true;
    return true;
}
