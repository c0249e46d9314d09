/*
 * Turns one file of an unpacked book into a page in the web view and decides which navigations
 * that view may make. loadData reads the file on the screen's job and hands back a step that calls
 * loadPage or loadTooLarge on the screen. The base URL and the book's folder must be set before
 * that step runs: the page's references resolve against the first, and untapped navigations are
 * checked against the second. A tapped web address goes through allowedRequest_, which lets one
 * request past that check.
 */
#include "viewers/EpubInterfaceController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Html.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/SafePath.h"
#include "viewers/CustomWebView.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "EpubInterfaceController";
}  // namespace

std::shared_ptr<EpubInterfaceController> EpubInterfaceController::instance() {
    return std::make_shared<EpubInterfaceController>();
}

EpubInterfaceController::EpubInterfaceController() {
    setIsConnectedServer(true);
    setIsCancel(false);
}

EpubInterfaceController::~EpubInterfaceController() { baseURL_.reset(); }

void EpubInterfaceController::loadPage(std::string data, const std::string& mimeType) {
    setMimeType(mimeType);
    auto web = defaultWebView();
    if (!web) return;
    web->loadData(std::move(data), mimeType, "UTF-8", baseURL_);
    // A page of the book opens the book's files, wherever in the book they lie.
    if (!bookFolder_.empty()) web->setPageFolder(bookFolder_);
}

std::string EpubInterfaceController::tooLargePage() {
    return "<html><br/><br/><center><font size=+10 color='Blue'>" +
           platform::Html::escaped(FileBundleLocalizedString("EpubChapterIsTooLarge")) + "</font></center></html>";
}

void EpubInterfaceController::loadData() {
    // Read on the screen's job: a chapter may take tens of megabytes.
    readPage([path = fullpath()] {
        const std::string mime = URLUtil::mimeTypeOfFile(path).value_or("application/xhtml+xml");
        PZ_LOG_DEBUG(kLogClass, "readPage", "{} {}", FileUtil::getFileName(path), platform::threadPlaceText());
        const platform::FileDescriptor in = platform::FileDescriptor::openFile(path);
        std::string bytes;
        // One byte past the bound is asked for, so a file of exactly 32 MiB still shows while a
        // longer one is recognised without being read whole. A file that cannot be opened or read
        // yields a step that does nothing.
        if (!in || !in.readUpTo(bytes, kMaxChapterBytes + 1)) return ShowPage([](WebViewPreviewController&) {});
        if (bytes.size() > kMaxChapterBytes) {
            // Never parsed nor laid out: said instead.
            return ShowPage(
                [](WebViewPreviewController& s) { static_cast<EpubInterfaceController&>(s).loadTooLarge(); });
        }
        return ShowPage([bytes = std::move(bytes), mime](WebViewPreviewController& s) mutable {
            static_cast<EpubInterfaceController&>(s).loadPage(std::move(bytes), mime);
        });
    });
}

void EpubInterfaceController::loadTooLarge() {
    setLoadType(kLoadNotSupported);
    // At the chapter's own base: the screen lets through no page from outside the book.
    if (auto web = defaultWebView()) web->loadHTMLString(tooLargePage(), baseURL_);
}

std::optional<std::string> EpubInterfaceController::pathInsideBook(const std::string& url) const {
    // With no folder set nothing counts as inside the book, so untapped file navigations are
    // refused.
    if (bookFolder_.empty()) return std::nullopt;
    auto path = platform::URL::filePathOf(url);
    if (!path || !platform::SafePath::isWithin(bookFolder_, *path)) return std::nullopt;
    return path;
}

void EpubInterfaceController::openTappedAddress(ui::WebView& webView, const platform::URL& url) {
    // Noted before the load starts, because the load comes back to webViewShouldStartLoad as an
    // untapped request and is known there only by this string.
    allowedRequest_ = url.absoluteString();
    webView.loadRequest(url);
}

bool EpubInterfaceController::webViewShouldStartLoad(ui::WebView& webView, const std::string& url,
                                                     ui::WebNavigationType type) {
    const auto parsed = platform::URL::URLWithString(url);
    const std::string scheme = parsed ? parsed->scheme() : "";
    if (type == ui::WebNavigationType::LinkClicked) {
        if (parsed && (scheme == "http" || scheme == "https")) openTappedAddress(webView, *parsed);
        return false;
    }
    // The match is on the exact text and is spent on first use, so a different address, or a
    // repeat of this one, falls through to the file check and is refused.
    if (!allowedRequest_.empty() && url == allowedRequest_) {
        allowedRequest_.clear();
        return true;
    }
    return scheme == "file" && pathInsideBook(url).has_value();
}

void EpubInterfaceController::viewDidDisappear(bool animated) {
    WebViewPreviewController::viewDidDisappear(animated);
    saveTextInfoToUserInfo();
}
