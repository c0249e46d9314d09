// PdfDocument over poppler-cpp: the library's own exceptions and messages stop at this file.
#include "platform/pdf/PdfDocument.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace platform {

namespace {
constexpr const char* kLogClass = "PdfDocument";

void quietPoppler() {
    static std::once_flag once;
    // poppler writes its complaints about damaged files to standard error; they go to our log.
    std::call_once(once, [] {
        poppler::set_debug_error_function(
            [](const std::string& message, void*) { PZ_LOG(kLogClass, "poppler", "{}", message); }, nullptr);
    });
}

// poppler's ARGB32 is a native-endian word per pixel: B, G, R, A in memory here. Red and blue
// trade places where the pixels are, four at a time where SSE2 is there (a tenth of the drawing's
// time went to doing it a byte at a time into a cleared copy).
void bgraToRgba(uint8_t* pixels, size_t count) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i greenAndAlpha = _mm_set1_epi32(int(0xFF00FF00u));
    const __m128i redAndBlue = _mm_set1_epi32(0x00FF00FF);
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + 4 * i);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i rb = _mm_and_si128(v, redAndBlue);
        const __m128i br = _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16));
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(v, greenAndAlpha), br));
    }
#endif
    for (; i < count; ++i) std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

int rotationDegrees(poppler::page::orientation_enum o) {
    switch (o) {
        case poppler::page::landscape:
            return 90;
        case poppler::page::upside_down:
            return 180;
        case poppler::page::seascape:
            return 270;
        default:
            return 0;
    }
}
}  // namespace

std::shared_ptr<PdfDocument> PdfDocument::open(const std::string& path, const std::string& password, Status* status) {
    quietPoppler();
    auto set = [status](Status s) {
        if (status) *status = s;
    };
    std::unique_ptr<poppler::document> doc;
    try {
        doc.reset(poppler::document::load_from_file(path, password, password));
    } catch (...) {
        doc.reset();
    }
    if (!doc) {
        // poppler answers null for a wrong password as for a damaged file: ask once more without
        // one and look at the lock to tell them apart.
        std::unique_ptr<poppler::document> probe;
        try {
            probe.reset(poppler::document::load_from_file(path));
        } catch (...) {}
        set(probe && probe->is_locked() ? Status::Locked : Status::Damaged);
        return nullptr;
    }
    if (doc->is_locked() && !password.empty()) doc->unlock(password, password);
    if (doc->is_locked()) {
        set(Status::Locked);
        return nullptr;
    }
    std::shared_ptr<PdfDocument> out(new PdfDocument());
    MutexLock lock(out->mutex_);
    out->pageCount_ = std::max(0, doc->pages());
    out->pages_.resize(size_t(out->pageCount_));
    out->doc_ = std::move(doc);
    set(Status::Opened);
    return out;
}

PdfDocument::~PdfDocument() {
    MutexLock lock(mutex_);
    pages_.clear();
    doc_.reset();
}

poppler::page* PdfDocument::pageLocked(int number) const {
    if (!doc_ || number < 1 || number > pageCount_) return nullptr;
    auto& slot = pages_[size_t(number - 1)];
    if (!slot) {
        try {
            slot.reset(doc_->create_page(number - 1));
        } catch (...) {
            slot.reset();
        }
    }
    return slot.get();
}

std::optional<Size> PdfDocument::pageSize(int number) const {
    MutexLock lock(mutex_);
    poppler::page* p = pageLocked(number);
    if (!p) return std::nullopt;
    const poppler::rectf box = p->page_rect(poppler::crop_box);
    const double w = std::abs(box.width()), h = std::abs(box.height());
    const int turn = rotationDegrees(p->orientation());
    if (turn == 90 || turn == 270) return Size{h, w};
    return Size{w, h};
}

int PdfDocument::pageRotation(int number) const {
    MutexLock lock(mutex_);
    poppler::page* p = pageLocked(number);
    return p ? rotationDegrees(p->orientation()) : 0;
}

Image PdfDocument::renderTile(int number, double scale, const Rect& tile) const {
    const Bitmap bitmap = renderBitmap(number, scale, tile);
    if (!bitmap) return {};
    return Image::fromPixels(bitmap.width, bitmap.height, 4, bitmap.rgba.data(), size_t(bitmap.width) * 4);
}

PdfDocument::Bitmap PdfDocument::renderBitmap(int number, double scale, const Rect& tile) const {
    if (!(scale > 0) || !std::isfinite(scale)) return {};
    MutexLock lock(mutex_);
    poppler::page* p = pageLocked(number);
    if (!p) return {};
    const poppler::rectf box = p->page_rect(poppler::crop_box);
    double w = std::abs(box.width()) * scale, h = std::abs(box.height()) * scale;
    const int turn = rotationDegrees(p->orientation());
    if (turn == 90 || turn == 270) std::swap(w, h);
    // Everything in doubles, clamped, before it becomes pixel numbers: a page box from a damaged
    // file may be huge, negative or not a number.
    auto px = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, double(kMaxTileSide) * 64) : 0.0; };
    const double left = px(std::floor(tile.minX())), top = px(std::floor(tile.minY()));
    const double right = std::min(px(std::ceil(w)), px(std::ceil(tile.maxX())));
    const double bottom = std::min(px(std::ceil(h)), px(std::ceil(tile.maxY())));
    if (!(right > left) || !(bottom > top) || right - left > kMaxTileSide || bottom - top > kMaxTileSide) return {};
    const int x0 = int(left), y0 = int(top), x1 = int(right), y1 = int(bottom);
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_argb32);
    const double dpi = 72.0 * scale;
    poppler::image img;
    try {
        img = renderer.render_page(p, dpi, dpi, x0, y0, x1 - x0, y1 - y0);
    } catch (...) {
        return {};
    }
    ++renders_;
    if (!img.is_valid() || img.format() != poppler::image::format_argb32) return {};
    Bitmap out;
    out.width = img.width(), out.height = img.height();
    // The rows are turned into RGBA in poppler's own buffer (this image holds it alone, so data()
    // copies nothing) and then taken whole, never cleared first.
    auto* bytes = reinterpret_cast<uint8_t*>(img.data());
    const size_t stride = size_t(img.bytes_per_row()), row = size_t(out.width) * 4;
    for (int y = 0; y < out.height; ++y) bgraToRgba(bytes + size_t(y) * stride, size_t(out.width));
    if (stride == row) {
        out.rgba.assign(bytes, bytes + row * size_t(out.height));
    } else {
        out.rgba.reserve(row * size_t(out.height));
        for (int y = 0; y < out.height; ++y)
            out.rgba.insert(out.rgba.end(), bytes + size_t(y) * stride, bytes + size_t(y) * stride + row);
    }
    return out;
}

Image PdfDocument::renderPage(int number, double scale) const {
    auto size = pageSize(number);
    if (!size) return {};
    return renderTile(number, scale, Rect{{0, 0}, {size->width * scale, size->height * scale}});
}

uint64_t PdfDocument::renderCount() const {
    MutexLock lock(mutex_);
    return renders_;
}

}  // namespace platform
