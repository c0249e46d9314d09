#include "platform/web/WebView.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <regex>

#include <fmt/format.h>

#include "platform/foundation/Blanks.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/Utf.h"
#include "platform/print/TextPrintFormatter.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/Driver.h"
#include "platform/ui/views/DumpText.h"
#include "platform/webpage/OfficeText.h"

namespace {
constexpr const char* kLogClass = "WebView";
}  // namespace

namespace platform::ui {

namespace {

std::atomic<uint64_t> gFinished{0};

constexpr const char* kBlank = "about:blank";

// A page of a string or data up to this size is made on the main loop at once (a notice, an
// error page, the blank page); a larger one is read on the view's job.
constexpr size_t kReadInPlaceBytes = 64 * 1024;

// The gate every view asks before a link opens a file (WebView::setLinkedFileGate).
WebView::LinkedFileGate& linkedFileGate() {
    static WebView::LinkedFileGate gate;
    return gate;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder of the file an address names, or the address itself when it names a folder ("/"
// at its end); none for an address that is no file.
std::optional<std::string> folderOfAddress(const std::string& address) {
    const auto path = URL::filePathOf(address);
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    std::filesystem::path normal = std::filesystem::path(*path).lexically_normal();
    if (path->back() != '/') normal = normal.parent_path();
    return withoutTrailingSlash(normal.string());
}

Error loadError(int64_t code, const std::string& description, const std::string& url) {
    Error e = Error::withDescription(WebView::kErrorDomain, code, description);
    if (auto* d = e.userInfo.asDictionary()) (*d)["NSErrorFailingURLStringKey"] = Value(url);
    return e;
}

// A statement or a value of one without the blanks around it and the semicolons that end it.
std::string statementText(std::string_view s) {
    static constexpr std::string_view kStatementEnd = " \t\n\v\f\r;";
    return std::string(Blanks::trimmedEnd(Blanks::trimmed(s, Blanks::kAscii), kStatementEnd));
}

std::string formatNumber(double v) { return fmt::format("{:g}", v); }

}  // namespace

WebView::WebView(Rect frame) : View(frame), alive_(std::make_shared<bool>(true)) {
    scrollView_ = ScrollView::create({0, 0, frame.width(), frame.height()});
    scrollView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

void WebView::didMoveToSuperview() {
    // The scroll view joins once the view is owned (a view under construction cannot be a
    // superview: its subviews keep a weak reference to it).
    if (scrollView_->superview().get() != this) insertSubview(scrollView_, 0);
}

std::shared_ptr<WebView> WebView::create(Rect frame) {
    auto view = std::make_shared<WebView>(frame);
    view->didMoveToSuperview();
    return view;
}

WebView::~WebView() {
    // A page's read holds its own bytes and the view only weakly: the view goes without waiting.
    jobs_.retireJobs();
}

uint64_t WebView::loadsFinished() { return gFinished.load(); }

void WebView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    updateContentSize();
}

void WebView::loadRequest(const URL& url) { load({url.absoluteString(), std::nullopt, {}, std::nullopt}); }

void WebView::loadHTMLString(std::string html, const std::optional<URL>& baseURL) {
    load({baseURL ? baseURL->absoluteString() : kBlank, std::move(html), "text/html", std::nullopt});
}

void WebView::loadData(std::string data, const std::string& mimeType, const std::string& textEncodingName,
                       const std::optional<URL>& baseURL) {
    (void)textEncodingName;  // the stand-in's pages are UTF-8
    load({baseURL ? baseURL->absoluteString() : kBlank, std::move(data), mimeType, std::nullopt});
}

void WebView::load(Content content) {
    pageFolder_ = folderOfAddress(content.url);
    navigate(std::move(content), WebNavigationType::Other, std::nullopt);
}

void WebView::setPageFolder(std::optional<std::string> folder) {
    if (folder) folder = withoutTrailingSlash(std::filesystem::path(*folder).lexically_normal().string());
    pageFolder_ = std::move(folder);
}

void WebView::setLinkedFileGate(LinkedFileGate gate) { linkedFileGate() = std::move(gate); }

void WebView::stopLoading() {
    if (!loading_) return;
    ++generation_;
    loading_ = false;
    jobs_.cancelAll();
}

void WebView::reload() {
    if (document_.url.empty()) return;
    if (auto url = URL::URLWithString(document_.url); url && document_.url != kBlank)
        (void)follow({url->absoluteString(), std::nullopt, {}, std::nullopt}, WebNavigationType::Reload, historyIndex_);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    (void)follow({history_[historyIndex_ - 1], std::nullopt, {}, std::nullopt}, WebNavigationType::BackForward,
                 historyIndex_ - 1);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    (void)follow({history_[historyIndex_ + 1], std::nullopt, {}, std::nullopt}, WebNavigationType::BackForward,
                 historyIndex_ + 1);
}

bool WebView::tapLink(size_t index) {
    if (index >= document_.links.size()) return false;
    const std::string& target = document_.links[index].url;
    if (target.empty() || !URL::URLWithString(target)) return false;
    return follow({target, std::nullopt, {}, std::nullopt}, WebNavigationType::LinkClicked, std::nullopt);
}

bool WebView::follow(Content content, WebNavigationType type, std::optional<size_t> historyTarget) {
    const auto url = URL::URLWithString(content.url);
    if (url && url->isFileURL()) {
        if (!fileOfPage(content.url)) {
            PZ_LOG_WARN(kLogClass, __func__, "a file outside the page's own is refused: {}", content.url);
            return false;
        }
        content.beneath = pageFolder_;
    }
    navigate(std::move(content), type, historyTarget);
    return true;
}

std::optional<std::string> WebView::fileOfPage(const std::string& url) const {
    if (!pageFolder_) return std::nullopt;
    const auto path = URL::filePathOf(url);
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    const std::string file = withoutTrailingSlash(std::filesystem::path(*path).lexically_normal().string());
    if (file == *pageFolder_ || !SafePath::isWithin(*pageFolder_, file)) return std::nullopt;
    // No link on the way: a link inside the folder may lead anywhere.
    const std::string relative = std::filesystem::path(file).lexically_relative(*pageFolder_).string();
    if (!SafePath::resolveBeneath(*pageFolder_, relative)) return std::nullopt;
    if (const auto& gate = linkedFileGate(); gate && !gate(*pageFolder_, file)) return std::nullopt;
    return file;
}

void WebView::navigate(Content content, WebNavigationType type, std::optional<size_t> historyTarget) {
    if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, content.url, type)) {
        PZ_LOG_DEBUG(kLogClass, __func__, "refused {}", content.url);
        return;
    }
    if (loading_) {
        // The running load is cancelled by the new one, and says so.
        jobs_.cancelAll();
        std::weak_ptr<View> weak = weak_from_this();
        const std::string old = document_.url;
        RunLoop::main().post([weak, old] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self) return;
            if (auto d = self->delegate())
                d->webViewDidFailLoad(*self, loadError(kErrorCancelled, "The operation couldn't be completed.", old));
        });
    }
    const uint64_t generation = ++generation_;
    loading_ = true;
    if (!content.data) {
        if (historyTarget) {
            historyIndex_ = *historyTarget;
        } else {
            if (!history_.empty()) history_.resize(historyIndex_ + 1);
            history_.push_back(content.url);
            historyIndex_ = history_.size() - 1;
        }
    }
    document_ = WebDocument{};
    document_.url = content.url;
    rowIndex_ = {};
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak, generation, content = std::move(content)]() mutable {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->begin(generation, std::move(content));
    });
}

void WebView::begin(uint64_t generation, Content content) {
    if (generation != generation_) return;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    if (generation != generation_) return;
    if (content.data) {
        if (content.data->size() <= kReadInPlaceBytes) {
            finish(generation, WebDocument::make(*content.data, content.mimeType, content.url));
            return;
        }
        // The page is handed to the job, not copied: it may take tens of megabytes.
        readOffMain(generation, [content = std::move(content)] {
            return PageRead{WebDocument::make(*content.data, content.mimeType, content.url), {}};
        });
        return;
    }
    auto url = URL::URLWithString(content.url);
    const std::string scheme = url ? url->scheme() : "";
    if (content.url == kBlank) {
        finish(generation, WebDocument::make("", "text/html", content.url));
        return;
    }
    if (scheme == "file") {
        readOffMain(generation, [content = std::move(content)] { return readFile(content); });
        return;
    }
    if (scheme == "http" || scheme == "https") {
        std::weak_ptr<View> weak = weak_from_this();
        URLSession::shared().dataTask(*url, [weak, generation, address = content.url](
                                                std::optional<Value::Data> data, std::optional<URLResponse> response,
                                                std::optional<Error> error) {
            performOnMain(
                [=] {
                    auto self = std::static_pointer_cast<WebView>(weak.lock());
                    if (!self) return;
                    if (error || !data) {
                        self->fail(generation, loadError(error ? error->code : kErrorCannotConnect,
                                                         "Could not connect to the server.", address));
                        return;
                    }
                    const std::string body(data->begin(), data->end());
                    self->finish(generation, WebDocument::make(body, response ? response->mimeType : "", address));
                },
                false);
        });
        return;
    }
    fail(generation, loadError(kErrorUnsupportedURL, "unsupported URL", content.url));
}

void WebView::readOffMain(uint64_t generation, std::function<PageRead()> read) {
    // The console writes the screen once the page is there, as the user sees it a moment later.
    auto waiting = std::make_shared<ContentLoading::Wait>();
    std::weak_ptr<View> weak = weak_from_this();
    jobs_.start(
        [weak, generation, read = std::move(read), waiting] {
            PageRead page = read();
            if (Thread::current()->isCancelled()) return;
            performOnMain(
                [weak, generation, page = std::move(page), waiting]() mutable {
                    waiting->end();
                    auto self = std::static_pointer_cast<WebView>(weak.lock());
                    if (!self) return;
                    if (page.document) self->finish(generation, std::move(*page.document));
                    else self->fail(generation, std::move(page.error));
                },
                false);
        },
        "WebView");
}

WebView::PageRead WebView::readFile(const Content& content) {
    const auto path = URL::filePathOf(content.url);
    const std::string name = path ? path->substr(path->find_last_of('/') + 1) : content.url;
    const Error missing = loadError(
        kErrorFileDoesNotExist,
        "The file \u201c" + name + "\u201d couldn\u2019t be opened because there is no such file.", content.url);
    const Error refused = loadError(-1102, "You do not have permission to access the requested resource.", content.url);
    if (!path) return {std::nullopt, missing};
    Error openError;
    FileDescriptor in;
    if (content.beneath) {
        // Opened beneath the page's folder: a link put on the way since the tap cannot lead out.
        const FileDescriptor root = FileDescriptor::openDirectory(*content.beneath, &openError);
        const std::string relative =
            std::filesystem::path(*path).lexically_normal().lexically_relative(*content.beneath).string();
        if (root)
            in = FileDescriptor::regularFileOnly(
                SafePath::openBeneath(root.get(), relative, O_RDONLY | O_NONBLOCK, 0, &openError), *path, &openError);
    } else {
        in = FileDescriptor::openFile(*path, 0, &openError);
    }
    struct stat st {};
    if (in && ::fstat(in.get(), &st) != 0) openError = Error::posix(errno, *path);
    if (openError.code == EACCES) return {std::nullopt, refused};
    if (!in || openError.code != 0) return {std::nullopt, missing};
    if (uint64_t(st.st_size) > kMaxFileBytes)
        return {std::nullopt, loadError(-1103, "The resource exceeds the maximum size.", content.url)};
    const std::string mimeType = WebDocument::mimeTypeForPath(*path);
    if (OfficeText::readsFromPath(*path, mimeType))
        // Its text comes from the zip itself, part by part, within its own bound.
        return {WebDocument::make({}, mimeType, content.url, *path), {}};
    // Bounded even when the file grows after it was measured.
    std::string data;
    if (!in.readUpTo(data, kMaxFileBytes + 1)) return {std::nullopt, refused};
    if (data.size() > kMaxFileBytes)
        return {std::nullopt, loadError(-1103, "The resource exceeds the maximum size.", content.url)};
    return {WebDocument::make(std::move(data), mimeType, content.url, *path), {}};
}

void WebView::finish(uint64_t generation, WebDocument doc) {
    if (generation != generation_) return;
    loading_ = false;
    document_ = std::move(doc);
    rowIndex_ = {};
    bodyStyle_.clear();
    scrollView_->setContentOffset({0, 0});
    updateContentSize();
    ++gFinished;
    // A refresh the page asks for is not followed: no page loads another, or itself again and
    // again, without a tap.
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::fail(uint64_t generation, Error error) {
    if (generation != generation_) return;
    loading_ = false;
    ++gFinished;
    if (auto d = delegate()) d->webViewDidFailLoad(*this, error);
}

namespace {
// The page's text is set in rows: kRowHeight points each at text size 100 % and zoom 1, as many
// characters a row as kCharWidth points each fill the view's width, kTextMargin above and below.
constexpr double kRowHeight = 20;
constexpr double kCharWidth = 8;
constexpr double kTextMargin = 8;

// The row index marks a row at least every kRowsPerMark rows (and at most twice as far apart), so
// that a screen lays out what is in sight and at most that many rows before it.
constexpr size_t kRowsPerMark = 256;

// The bytes of the page's text a screen dump has measured, in the process.
std::atomic<uint64_t> gMeasured{0};

// The end of the paragraph (line) that starts at byte `from`: its line break, or the text's end.
size_t paragraphEnd(std::string_view text, size_t from) {
    const size_t end = text.find('\n', from);
    return end == std::string_view::npos ? text.size() : end;
}

size_t rowsOf(size_t characters, size_t perRow) { return std::max<size_t>(1, (characters + perRow - 1) / perRow); }
}  // namespace

uint64_t WebView::textBytesMeasured() { return gMeasured.load(); }

WebView::RowIndex WebView::makeRowIndex(std::string_view text, size_t perRow) {
    RowIndex index;
    index.perRow = perRow;
    size_t row = 0;
    for (size_t from = 0; from < text.size(); ++index.paragraphs) {
        const size_t end = paragraphEnd(text, from);
        const std::string_view paragraph = text.substr(from, end - from);
        const size_t characters = Utf::characterCount(paragraph), rows = rowsOf(characters, perRow);
        RowMark mark{row, from, index.paragraphs, row, 0, characters, end};
        if (index.marks.empty() || row - index.marks.back().row >= kRowsPerMark) index.marks.push_back(mark);
        // A long paragraph is marked inside too, every kRowsPerMark of its rows.
        for (size_t inside = kRowsPerMark; inside < rows; inside += kRowsPerMark) {
            const size_t step = kRowsPerMark * perRow;
            mark.byte += Utf::byteOfCharacter(text.substr(mark.byte, end - mark.byte), step);
            mark.character += step;
            mark.row += kRowsPerMark;
            index.marks.push_back(mark);
        }
        row += rows;
        from = end + 1;
    }
    index.rows = row;
    return index;
}

const WebView::RowIndex& WebView::rowIndex() const {
    const size_t perRow = textLayout().perRow;
    if (rowIndex_.perRow != perRow) rowIndex_ = makeRowIndex(document_.text, perRow);
    return rowIndex_;
}

WebView::TextLayout WebView::textLayout() const {
    const double width = frame().width() > 0 ? frame().width() : 320;
    double scale = 1;
    if (auto size = bodyStyle("webkitTextSizeAdjust"); !size.empty())
        scale *= std::max(0.1, std::atof(size.c_str()) / 100);
    if (auto zoom = bodyStyle("zoom"); !zoom.empty()) scale *= std::max(0.1, std::atof(zoom.c_str()));
    return {std::max<size_t>(1, static_cast<size_t>(std::floor(width / (kCharWidth * scale)))), kRowHeight * scale};
}

void WebView::updateContentSize() {
    const TextLayout layout = textLayout();
    const size_t rows = rowIndex().rows;
    const double width = frame().width() > 0 ? frame().width() : 320;
    scrollView_->setContentSize({width, rows > 0 ? double(rows) * layout.rowHeight + 2 * kTextMargin : 0});
}

std::string WebView::bodyStyle(const std::string& property) const {
    auto it = bodyStyle_.find(property);
    return it == bodyStyle_.end() ? std::string() : it->second;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    static const std::regex setStyle(
        R"(^\s*document\.(?:getElementsByTagName\(\s*['"]body['"]\s*\)\[0\]|body)\.style\.(\w+)\s*=\s*(.*?)\s*;?\s*$)");
    static const std::regex getStyle(
        R"(^\s*document\.(?:getElementsByTagName\(\s*['"]body['"]\s*\)\[0\]|body)\.style\.(\w+)\s*;?\s*$)");
    static const std::regex scrollTo(R"(^\s*window\.scrollTo\(\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\)\s*;?\s*$)");
    std::smatch m;
    if (std::regex_match(script, m, setStyle)) {
        std::string value = statementText(m[2].str());
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        else if (char* end = nullptr; !value.empty() && (std::strtod(value.c_str(), &end), end && *end == '\0'))
            value = formatNumber(std::strtod(value.c_str(), nullptr));
        if (value.empty()) bodyStyle_.erase(m[1].str());
        else bodyStyle_[m[1].str()] = value;
        updateContentSize();
        return value;
    }
    if (std::regex_match(script, m, getStyle)) return bodyStyle(m[1].str());
    if (std::regex_match(script, m, scrollTo)) {
        const Point max = scrollView_->maximumContentOffset();
        scrollView_->setContentOffset({std::clamp(std::atof(m[1].str().c_str()), 0.0, max.x),
                                       std::clamp(std::atof(m[2].str().c_str()), 0.0, max.y)});
        return {};
    }
    const std::string s = statementText(script);
    if (s == "document.title") return document_.title;
    if (s == "window.pageYOffset" || s == "document.body.scrollTop")
        return formatNumber(scrollView_->contentOffset().y);
    if (s == "window.location.href" || s == "document.URL") return document_.url;
    return {};
}

std::string WebView::describeSelf() const {
    std::string line = "WebView";
    if (!document_.title.empty()) line += " " + quotedText(document_.title);
    if (!document_.url.empty()) line += " <" + document_.url + ">";
    if (auto size = bodyStyle("webkitTextSizeAdjust"); !size.empty()) line += " text " + size;
    if (auto zoom = bodyStyle("zoom"); !zoom.empty()) line += " zoom " + zoom;
    if (loading_) line += " (loading)";
    return line;
}

void WebView::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    const std::string pad(static_cast<size_t>(indent) * 2, ' ');
    const std::string inner(static_cast<size_t>(indent + 1) * 2, ' ');
    out += pad + describeSelf() + "\n";
    if (loading_) return;
    // The text in sight, as the content's rows lie under the view: a paragraph cut by the view's
    // top or bottom edge shows its part in sight, with "\u2026" where it goes on; what lies above
    // or below is counted, and `scroll` brings it. Laid out from the last mark of the row index
    // before the view's top: what a screen measures is what is in sight and a few rows more.
    const TextLayout layout = textLayout();
    const double top = scrollView_->contentOffset().y - kTextMargin;
    const double height = scrollView_->bounds().height() > 0 ? scrollView_->bounds().height() : 480;
    const auto firstRow = static_cast<size_t>(std::max(0.0, std::floor(top / layout.rowHeight)));
    const auto endRow = static_cast<size_t>(std::max(0.0, std::ceil((top + height) / layout.rowHeight)));
    const RowIndex& index = rowIndex();
    const std::string_view text = document_.text;
    size_t above = 0, below = 0;
    std::string shown;
    auto next = std::upper_bound(index.marks.begin(), index.marks.end(), firstRow,
                                 [](size_t row, const RowMark& mark) { return row < mark.row; });
    if (next != index.marks.begin()) {
        // The paragraph the mark lies in is known from the index; of each one after it, only as
        // much is measured as the rows left in sight can hold: one that holds more goes on below.
        RowMark at = *std::prev(next);
        size_t paragraph = at.paragraph, row = at.paragraphRow;
        above = paragraph;
        uint64_t measured = 0;
        for (;;) {
            const size_t rows = rowsOf(at.characters, layout.perRow);
            const size_t from = std::max(row, firstRow), to = std::min(row + rows, endRow);
            if (row < firstRow) ++above;
            if (row + rows > endRow) ++below;
            if (from < to) {
                const size_t start = (from - row) * layout.perRow, end = (to - row) * layout.perRow;
                const size_t a =
                    at.byte + Utf::byteOfCharacter(text.substr(at.byte, at.end - at.byte), start - at.character);
                const size_t b = a + Utf::byteOfCharacter(text.substr(a, at.end - a), end - start);
                measured += b - at.byte;
                shown += inner + "| " + (start > 0 ? "\u2026" : "") + std::string(text.substr(a, b - a)) +
                         (end < at.characters ? "\u2026" : "") + "\n";
            }
            row += rows;
            ++paragraph;
            // A line break that ends the text starts no paragraph.
            if (row >= endRow || at.end + 1 >= text.size()) break;
            // The next paragraph, as far as the rows left can hold (a character takes at most four
            // bytes): past that, it counts as one character more than they hold.
            const size_t begin = at.end + 1, room = (endRow - row) * layout.perRow + 1;
            const std::string_view window = text.substr(begin, 4 * room);
            const size_t lineBreak = window.find('\n');
            const size_t end = lineBreak != std::string_view::npos    ? begin + lineBreak
                               : begin + window.size() == text.size() ? text.size()
                                                                      : std::string_view::npos;
            const size_t characters = end == std::string_view::npos
                                          ? room
                                          : std::min(room, Utf::characterCount(text.substr(begin, end - begin)));
            at = {row, begin, paragraph, row, 0, characters, end == std::string_view::npos ? text.size() : end};
            measured += lineBreak != std::string_view::npos ? lineBreak + 1 : window.size();
        }
        below += index.paragraphs - paragraph;
        gMeasured += measured;
    }
    if (above > 0)
        out += inner + fmt::format("| \u2026 {} more line{} above (scroll up)\n", above, above == 1 ? "" : "s");
    out += shown;
    if (below > 0)
        out += inner + fmt::format("| \u2026 {} more line{} below (scroll down)\n", below, below == 1 ? "" : "s");
    for (size_t i = 0; i < document_.links.size() && i < kDumpLines; ++i) {
        const auto& link = document_.links[i];
        out += inner +
               fmt::format("link {} {} -> {}\n", i + 1, quotedText(link.text), link.url.empty() ? link.href : link.url);
    }
    for (size_t i = 0; i < document_.media.size() && i < kDumpLines; ++i)
        out += inner + fmt::format("{} {}\n", document_.media[i].tag, quotedText(document_.media[i].src));
}

std::shared_ptr<print::PrintFormatter> WebView::viewPrintFormatter() const {
    std::string text = document_.title.empty() ? document_.text : document_.title + "\n\n" + document_.text;
    return std::make_shared<print::TextPrintFormatter>(std::move(text));
}

bool tapWebLink(Driver& driver, size_t number, std::string* why) {
    auto view = driver.findReachableView([](View& v) { return dynamic_cast<WebView*>(&v) != nullptr; });
    auto web = std::dynamic_pointer_cast<WebView>(view);
    if (!web) {
        if (why) *why = "no web page on the screen";
        return false;
    }
    if (web->isLoading()) {
        if (why) *why = "the page is still loading";
        return false;
    }
    if (number == 0 || number > web->document().links.size()) {
        if (why) *why = fmt::format("the page has {} link(s)", web->document().links.size());
        return false;
    }
    if (!web->tapLink(number - 1)) {
        const auto target = URL::URLWithString(web->document().links[number - 1].url);
        if (why)
            *why = target && target->isFileURL()
                       ? "the page may not open that file: only unlocked files of its own folder"
                       : "the link cannot be followed";
        return false;
    }
    return true;
}

}  // namespace platform::ui
