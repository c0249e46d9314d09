// WebView.h — the stand-in for the platform's web view. It draws nothing: it loads a file, an
// address (http and https through URLSession) or a string of HTML or data, keeps the document
// (WebDocument: title, text, links), reports the load to its delegate, asks the delegate before
// every navigation, keeps a back and forward history of the addresses loaded, and answers the few
// scripts that screens send (text size, zoom, scroll position, title) by recording their values.
//
// Loading is asynchronous, as on a device: a load call returns at once; "did start" and then
// "did finish" or "did fail" arrive from the main run loop. A load started while another is
// running cancels it (the earlier one fails with code -999 in "NSURLErrorDomain"); stopLoading
// ends a running load without a report. Nothing moves the view to another page by itself: a
// page's <meta http-equiv="refresh"> is kept in its document (WebDocument::refreshURL) and not
// followed, so that no page loads another, or itself again and again, without a tap.
//
// A page is read and made into its document (the file read, its HTML parsed, an office
// document's text taken out of its zip) on a job of the view's own, off the main loop: a load
// that replaces it, stopLoading and the view's end cancel it, and the readers stop at their next
// part. The job holds what it reads and the view only weakly, so the view's end does not wait for
// it. Meanwhile the view counts as content on its way (ContentLoading).
//
// The user reaches the page through tapLink (a tapped link, type LinkClicked) and by scrolling its
// scroll view. What the page leads to by itself or by a tap (a link, going back or forward, a
// reload) opens files only of the page's own folder (pageFolder): the folder of the file or base
// address of the page the screen loaded. A tap on any other file: link is refused before the
// delegate is asked, however it is spelled (escapes, "..", "localhost", a link on the way, the
// scheme's case), and so is one that the linked-file gate refuses; the file is then opened beneath
// that folder, never through a link. The screen's own loads go where it says.
//
// The screen dump shows the title, the address, the text size and zoom the screen set, the text
// in sight, and the first kDumpLines links (numbered) and media of the page.
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/URL.h"
#include "platform/print/PrintInfo.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/webpage/WebDocument.h"

namespace platform::ui {

class Driver;
class WebView;

enum class WebNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

// Every kind of data detection (phone numbers, links, addresses, events).
constexpr uint32_t kWebDataDetectorAll = 0xFFFFFFFFu;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Before every navigation (loads of requests, strings and data, links, history, refreshes);
    // false refuses it and nothing is loaded. `url` is the address that would be shown
    // ("about:blank" for a string or data without base address).
    virtual bool webViewShouldStartLoad(WebView&, const std::string& url, WebNavigationType type) {
        (void)url, (void)type;
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoad(WebView&, const Error& error) { (void)error; }
};

class WebView : public View, public print::Printable {
public:
    // The error domain of failed loads, and its codes used here.
    static constexpr const char* kErrorDomain = "NSURLErrorDomain";
    static constexpr int64_t kErrorCancelled = -999;
    static constexpr int64_t kErrorUnsupportedURL = -1002;
    static constexpr int64_t kErrorCannotConnect = -1004;
    static constexpr int64_t kErrorFileDoesNotExist = -1100;
    // Files larger than this are not read by the view (the load fails).
    static constexpr uint64_t kMaxFileBytes = 256ull << 20;
    // Links of the page the screen dump lists, and media of it.
    static constexpr size_t kDumpLines = 40;

    explicit WebView(Rect frame = {});
    static std::shared_ptr<WebView> create(Rect frame = {});
    ~WebView() override;

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- Loading ----
    void loadRequest(const URL& url);
    // The page's bytes are taken by value: a caller that hands them over (std::move) is spared a copy.
    void loadHTMLString(std::string html, const std::optional<URL>& baseURL = std::nullopt);
    void loadData(std::string data, const std::string& mimeType, const std::string& textEncodingName,
                  const std::optional<URL>& baseURL = std::nullopt);
    void stopLoading();
    void reload();
    bool isLoading() const { return loading_; }
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < history_.size(); }
    void goBack();
    void goForward();

    // ---- What the page may open ----
    // The folder whose files the page may open by itself or by a tap. Each load the screen asks for
    // sets it to the folder of the page's file, or of its base address (the base itself when it
    // ends in "/"); none for a page without either, which opens no file. A screen that shows a
    // page of a larger copy (an unpacked book) or reads a file's page as data sets it afterwards.
    const std::optional<std::string>& pageFolder() const { return pageFolder_; }
    void setPageFolder(std::optional<std::string> folder);
    // Asked, with the page's folder and the file (absolute, inside that folder), before a link
    // opens a file: false keeps the file closed (a lock guards it). Set once at start-up; without
    // one, every file of the page's folder opens.
    using LinkedFileGate = std::function<bool(const std::string& pageFolder, const std::string& path)>;
    static void setLinkedFileGate(LinkedFileGate gate);

    // ---- The page ----
    const WebDocument& document() const { return document_; }
    // The address of the page shown (or being loaded); empty before the first load.
    const std::string& currentURL() const { return document_.url; }
    // Runs one of the scripts the stand-in knows (setting or reading the body's
    // webkitTextSizeAdjust and zoom, document.title, window.scrollTo(x,y), window.pageYOffset);
    // any other script is recorded and answers "". Every script is kept in scripts().
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& scripts() const { return scripts_; }
    // A style property of the body set by a script ("webkitTextSizeAdjust", "zoom"); "" when unset.
    std::string bodyStyle(const std::string& property) const;

    // ---- The user ----
    // Taps link `index` (from 0) of the page: a navigation of type LinkClicked to its address.
    // False when there is no such link, its address cannot be loaded, or it is a file the page may
    // not open.
    bool tapLink(size_t index);

    // ---- Settings (kept, no effect on the stand-in's page) ----
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    uint32_t dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(uint32_t types) { dataDetectorTypes_ = types; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }

    // Prints the page's title and text.
    std::shared_ptr<print::PrintFormatter> viewPrintFormatter() const override;

    void setFrame(const Rect& frame) override;
    std::string className() const override { return "WebView"; }
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

    // The number of loads started and finished in the process (tests wait on these).
    static uint64_t loadsFinished();
    // The bytes of pages' text that screen dumps have laid out in the process (tests count the
    // work a screen takes).
    static uint64_t textBytesMeasured();

protected:
    void didMoveToSuperview() override;

private:
    struct Content {
        std::string url;
        std::optional<std::string> data;  // a string or data load; none: read the address
        std::string mimeType;
        // A file the page led to: opened beneath this folder (its page's), never through a link.
        std::optional<std::string> beneath;
    };
    // What a read made of the page: its document, or why it failed.
    struct PageRead {
        std::optional<WebDocument> document;
        Error error;
    };
    // A load the screen asks for: the page's folder follows its address.
    void load(Content content);
    // A navigation the page leads to (a tap, the history, a reload): a file it may not open is
    // refused, false.
    bool follow(Content content, WebNavigationType type, std::optional<size_t> historyTarget);
    // The file `url` stands for, when the page may open it: inside its folder, no link on the way,
    // let through by the gate.
    std::optional<std::string> fileOfPage(const std::string& url) const;
    void navigate(Content content, WebNavigationType type, std::optional<size_t> historyTarget);
    void begin(uint64_t generation, Content content);
    // Runs `read` on the view's job and hands what it made to finish or fail.
    void readOffMain(uint64_t generation, std::function<PageRead()> read);
    // Reads the file `content` names, within kMaxFileBytes, and makes its document.
    static PageRead readFile(const Content& content);
    void finish(uint64_t generation, WebDocument doc);
    void fail(uint64_t generation, Error error);
    // How the text is set at the page's text size and zoom: characters a row, and a row's height.
    struct TextLayout {
        size_t perRow = 1;
        double rowHeight = 0;
    };
    TextLayout textLayout() const;
    // Where the text's rows lie at one layout: a mark at the start of a row at least every few
    // hundred rows, with the paragraph it lies in, so that the screen dump lays out only what is
    // in sight and a few rows before it, however long the text.
    struct RowMark {
        size_t row = 0;           // the row marked
        size_t byte = 0;          // where its text starts
        size_t paragraph = 0;     // the paragraph it lies in (from 0), which starts at...
        size_t paragraphRow = 0;  // ...this row
        size_t character = 0;     // the row's first character in its paragraph
        size_t characters = 0;    // the paragraph's characters
        size_t end = 0;           // the paragraph's end (its line break, or the text's end)
    };
    struct RowIndex {
        size_t perRow = 0;  // the layout's characters a row; 0: none made
        size_t paragraphs = 0, rows = 0;
        std::vector<RowMark> marks;
    };
    static RowIndex makeRowIndex(std::string_view text, size_t perRow);
    // The index of the shown text at the current layout, made anew when either changed.
    const RowIndex& rowIndex() const;
    void updateContentSize();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    WebDocument document_;
    mutable RowIndex rowIndex_;  // emptied whenever document_ changes
    std::map<std::string, std::string> bodyStyle_;
    std::vector<std::string> scripts_;
    std::vector<std::string> history_;
    size_t historyIndex_ = 0;
    uint64_t generation_ = 0;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    uint32_t dataDetectorTypes_ = 0;
    bool multipleTouch_ = false;
    std::optional<std::string> pageFolder_;
    std::shared_ptr<bool> alive_;
    platform::JobOwner jobs_{"WebView"};  // the page's reads, retired when the view goes
};

// The console's "link N": taps link `number` (from 1) of the first web view a finger can reach.
// False with `why` set when there is none or no such link.
bool tapWebLink(Driver& driver, size_t number, std::string* why);

}  // namespace platform::ui
