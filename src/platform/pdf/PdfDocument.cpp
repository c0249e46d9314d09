// PdfDocument over poppler's GLib binding and cairo: the library's objects, errors and messages stop
// at this file.
#include "platform/pdf/PdfDocument.h"

#include <cairo.h>
#include <poppler.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"

namespace platform {

namespace {
constexpr const char* kLogClass = "PdfDocument";
// Pages kept open with what the output device learnt drawing them (their text among it): the
// viewer shows a page and its two neighbours, and a page turned back to is drawn again at once.
constexpr size_t kKeptPages = 8;

// The sizes of pages kept at hand: the viewer shows a page and its two neighbours, and asks their
// sizes again each time it writes the screen.
constexpr size_t kKeptSizes = 32;

// The document whose call into poppler runs on this thread: what the library says meanwhile is that
// document's (its messages come through one callback for the whole process).
thread_local PdfDocument::Messages* tMessages = nullptr;

}  // namespace

struct PdfDocument::Messages {
    explicit Messages(std::string n) : name(std::move(n)) {}
    const std::string name;  // the file's name, for the log
    std::atomic<uint64_t> count{0};
};

namespace {

PdfDocument::Messages& messagesOutsideAnyDocument() {
    static auto* messages = new PdfDocument::Messages("(no document)");  // messages may come at exit
    return *messages;
}

// One message of poppler's: the first few of a document are logged, one warning says when more
// come, and the rest are only counted (MessagesOf sums them up).
void popplerSays(const char* message) {
    PdfDocument::Messages& of = tMessages ? *tMessages : messagesOutsideAnyDocument();
    const uint64_t n = ++of.count;
    if (n <= PdfDocument::kLoggedMessages) PZ_LOG(kLogClass, "poppler", "{}: {}", of.name, message ? message : "");
    else if (n == PdfDocument::kLoggedMessages + 1)
        PZ_LOG_WARN(kLogClass, "poppler", "{}: more than {} messages, the rest counted and not logged", of.name,
                    PdfDocument::kLoggedMessages);
}

// A call into poppler for one document, on this thread: what the library says meanwhile counts as
// that document's, and the messages not logged are summed up once the call returns.
class MessagesOf {
public:
    explicit MessagesOf(PdfDocument::Messages& messages)
        : messages_(messages), outer_(tMessages), before_(messages.count.load()) {
        tMessages = &messages_;
    }
    ~MessagesOf() {
        tMessages = outer_;
        const uint64_t now = messages_.count.load();
        if (now > PdfDocument::kLoggedMessages && now > before_)
            PZ_LOG_WARN(kLogClass, "poppler", "{}: {} messages in all, {} not logged", messages_.name, now,
                        now - PdfDocument::kLoggedMessages);
    }
    MessagesOf(const MessagesOf&) = delete;
    MessagesOf& operator=(const MessagesOf&) = delete;

private:
    PdfDocument::Messages& messages_;
    PdfDocument::Messages* const outer_;
    const uint64_t before_;
};

void quietPoppler() {
    static std::once_flag once;
    // poppler's complaints about damaged files go to our log, not to standard error, whichever of
    // its bindings meets them, and no more than a few of them a document.
    std::call_once(once, [] {
        g_log_set_handler(
            "Poppler", GLogLevelFlags(G_LOG_LEVEL_MASK),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) { popplerSays(message); }, nullptr);
        poppler::set_debug_error_function([](const std::string& message, void*) { popplerSays(message.c_str()); },
                                          nullptr);
    });
}

// Opens `path` with `password` (none: the empty one). Null with `encrypted` set when the
// password does not open it.
PopplerDocument* openDocument(const std::string& path, const char* password, bool* encrypted) {
    *encrypted = false;
    // Poppler opens the file itself, and would wait there for a pipe's writer.
    if (!FileDescriptor::opensAsFile(path)) {
        PZ_LOG(kLogClass, "open", "not opened: not a file that can be read");
        return nullptr;
    }
    // By file URI (poppler's descriptor opener reads a closed descriptor when it tries a password
    // a second time); the URI spells every byte of the name.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec) return nullptr;
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &error);
    PopplerDocument* doc = uri ? poppler_document_new_from_file(uri, password, &error) : nullptr;
    g_free(uri);
    if (!doc) {
        *encrypted = error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
        PZ_LOG(kLogClass, "open", "not opened: {}", error && error->message ? error->message : "");
    }
    if (error) g_error_free(error);
    return doc;
}

// Pixels of cairo's ARGB32 (a native-endian word, alpha high) as RGBA bytes, in place: four at a
// time where SSE2 is there (x86, so little-endian: B, G, R, A in memory), the rest by words.
void argbWordsToRgba(uint8_t* pixels, size_t count) {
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
    for (; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, pixels + 4 * i, 4);
        const uint8_t rgba[4] = {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)};
        std::memcpy(pixels + 4 * i, rgba, 4);
    }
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

struct PdfDocument::Poppler {
    std::string path;
    std::string password;  // what opened it (empty: the empty one)
    PopplerDocument* doc = nullptr;
    std::vector<std::pair<int, PopplerPage*>> pages;  // the pages kept, the one used last at the end
    // The GLib binding does not tell a page's /Rotate: the C++ binding reads it, opened only when
    // first asked.
    std::unique_ptr<poppler::document> rotations;
    bool rotationsTried = false;

    ~Poppler() {
        for (auto& kept : pages) g_object_unref(kept.second);
        if (doc) g_object_unref(doc);
    }

    // Page `number` (of `count`), found if need be; `foundUpTo` learns the furthest page found.
    PopplerPage* page(int number, int count, std::atomic<int>& foundUpTo) {
        if (!doc || number < 1 || number > count) return nullptr;
        auto at = std::find_if(pages.begin(), pages.end(), [number](const auto& kept) { return kept.first == number; });
        if (at != pages.end()) {
            std::rotate(at, at + 1, pages.end());
            return pages.back().second;
        }
        PopplerPage* p = poppler_document_get_page(doc, number - 1);
        if (!p) return nullptr;
        // poppler found every page before this one on its way here.
        int found = foundUpTo.load();
        while (number > found && !foundUpTo.compare_exchange_weak(found, number)) {}
        if (pages.size() >= kKeptPages) {
            g_object_unref(pages.front().second);
            pages.erase(pages.begin());
        }
        pages.emplace_back(number, p);
        return p;
    }
};

PdfDocument::PdfDocument() = default;

std::shared_ptr<PdfDocument> PdfDocument::open(const std::string& path, const std::string& password, Status* status) {
    quietPoppler();
    auto set = [status](Status s) {
        if (status) *status = s;
    };
    auto messages = std::make_shared<Messages>(std::filesystem::path(path).filename().string());
    MessagesOf said(*messages);
    // The empty password first, then the one given.
    bool encrypted = false;
    std::string opener;
    PopplerDocument* doc = openDocument(path, nullptr, &encrypted);
    if (!doc && encrypted && !password.empty()) {
        doc = openDocument(path, password.c_str(), &encrypted);
        opener = password;
    }
    if (!doc) {
        set(encrypted ? Status::Locked : Status::Damaged);
        return nullptr;
    }
    std::shared_ptr<PdfDocument> out(new PdfDocument());
    MutexLock lock(out->mutex_);
    out->messages_ = std::move(messages);
    out->poppler_ = std::make_unique<Poppler>();
    out->poppler_->path = path;
    out->poppler_->password = std::move(opener);
    out->poppler_->doc = doc;
    out->pageCount_ = std::max(0, poppler_document_get_n_pages(doc));
    set(Status::Opened);
    return out;
}

PdfDocument::~PdfDocument() {
    MutexLock lock(mutex_);
    MessagesOf said(*messages_);
    poppler_.reset();
}

std::optional<Size> PdfDocument::findPageSize(int number) const {
    std::optional<Size> size;
    if (number < 1 || number > pageCount_) return size;
    // The crop box, turned by /Rotate.
    if (PopplerPage* p = poppler_->page(number, pageCount_, foundUpTo_)) {
        double w = 0, h = 0;
        poppler_page_get_size(p, &w, &h);
        size = Size{std::abs(w), std::abs(h)};
    }
    MutexLock kept(sizesMutex_);
    auto at = std::find_if(sizes_.begin(), sizes_.end(), [number](const auto& k) { return k.first == number; });
    if (at != sizes_.end()) sizes_.erase(at);
    else if (sizes_.size() >= kKeptSizes) sizes_.erase(sizes_.begin());
    sizes_.emplace_back(number, size);
    return size;
}

std::optional<Size> PdfDocument::pageSize(int number) const {
    MutexLock lock(mutex_);
    MessagesOf said(*messages_);
    return findPageSize(number);
}

bool PdfDocument::isPageFound(int number) const {
    return number >= 1 && number <= pageCount_ && number <= foundUpTo_.load();
}

bool PdfDocument::atHand(int number, std::optional<Size>* size) const {
    if (number < 1 || number > pageCount_) return false;
    {
        MutexLock kept(sizesMutex_);
        auto at = std::find_if(sizes_.begin(), sizes_.end(), [number](const auto& k) { return k.first == number; });
        if (at != sizes_.end()) {
            std::rotate(at, at + 1, sizes_.end());
            if (size) *size = sizes_.back().second;
            return true;
        }
    }
    if (!isPageFound(number)) return false;
    // At hand in poppler, but its size not kept: asked there only while nothing else holds the
    // document (a page found takes poppler no time, but a job finding a far one holds it for long).
    if (!mutex_.try_lock()) return false;
    {
        MessagesOf said(*messages_);
        const auto found = findPageSize(number);
        if (size) *size = found;
    }
    mutex_.unlock();
    return true;
}

bool PdfDocument::isPageAtHand(int number) const { return atHand(number, nullptr); }

std::optional<Size> PdfDocument::pageSizeIfFound(int number) const {
    std::optional<Size> size;
    return atHand(number, &size) ? size : std::nullopt;
}

int PdfDocument::pageRotation(int number) const {
    MutexLock lock(mutex_);
    if (number < 1 || number > pageCount_) return 0;
    MessagesOf said(*messages_);
    Poppler& engine = *poppler_;
    if (!engine.rotationsTried) {
        engine.rotationsTried = true;
        try {
            // Read by its path again: what is there now must still be a file.
            if (FileDescriptor::opensAsFile(engine.path))
                engine.rotations.reset(
                    poppler::document::load_from_file(engine.path, engine.password, engine.password));
        } catch (...) {
            engine.rotations.reset();
        }
    }
    if (!engine.rotations || engine.rotations->is_locked()) return 0;
    std::unique_ptr<poppler::page> p;
    try {
        p.reset(engine.rotations->create_page(number - 1));
    } catch (...) {
        return 0;
    }
    return p ? rotationDegrees(p->orientation()) : 0;
}

Image PdfDocument::renderTile(int number, double scale, const Rect& tile) const {
    Bitmap bitmap = renderBitmap(number, scale, tile);
    if (!bitmap) return {};
    for (int y = 0; y < bitmap.height; ++y)
        argbWordsToRgba(bitmap.pixels.get() + size_t(y) * bitmap.stride, size_t(bitmap.width));
    return Image::fromPixels(bitmap.width, bitmap.height, 4, bitmap.pixels.get(), bitmap.stride);
}

PdfDocument::Bitmap PdfDocument::renderBitmap(int number, double scale, const Rect& tile) const {
    if (!(scale > 0) || !std::isfinite(scale)) return {};
    MutexLock lock(mutex_);
    MessagesOf said(*messages_);
    PopplerPage* p = poppler_->page(number, pageCount_, foundUpTo_);
    if (!p) return {};
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    w = std::abs(w) * scale, h = std::abs(h) * scale;
    // Everything in doubles, clamped, before it becomes pixel numbers: a page box from a damaged
    // file may be huge, negative or not a number.
    auto px = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, double(kMaxTileSide) * 64) : 0.0; };
    const double left = px(std::floor(tile.minX())), top = px(std::floor(tile.minY()));
    const double right = std::min(px(std::ceil(w)), px(std::ceil(tile.maxX())));
    const double bottom = std::min(px(std::ceil(h)), px(std::ceil(tile.maxY())));
    if (!(right > left) || !(bottom > top) || right - left > kMaxTileSide || bottom - top > kMaxTileSide) return {};
    const int x0 = int(left), y0 = int(top), width = int(right - left), height = int(bottom - top);

    Bitmap out;
    out.width = width, out.height = height;
    out.stride = size_t(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width));
    // Not cleared: the paper below covers every pixel first.
    out.pixels = std::make_unique_for_overwrite<uint8_t[]>(out.stride * size_t(height));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(out.pixels.get(), CAIRO_FORMAT_ARGB32, width, height, int(out.stride));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The page's points at `scale` pixels each, the tile's top left at the surface's origin.
    cairo_translate(cr, -x0, -y0);
    cairo_scale(cr, scale, scale);
    poppler_page_render(p, cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Nothing writes into the pixels once the surface is finished: they are ours alone.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    ++renders_;
    if (!drawn) return {};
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
