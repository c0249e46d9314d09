// EpubInterfaceController.h — one chapter file of an unpacked EPUB book in the web view: the web
// preview's toolbar and per-type text settings, without its file loading, sibling paging,
// encoding button or link rules. A tapped http or https link opens in the view; any other tapped
// link (another chapter file too) does nothing; a navigation that is not a tap is allowed only
// inside the book's folder (the page and what it loads), so a chapter cannot send the view
// elsewhere by itself. No bookmark and no last-open record (it is a copy of a book).
//
// A chapter is read, on the screen's job, up to kMaxChapterBytes before it is handed to the web
// view: a book of a few hundred kilobytes can unpack to a chapter of hundreds of megabytes, which a
// parse would hold many times over. A larger chapter shows a page saying it is too large to be
// shown, and so does one the web view finds too large to be shown (WebDocument::tooLarge: elements
// nested past its bound).
//
// Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "viewers/WebViewPreviewController.h"

class EpubInterfaceController : public WebViewPreviewController {
public:
    // The most bytes of a chapter (or of the book's own contents page) that are shown; real
    // chapters take well under a megabyte.
    static constexpr size_t kMaxChapterBytes = size_t(32) << 20;

    static std::shared_ptr<EpubInterfaceController> instance();
    EpubInterfaceController();
    ~EpubInterfaceController() override;

    // The base against which the page's relative references resolve.
    const std::optional<platform::URL>& baseURL() const { return baseURL_; }
    void setBaseURL(std::optional<platform::URL> url) { baseURL_ = std::move(url); }
    // The unpacked book's folder: navigations that are not taps stay inside it.
    const std::string& bookFolder() const { return bookFolder_; }
    void setBookFolder(std::string folder) { bookFolder_ = std::move(folder); }

    void loadData() override;
    // The page shown for a chapter past kMaxChapterBytes, or too large for the web view.
    static std::string tooLargePage();
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const std::string& url,
                                platform::ui::WebNavigationType type) override;
    void viewDidDisappear(bool animated) override;
    std::string className() const override { return "EpubInterfaceController"; }

protected:
    // Shows tooLargePage at the chapter's base.
    void loadTooLarge() override;
    // Loads `data` with `mimeType`, UTF-8 and the base URL.
    void loadPage(std::string data, const std::string& mimeType);
    // The file path of a file URL when it lies inside the book's folder.
    std::optional<std::string> pathInsideBook(const std::string& url) const;
    // Loads an http or https address the user tapped (the one request let through untapped).
    void openTappedAddress(platform::ui::WebView& webView, const platform::URL& url);

private:
    std::optional<platform::URL> baseURL_;
    std::string bookFolder_;
    std::string allowedRequest_;  // the tapped address being loaded
};
