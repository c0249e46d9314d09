// WebDocument.h — what a web view keeps of the page it shows: its address, type, title, visible
// text, links, media sources and redirect. HTML (and XHTML and SVG) is parsed with libxml2's
// forgiving HTML parser; plain text is kept as it is; office documents and RTF are read for their
// text (OfficeText.h); anything else has no text and says so. What a page keeps is bounded by what it
// makes, not only by its bytes: its links and media (kMaxKept of each) and the depth of its open
// elements (kMaxNesting). Thread-safe (values).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct WebLink {
    std::string text;  // the link's visible text (collapsed blanks)
    std::string href;  // as written in the page
    std::string url;   // resolved against the page's address; empty when it cannot be
};

struct WebMedia {
    std::string tag;  // "video", "audio", "img", "source"
    std::string src;  // as written in the page
};

struct WebDocument {
    // Of a page's links and of its media, the first kMaxKept of each are kept: a page of a few
    // megabytes can name millions, far more than any screen lists.
    static constexpr size_t kMaxKept = 65536;
    // A page that nests its elements deeper than this is not read further: it is too large to be
    // shown, and its text says so (kTooLargeNotice).
    static constexpr size_t kMaxNesting = 10000;
    static constexpr const char* kTooLargeNotice = "This page is too large to be shown here.";

    std::string url;       // the page's address ("about:blank" for a string without base)
    std::string mimeType;  // as loaded
    std::string title;
    std::string text;             // the visible text, one paragraph per line
    std::vector<WebLink> links;   // at most kMaxKept
    std::vector<WebMedia> media;  // at most kMaxKept
    // A <meta http-equiv="refresh"> target, resolved (the web view does not follow it).
    std::optional<std::string> refreshURL;
    // The page's type cannot be shown (a binary file): the view shows an empty page.
    bool unsupported = false;
    // The page passed kMaxNesting: its text is kTooLargeNotice, and nothing else of it is kept.
    bool tooLarge = false;

    // Builds the document of `data` typed `mimeType` at `url`; `path` is the file's name when it
    // came from a file (office documents are recognised by its extension).
    static WebDocument make(std::string_view data, const std::string& mimeType, const std::string& url,
                            const std::string& path = {});
    // Parses HTML (UTF-8 unless the page says otherwise).
    static WebDocument parseHTML(std::string_view html, const std::string& url);
    // The MIME type a file loaded by address has, by its extension; "" when unknown.
    static std::string mimeTypeForPath(const std::string& path);
    // The address `href` stands for, seen from a page at `base`; empty when it cannot be resolved.
    static std::string resolve(const std::string& href, const std::string& base);
};

}  // namespace platform::ui
