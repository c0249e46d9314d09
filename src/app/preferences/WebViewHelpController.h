// WebViewHelpController.h — the instructions page: a web view of the instructions address with
// back, forward and text-size buttons in the toolbar. This product has no instructions site, so
// an empty address shows the bundled help (help/index.html) instead of a blank page. Main thread
// only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/AppOtherUIViewController.h"
#include "platform/web/WebView.h"

class WebViewHelpController : public AppOtherUIViewController, public platform::ui::WebViewDelegate {
public:
    static constexpr int64_t kEnlargeTag = 110;
    static constexpr int64_t kDecreaseTag = 111;
    static constexpr int64_t kMaxTextSize = 600;
    static constexpr int64_t kMinTextSize = 50;
    // The text size a phone opens the page at.
    static constexpr int64_t kPhoneTextSize = 250;
    // The script that sets the page's text size; {} is the percentage.
    static constexpr const char* kTextSizeScript =
        "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '{}%'";

    static std::shared_ptr<WebViewHelpController> instance() { return std::make_shared<WebViewHelpController>(); }

    // The web address to load; empty: the bundled help.
    const std::string& fullpath() const { return fullpath_; }
    void setFullpath(std::string path) { fullpath_ = std::move(path); }
    int64_t textFontSize() const { return textFontSize_; }
    const std::shared_ptr<platform::ui::WebView>& defaultWebView() const { return webView_; }
    // The bundled help's index page (help/index<prefix>.html).
    static std::string bundledHelpIndex();

    virtual void createToolbarItems();
    // Loads fullpath as a web address (nothing for one that is not valid).
    virtual void loadData();
    void rewindWeb();
    void nextWeb();
    // Back and forward follow the history; the text-size buttons stay enabled.
    virtual void setToolBarItemEnabled();
    // 10 points of percentage larger (tag 110, up to 600) or smaller (tag 111, down to 50).
    void changeTextFontSize(int64_t tag);
    void setWebViewSizeZoom(int64_t percent);
    void createCancelButton() {}

    void webViewDidFinishLoad(platform::ui::WebView&) override;
    void webViewDidFailLoad(platform::ui::WebView&, const platform::Error& error) override;

    void viewDidLoad() override;
    std::string className() const override { return "WebViewHelpController"; }

private:
    std::string fullpath_;
    int64_t textFontSize_ = 100;
    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::BarButtonItem> back_, forward_, enlarge_, decrease_;
};
