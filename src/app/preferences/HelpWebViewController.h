// HelpWebViewController.h — one local help page in a web view, its links followed in place.
// Main thread only.
#pragma once
#include <memory>
#include <optional>

#include "app/screens/AppOtherUIViewController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/views/WebView.h"

class HelpWebViewController : public AppOtherUIViewController {
public:
    static std::shared_ptr<HelpWebViewController> instance() { return std::make_shared<HelpWebViewController>(); }

    void setUrl(const platform::URL& url) { url_ = url; }
    const std::optional<platform::URL>& url() const { return url_; }
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }

    void viewDidLoad() override;
    std::string className() const override { return "HelpWebViewController"; }

private:
    std::optional<platform::URL> url_;
    std::shared_ptr<platform::ui::WebView> webView_;
};
