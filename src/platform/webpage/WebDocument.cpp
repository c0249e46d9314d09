#include "platform/webpage/WebDocument.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"

#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <memory>
#include <set>

#include "platform/webpage/OfficeText.h"

namespace platform::ui {

namespace {

std::string nameOf(const xmlNode* node) {
    return node->name ? Ascii::lowered(reinterpret_cast<const char*>(node->name)) : "";
}

std::string attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (!a->name || Ascii::lowered(reinterpret_cast<const char*>(a->name)) != name) continue;
        std::unique_ptr<xmlChar, void (*)(void*)> value(xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a)),
                                                        xmlFree);
        return value ? reinterpret_cast<const char*>(value.get()) : "";
    }
    return {};
}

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

// Walks the tree, gathering lines of visible text, links and media.
class TextWalker {
public:
    explicit TextWalker(WebDocument& doc) : doc_(doc) {}

    // `hidden`: inside the head, a script or a style, whose text is not shown. Elements nested
    // deeper than kMaxDepth are not looked into (a hostile page cannot exhaust the stack).
    static constexpr int kMaxDepth = 512;
    void walk(const xmlNode* node, bool pre, bool hidden = false, int depth = 0) {
        if (depth > kMaxDepth) return;
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content && !hidden) add(reinterpret_cast<const char*>(node->content), pre);
                continue;
            }
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string tag = nameOf(node);
            if (tag == "title" && doc_.title.empty()) {
                std::unique_ptr<xmlChar, void (*)(void*)> t(xmlNodeGetContent(node), xmlFree);
                if (t) doc_.title = collapse(reinterpret_cast<const char*>(t.get()));
            }
            if (tag == "meta" && Ascii::lowered(attribute(node, "http-equiv")) == "refresh")
                refresh(attribute(node, "content"));
            if (hidden || hiddenTags().count(tag)) {
                walk(node->children, pre, true, depth + 1);
                continue;
            }
            const bool block = blockTags().count(tag) != 0;
            if (block) breakLine();
            if (tag == "video" || tag == "audio" || tag == "img" || tag == "source") {
                const std::string src = attribute(node, "src");
                if (!src.empty()) doc_.media.push_back({tag, src});
            }
            if (tag == "a" && node->properties) {
                const std::string href = attribute(node, "href");
                const size_t before = current_.size();
                walk(node->children, pre, hidden, depth + 1);
                if (!href.empty()) {
                    std::string text = collapse(std::string_view(current_).substr(std::min(before, current_.size())));
                    doc_.links.push_back({text, href, WebDocument::resolve(href, doc_.url)});
                }
                continue;
            }
            walk(node->children, pre || tag == "pre", hidden, depth + 1);
            if (block) breakLine();
        }
    }

    void finish() {
        breakLine();
        while (!doc_.text.empty() && doc_.text.back() == '\n') doc_.text.pop_back();
    }

private:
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
    std::string current_;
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
    WebDocument doc;
    doc.url = url;
    doc.mimeType = "text/html";
    if (html.empty()) return doc;
    const int size = static_cast<int>(std::min<size_t>(html.size(), INT_MAX));
    htmlDocPtr tree = htmlReadMemory(
        html.data(), size, url.c_str(), nullptr,
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT);
    if (!tree) return doc;
    TextWalker walker(doc);
    walker.walk(xmlDocGetRootElement(tree), false);
    walker.finish();
    xmlFreeDoc(tree);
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
