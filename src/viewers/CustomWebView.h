// CustomWebView.h — the web view of the document web screens: it tells a delegate each time its
// page was scrolled (the screens move their scroll slider after it). Main thread only.
#pragma once
#include <memory>

#include "platform/web/WebView.h"

class CustomWebView;

// What a CustomWebView tells of its scrolling; the one operation is optional.
class ICustomWebView {
public:
    virtual ~ICustomWebView() = default;
    virtual void endScroll(CustomWebView& webView) { (void)webView; }
};

class CustomWebView : public platform::ui::WebView {
public:
    explicit CustomWebView(platform::Rect frame = {});
    static std::shared_ptr<CustomWebView> create(platform::Rect frame = {});
    ~CustomWebView() override;

    // Not kept: the screen owns the web view.
    void setCustomDelegate(std::weak_ptr<ICustomWebView> delegate) { customDelegate_ = std::move(delegate); }
    std::shared_ptr<ICustomWebView> customDelegate() const { return customDelegate_.lock(); }

    // Its scroll view's report: passed on as endScroll.
    void scrollViewDidScroll();
    std::string className() const override { return "CustomWebView"; }

private:
    class ScrollForwarder;
    std::shared_ptr<ScrollForwarder> forwarder_;
    std::weak_ptr<ICustomWebView> customDelegate_;
};
