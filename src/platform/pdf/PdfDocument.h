// PdfDocument.h — an opened PDF file over poppler: its pages, their sizes and their pictures.
//
// Pages are drawn with cairo through poppler's GLib binding, whose output device (and with it the
// fonts it has loaded) lives as long as the document: a tile costs the drawing of what it shows,
// not the setting up of a renderer.
//
// Page geometry follows one convention everywhere: a page is what poppler's renderer shows, the
// crop box (the media box when the file sets none) turned by the page's /Rotate. pageSize() is
// that box's size in points after the turn, and renderTile() draws rectangles of it, so a page
// turned by 90 degrees is wider than tall in both. Pages are numbered from 1.
//
// A document that needs a password nobody gave opens as Status::Locked and has no pages: the
// screens say so instead of showing a blank page.
//
// poppler finds a page by walking the document's page tree up to it, building every page before
// it: the first look at a far page of a long document takes seconds. The pages up to the furthest
// one found so far are at hand (isPageAtHand, pageSizeIfFound answer them at once); a page past
// them is found by pageSize, on a job.
//
// What poppler says about a damaged file goes to the log, bounded per document: the first
// kLoggedMessages messages, then one warning that more are coming, and the count once the call
// that met them returns (a damaged file can make the library complain millions of times).
//
// Thread-safe: a document's output device draws one page at a time, so every call that reaches
// poppler takes the document's own lock (one render at a time per document; different documents
// render in parallel, each with its own device).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class PdfDocument {
public:
    // The largest tile side drawn, in pixels (a larger request draws nothing).
    static constexpr int kMaxTileSide = 8192;
    // poppler's messages logged for one document; the rest are counted.
    static constexpr uint64_t kLoggedMessages = 10;
    // The largest PDF file the program opens (300 MiB): what poppler spends reading a damaged or
    // hostile file, in time and memory, grows with it: a file of this size or larger is neither
    // shown nor opened to count its pages.
    static constexpr uint64_t kLargestFileOpened = 314572800;

    enum class Status {
        Opened,   // the document and its pages are there
        Damaged,  // missing, unreadable or not a PDF
        Locked,   // enciphered, and the password (the empty one when none was given) does not open it
    };

    // Opens `path`, trying `password` (empty: only the empty password). Null when it cannot be
    // opened; `status` says why.
    static std::shared_ptr<PdfDocument> open(const std::string& path, const std::string& password = {},
                                             Status* status = nullptr);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int pageCount() const { return pageCount_; }
    // The shown size of page `number` in points (rotation applied); none outside the document.
    // Finds the page: past the pages found so far, that may take seconds (call it on a job).
    std::optional<Size> pageSize(int number) const;
    // Whether poppler has found page `number`, or a page after it, already: looking it up again
    // builds nothing.
    bool isPageFound(int number) const;
    // Whether page `number` can be shown at once, without building a page and without waiting for
    // the document: it is found (isPageFound) and its size can be told now (kept from before, or
    // nothing else holds the document: a job finding a far page holds it for seconds), or poppler
    // looked for it before and could not read it. For the main thread; otherwise pageSize on a job
    // finds it.
    bool isPageAtHand(int number) const;
    // The shown size of page `number` when it is at hand and can be read; none otherwise.
    std::optional<Size> pageSizeIfFound(int number) const;
    // The page's /Rotate in degrees (0, 90, 180, 270).
    int pageRotation(int number) const;
    // The rectangle `tile` of page `number` drawn at `scale` pixels per point: `tile` is in pixels
    // of the whole page at that scale (origin top left), clipped to the page. White where the page
    // draws nothing; null outside the document, for an empty tile or one over kMaxTileSide.
    Image renderTile(int number, double scale, const Rect& tile) const;
    // The same tile in the pixels the screen's backing stores take, as drawn (no picture object,
    // no copy, no reordering of colours): a native-endian 32-bit word a pixel with alpha in the
    // high byte, premultiplied (B, G, R, A bytes in memory on this little-endian machine), opaque
    // since the page lies on white paper. Empty where renderTile answers null.
    struct Bitmap {
        int width = 0;
        int height = 0;
        size_t stride = 0;                  // bytes a row
        std::unique_ptr<uint8_t[]> pixels;  // stride * height bytes
        explicit operator bool() const { return width > 0 && height > 0 && pixels; }
    };
    Bitmap renderBitmap(int number, double scale, const Rect& tile) const;
    // The whole page at `scale` pixels per point.
    Image renderPage(int number, double scale) const;
    // How many renders have run (tests: nothing renders twice what it kept).
    uint64_t renderCount() const;

    struct Messages;  // what poppler said about one document (the source's)

private:
    struct Poppler;  // the library's document, its pages in use, and what reads /Rotate

    PdfDocument();
    // The size of page `number`, found if need be, kept among the sizes at hand (none when poppler
    // cannot read it).
    std::optional<Size> findPageSize(int number) const PZ_REQUIRES(mutex_);
    // isPageAtHand, with the size when there is one.
    bool atHand(int number, std::optional<Size>* size) const;

    mutable Mutex mutex_;  // every poppler call on this document
    std::unique_ptr<Poppler> poppler_ PZ_GUARDED_BY(mutex_);
    int pageCount_ = 0;
    mutable uint64_t renders_ PZ_GUARDED_BY(mutex_) = 0;
    std::shared_ptr<Messages> messages_;
    // The furthest page found: it and every page before it are at hand.
    mutable std::atomic<int> foundUpTo_{0};
    // The sizes of the pages asked for last, the newest at the end (none: a page poppler could not
    // read): answered without poppler, so that the main thread never waits for a job that holds the
    // document.
    mutable Mutex sizesMutex_;
    mutable std::vector<std::pair<int, std::optional<Size>>> sizes_ PZ_GUARDED_BY(sizesMutex_);
};

}  // namespace platform
