// BaseWebViewController.h — the plain web screen: it loads one address when its view loads and
// answers a failed load with an error page (the failing text escaped, so that a file name holding
// tags or quotes shows as written). Pages are shown at 300 % text size on a phone and 200 % on a
// tablet. Subclasses: HelpWebViewController (the editor's preview) and the MHT viewer.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/AppOtherUIViewController.h"
#include "platform/foundation/URL.h"
#include "platform/web/WebView.h"

class BaseWebViewController : public AppOtherUIViewController, public platform::ui::WebViewDelegate {
public:
    // The script that sets the page's text size; {} is the percentage.
    static constexpr const char* kTextSizeScript =
        "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '{}%'";
    static constexpr int64_t kPhoneTextSize = 300;
    static constexpr int64_t kTabletTextSize = 200;

    static std::shared_ptr<BaseWebViewController> instance() { return std::make_shared<BaseWebViewController>(); }
    ~BaseWebViewController() override;

    // The address loaded when the view loads; set before presenting.
    const std::optional<platform::URL>& url() const { return url_; }
    void setUrl(std::optional<platform::URL> url) { url_ = std::move(url); }
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }

    virtual void createToolBarItems() {}
    void viewDidLoad() override;
    // Loads `url` when it is set.
    virtual void loadDataStart();
    virtual void setWebViewFontsize(int64_t percent);
    // Creates the web view over the whole view, with this screen as its delegate.
    virtual void initWebView();
    bool initIsLoadBackground() override { return false; }
    virtual void loadData(const platform::URL& url);
    // Blanks and drops the web view.
    void releaseHelpWebViewController();
    void viewDidUnload() override;

    // ---- WebViewDelegate ----
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webViewDidFailLoad(platform::ui::WebView& webView, const platform::Error& error) override;

    // The error page for a failure described by `description` (escaped for HTML).
    static std::string errorPage(const std::string& description);
    // Whether a failure leaves the page as it is (a cancelled or replaced load, no network, ...).
    static bool isIgnoredFailure(const platform::Error& error);
    std::string className() const override { return "BaseWebViewController"; }

private:
    std::optional<platform::URL> url_;
    std::shared_ptr<platform::ui::WebView> webView_;
};

// The screen the editor's preview opens on a saved HTML or text file: a plain web screen. The page
// it shows may come from anywhere (an archive, a download): without a tap it goes nowhere but to its
// own file, once, and to this screen's error page, so that a refresh in it can neither show another
// file of the device, nor reach the network, nor load the page again and again; a tapped link is
// the user's choice and is followed.
class HelpWebViewController : public BaseWebViewController {
public:
    static std::shared_ptr<HelpWebViewController> instance() { return std::make_shared<HelpWebViewController>(); }
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const std::string& url,
                                platform::ui::WebNavigationType type) override;
    std::string className() const override { return "HelpWebViewController"; }

private:
    bool ownPageLoaded_ = false;  // the load of url() has been let through
};
