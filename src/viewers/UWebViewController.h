// UWebViewController.h — the document web screen: a CustomWebView over the whole view, the busy
// overlay while a page loads, larger and smaller text (tags 110 and 111) in steps of 10 % between
// 50 % and 600 %, with the page zoom following the text size or not (sizeZoomType), web history
// back and forward, and a hook for a new choice of text encoding. The web preview, and the EPUB
// screens under it, derive from it. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/AppOtherUIViewController.h"
#include "app/shell/IShownItem.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "viewers/CustomWebView.h"

class UWebViewController : public AppOtherUIViewController,
                           public platform::ui::WebViewDelegate,
                           public ICustomWebView,
                           public IShownItem {
public:
    enum ToolTag : int64_t { kLargerTag = 110, kSmallerTag = 111 };
    static constexpr int64_t kTextSizeStep = 10;
    static constexpr int64_t kMinTextSize = 50;
    static constexpr int64_t kMaxTextSize = 600;
    static constexpr const char* kTextSizeScript =
        "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '{}%'";
    static constexpr const char* kZoomScript = "document.body.style.zoom ={:f};";
    static constexpr const char* kZoomQuery = "document.body.style.zoom";
    static constexpr const char* kCacheModelKey = "WebKitCacheModelPreferenceKey";
    static constexpr const char* kEncodingChangeNotification = "USEncodingChangeNotication";

    // What the last load was (the web preview sets it).
    enum LoadType : int64_t { kLoadRequest = 0, kLoadFileData = 1, kLoadSource = 3, kLoadNotSupported = 4 };

    static std::shared_ptr<UWebViewController> instance() { return std::make_shared<UWebViewController>(); }
    ~UWebViewController() override;

    // ---- State ----
    const std::shared_ptr<CustomWebView>& defaultWebView() const { return defaultWebView_; }
    const std::string& fullpath() const { return fullpath_; }
    void setFullpath(std::string path) { fullpath_ = std::move(path); }
    // The lock guards the document shown as it guards its file.
    std::string shownItemPath() const override { return fullpath_; }
    const std::string& mimeType() const { return mimeType_; }
    void setMimeType(std::string type) { mimeType_ = std::move(type); }
    int64_t textFontSize() const { return textFontSize_; }
    void setTextFontSize(int64_t size) { textFontSize_ = size; }
    // 0: text size and page zoom together; 1: text size only.
    int64_t sizeZoomType() const { return sizeZoomType_; }
    void setSizeZoomType(int64_t type) { sizeZoomType_ = type; }
    int64_t loadType() const { return loadType_; }
    void setLoadType(int64_t type) { loadType_ = type; }
    bool isCompleted() const { return isCompleted_; }
    bool isSuccessLoaded() const { return isSuccessLoaded_; }
    bool pageLoaded() const { return pageLoaded_; }

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool initIsLoadBackground() override { return false; }

    // ---- Operations and hooks ----
    // Stops a running load and blanks the page.
    void stopLoading();
    virtual void encodingChange(const platform::Notification& notification) { (void)notification; }
    // Enables or disables the first toolbar item tagged `tag`.
    void setToolBarItemIndex(int64_t tag, bool enabled);
    virtual void setToolBarItemEnabled() {}
    virtual void initWebView();
    virtual platform::Rect webViewFrame();
    // The larger / smaller text buttons (by the sender's tag).
    void changeTextFontSize(int64_t senderTag);
    void setWebViewSizeZoom(int64_t percent);
    void setWebViewFontsize(int64_t percent);
    void setWebViewZoom(double zoom);
    virtual void loadData() {}
    // The page's zoom; none when it has none.
    std::optional<double> getZoomNumber();
    virtual void createToolbarItems() {}
    virtual void rewindWeb();
    virtual void nextWeb();
    void releaseObjectsUWebView();

    // ---- WebViewDelegate ----
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webViewDidFailLoad(platform::ui::WebView& webView, const platform::Error& error) override;

    std::string className() const override { return "UWebViewController"; }

protected:
    void setCompleted(bool on) { isCompleted_ = on; }
    void setSuccessLoaded(bool on) { isSuccessLoaded_ = on; }
    // The toolbar items the screen's toolbar shows (its navigation controller's, else its own).
    std::vector<std::shared_ptr<platform::ui::BarButtonItem>> currentToolbarItems() const;

private:
    std::shared_ptr<CustomWebView> defaultWebView_;
    std::string fullpath_;
    std::string mimeType_;
    int64_t textFontSize_ = 100;
    int64_t sizeZoomType_ = 0;
    int64_t loadType_ = kLoadRequest;
    bool isCompleted_ = false;
    bool isSuccessLoaded_ = false;
    bool pageLoaded_ = false;
};
