// WebView.h — the platform's web view, headless: it loads file addresses (pages of the bundle and
// the container), keeps a back/forward history, and shows a page as its text with one button per
// link, so that a finger (the driver, the console) reads the page and follows its links. Nothing
// is drawn and no script runs; the text size is recorded as a percentage. Addresses of other
// schemes fail to load with an error (there is no network browsing here). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void didFailLoadWithError(WebView&, const Error&) {}
};

class WebView : public View {
public:
    using View::View;
    static std::shared_ptr<WebView> create(Rect frame = {}) { return std::make_shared<WebView>(frame); }

    // A link of the shown page: its text and the address it leads to (resolved).
    struct Link {
        std::string text;
        std::string href;
    };

    void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }
    // Loads the address as a new page of the history (pages after the current one are dropped).
    void loadRequest(const URL& url);
    bool canGoBack() const { return current_ > 0; }
    bool canGoForward() const { return current_ >= 0 && size_t(current_ + 1) < history_.size(); }
    void goBack();
    void goForward();
    void reload();
    // Loads end at once here: there is never a load to stop.
    void stopLoading() {}
    bool isLoading() const { return false; }

    // The page shown: its address, title, text (paragraphs on lines) and links.
    std::optional<URL> currentURL() const;
    const std::string& pageTitle() const { return title_; }
    const std::string& pageText() const { return text_; }
    const std::vector<Link>& links() const { return links_; }
    // The text size in percent of the normal size.
    int64_t textSizePercent() const { return textSize_; }
    void setTextSizePercent(int64_t percent) { textSize_ = percent; }

    // Text and links of an HTML document, the links resolved against `base` (tags dropped, script
    // and style skipped, entities decoded, block elements ending lines).
    static void extractText(const std::string& html, const URL& base, std::string& title, std::string& text,
                            std::vector<Link>& links);

    void layoutSubviews() override;
    std::string className() const override { return "WebView"; }
    std::string describeSelf() const override;

private:
    void show(size_t index);
    void rebuild();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::vector<URL> history_;
    int64_t current_ = -1;
    std::string title_, text_;
    std::vector<Link> links_;
    int64_t textSize_ = 100;
};

}  // namespace platform::ui
