// PDFViewTiled.h — one page of a PDF drawn in tiles: the view is the page's box scaled by
// `scale` (points of the view per point of the page); the tiled drawing renders only the square
// tiles that are asked for, at the detail the zoom needs, so a deep zoom stays sharp without a
// bitmap of the whole page. No tile is kept: the view holds the page number and the document.
//
// Taps: one tap (reported after a short delay, unless a second tap makes it a double tap), two
// taps, and one tap with two fingers, each to the delegate.
//
// Main thread only, except drawTile, which the drawing threads call (it only reads the document,
// the page number and the scale).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/views/View.h"
#include "viewers/UPDFDocument.h"

class PDFViewTiled;

class TapDetectingPDFViewDelegate {
public:
    virtual ~TapDetectingPDFViewDelegate() = default;
    virtual void tapDetectingImageViewGotSingleTap(PDFViewTiled&, platform::Point) {}
    virtual void tapDetectingImageViewGotDoubleTap(PDFViewTiled&, platform::Point) {}
    virtual void tapDetectingImageViewGotTwoFingerTap(PDFViewTiled&, platform::Point) {}
};

class PDFViewTiled : public platform::ui::View {
public:
    static constexpr int kLevelsOfDetail = 4;
    static constexpr double kSingleTapDelay = 0.35;

    // The page `page` (1-based) of `document` in `frame`.
    static std::shared_ptr<PDFViewTiled> create(std::shared_ptr<UPDFDocument> document, int64_t page,
                                                platform::Rect frame);
    PDFViewTiled(std::shared_ptr<UPDFDocument> document, int64_t page, platform::Rect frame);
    ~PDFViewTiled() override;

    // The side of the square tiles, in points: 512 on a screen whose longer side is below 512
    // pixels, 1024 otherwise.
    static double tileSide();
    // Levels-of-detail bias: 1 on screens with a scale above 1, 3 otherwise.
    static int levelsOfDetailBias();

    int64_t currentPage() const { return currentPage_; }
    int64_t pageCount() const { return document_ ? document_->pageCount() : 0; }
    bool hasPage() const;
    const std::shared_ptr<UPDFDocument>& document() const { return document_; }
    double scale() const { return scale_.load(); }
    void setScale(double s) { scale_ = s; }
    void setDelegate(std::weak_ptr<TapDetectingPDFViewDelegate> d) { delegate_ = std::move(d); }

    // One tile: `rect` in the view's unzoomed points, drawn at `contentsScale` pixels per point
    // (zoom times screen scale). White paper, with the page drawn on it when there is one. Any
    // thread.
    platform::Image drawTile(const platform::Rect& rect, double contentsScale) const;
    // Where a drawn tile goes, as the layer's backing store takes it: its rectangle in pixels of the
    // whole page at the drawn scale (origin top left), and its pixels as drawn.
    using TileSink = std::function<void(const platform::Rect& pixels, platform::PdfDocument::Bitmap&& tile)>;
    // The tiles covering `visible` (unzoomed view points) at `zoom`, drawn now, as the tiled layer
    // does when the view shows that part, each given to `sink` (none: dropped); answers how many
    // were drawn.
    int drawVisibleTiles(const platform::Rect& visible, double zoom, const TileSink& sink = {}) const;

    void handleSingleTap(platform::Point p);
    void handleDoubleTap(platform::Point p);
    void handleTwoFingerTap(platform::Point p);

    std::string className() const override { return "PDFViewTiled"; }
    std::string describeSelf() const override;

private:
    void initGestures();
    void cancelPendingTap();

    std::shared_ptr<UPDFDocument> document_;
    int64_t currentPage_ = 0;
    std::atomic<double> scale_{1.0};
    std::weak_ptr<TapDetectingPDFViewDelegate> delegate_;
    std::optional<platform::RunLoop::TimerId> pendingTap_;
    bool gesturesReady_ = false;
};
