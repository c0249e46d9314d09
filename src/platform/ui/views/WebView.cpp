/*
 * Loads HTML files named by file URLs, reduces them to a title, plain text and a list of links,
 * and shows these as one label above a column of buttons. Every load passes through show, which
 * sets the history position, tells the delegate of the start, reads and parses the file, rebuilds
 * the subviews and then reports success or failure. loadRequest adds to the history, while goBack,
 * goForward and reload only choose an entry. Tapping a link button calls loadRequest again.
 */
#include "platform/ui/views/WebView.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/Label.h"

namespace platform::ui {

namespace {
constexpr const char* kLogClass = "WebView";
constexpr double kLineHeight = 20;
constexpr int64_t kLinkTagBase = 0x5745;  // tags of the link buttons: base + index

std::string lower(std::string s) {
    // The parameter is unsigned char because std::tolower is undefined for negative values.
    // Working byte by byte keeps the length, so positions found in the lowered copy also hold in
    // the original.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void appendUtf8(std::string& out, uint32_t cp) {
    // Zero, surrogates and values beyond Unicode's range become the replacement character, so the
    // output stays valid UTF-8. The branches then choose the length: 0xA9 takes two bytes, C2 A9.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)), out += char(0x80 | ((cp >> 6) & 0x3F)),
            out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes the common named entities and every numeric one; an unknown entity stays as written.
std::string decodeEntities(const std::string& s) {
    static const std::pair<const char*, uint32_t> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}, {"copy", 0xA9},
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // A semicolon further off than the longest accepted entity belongs to later text, so the
        // ampersand is an ordinary character.
        if (semi == std::string::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (!name.empty() && name[0] == '#') {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const std::string digits = name.substr(hex ? 2 : 1);
            // The digit check keeps std::stoul from throwing, and seven digits fit in 32 bits even
            // in hexadecimal; too large a value is left to appendUtf8.
            if (!digits.empty() && digits.size() <= 7 &&
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos) {
                appendUtf8(out, uint32_t(std::stoul(digits, nullptr, hex ? 16 : 10)));
                done = true;
            }
        } else {
            for (auto [n, cp] : named)
                if (name == n) {
                    appendUtf8(out, cp);
                    done = true;
                }
        }
        if (done) {
            // The loop's own increment then steps past the semicolon. Decoded output is not
            // scanned again, so "&amp;lt;" gives "&lt;" and not "<".
            i = semi;
        } else {
            out += '&';
        }
    }
    return out;
}

// Blanks of every kind as one space, trimmed at both ends.
std::string collapse(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        // A run of blanks is only remembered, and written when another character follows existing
        // output; this trims both ends. A decoded nbsp is not among these blanks and survives.
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string attribute(const std::string& tag, const std::string& name) {
    // Names are searched in the lowered copy, so `name` must be lower case; values are cut from
    // the original to keep their case. A missing attribute and an empty one both give an empty
    // string.
    const std::string low = lower(tag);
    size_t at = 0;
    while ((at = low.find(name, at)) != std::string::npos) {
        // A blank must come before the name, so "href" is not found inside "data-href".
        const bool startsWord = at > 0 && (low[at - 1] == ' ' || low[at - 1] == '\t' || low[at - 1] == '\n');
        size_t eq = low.find_first_not_of(" \t\n", at + name.size());
        if (!startsWord || eq == std::string::npos || low[eq] != '=') {
            at += name.size();
            continue;
        }
        size_t v = low.find_first_not_of(" \t\n", eq + 1);
        if (v == std::string::npos) return {};
        if (tag[v] == '"' || tag[v] == '\'') {
            size_t end = tag.find(tag[v], v + 1);
            // Without a closing quote the value runs to the end of the tag.
            return tag.substr(v + 1, end == std::string::npos ? std::string::npos : end - v - 1);
        }
        size_t end = tag.find_first_of(" \t\n>", v);
        return tag.substr(v, end == std::string::npos ? std::string::npos : end - v);
    }
    return {};
}

std::string resolve(const std::string& href, const URL& base) {
    // An empty result means no target, and extractText then drops the link; links within the page
    // end this way.
    if (href.empty() || href[0] == '#') return {};
    const size_t colon = href.find(':');
    const size_t slash = href.find('/');
    // A colon after the first slash is part of a path: "a/b:c" is relative, "mailto:x" is not.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return href;  // has a scheme
    auto basePath = base.filePath();
    if (!basePath) return {};
    std::string relative = href.substr(0, href.find_first_of("?#"));
    // Decoded only after the query and fragment are cut off, so an encoded "#" or "?" stays part
    // of the file name.
    relative = PercentCoding::decodeLenient(relative);
    // Relative paths start from the page's folder: "../b.html" on /docs/a/index.html becomes
    // /docs/b.html.
    std::filesystem::path p = relative.size() && relative[0] == '/' ? std::filesystem::path(relative)
                                                                    : std::filesystem::path(*basePath).parent_path() / relative;
    return URL::fileURLWithPath(p.lexically_normal().string()).absoluteString();
}
}  // namespace

void WebView::extractText(const std::string& html, const URL& base, std::string& title, std::string& text,
                          std::vector<Link>& links) {
    static const char* const blocks[] = {"p", "br", "li", "ul", "ol", "div", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
                                         "table", "section", "title", "pre", "dt", "dd", "blockquote"};
    title.clear(), text.clear(), links.clear();
    std::string line, anchorText, anchorHref, titleText;
    bool inAnchor = false, inTitle = false;
    std::vector<std::string> lines;
    auto endLine = [&] {
        // Entities are decoded before blanks are collapsed, so a blank written as a numeric entity
        // is collapsed too. Empty lines are dropped, so neighbouring block tags leave no gaps.
        std::string l = collapse(decodeEntities(line));
        if (!l.empty()) lines.push_back(l);
        line.clear();
    };
    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            size_t next = html.find('<', i);
            std::string chunk = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
            if (inTitle) titleText += chunk;
            else line += chunk;
            // Anchor text is gathered a second time, so a link's words appear in the page text as
            // well as on its button.
            if (inAnchor) anchorText += chunk;
            i = next == std::string::npos ? html.size() : next;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            size_t end = html.find("-->", i + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        size_t close = html.find('>', i);
        // An unfinished tag ends the scan; the text gathered before it is still flushed below.
        if (close == std::string::npos) break;
        const std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool closing = !tag.empty() && tag[0] == '/';
        std::string name = lower(tag.substr(closing ? 1 : 0));
        // Cuts off attributes and a self-closing slash, so "br/" and "p class=x" give "br" and
        // "p".
        name = name.substr(0, name.find_first_of(" \t\n/"));
        if (!closing && (name == "script" || name == "style")) {
            // The content of scripts and styles may hold "<" and is no page text, so it is skipped
            // up to the matching end tag.
            size_t end = lower(html).find("</" + name, i);
            i = end == std::string::npos ? html.size() : html.find('>', end) + 1;
            // If that end tag has no ">", npos + 1 wraps to 0; without this check the scan would
            // start again from the top.
            if (i == 0) i = html.size();
            continue;
        }
        if (name == "title") {
            inTitle = !closing;
            continue;
        }
        if (name == "a") {
            if (!closing) {
                inAnchor = true;
                anchorText.clear();
                // Resolved at the opening tag, the only one that carries the href. The link is
                // stored at the closing tag, once its text is complete.
                anchorHref = resolve(decodeEntities(attribute(tag, "href")), base);
            } else if (inAnchor) {
                inAnchor = false;
                std::string t = collapse(decodeEntities(anchorText));
                if (!anchorHref.empty() && !t.empty()) links.push_back({t, anchorHref});
            }
            continue;
        }
        if (std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks)) endLine();
    }
    endLine();
    title = collapse(decodeEntities(titleText));
    std::ostringstream joined;
    // Newlines go between lines, with none at the end; layoutSubviews relies on this to count
    // them.
    for (size_t n = 0; n < lines.size(); ++n) joined << (n ? "\n" : "") << lines[n];
    text = joined.str();
}

void WebView::loadRequest(const URL& url) {
    // A new load drops the entries ahead: from A, B, C with B current, loading D leaves A, B, D.
    if (current_ >= 0) history_.erase(history_.begin() + current_ + 1, history_.end());
    history_.push_back(url);
    show(history_.size() - 1);
}

void WebView::goBack() {
    if (canGoBack()) show(size_t(current_ - 1));
}

void WebView::goForward() {
    if (canGoForward()) show(size_t(current_ + 1));
}

void WebView::reload() {
    if (current_ >= 0) show(size_t(current_));
}

std::optional<URL> WebView::currentURL() const {
    if (current_ < 0) return std::nullopt;
    return history_[size_t(current_)];
}

void WebView::show(size_t index) {
    current_ = int64_t(index);
    // Delegate calls may release the last outside reference to this view, so it is held until the
    // end.
    auto keep = shared_from_this();
    // A copy, since a delegate that starts another load can change history_ and invalidate a
    // reference.
    const URL url = history_[index];
    auto d = delegate_.lock();
    if (d) d->webViewDidStartLoad(*this);
    // Cleared before reading, so a failed load leaves an empty page and not the previous one.
    title_.clear(), text_.clear(), links_.clear();
    auto path = url.filePath();
    std::string html;
    bool ok = false;
    if (path) {
        std::ifstream in(*path, std::ios::binary);
        std::error_code ec;
        // Opening a directory can succeed on some systems, hence the separate check; the
        // error_code form does not throw.
        if (in && std::filesystem::is_regular_file(*path, ec)) {
            std::ostringstream all;
            all << in.rdbuf();
            html = all.str();
            ok = true;
        }
    }
    if (ok) extractText(html, url, title_, text_, links_);
    // Runs on failure too, and before the outcome is reported, so the delegate finds the subviews
    // already matching the new page.
    rebuild();
    if (!ok) {
        PZ_LOG_DEBUG(kLogClass, __func__, "cannot load {}", url.absoluteString());
        // The platform's codes: a file that is not there, or a scheme this web view does not load.
        if (d) d->didFailLoadWithError(*this, Error{"NSURLErrorDomain", path ? -1100 : -1002, {}});
        return;
    }
    if (d) d->webViewDidFinishLoad(*this);
}

void WebView::rebuild() {
    // Iterates over a copy, because each removal erases from the list itself.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews())) sub->removeFromSuperview();
    auto label = Label::create();
    label->setText(text_);
    label->setNumberOfLines(0);
    addSubview(label);
    // A shared pointer here would form a cycle: the view owns the button, the button its handler,
    // and the handler the view.
    std::weak_ptr<View> weak = shared_from_this();
    for (size_t n = 0; n < links_.size(); ++n) {
        auto button = Button::create(ButtonType::System);
        button->setTitle(links_[n].text);
        button->setTag(kLinkTagBase + int64_t(n));
        // The handler gets its own copy because loading the next page clears links_.
        const std::string href = links_[n].href;
        button->addTarget(TouchUpInside, [weak, href](Control&) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            auto url = URL::URLWithString(href);
            if (self && url) self->loadRequest(*url);
        });
        addSubview(button);
    }
    // Adding subviews does not mark this view, and the new ones have no useful frames until
    // layoutSubviews runs.
    setNeedsLayout();
}

void WebView::layoutSubviews() {
    const double w = bounds().width();
    double y = 0;
    for (const auto& sub : subviews()) {
        if (auto label = std::dynamic_pointer_cast<Label>(sub)) {
            // The height comes from the newlines in text_, without measuring any wrapping. Three
            // lines make the label 60 high, so the buttons start at 60 and 104; empty text still
            // takes one line.
            const double lines = double(std::count(text_.begin(), text_.end(), '\n') + 1);
            label->setFrame({0, y, w, lines * kLineHeight});
            y += lines * kLineHeight;
        } else {
            sub->setFrame({0, y, w, 44});
            y += 44;
        }
    }
}

std::string WebView::describeSelf() const {
    auto url = currentURL();
    std::string out = "WebView";
    if (!title_.empty()) out += " " + quotedText(title_);
    if (url) out += " <" + url->absoluteString() + ">";
    // The text size is shown only when it differs from 100; layoutSubviews does not use it.
    if (textSize_ != 100) out += " " + std::to_string(textSize_) + "%";
    return out;
}

}  // namespace platform::ui
