// The PDF viewer's drawing of a generated 500-page document at a phone's size (375 x 667 points at
// scale 2: a Letter page fitted to the width is 750 x 971 pixels), against poppler's renderers
// doing the same work, each side timed in the same run, taking turns, its best time counting:
// - The first screen: opening the document and drawing what page 1 shows.
// - 50 pages: opening the document and drawing the first 50 pages as the reader pages through
//   them (ours: a page view per page, its visible tiles drawn).
// The peers, all with antialiasing of shapes and text, at the same pixel size:
// - in memory, in this process, as a viewer drives them: poppler's C++ binding (`page_renderer`,
//   the Splash rasterizer) and its GLib binding drawing into a cairo image surface (the rasterizer
//   ours uses); each side holds the page it shows until the next one replaces it, as a screen
//   does (ours: the tiles its page view drew);
// - `pdftoppm` (package poppler-utils, Splash), the tool a user would run, started without a
//   shell, writing PPM files into a tmpfs; for that row ours writes the same PPM files into the
//   same folder (each side's files removed before the other runs).
// Checks, before any ratio: every tool exited 0 and wrote its files; page 1 of each side has ink;
// ours is the peer's size and, averaged over blocks of 8 x 8 pixels (the rasterizers put the edges
// of glyphs differently), differs from the peer's by at most kMeanTolerance grey levels on the
// whole and kBlockTolerance in any block; and ours drew page 50 as the peer did (the same checks).
// A row whose check fails shows the failure and no ratio.
// Counters: each side's times in ms ("*_first_ms", "*_pages_ms"), the tiles ours drew, the measured
// differences, and "speedup" = the peer's time over ours (goal: the first screen ahead of every
// peer, the 50 pages at least 1.5 times as fast). PZ_BENCH_PDF_TURNS sets the turns (default 3).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <fcntl.h>
#include <poppler.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "viewers/UPDFScrollView.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 500;
constexpr int kPaged = 50;
constexpr double kScreenWidth = 375, kScreenHeight = 667, kScreenScale = 2;
constexpr double kPageWidth = 612, kPageHeight = 792;
// The page's pixels at the phone's size: the width fills the screen, the height follows.
const int kWidth = int(std::lround(kScreenWidth * kScreenScale));
const int kHeight = int(std::ceil(kPageHeight * kScreenWidth / kPageWidth * kScreenScale));
const double kPixelsPerPoint = kScreenWidth * kScreenScale / kPageWidth;
// How far ours may be from a peer's page, in grey levels (0-255) of 8 x 8 block means: cairo and
// Splash place and weigh glyph edges differently. Measured between ours and Splash (in this process
// or pdftoppm's): 1.6 to 2.1 on the whole and 38 in the worst block; between ours and cairo: 0. A
// page that is not the same page, or the same one moved, is beyond one of them: page 50 for page
// 1 differs by 6.4 to 6.8 on the whole and 85 in a block, the page moved down by 2 pixels by 6.1 to
// 7.4 on the whole, by a line of text (17 pixels) by 95 in a block.
constexpr double kMeanTolerance = 4;
constexpr double kBlockTolerance = 56;
constexpr int kBlock = 8;

// A PDF of `pages` Letter pages, each with a few lines of text and some rules.
void writeBook(const std::string& path, int pages) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::ostringstream kids;
    for (int k = 0; k < pages; ++k) kids << (4 + 2 * k) << " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(pages) + " >>";
    for (int k = 0; k < pages; ++k) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(5 + 2 * k) + " 0 R >>");
        std::ostringstream body;
        body << "BT /F1 11 Tf 14 TL 50 740 Td";
        for (int line = 0; line < 45; ++line)
            body << " (Page " << k + 1 << ", line " << line + 1 << ": the quick brown fox jumps over the lazy dog.) '";
        body << " ET 0.5 w";
        for (int r = 0; r < 10; ++r) body << " 50 " << 60 + r * 6 << " m 560 " << 60 + r * 6 << " l S";
        const std::string s = body.str();
        objects.push_back("<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << out;
}

// A page as grey levels, to compare sides whose pixels come in different layouts.
struct Grey {
    int width = 0, height = 0;
    std::vector<uint8_t> levels;
};

uint8_t greyOf(uint8_t r, uint8_t g, uint8_t b) { return uint8_t((r * 77 + g * 151 + b * 28) >> 8); }

// From 32-bit words with red, green and blue in bits 16-23, 8-15 and 0-7 (cairo's ARGB32 and
// poppler's argb32 and rgb24, opaque here).
Grey greyFromWords(const uint8_t* pixels, int width, int height, size_t stride) {
    Grey g{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t w;
            std::memcpy(&w, pixels + size_t(y) * stride + 4 * size_t(x), 4);
            g.levels[size_t(y) * size_t(width) + size_t(x)] = greyOf(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w));
        }
    return g;
}

// The share of a page's pixels that are ink (darker than mid grey).
double inkShare(const Grey& g) {
    if (g.levels.empty()) return 0;
    const auto ink = std::count_if(g.levels.begin(), g.levels.end(), [](uint8_t v) { return v < 128; });
    return double(ink) / double(g.levels.size());
}

struct Difference {
    double mean = 0, worstBlock = 0;
};

Difference difference(const Grey& a, const Grey& b) {
    Difference d;
    const int bw = a.width / kBlock, bh = a.height / kBlock;
    double total = 0;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            long sa = 0, sb = 0;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y)
                for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
                    sa += a.levels[size_t(y) * size_t(a.width) + size_t(x)];
                    sb += b.levels[size_t(y) * size_t(b.width) + size_t(x)];
                }
            const double diff = std::abs(double(sa - sb)) / (kBlock * kBlock);
            total += diff;
            d.worstBlock = std::max(d.worstBlock, diff);
        }
    d.mean = bw * bh > 0 ? total / (bw * bh) : 0;
    return d;
}

// Why `theirs` (page `page` of the peer `peer`) does not pass for `ours`; empty when it does.
std::string comparePages(const Grey& ours, const Grey& theirs, const std::string& peer, int page, Difference* found) {
    const std::string what = "page " + std::to_string(page) + " of ";
    if (ours.width != kWidth || ours.height != kHeight)
        return what + "ours is " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + ", not " +
               std::to_string(kWidth) + "x" + std::to_string(kHeight);
    if (theirs.width != ours.width || theirs.height != ours.height)
        return what + peer + " is " + std::to_string(theirs.width) + "x" + std::to_string(theirs.height) + ", ours " +
               std::to_string(ours.width) + "x" + std::to_string(ours.height);
    if (inkShare(ours) < 0.01) return what + "ours is blank";
    if (inkShare(theirs) < 0.01) return what + peer + " is blank";
    const Difference d = difference(ours, theirs);
    if (found) {
        found->mean = std::max(found->mean, d.mean);
        found->worstBlock = std::max(found->worstBlock, d.worstBlock);
    }
    if (d.mean > kMeanTolerance || d.worstBlock > kBlockTolerance) {
        char text[160];
        std::snprintf(text, sizeof text, "'s by %.1f grey levels on the whole, %.0f in a block (allowed %g, %g)",
                      d.mean, d.worstBlock, kMeanTolerance, kBlockTolerance);
        return "page " + std::to_string(page) + ": ours differs from " + peer + text;
    }
    return {};
}

// ---- Ours: the viewer's page views ----

// One page as the screen shows it: the tiles its view drew, each with its place.
struct DrawnPage {
    std::vector<std::pair<platform::Rect, platform::PdfDocument::Bitmap>> tiles;

    PDFViewTiled::TileSink sink() {
        return [this](const platform::Rect& at, platform::PdfDocument::Bitmap&& tile) {
            tiles.emplace_back(at, std::move(tile));
        };
    }
    // The tiles put together on one page of white paper, as grey levels.
    Grey grey() const {
        int width = 0, height = 0;
        for (const auto& [at, tile] : tiles) {
            width = std::max(width, int(at.maxX()));
            height = std::max(height, int(at.maxY()));
        }
        Grey g{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 255)};
        for (const auto& [at, tile] : tiles) {
            const Grey part = greyFromWords(tile.pixels.get(), tile.width, tile.height, tile.stride);
            for (int y = 0; y < tile.height; ++y)
                std::memcpy(&g.levels[size_t(int(at.minY()) + y) * size_t(width) + size_t(at.minX())],
                            &part.levels[size_t(y) * size_t(tile.width)], size_t(tile.width));
        }
        return g;
    }
    // The page as one PPM picture (what pdftoppm writes).
    bool writePpm(const std::string& path) const {
        int width = 0, height = 0;
        for (const auto& [at, tile] : tiles) {
            width = std::max(width, int(at.maxX()));
            height = std::max(height, int(at.maxY()));
        }
        const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        std::vector<uint8_t> rgb(head.size() + size_t(width) * size_t(height) * 3, 255);
        std::memcpy(rgb.data(), head.data(), head.size());
        uint8_t* body = rgb.data() + head.size();
        for (const auto& [at, tile] : tiles)
            for (int y = 0; y < tile.height; ++y) {
                const uint8_t* from = tile.pixels.get() + size_t(y) * tile.stride;
                uint8_t* to = body + (size_t(int(at.minY()) + y) * size_t(width) + size_t(at.minX())) * 3;
                for (int x = 0; x < tile.width; ++x, from += 4, to += 3) {
                    to[0] = from[2];
                    to[1] = from[1];
                    to[2] = from[0];
                }
            }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, rgb.data(), rgb.size()) == ssize_t(rgb.size());
        return ::close(fd) == 0 && written;
    }
};

// Opens the book and draws what the viewer shows of its first `pages` pages; `each` gets every
// page as drawn. The tiles drawn.
int ours(const std::string& book, int pages, const std::function<void(int, DrawnPage&&)>& each) {
    auto document = UPDFDocument::create(book);
    int tiles = 0;
    for (int i = 0; i < pages; ++i) {
        auto page = UPDFScrollView::create({{0, 0}, {kScreenWidth, kScreenHeight}});
        page->displayDocument(document, i, true);
        DrawnPage drawn;
        tiles += page->drawVisibleTiles(drawn.sink());
        each(i + 1, std::move(drawn));
    }
    return tiles;
}

// ---- The peers in this process ----

// poppler's C++ binding: the document opened once, each page rendered by a page renderer with
// antialiasing (Splash), each picture handed to `each`.
void splashPages(const std::string& book, int pages, const std::function<void(int, const poppler::image&)>& each) {
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(book));
    if (!document) return;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    const double dpi = 72 * kPixelsPerPoint;
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) return;
        each(i + 1, renderer.render_page(page.get(), dpi, dpi, 0, 0, kWidth, kHeight));
    }
}

struct CairoPicture {
    cairo_surface_t* surface = nullptr;
    CairoPicture() = default;
    explicit CairoPicture(cairo_surface_t* s) : surface(s) {}
    CairoPicture(CairoPicture&& o) noexcept : surface(std::exchange(o.surface, nullptr)) {}
    CairoPicture& operator=(CairoPicture&& o) noexcept {
        std::swap(surface, o.surface);
        return *this;
    }
    ~CairoPicture() {
        if (surface) cairo_surface_destroy(surface);
    }
};

// poppler's GLib binding: the document opened once, each page drawn on white paper into a cairo
// image surface of the page's pixels, each handed to `each`.
void cairoPages(const std::string& book, int pages, const std::function<void(int, CairoPicture&&)>& each) {
    gchar* uri = g_filename_to_uri(fs::absolute(book).c_str(), nullptr, nullptr);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
    g_free(uri);
    if (!document) return;
    for (int i = 0; i < pages; ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        if (!page) break;
        CairoPicture picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
        cairo_t* cr = cairo_create(picture.surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, kPixelsPerPoint, kPixelsPerPoint);
        poppler_page_render(page, cr);
        cairo_destroy(cr);
        cairo_surface_flush(picture.surface);
        g_object_unref(page);
        each(i + 1, std::move(picture));
    }
    g_object_unref(document);
}

Grey greyOf(const poppler::image& image) {
    if (!image.is_valid()) return {};
    return greyFromWords(reinterpret_cast<const uint8_t*>(image.const_data()), image.width(), image.height(),
                         size_t(image.bytes_per_row()));
}

Grey greyOf(const CairoPicture& picture) {
    if (!picture.surface) return {};
    return greyFromWords(cairo_image_surface_get_data(picture.surface), cairo_image_surface_get_width(picture.surface),
                         cairo_image_surface_get_height(picture.surface),
                         size_t(cairo_image_surface_get_stride(picture.surface)));
}

// A PPM file (P6, 8 bits) as grey levels; empty when it is not one.
Grey greyOfPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, most = 0;
    if (!(in >> magic >> width >> height >> most) || magic != "P6" || most != 255 || width <= 0 || height <= 0)
        return {};
    in.get();
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()))) return {};
    Grey g{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (size_t i = 0; i < g.levels.size(); ++i) g.levels[i] = greyOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return g;
}

// The PPM files of a folder in page order (pdftoppm numbers them with as many digits as the
// document's last page needs).
std::vector<fs::path> ppmFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".ppm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A folder on a tmpfs for the PPM files of both sides, where one exists with room for them; else
// a folder beside this program, and the row's peer says "on disk".
fs::path ppmFolder(bool* inMemory) {
    const uint64_t needed = uint64_t(kPaged) * uint64_t(kWidth) * uint64_t(kHeight) * 3 * 2;
    struct statfs s {};
    if (::statfs("/dev/shm", &s) == 0 && s.f_type == TMPFS_MAGIC &&
        uint64_t(s.f_bavail) * uint64_t(s.f_bsize) > needed) {
        std::string pattern = "/dev/shm/pz-bench-pdf-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            *inMemory = true;
            return pattern;
        }
    }
    *inMemory = false;
    return bench::scratchFolder("pz-bench-pdf-ppm-");
}

struct Fixture {
    fs::path home;
    fs::path ppm;
    bool ppmInMemory = false;
    std::string book;
    Fixture() {
        home = bench::scratchFolder("pz-bench-pdf-");
        platform::Container::open(home);
        platform::Device::setScreenScale(kScreenScale);
        platform::Device::setScreenSize({kScreenWidth, kScreenHeight});
        book = (home / "book.pdf").string();
        writeBook(book, kPages);
        ppm = ppmFolder(&ppmInMemory);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(home, ec);
        fs::remove_all(ppm, ec);
    }
    void emptyPpm() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(ppm, ec)) fs::remove(e.path(), ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The first and the last page a side drew, as grey levels, for the checks.
struct Ends {
    Grey first, last;
};

// What the screen holds while the reader pages: the page shown, until the next one replaces it (page
// 1 kept aside for the checks), and how many pages came.
template <typename Picture>
struct Paging {
    Picture first, shown;
    int pages = 0;
    void show(int page, Picture&& picture) {
        ++pages;
        if (page == 1) first = std::move(picture);
        else shown = std::move(picture);
    }
    const Picture& last() const { return pages > 1 ? shown : first; }
};

// One side's runs: the best time of its turns, and what its last run drew.
struct Side {
    explicit Side(std::string n, int w = RUSAGE_SELF) : name(std::move(n)), who(w) {}
    std::string name;
    int who;  // whose processor time is its own: this process's, or that of the children it waited for
    double first = 1e9, pages = 1e9;
    // The processor seconds of the 50 pages (least of the turns): a busy machine moves the wall
    // times, hardly these.
    double pagesCpu = 1e9;
    Ends firstScreen, paged;
    std::string failure;
    void fail(const std::string& why) {
        if (failure.empty()) failure = name + ": " + why;
    }
};

// Processor seconds (user and system) of this process, or of the children it has waited for.
double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

void timeBest(double& best, const std::function<void()>& run) { best = std::min(best, bench::seconds(run)); }

// The 50 pages of a side: wall time and processor time, the least of each.
void timePages(Side& side, const std::function<void()>& run) {
    const double before = cpuSeconds(side.who);
    timeBest(side.pages, run);
    side.pagesCpu = std::min(side.pagesCpu, cpuSeconds(side.who) - before);
}

void runOurs(Side& side, const std::string& book) {
    // What each run drew is kept until its clock has stopped, and only then looked at.
    DrawnPage first;
    timeBest(side.first, [&] { ours(book, 1, [&](int, DrawnPage&& p) { first = std::move(p); }); });
    side.firstScreen.first = first.grey();
    Paging<DrawnPage> paging;
    int tiles = 0;
    timePages(side, [&] { tiles = ours(book, kPaged, [&](int n, DrawnPage&& p) { paging.show(n, std::move(p)); }); });
    if (paging.pages != kPaged) side.fail("drew " + std::to_string(paging.pages) + " pages");
    else {
        side.paged.first = paging.first.grey();
        side.paged.last = paging.last().grey();
    }
    if (tiles < kPaged) side.fail("drew " + std::to_string(tiles) + " tiles for " + std::to_string(kPaged) + " pages");
}

void runSplash(Side& side, const std::string& book) {
    poppler::image first;
    timeBest(side.first, [&] { splashPages(book, 1, [&](int, const poppler::image& image) { first = image; }); });
    side.firstScreen.first = greyOf(first);
    Paging<poppler::image> paging;
    timePages(side, [&] {
        splashPages(book, kPaged, [&](int n, const poppler::image& image) { paging.show(n, poppler::image(image)); });
    });
    if (paging.pages != kPaged) return side.fail("rendered " + std::to_string(paging.pages) + " pages");
    side.paged.first = greyOf(paging.first);
    side.paged.last = greyOf(paging.last());
}

void runCairo(Side& side, const std::string& book) {
    CairoPicture first;
    timeBest(side.first,
             [&] { cairoPages(book, 1, [&](int, CairoPicture&& picture) { first = std::move(picture); }); });
    side.firstScreen.first = greyOf(first);
    Paging<CairoPicture> paging;
    timePages(side, [&] { cairoPages(book, kPaged, [&](int n, CairoPicture&& p) { paging.show(n, std::move(p)); }); });
    if (paging.pages != kPaged) return side.fail("drew " + std::to_string(paging.pages) + " pages");
    side.paged.first = greyOf(paging.first);
    side.paged.last = greyOf(paging.last());
}

// The files of a run into `folder`: the first and last page read back, and their number checked.
void readPpms(Side& side, Ends& ends, const fs::path& folder, int pages) {
    const auto files = ppmFiles(folder);
    if (int(files.size()) != pages)
        return side.fail("wrote " + std::to_string(files.size()) + " files for " + std::to_string(pages) + " pages");
    ends.first = greyOfPpm(files.front());
    ends.last = greyOfPpm(files.back());
}

// Ours writing each page as the same PPM file pdftoppm writes.
void runOursToPpm(Side& side, const Fixture& f) {
    auto write = [&](int pages) {
        ours(f.book, pages, [&](int page, DrawnPage&& p) {
            char name[32];
            std::snprintf(name, sizeof name, "p-%03d.ppm", page);
            if (!p.writePpm((f.ppm / name).string())) side.fail("could not write " + std::string(name));
        });
    };
    f.emptyPpm();
    timeBest(side.first, [&] { write(1); });
    readPpms(side, side.firstScreen, f.ppm, 1);
    f.emptyPpm();
    timePages(side, [&] { write(kPaged); });
    readPpms(side, side.paged, f.ppm, kPaged);
    f.emptyPpm();
}

void runPdftoppm(Side& side, const Fixture& f) {
    auto command = [&](int pages) {
        return std::vector<std::string>{"pdftoppm",
                                        "-f",
                                        "1",
                                        "-l",
                                        std::to_string(pages),
                                        "-scale-to-x",
                                        std::to_string(kWidth),
                                        "-scale-to-y",
                                        std::to_string(kHeight),
                                        f.book,
                                        (f.ppm / "p").string()};
    };
    bool ok = true;
    f.emptyPpm();
    timeBest(side.first, [&] { ok = bench::runTool(command(1)); });
    if (!ok) return side.fail("exited with a failure");
    readPpms(side, side.firstScreen, f.ppm, 1);
    f.emptyPpm();
    timePages(side, [&] { ok = bench::runTool(command(kPaged)); });
    if (!ok) return side.fail("exited with a failure");
    readPpms(side, side.paged, f.ppm, kPaged);
    f.emptyPpm();
}

// Ours against one peer: the checks of both sides' pages, then the two rows.
void report(benchmark::State& state, const Side& ours, const Side& peer, const std::string& peerName,
            const std::string& terms) {
    Difference found;
    std::string failure = !ours.failure.empty() ? ours.failure : peer.failure;
    for (const auto& [mine, theirs, page] :
         {std::tuple{&ours.firstScreen.first, &peer.firstScreen.first, 1},
          std::tuple{&ours.paged.first, &peer.paged.first, 1}, std::tuple{&ours.paged.last, &peer.paged.last, kPaged}})
        if (failure.empty()) failure = comparePages(*mine, *theirs, peerName, page, &found);
    state.counters[peer.name + "_first_ms"] = peer.first * 1000;
    state.counters[peer.name + "_pages_ms"] = peer.pages * 1000;
    state.counters[peer.name + "_pages_cpu_ms"] = peer.pagesCpu * 1000;
    state.counters[peer.name + "_mean_difference"] = found.mean;
    state.counters[peer.name + "_worst_block_difference"] = found.worstBlock;
    bench::reportChecked(state, "PDF first screen (open, draw page 1)" + terms, peerName, failure,
                         bench::speedup(peer.first, ours.first), 1.0, "speedup_first_" + peer.name);
    bench::reportChecked(state, "PDF 50 pages (open, draw each page)" + terms, peerName, failure,
                         bench::speedup(peer.pages, ours.pages), 1.5, "speedup_pages_" + peer.name);
}

void BM_PdfFirstScreenAndPaging(benchmark::State& state) {
    const Fixture& f = fixture();
    const int turns = int(bench::envNumber("PZ_BENCH_PDF_TURNS", 3));
    Side oursInMemory{"ours"}, splash{"splash"}, cairo{"cairo"}, oursToPpm{"ours_ppm"},
        pdftoppm{"pdftoppm", RUSAGE_CHILDREN};
    if (!bench::haveTool("pdftoppm")) pdftoppm.fail("not installed (make bench installs poppler-utils)");
    // Once untimed: what every later opening finds set up in this process (fontconfig's cache, the
    // font files read) is then there for each side alike.
    ours(f.book, 1, [](int, DrawnPage&&) {});
    splashPages(f.book, 1, [](int, const poppler::image&) {});
    cairoPages(f.book, 1, [](int, CairoPicture&&) {});
    int tiles = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < turns; ++turn) {
            runOurs(oursInMemory, f.book);
            runSplash(splash, f.book);
            runCairo(cairo, f.book);
            runOursToPpm(oursToPpm, f);
            if (pdftoppm.failure.empty()) runPdftoppm(pdftoppm, f);
        }
        state.SetIterationTime(oursInMemory.pages);
    }
    tiles = ours(f.book, kPaged, [](int, DrawnPage&&) {});
    state.counters["tiles"] = tiles;
    state.counters["ours_first_ms"] = oursInMemory.first * 1000;
    state.counters["ours_pages_ms"] = oursInMemory.pages * 1000;
    state.counters["ours_ppm_first_ms"] = oursToPpm.first * 1000;
    state.counters["ours_ppm_pages_ms"] = oursToPpm.pages * 1000;
    state.counters["ours_pages_cpu_ms"] = oursInMemory.pagesCpu * 1000;
    state.counters["ours_ppm_pages_cpu_ms"] = oursToPpm.pagesCpu * 1000;
    report(state, oursInMemory, splash, "poppler-cpp (Splash)", ", in memory");
    report(state, oursInMemory, cairo, "poppler-glib (cairo)", ", in memory");
    report(state, oursToPpm, pdftoppm, "pdftoppm", f.ppmInMemory ? ", PPM files in tmpfs" : ", PPM files on disk");
}
BENCHMARK(BM_PdfFirstScreenAndPaging)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
