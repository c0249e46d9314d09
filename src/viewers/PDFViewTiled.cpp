/*
 * Renders one page of a document as square tiles and passes taps on it to a delegate. Both drawing
 * paths check that the page exists, multiply the view's scale by the zoom and screen scale, and
 * ask the document for just the pixels of that tile. One path returns a finished picture on white
 * paper, the other walks a grid and hands raw bitmaps to a sink. Taps arrive through recognizers;
 * a single tap waits on a run-loop timer that a following double tap cancels.
 */
#include "viewers/PDFViewTiled.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Common/Utils/ui/ScreenUtil.h"
#include "platform/foundation/Device.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace ui = platform::ui;
using platform::Image;
using platform::Point;
using platform::Rect;

// Gestures are attached here and not in the constructor, because their handlers need
// shared_from_this, which works only once a shared_ptr owns the view.
std::shared_ptr<PDFViewTiled> PDFViewTiled::create(std::shared_ptr<UPDFDocument> document, int64_t page, Rect frame) {
    auto v = std::make_shared<PDFViewTiled>(std::move(document), page, frame);
    v->initGestures();
    return v;
}

// The page number is stored unchecked; hasPage tests it at each use.
PDFViewTiled::PDFViewTiled(std::shared_ptr<UPDFDocument> document, int64_t page, Rect frame)
    : View(frame), document_(std::move(document)), currentPage_(page) {
    setBackgroundColor(platform::Color::clearColor());
    setUserInteractionEnabled(true);
}

PDFViewTiled::~PDFViewTiled() { cancelPendingTap(); }

// A longer side of 480 at screen scale 1 gives 480, so 512; at scale 2 it gives 960, so 1024.
double PDFViewTiled::tileSide() {
    const platform::Size s = ScreenUtil::screenRealSize();
    return std::max(s.width, s.height) * platform::Device::screenScale() < 512 ? 512 : 1024;
}

int PDFViewTiled::levelsOfDetailBias() { return platform::Device::screenScale() > 1 ? 1 : 3; }

// Pages count from 1. The drawing code dereferences the document only after this answers true.
bool PDFViewTiled::hasPage() const {
    auto doc = document_ ? document_->getPDFDoc() : nullptr;
    return doc && currentPage_ >= 1 && currentPage_ <= doc->pageCount();
}

Image PDFViewTiled::drawTile(const Rect& rect, double contentsScale) const {
    // Rounded up so a fraction of a pixel is still covered: 100.5 points at scale 1 make 101
    // pixels. An empty rectangle still gives a 1 by 1 picture.
    const int w = std::max(1, int(std::ceil(rect.width() * contentsScale)));
    const int h = std::max(1, int(std::ceil(rect.height() * contentsScale)));
    if (!hasPage()) return Image::filled(w, h, platform::Color::whiteColor());
    // The page's points become view points through `scale`, and pixels through contentsScale.
    const double pixelsPerPoint = scale() * contentsScale;
    const Rect pixels{{rect.minX() * contentsScale, rect.minY() * contentsScale}, {double(w), double(h)}};
    Image drawn = document_->getPDFDoc()->renderTile(int(currentPage_), pixelsPerPoint, pixels);
    // The page comes on white paper; only a tile reaching past the page's edge needs more paper.
    if (drawn && drawn.pixelWidth() == w && drawn.pixelHeight() == h) return drawn;
    // A smaller or failed rendering still yields a full w by h picture, the drawn part at the top
    // left.
    Image paper = Image::filled(w, h, platform::Color::whiteColor());
    return drawn ? paper.compositing(drawn, {0, 0}) : paper;
}

int PDFViewTiled::drawVisibleTiles(const Rect& visible, double zoom, const TileSink& sink) const {
    // With 1024-pixel tiles, zoom 2 and screen scale 2, a tile covers 1024 / 4 = 256 unzoomed
    // points.
    if (zoom <= 0) zoom = 1;
    // A tile covers tileSide pixels; in unzoomed view points that is tileSide / zoom.
    const double side = tileSide() / (zoom * platform::Device::screenScale());
    const Rect page{{0, 0}, frame().size};
    // The frame is taken as already zoomed, so it is divided by zoom: 1200 wide at zoom 2 ends at
    // 600. A part wholly off the page comes out with no positive width or height and draws
    // nothing.
    const Rect want{{std::max(0.0, visible.minX()), std::max(0.0, visible.minY())},
                    {std::min(visible.maxX(), page.width() / std::max(zoom, 1e-9)) - std::max(0.0, visible.minX()),
                     std::min(visible.maxY(), page.height() / std::max(zoom, 1e-9)) - std::max(0.0, visible.minY())}};
    if (want.width() <= 0 || want.height() <= 0 || side <= 0) return 0;
    int drawn = 0;
    // Starting on a multiple of the side keeps tiles on one fixed grid wherever the view is
    // scrolled: for 300 to 700 with side 256, rows start at 256 and 512.
    for (double y = std::floor(want.minY() / side) * side; y < want.maxY(); y += side)
        for (double x = std::floor(want.minX() / side) * side; x < want.maxX(); x += side) {
            // The layer's backing store takes the rows as they come: no picture object per tile.
            if (hasPage()) {
                const double pixelsPerPoint = zoom * platform::Device::screenScale();
                const Rect pixels{{x * pixelsPerPoint, y * pixelsPerPoint}, {tileSide(), tileSide()}};
                auto tile = document_->getPDFDoc()->renderBitmap(int(currentPage_), scale() * pixelsPerPoint, pixels);
                // The rectangle takes the bitmap's own size, which need not be a full tile.
                if (sink && tile)
                    sink({{std::floor(pixels.minX()), std::floor(pixels.minY())},
                          {double(tile.width), double(tile.height)}},
                         std::move(tile));
            }
            // Squares are counted even when there is no page to draw.
            ++drawn;
        }
    return drawn;
}

void PDFViewTiled::initGestures() {
    if (gesturesReady_) return;
    gesturesReady_ = true;
    // Held weakly, so the handlers do not keep the view alive.
    std::weak_ptr<PDFViewTiled> weak = std::static_pointer_cast<PDFViewTiled>(shared_from_this());
    auto single = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleSingleTap(g.locationInView());
    });
    auto twice = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleDoubleTap(g.locationInView());
    });
    twice->setNumberOfTapsRequired(2);
    auto twoFingers = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleTwoFingerTap(g.locationInView());
    });
    twoFingers->setNumberOfTouchesRequired(2);
    addGestureRecognizer(single);
    addGestureRecognizer(twice);
    addGestureRecognizer(twoFingers);
}

void PDFViewTiled::cancelPendingTap() {
    if (!pendingTap_) return;
    platform::RunLoop::main().cancelTimer(*pendingTap_);
    pendingTap_.reset();
}

void PDFViewTiled::handleSingleTap(Point p) {
    // Held back for a moment: the first tap of a double tap must not also toggle the bars.
    cancelPendingTap();
    std::weak_ptr<PDFViewTiled> weak = std::static_pointer_cast<PDFViewTiled>(shared_from_this());
    pendingTap_ = platform::RunLoop::main().addTimer(kSingleTapDelay, false, [weak, p] {
        auto self = weak.lock();
        if (!self) return;
        // The timer has fired, so its id is dropped before the delegate runs and is not cancelled
        // later.
        self->pendingTap_.reset();
        if (auto d = self->delegate_.lock()) d->tapDetectingImageViewGotSingleTap(*self, p);
    });
}

void PDFViewTiled::handleDoubleTap(Point p) {
    cancelPendingTap();
    // Keeps the view alive until the call returns, even if the delegate lets go of it.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->tapDetectingImageViewGotDoubleTap(*this, p);
}

void PDFViewTiled::handleTwoFingerTap(Point p) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->tapDetectingImageViewGotTwoFingerTap(*this, p);
}

std::string PDFViewTiled::describeSelf() const {
    if (!hasPage()) return "PDFPage (blank)";
    // Told without waiting for the document, which a job may hold while it finds a far page.
    const auto doc = document_->getPDFDoc();
    if (!doc->isPageAtHand(int(currentPage_))) return fmt::format("PDFPage {} of {}", currentPage_, pageCount());
    const auto size = doc->pageSizeIfFound(int(currentPage_));
    // Sizes are rounded to whole numbers, 595.28 to 595; a size not found prints as 0.
    return fmt::format("PDFPage {} of {} {}x{}", currentPage_, pageCount(),
                       size ? int64_t(std::lround(size->width)) : 0, size ? int64_t(std::lround(size->height)) : 0);
}
