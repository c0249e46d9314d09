// PdfDocumentTest.cpp — opening PDFs over poppler: page counts and sizes, one convention for turned
// pages in sizes and tiles, damaged and locked files, and one render at a time per document.
#include "platform/pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MediaFixtures.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "ToolCannotRun.h"

namespace fs = std::filesystem;
using platform::PdfDocument;

// poppler finds its fonts through fontconfig, whose cache lives as long as the process.
PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

namespace {
// Dark pixels (each channel below 128) inside `rect` of `image`.
int darkPixels(const platform::Image& image, int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1 && y < image.pixelHeight(); ++y)
        for (int x = x0; x < x1 && x < image.pixelWidth(); ++x) {
            auto c = image.pixelAt(x, y);
            if (c.red < 0.5 && c.green < 0.5 && c.blue < 0.5) ++dark;
        }
    return dark;
}

// One letter-size page: red on the left half, blue on the right, green along the bottom.
bool writeColoursPdf(const std::string& path) {
    return fixtures::writePdf(path, {{612, 792, 0, ""}},
                              "1 0 0 rg 0 0 306 792 re f 0 0 1 rg 306 0 306 792 re f 0 1 0 rg 0 0 612 100 re f");
}
}  // namespace

TEST(PdfDocument, PageCountAndShownSizesFollowTheRotation) {
    TestContainer c;
    const std::string path = (c.home() / "mixed.pdf").string();
    ASSERT_TRUE(
        fixtures::writePdf(path, {{612, 792, 0, ""}, {612, 792, 90, ""}, {400, 300, 180, ""}, {200, 500, 270, ""}}));
    PdfDocument::Status status{};
    auto doc = PdfDocument::open(path, "", &status);
    ASSERT_TRUE(doc);
    EXPECT_EQ(status, PdfDocument::Status::Opened);
    EXPECT_EQ(doc->pageCount(), 4);
    const struct {
        int page;
        double w, h;
        int turn;
    } cases[] = {{1, 612, 792, 0}, {2, 792, 612, 90}, {3, 400, 300, 180}, {4, 500, 200, 270}};
    for (auto k : cases) {
        auto size = doc->pageSize(k.page);
        ASSERT_TRUE(size) << k.page;
        EXPECT_DOUBLE_EQ(size->width, k.w) << k.page;
        EXPECT_DOUBLE_EQ(size->height, k.h) << k.page;
        EXPECT_EQ(doc->pageRotation(k.page), k.turn) << k.page;
        // The whole page rendered at half scale has the shown size, turned like it.
        auto picture = doc->renderPage(k.page, 0.5);
        ASSERT_TRUE(picture) << k.page;
        EXPECT_EQ(picture.pixelWidth(), int(k.w / 2)) << k.page;
        EXPECT_EQ(picture.pixelHeight(), int(k.h / 2)) << k.page;
    }
    EXPECT_FALSE(doc->pageSize(0));
    EXPECT_FALSE(doc->pageSize(5));
    EXPECT_FALSE(doc->renderPage(5, 1.0));
}

TEST(PdfDocument, ATileShowsTheTextWhereThePageHasItAndWhiteElsewhere) {
    TestContainer c;
    const std::string path = (c.home() / "text.pdf").string();
    ASSERT_TRUE(fixtures::writePdf(path, {{612, 792, 0, "HELLO WORLD"}, {612, 792, 90, "TURNED"}}));
    auto doc = PdfDocument::open(path);
    ASSERT_TRUE(doc);
    // The text sits 20 points from the left, its baseline 40 points below the top: at scale 2 the
    // top-left tile of 256 pixels holds it, and the bottom-right one is blank paper.
    auto top = doc->renderTile(1, 2.0, {0, 0, 256, 256});
    ASSERT_TRUE(top);
    EXPECT_EQ(top.pixelWidth(), 256);
    EXPECT_GT(darkPixels(top, 0, 0, 256, 256), 50);
    auto blank = doc->renderTile(1, 2.0, {1000, 1300, 224, 284});
    ASSERT_TRUE(blank);
    EXPECT_EQ(darkPixels(blank, 0, 0, blank.pixelWidth(), blank.pixelHeight()), 0);
    EXPECT_EQ(blank.pixelAt(10, 10).red, 1.0);
    // A tile reaching past the page is cut at its edge.
    auto edge = doc->renderTile(1, 1.0, {600, 780, 100, 100});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge.pixelWidth(), 12);
    EXPECT_EQ(edge.pixelHeight(), 12);
    EXPECT_FALSE(doc->renderTile(1, 1.0, {700, 0, 10, 10}));
    // Page 2 is turned a quarter clockwise: its text runs down the right edge of the shown page.
    auto turned = doc->renderPage(2, 0.5);
    ASSERT_TRUE(turned);
    const int w = turned.pixelWidth(), h = turned.pixelHeight();
    EXPECT_GT(darkPixels(turned, w - 40, 0, w, h / 2), 20);
    EXPECT_EQ(darkPixels(turned, 0, 0, w / 2, h), 0);
}

// Tiles come out in their colours, however wide: the pixels are turned from poppler's order four at a
// time and the rest one by one.
TEST(PdfDocument, TilesKeepTheColoursOfThePage) {
    TestContainer c;
    const std::string path = (c.home() / "colours.pdf").string();
    ASSERT_TRUE(writeColoursPdf(path));
    auto doc = PdfDocument::open(path);
    ASSERT_TRUE(doc);
    struct Probe {
        platform::Rect tile;
        int x, y;
        double red, green, blue;
    };
    const Probe probes[] = {
        {{300, 400, 7, 1}, 0, 0, 1, 0, 0},    // 7 pixels wide: four at once, then three
        {{300, 400, 7, 1}, 6, 0, 0, 0, 1},    // the last of the three, past the middle
        {{300, 400, 13, 3}, 12, 2, 0, 0, 1},  // odd widths and several rows
        {{0, 300, 256, 4}, 255, 3, 1, 0, 0}, {{400, 750, 100, 20}, 50, 10, 0, 1, 0},
    };
    for (const auto& p : probes) {
        const platform::Image tile = doc->renderTile(1, 1.0, p.tile);
        ASSERT_TRUE(tile) << p.tile.minX();
        const auto colour = tile.pixelAt(p.x, p.y);
        EXPECT_NEAR(colour.red, p.red, 0.02) << p.tile.minX() << "+" << p.x;
        EXPECT_NEAR(colour.green, p.green, 0.02) << p.tile.minX() << "+" << p.x;
        EXPECT_NEAR(colour.blue, p.blue, 0.02) << p.tile.minX() << "+" << p.x;
        EXPECT_NEAR(colour.alpha, 1.0, 0.01) << p.tile.minX() << "+" << p.x;
    }
}

// The screen's tiles come in the words its backing stores take (alpha high, then red, green and blue),
// with no reordering pass: the same colours as the pictures, whatever the tile's width.
TEST(PdfDocument, ScreenTilesAreNativeWordsOfTheSameColours) {
    TestContainer c;
    const std::string path = (c.home() / "words.pdf").string();
    ASSERT_TRUE(writeColoursPdf(path));
    auto doc = PdfDocument::open(path);
    ASSERT_TRUE(doc);
    struct Probe {
        platform::Rect tile;
        int x, y;
        uint32_t word;
    };
    const Probe probes[] = {
        {{300, 400, 7, 1}, 0, 0, 0xFFFF0000u},   {{300, 400, 7, 1}, 6, 0, 0xFF0000FFu},
        {{300, 400, 13, 3}, 12, 2, 0xFF0000FFu}, {{400, 750, 100, 20}, 50, 10, 0xFF00FF00u},
        {{600, 0, 100, 10}, 11, 9, 0xFF0000FFu},  // cut at the page's right edge: 12 pixels wide
    };
    for (const auto& p : probes) {
        const PdfDocument::Bitmap bitmap = doc->renderBitmap(1, 1.0, p.tile);
        ASSERT_TRUE(bitmap) << p.tile.minX();
        ASSERT_GE(bitmap.stride, size_t(bitmap.width) * 4);
        ASSERT_LT(p.x, bitmap.width);
        ASSERT_LT(p.y, bitmap.height);
        uint32_t word = 0;
        std::memcpy(&word, bitmap.pixels.get() + size_t(p.y) * bitmap.stride + size_t(p.x) * 4, 4);
        EXPECT_EQ(word, p.word) << p.tile.minX() << "+" << p.x << "," << p.y;
    }
    EXPECT_EQ(doc->renderBitmap(1, 1.0, {600, 0, 100, 10}).width, 12);
    EXPECT_FALSE(doc->renderBitmap(1, 1.0, {700, 0, 10, 10}));
    EXPECT_FALSE(doc->renderBitmap(2, 1.0, {0, 0, 10, 10}));
}

// Paging through a long document and back: every page drawn is that page, whichever of them the
// document still keeps open from before.
TEST(PdfDocument, PagingForthAndBackDrawsEachPageItself) {
    TestContainer c;
    const std::string path = (c.home() / "long.pdf").string();
    // Each page a width of its own, so that a page drawn for another shows.
    std::vector<fixtures::PdfPage> pages;
    for (int k = 0; k < 20; ++k) pages.push_back({200.0 + 10 * k, 300, 0, "P" + std::to_string(k + 1)});
    ASSERT_TRUE(fixtures::writePdf(path, pages));
    auto doc = PdfDocument::open(path);
    ASSERT_TRUE(doc);
    std::vector<int> order;
    for (int k = 1; k <= 20; ++k) order.push_back(k);
    for (int k = 20; k >= 1; k -= 3) order.push_back(k);
    for (int k : {1, 20, 2, 19, 1, 1}) order.push_back(k);
    for (int k : order) {
        auto size = doc->pageSize(k);
        ASSERT_TRUE(size) << k;
        EXPECT_DOUBLE_EQ(size->width, 200.0 + 10 * (k - 1)) << k;
        auto picture = doc->renderPage(k, 1.0);
        ASSERT_TRUE(picture) << k;
        EXPECT_EQ(picture.pixelWidth(), 200 + 10 * (k - 1)) << k;
        EXPECT_GT(darkPixels(picture, 0, 0, 100, 60), 20) << k;
    }
}

TEST(PdfDocument, DamagedAndLockedFilesDoNotOpenAndSayWhy) {
    TestContainer c;
    const fs::path dir = c.home();
    std::ofstream(dir / "junk.pdf") << "%PDF-1.4 this is not really a pdf";
    std::ofstream(dir / "empty.pdf");
    const struct {
        std::string name;
        PdfDocument::Status status;
    } cases[] = {{"junk.pdf", PdfDocument::Status::Damaged},
                 {"empty.pdf", PdfDocument::Status::Damaged},
                 {"missing.pdf", PdfDocument::Status::Damaged}};
    for (auto& k : cases) {
        PdfDocument::Status status = PdfDocument::Status::Opened;
        EXPECT_FALSE(PdfDocument::open((dir / k.name).string(), "", &status)) << k.name;
        EXPECT_EQ(status, k.status) << k.name;
    }
    const std::string plain = (dir / "plain.pdf").string(), locked = (dir / "locked.pdf").string(),
                      open = (dir / "open.pdf").string();
    ASSERT_TRUE(fixtures::writePdfPages(plain, 2));
    if (!fixtures::haveQpdf()) PZ_TOOL_CANNOT_RUN("qpdf is not installed");
    ASSERT_TRUE(fixtures::encryptPdf(plain, locked, "secret"));
    ASSERT_TRUE(fixtures::encryptPdf(plain, open, ""));
    PdfDocument::Status status{};
    EXPECT_FALSE(PdfDocument::open(locked, "", &status));
    EXPECT_EQ(status, PdfDocument::Status::Locked);
    EXPECT_FALSE(PdfDocument::open(locked, "wrong", &status));
    EXPECT_EQ(status, PdfDocument::Status::Locked);
    auto withPassword = PdfDocument::open(locked, "secret", &status);
    ASSERT_TRUE(withPassword);
    EXPECT_EQ(withPassword->pageCount(), 2);
    // Enciphered with the empty password: it opens without asking.
    auto doc = PdfDocument::open(open, "", &status);
    ASSERT_TRUE(doc);
    EXPECT_EQ(status, PdfDocument::Status::Opened);
    EXPECT_EQ(doc->pageCount(), 2);
    // The empty password is tried before the one given: a password the file does not need does
    // not keep it shut.
    auto needless = PdfDocument::open(open, "needless", &status);
    ASSERT_TRUE(needless);
    EXPECT_EQ(status, PdfDocument::Status::Opened);
    EXPECT_EQ(needless->pageCount(), 2);
}

TEST(PdfDocument, ManyThreadsRenderingOneDocumentGetWholeTiles) {
    TestContainer c;
    const std::string path = (c.home() / "many.pdf").string();
    ASSERT_TRUE(fixtures::writePdfPages(path, 8));
    auto doc = PdfDocument::open(path);
    ASSERT_TRUE(doc);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                auto tile = doc->renderTile(1 + (t + i) % 8, 1.0, {0, 0, 200, 100});
                if (!tile || tile.pixelWidth() != 200 || darkPixels(tile, 0, 0, 200, 100) == 0) ++bad;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(doc->renderCount(), 24u);
}

// Each document draws with an output device of its own, beside the others: documents opened, drawn
// and closed on several threads at once each get their own pages whole.
TEST(PdfDocument, DocumentsOnSeveralThreadsDrawTheirOwnPages) {
    TestContainer c;
    std::vector<std::string> paths;
    for (int d = 0; d < 4; ++d) {
        paths.push_back((c.home() / ("doc" + std::to_string(d) + ".pdf")).string());
        ASSERT_TRUE(fixtures::writePdf(paths.back(), {{300.0 + 20 * d, 200, 0, "D" + std::to_string(d)}}));
    }
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < 4; ++d)
        threads.emplace_back([&, d] {
            for (int round = 0; round < 3; ++round) {
                auto doc = PdfDocument::open(paths[size_t(d)]);
                auto page = doc ? doc->renderPage(1, 1.0) : platform::Image();
                if (!page || page.pixelWidth() != 300 + 20 * d || darkPixels(page, 0, 0, 80, 40) == 0) ++bad;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
}
