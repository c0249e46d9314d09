#include "platform/webpage/WebDocument.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/Thread.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/webpage/OfficeText.h"

namespace platform::ui {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Blanks collapsed to single spaces, none at either end.
std::string collapse(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (isBlank(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

const std::set<std::string>& blockTags() {
    static const std::set<std::string> tags = {
        "address",  "article",    "aside",  "blockquote", "body", "br", "caption", "dd",   "div",     "dl",    "dt",
        "fieldset", "figcaption", "figure", "footer",     "form", "h1", "h2",      "h3",   "h4",      "h5",    "h6",
        "header",   "hr",         "li",     "main",       "nav",  "ol", "p",       "pre",  "section", "table", "tbody",
        "td",       "text",       "th",     "thead",      "tr",   "ul", "video",   "audio"};
    return tags;
}

const std::set<std::string>& hiddenTags() {
    static const std::set<std::string> tags = {"head", "script", "style", "noscript", "template", "title"};
    return tags;
}

// Gathers lines of visible text, links and media from the parser's events as it reads the page:
// no tree is built, so what a page takes stays near its own bytes however many elements it holds.
// What it keeps of its open elements is bounded too: those nested deeper than kMaxDepth are only
// counted, and a page nesting them deeper than WebDocument::kMaxNesting is not read further.
class TextWalker {
public:
    explicit TextWalker(WebDocument& doc) : doc_(doc) {}

    // Elements nested deeper than kMaxDepth are not looked into: their text is not shown.
    static constexpr size_t kMaxDepth = 512;

    // Whether the page nests its elements deeper than WebDocument::kMaxNesting (its reading
    // stopped there).
    bool tooDeep() const { return tooDeep_; }

    // Parses `html` with libxml2's forgiving HTML parser, handing its events to the walker; stops
    // early once the job that reads the page is told to stop.
    void parse(std::string_view html) {
        htmlSAXHandler sax{};
        sax.initialized = 1;
        sax.startElement = [](void* self, const xmlChar* name, const xmlChar** atts) {
            static_cast<TextWalker*>(self)->start(name, atts);
        };
        sax.endElement = [](void* self, const xmlChar*) { static_cast<TextWalker*>(self)->end(); };
        sax.characters = [](void* self, const xmlChar* text, int size) {
            static_cast<TextWalker*>(self)->text(text, size);
        };
        sax.ignorableWhitespace = sax.characters;
        sax.cdataBlock = sax.characters;
        const int size = static_cast<int>(std::min<size_t>(html.size(), INT_MAX));
        // Made as htmlReadMemory makes its parser (a page that names no charset is read as UTF-8),
        // with these events in place of the tree's.
        htmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(html.data(), size);
        if (!ctxt) return;
        if (ctxt->sax) *ctxt->sax = sax;
        ctxt->userData = this;
        ctxt_ = ctxt;
        htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        ctxt->html = 1;
        htmlParseDocument(ctxt);
        ctxt_ = nullptr;
        htmlFreeParserCtxt(ctxt);
        finish();
    }

private:
    // One open element: what its inside is, and what its end does.
    struct Open {
        bool hidden = false;  // inside the head, a script or a style: its text is not shown
        bool pre = false;
        bool block = false;
        bool title = false;  // the page's title, being gathered
        bool link = false;
        std::string href;
        size_t before = 0;  // where the link's text starts in the current line
    };

    void start(const xmlChar* rawName, const xmlChar** atts) {
        checkStop();
        if (open_.size() > kMaxDepth || deeper_ > 0) {
            // The parser keeps a name for each open element: past the bound the page is not read
            // further, so that neither its stack nor ours grows with what the page nests.
            if (open_.size() + ++deeper_ > WebDocument::kMaxNesting && ctxt_ && !tooDeep_) {
                tooDeep_ = true;
                xmlStopParser(ctxt_);
            }
            return;
        }
        const Open* parent = open_.empty() ? nullptr : &open_.back();
        Open e;
        const std::string tag = rawName ? Ascii::lowered(reinterpret_cast<const char*>(rawName)) : "";
        const bool parentHidden = parent && parent->hidden;
        e.pre = parent && parent->pre;
        if (tag == "title" && doc_.title.empty() && !titling_) {
            e.title = titling_ = true;
            title_.clear();
        }
        if (tag == "meta" && Ascii::lowered(attribute(atts, "http-equiv")) == "refresh")
            refresh(attribute(atts, "content"));
        if (parentHidden || hiddenTags().count(tag)) {
            e.hidden = true;
            open_.push_back(std::move(e));
            return;
        }
        e.block = blockTags().count(tag) != 0;
        if (e.block) breakLine();
        if (tag == "video" || tag == "audio" || tag == "img" || tag == "source") {
            const std::string src = attribute(atts, "src");
            if (!src.empty() && doc_.media.size() < WebDocument::kMaxKept) doc_.media.push_back({tag, src});
        }
        if (tag == "a" && atts && atts[0]) {
            e.link = true;
            e.href = attribute(atts, "href");
            e.before = current_.size();
        } else if (tag == "pre") {
            e.pre = true;
        }
        open_.push_back(std::move(e));
    }

    void end() {
        if (deeper_ > 0) {
            --deeper_;
            return;
        }
        if (open_.empty()) return;
        const Open e = std::move(open_.back());
        open_.pop_back();
        if (e.title) {
            titling_ = false;
            if (doc_.title.empty()) doc_.title = collapse(title_);
        }
        if (e.hidden) return;
        if (e.link) {
            if (!e.href.empty() && doc_.links.size() < WebDocument::kMaxKept) {
                std::string text = collapse(std::string_view(current_).substr(std::min(e.before, current_.size())));
                doc_.links.push_back({text, e.href, WebDocument::resolve(e.href, doc_.url)});
            }
            return;
        }
        if (e.block) breakLine();
    }

    void text(const xmlChar* raw, int size) {
        if (size <= 0 || !raw) return;
        // Text at the top level or inside an element looked into: one deeper than kMaxDepth is not.
        if (open_.size() > kMaxDepth || deeper_ > 0) return;
        const std::string_view text(reinterpret_cast<const char*>(raw), size_t(size));
        if (titling_) title_ += text;
        if (!open_.empty() && open_.back().hidden) return;
        add(text, !open_.empty() && open_.back().pre);
    }

    void finish() {
        breakLine();
        while (!doc_.text.empty() && doc_.text.back() == '\n') doc_.text.pop_back();
    }

    // Every few thousand events: the job reading the page was told to stop.
    void checkStop() {
        if ((++events_ % 4096) == 0 && ctxt_ && Thread::current()->isCancelled()) xmlStopParser(ctxt_);
    }

    // The first attribute named `name` (any case); "" when absent or without a value.
    static std::string attribute(const xmlChar** atts, const char* name) {
        for (size_t i = 0; atts && atts[i]; i += 2) {
            if (Ascii::lowered(reinterpret_cast<const char*>(atts[i])) != name) continue;
            return atts[i + 1] ? reinterpret_cast<const char*>(atts[i + 1]) : "";
        }
        return {};
    }

    void add(std::string_view text, bool pre) {
        if (pre) {
            for (char c : text) {
                if (c == '\n') breakLine(true);
                else if (c != '\r') current_ += c;
            }
            return;
        }
        for (char c : text) {
            if (isBlank(c)) {
                if (!current_.empty() && current_.back() != ' ') current_ += ' ';
            } else {
                current_ += c;
            }
        }
    }

    void breakLine(bool keepEmpty = false) {
        std::string line(Blanks::trimmed(current_, " "));
        current_.clear();
        if (line.empty() && !keepEmpty) return;
        doc_.text += line;
        doc_.text += '\n';
    }

    void refresh(const std::string& content) {
        // "5; url=next.html"
        const std::string l = Ascii::lowered(content);
        const size_t at = l.find("url=");
        if (at == std::string::npos) return;
        std::string target = content.substr(at + 4);
        while (!target.empty() && (isBlank(target.front()) || target.front() == '\'' || target.front() == '"'))
            target.erase(0, 1);
        while (!target.empty() && (isBlank(target.back()) || target.back() == '\'' || target.back() == '"'))
            target.pop_back();
        if (target.empty()) return;
        std::string resolved = WebDocument::resolve(target, doc_.url);
        if (!resolved.empty()) doc_.refreshURL = resolved;
    }

    WebDocument& doc_;
    std::vector<Open> open_;  // at most kMaxDepth + 1
    size_t deeper_ = 0;       // open elements past those, only counted
    bool tooDeep_ = false;
    std::string current_;
    bool titling_ = false;
    std::string title_;
    size_t events_ = 0;
    htmlParserCtxtPtr ctxt_ = nullptr;
};

bool isMarkup(const std::string& mime) {
    return mime == "text/html" || mime == "application/xhtml+xml" || mime == "image/svg+xml" ||
           mime == "application/xml" || mime == "text/xml";
}

bool looksLikeText(std::string_view data) {
    const size_t n = std::min<size_t>(data.size(), 8192);
    for (size_t i = 0; i < n; ++i)
        if (data[i] == '\0') return false;
    return true;
}

}  // namespace

std::string WebDocument::resolve(const std::string& href, const std::string& base) {
    xmlChar* built =
        xmlBuildURI(reinterpret_cast<const xmlChar*>(href.c_str()),
                    base.empty() || base == "about:blank" ? nullptr : reinterpret_cast<const xmlChar*>(base.c_str()));
    if (!built) return {};
    std::string out = reinterpret_cast<const char*>(built);
    xmlFree(built);
    // A file path resolves to "file:///..." whatever the base wrote ("file:/x" from libxml2).
    if (out.rfind("file:/", 0) == 0 && out.rfind("file://", 0) != 0) out = "file://" + out.substr(5);
    return out;
}

WebDocument WebDocument::parseHTML(std::string_view html, const std::string& url) {
    // Made ready once, before parsers run on several threads at a time.
    static const bool parsersReady = (xmlInitParser(), true);
    (void)parsersReady;
    WebDocument doc;
    doc.url = url;
    doc.mimeType = "text/html";
    if (html.empty()) return doc;
    TextWalker walker(doc);
    walker.parse(html);
    if (walker.tooDeep()) {
        // Nothing of a page read in part is shown: it says why instead.
        doc = WebDocument{};
        doc.url = url;
        doc.mimeType = "text/html";
        doc.text = kTooLargeNotice;
        doc.tooLarge = true;
    }
    return doc;
}

std::string WebDocument::mimeTypeForPath(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {"html", "text/html"},
        {"htm", "text/html"},
        {"shtml", "text/html"},
        {"xhtml", "application/xhtml+xml"},
        {"xht", "application/xhtml+xml"},
        {"svg", "image/svg+xml"},
        {"xml", "text/xml"},
        {"txt", "text/plain"},
        {"text", "text/plain"},
        {"csv", "text/csv"},
        {"rtf", "text/rtf"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"dot", "application/msword"},
        {"xls", "application/vnd.ms-excel"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"css", "text/css"},
        {"js", "text/javascript"},
        {"json", "application/json"}};
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    auto it = types.find(Ascii::lowered(path.substr(dot + 1)));
    return it == types.end() ? std::string() : it->second;
}

WebDocument WebDocument::make(std::string_view data, const std::string& mimeType, const std::string& url,
                              const std::string& path) {
    const std::string mime = Ascii::lowered(mimeType);
    if (isMarkup(mime)) {
        WebDocument doc = parseHTML(data, url);
        doc.mimeType = mimeType;
        return doc;
    }
    WebDocument doc;
    doc.url = url;
    doc.mimeType = mimeType;
    if (auto office = OfficeText::extract(data, path, mime)) {
        doc.text = office->text;
        doc.unsupported = !office->readable;
        return doc;
    }
    if (mime.rfind("text/", 0) == 0 || mime == "application/json" || (mime.empty() && looksLikeText(data))) {
        doc.text.assign(data.begin(), data.end());
        while (!doc.text.empty() && (doc.text.back() == '\n' || doc.text.back() == '\r')) doc.text.pop_back();
        return doc;
    }
    doc.unsupported = true;
    return doc;
}

}  // namespace platform::ui
