// UPDFScrollView.h — the zooming frame around one PDF page in the viewer. The page fills the
// frame's width at the smallest zoom that shows it whole (at most 1); zoom goes up to 5. The
// screen keeps one zoom for portrait and one for landscape, shared by all pages: a page shown
// anew takes the shared zoom of its orientation. A double tap doubles the zoom around the tap,
// the next one returns to the minimum; a single tap shows or hides the screen's controls.
//
// A document that did not open shows one white page with the reason (locked, damaged, too large).
//
// Main thread only.
#pragma once
#include <memory>

#include "platform/ui/views/Label.h"
#include "platform/ui/views/ScrollView.h"
#include "viewers/PDFViewTiled.h"
#include "viewers/UPDFDocument.h"

// What a page asks of the viewer screen.
class PDFScrollViewProtocol {
public:
    virtual ~PDFScrollViewProtocol() = default;
    virtual void showHoverView() {}
    virtual double displayScale() const { return 0; }
    virtual void setDisplayScale(double) {}
    virtual double displayLandScale() const { return 0; }
    virtual void setDisplayLandScale(double) {}
};

class UPDFScrollView : public platform::ui::ScrollView,
                       public platform::ui::ScrollViewDelegate,
                       public TapDetectingPDFViewDelegate {
public:
    static constexpr double kMaximumZoomScale = 5.0;
    static constexpr double kMinimumZoomScale = 0.25;

    static std::shared_ptr<UPDFScrollView> create(platform::Rect frame);
    explicit UPDFScrollView(platform::Rect frame);

    void setParentdelegate(std::weak_ptr<PDFScrollViewProtocol> p) { parent_ = std::move(p); }
    const std::shared_ptr<PDFViewTiled>& imageView() const { return imageView_; }
    int64_t currentIndex() const { return currentIndex_; }
    bool isPortrait() const { return isPortrait_; }
    double pdfScale() const { return pdfScale_; }

    // Shows page `index` (0-based) of `document`, fitted to the width, at the shared zoom. On the
    // main loop only for a page the document has at hand (PdfDocument::isPageAtHand): a page not
    // found yet is found here, which for a far page of a long document takes seconds.
    void displayDocument(const std::shared_ptr<UPDFDocument>& document, int64_t index, bool isPortrait);
    void removeImageView();

    void setMaxMinZoomScalesForCurrentBounds();
    platform::Rect zoomRectForScale(double scale, platform::Point center) const;
    void zoomToRect(const platform::Rect& rect, bool animated);
    platform::Point pointToCenterAfterRotation() const;
    double scaleToRestoreAfterRotation() const;
    platform::Point minimumContentOffset() const { return {0, 0}; }
    void restoreCenterPoint(platform::Point oldCenter, double oldScale);
    // The tiles of the visible part drawn now (what the platform's drawing pass does), each given to
    // `sink` (none: dropped); answers how many were drawn.
    int drawVisibleTiles(const PDFViewTiled::TileSink& sink = {}) const;

    // ---- Delegates ----
    std::shared_ptr<platform::ui::View> viewForZoomingInScrollView(platform::ui::ScrollView&) override;
    void scrollViewDidZoom(platform::ui::ScrollView&) override;
    void tapDetectingImageViewGotSingleTap(PDFViewTiled&, platform::Point) override;
    void tapDetectingImageViewGotDoubleTap(PDFViewTiled&, platform::Point p) override;
    // The user ends a pinch at `scale`: it becomes the shared zoom of the page's orientation.
    void scrollViewDidEndZooming(double scale);
    // Zooms to `scale` as a pinch ending there would.
    void pinchZoom(double scale);

    void layoutSubviews() override;
    std::string className() const override { return "UPDFScrollView"; }
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

private:
    void applyZoomLayout();

    std::shared_ptr<PDFViewTiled> imageView_;
    std::shared_ptr<platform::ui::Label> messageLabel_;
    std::weak_ptr<PDFScrollViewProtocol> parent_;
    std::shared_ptr<UPDFDocument> pdfDocument_;
    int64_t currentIndex_ = -1;
    bool isPortrait_ = true;
    double pdfScale_ = 1;
    platform::Size pageSize_{};  // the page view at zoom 1
};
