// PdfDocument.h — an opened PDF file over poppler: its pages, their sizes and their pictures.
//
// Page geometry follows one convention everywhere: a page is what poppler's renderer shows, the
// crop box (the media box when the file sets none) turned by the page's /Rotate. pageSize() is
// that box's size in points after the turn, and renderTile() draws rectangles of it, so a page
// turned by 90 degrees is wider than tall in both. Pages are numbered from 1.
//
// A document that needs a password nobody gave opens as Status::Locked and has no pages: the
// screens say so instead of showing a blank page.
//
// Thread-safe: poppler may not render two tiles of one document at once, so every call that
// reaches poppler takes the document's own lock (one render at a time per document; different
// documents render in parallel).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace poppler {
class document;
class page;
}  // namespace poppler

namespace platform {

class PdfDocument {
public:
    // The largest tile side drawn, in pixels (a larger request draws nothing).
    static constexpr int kMaxTileSide = 8192;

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
    std::optional<Size> pageSize(int number) const;
    // The page's /Rotate in degrees (0, 90, 180, 270).
    int pageRotation(int number) const;
    // The rectangle `tile` of page `number` drawn at `scale` pixels per point: `tile` is in pixels
    // of the whole page at that scale (origin top left), clipped to the page. White where the page
    // draws nothing; null outside the document, for an empty tile or one over kMaxTileSide.
    Image renderTile(int number, double scale, const Rect& tile) const;
    // The same tile as bare RGBA rows (what a drawing pass fills its backing store from, without
    // the cost of a picture object); empty where renderTile answers null.
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;  // width * 4 bytes a row
        explicit operator bool() const { return width > 0 && height > 0; }
    };
    Bitmap renderBitmap(int number, double scale, const Rect& tile) const;
    // The whole page at `scale` pixels per point.
    Image renderPage(int number, double scale) const;
    // How many renders have run (tests: nothing renders twice what it kept).
    uint64_t renderCount() const;

private:
    PdfDocument() = default;
    poppler::page* pageLocked(int number) const PZ_REQUIRES(mutex_);

    mutable Mutex mutex_;  // every poppler call on this document
    std::unique_ptr<poppler::document> doc_ PZ_GUARDED_BY(mutex_);
    mutable std::vector<std::unique_ptr<poppler::page>> pages_ PZ_GUARDED_BY(mutex_);
    int pageCount_ = 0;
    mutable uint64_t renders_ PZ_GUARDED_BY(mutex_) = 0;
};

}  // namespace platform
