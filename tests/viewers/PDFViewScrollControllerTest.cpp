// PDFViewScrollControllerTest.cpp — the PDF viewer: which pages the three re-used page views show
// as the reader pages either way, the page strip, the controls' timers, zoom shared across pages,
// bookmarks, going to a page, and documents that cannot be shown.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Common/Utils/settings/CommonUtil.h"
#include "MediaFixtures.h"
#include "PdfViewerFixture.h"
#include "ToolCannotRun.h"
#include "platform/foundation/Device.h"
#include "platform/ui/controllers/AlertRegistry.h"

using namespace pdf_test;

// poppler finds its fonts through fontconfig, whose cache lives as long as the process.
PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()
using platform::Color;

namespace {
int darkPixels(const platform::Image& image) {
    int dark = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            auto c = image.pixelAt(x, y);
            if (c.red < 0.5 && c.green < 0.5 && c.blue < 0.5) ++dark;
        }
    return dark;
}

// The rectangle two rectangles share (empty when none).
platform::Rect sharedPart(const platform::Rect& a, const platform::Rect& b) {
    const double left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

std::shared_ptr<platform::ui::AlertController> topAlert() { return platform::ui::AlertRegistry::shared().top(); }
}  // namespace

TEST_F(PdfViewerTest, PagingEitherWayRecyclesThreeViewsAroundTheCurrentPage) {
    open(pdf(10));
    EXPECT_EQ(viewer->pageCount(), 10u);
    EXPECT_EQ(slotPages(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(viewer->title(), "1/10-book");
    auto second = viewer->imageViews()[1];
    swipeTo(1);
    EXPECT_EQ(viewer->currentIndex(), 1u);
    EXPECT_EQ(slotPages(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(viewer->imageViews()[1], second) << "a view keeping its page is not shown anew";
    swipeTo(9);
    auto pages = slotPages();
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int64_t>{8, 9, 10}));
    EXPECT_EQ(viewer->title(), "10/10-book");
    // The page on screen is the one whose frame the pager shows.
    auto current = viewer->findImageViewByIndex(9);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->frame().origin, viewer->scrollView()->contentOffset());

    // Vertical reading: the action sheet turns the pager; pages lie one under the other.
    viewer->findImageViewByIndex(9)->imageView()->handleSingleTap({10, 10});
    driver.advance(1);
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(driver.answerAlert(std::string("Vertical")));
    driver.pump();
    EXPECT_TRUE(viewer->isVerticalScroll());
    EXPECT_EQ(viewer->scrollView()->contentOffset().x, 0);
    EXPECT_GT(viewer->scrollView()->contentOffset().y, 0);
    swipeTo(4);
    EXPECT_EQ(viewer->currentIndex(), 4u);
    pages = slotPages();
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int64_t>{4, 5, 6}));
    EXPECT_EQ(viewer->findImageViewByIndex(4)->frame().origin.x, 0);
    swipeTo(3);
    EXPECT_EQ(viewer->title(), "4/10-book");
}

TEST_F(PdfViewerTest, SmallDocumentsFillOnlyTheirPages) {
    const struct {
        size_t pages;
        std::vector<int64_t> slots;
    } cases[] = {{1, {1, 0, 0}}, {2, {1, 2, 0}}, {3, {1, 2, 3}}};
    for (auto& k : cases) {
        open(pdf(k.pages, "small" + std::to_string(k.pages) + ".pdf"));
        EXPECT_EQ(slotPages(), k.slots) << k.pages;
        EXPECT_EQ(viewer->pageScrollView()->buttonCount(), int64_t(k.pages));
        EXPECT_EQ(viewer->pageScrollView()->buttonForIndex(0)->backgroundColor(), Color::lightGrayColor());
        if (k.pages == 2) {
            swipeTo(1);
            EXPECT_EQ(slotPages(), k.slots);
        }
    }
}

TEST_F(PdfViewerTest, TheStripJumpsToItsPageAndFollowsSwipes) {
    open(pdf(40));
    auto strip = viewer->pageScrollView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->buttonForIndex(6)->currentTitle(), "7");
    EXPECT_EQ(strip->buttonForIndex(6)->tag(), 20006);
    EXPECT_FALSE(driver.tapButtonWithTag(20003)) << "the strip is hidden with the controls";
    viewer->findImageViewByIndex(0)->imageView()->handleSingleTap({10, 10});
    driver.advance(1);
    // A strip button jumps without scrolling the strip, and shows the controls for 10 s.
    ASSERT_TRUE(driver.tapButtonWithTag(20003));
    EXPECT_TRUE(waitForPage(3));
    EXPECT_EQ(viewer->currentIndex(), 3u);
    EXPECT_EQ(strip->contentOffset().x, 0);
    EXPECT_EQ(strip->buttonForIndex(3)->backgroundColor(), Color::lightGrayColor());
    EXPECT_EQ(strip->buttonForIndex(0)->backgroundColor(), Color::blackColor());
    EXPECT_TRUE(viewer->isShowControl());
    driver.advance(9.9);
    EXPECT_TRUE(viewer->isShowControl());
    driver.advance(0.2);
    EXPECT_FALSE(viewer->isShowControl());
    EXPECT_TRUE(strip->isHidden());
    // Swiping far away scrolls the strip so that the current button is in sight.
    swipeTo(30);
    const auto button = strip->buttonForIndex(30)->frame();
    EXPECT_GE(button.minX(), strip->contentOffset().x);
    EXPECT_LE(button.maxX(), strip->contentOffset().x + strip->bounds().width());
    EXPECT_EQ(strip->buttonForIndex(30)->backgroundColor(), Color::lightGrayColor());
    EXPECT_EQ(strip->buttonForIndex(3)->backgroundColor(), Color::blackColor());
}

// The strip of a long document holds buttons only for the pages in sight and a strip's width on
// either side, made as it scrolls: two thousand pages cost a few dozen buttons, and paging far
// away shows that page's button lit among its neighbours.
TEST_F(PdfViewerTest, TheStripMakesButtonsOnlyForThePagesInSight) {
    open(pdf(2000));
    auto strip = viewer->pageScrollView();
    EXPECT_EQ(strip->buttonCount(), 2000);
    EXPECT_LT(strip->madeButtonCount(), 100u);
    viewer->findImageViewByIndex(0)->imageView()->handleSingleTap({10, 10});
    driver.advance(1);
    swipeTo(1500);
    window->layoutIfNeeded();
    EXPECT_LT(strip->madeButtonCount(), 100u);
    std::string shown;
    strip->describe(shown, 0);
    EXPECT_NE(shown.find(" [1501]"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" 1 "), std::string::npos) << shown;
    ASSERT_TRUE(driver.tapButtonWithTag(PageScrollView::kButtonTagBase + 1502));
    EXPECT_TRUE(waitForPage(1502));
    EXPECT_EQ(viewer->currentIndex(), 1502u);
    EXPECT_EQ(viewer->title(), "1503/2000-book");
}

TEST_F(PdfViewerTest, ATapShowsTheControlsForFiveSeconds) {
    open(pdf(3));
    EXPECT_FALSE(viewer->isShowControl()) << "the first appearance hides them";
    auto page = viewer->findImageViewByIndex(0)->imageView();
    // A single tap counts once no second tap followed it.
    page->handleSingleTap({100, 100});
    driver.advance(PDFViewTiled::kSingleTapDelay);
    EXPECT_TRUE(viewer->isShowControl());
    EXPECT_FALSE(viewer->pageScrollView()->isHidden());
    driver.advance(4.9);
    EXPECT_TRUE(viewer->isShowControl());
    driver.advance(0.2);
    EXPECT_FALSE(viewer->isShowControl());
    // The two taps of a double tap zoom and do not toggle the controls.
    page->handleSingleTap({100, 100});
    page->handleDoubleTap({100, 100});
    driver.advance(1);
    EXPECT_FALSE(viewer->isShowControl());
}

TEST_F(PdfViewerTest, DoubleTapZoomsAndTheZoomCarriesToTheNextPage) {
    open(pdf(5));
    auto first = viewer->findImageViewByIndex(0);
    const double min = first->minimumZoomScale();
    EXPECT_LE(min, 1.0);
    // The page fills the width at zoom 1 and is shown whole at the minimum.
    EXPECT_DOUBLE_EQ(first->pdfScale(), first->frame().width() / 612.0);
    EXPECT_LE(first->imageView()->frame().height(), first->bounds().height() + 1e-6);
    first->imageView()->handleDoubleTap({50, 50});
    EXPECT_DOUBLE_EQ(first->zoomScale(), min * 2);
    EXPECT_DOUBLE_EQ(viewer->displayScale(), min * 2);
    swipeTo(3);
    auto fourth = viewer->findImageViewByIndex(3);
    ASSERT_TRUE(fourth);
    EXPECT_DOUBLE_EQ(fourth->zoomScale(), min * 2);
    EXPECT_EQ(fourth->contentOffset(), (platform::Point{0, 0}));
    fourth->imageView()->handleDoubleTap({50, 50});
    EXPECT_DOUBLE_EQ(fourth->zoomScale(), fourth->minimumZoomScale());
}

TEST_F(PdfViewerTest, APageDrawsItsTextIntoTiles) {
    open(pdf(2));
    auto page = viewer->findImageViewByIndex(0)->imageView();
    // The top-left tile holds "Page 1"; a tile at the bottom is blank paper.
    auto top = page->drawTile({{0, 0}, {128, 64}}, 2.0);
    EXPECT_EQ(top.pixelWidth(), 256);
    EXPECT_GT(darkPixels(top), 30);
    const double h = page->frame().height() / viewer->findImageViewByIndex(0)->zoomScale();
    auto bottom = page->drawTile({{0, h - 64}, {128, 64}}, 2.0);
    EXPECT_EQ(darkPixels(bottom), 0);
    EXPECT_GT(viewer->findImageViewByIndex(0)->drawVisibleTiles(), 0);
}

// The drawing pass hands each visible tile to the backing store with its place in the page's
// pixels: together they cover what the screen shows, none over another, and they hold the page.
TEST_F(PdfViewerTest, TheVisibleTilesReachTheBackingStoreEachInItsPlace) {
    open(pdf(2));
    auto page = viewer->findImageViewByIndex(0);
    ASSERT_TRUE(page);
    const double screenScale = platform::Device::screenScale();
    for (const bool zoomed : {false, true}) {
        if (zoomed) page->imageView()->handleDoubleTap({50, 50});
        SCOPED_TRACE(zoomed ? "zoomed in" : "whole page");
        std::vector<std::pair<platform::Rect, platform::PdfDocument::Bitmap>> tiles;
        const int drawn = page->drawVisibleTiles([&](const platform::Rect& at, platform::PdfDocument::Bitmap&& tile) {
            tiles.emplace_back(at, std::move(tile));
        });
        ASSERT_EQ(size_t(drawn), tiles.size());
        ASSERT_FALSE(tiles.empty());
        // The shown part of the page, in its pixels at this zoom.
        const platform::Rect pageFrame = page->imageView()->frame();
        const platform::Rect shown = sharedPart(page->bounds(), pageFrame);
        const platform::Rect wanted{
            {std::floor((shown.minX() - pageFrame.minX()) * screenScale),
             std::floor((shown.minY() - pageFrame.minY()) * screenScale)},
            {std::floor(shown.width() * screenScale), std::floor(shown.height() * screenScale)}};
        double covered = 0;
        int inked = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto& [at, tile] = tiles[i];
            EXPECT_EQ(at.size, (platform::Size{double(tile.width), double(tile.height)}));
            EXPECT_LE(tile.width, int(PDFViewTiled::tileSide()));
            EXPECT_LE(at.maxX(), std::ceil(pageFrame.width() * screenScale));
            EXPECT_LE(at.maxY(), std::ceil(pageFrame.height() * screenScale));
            for (size_t j = 0; j < i; ++j) EXPECT_TRUE(sharedPart(at, tiles[j].first).isEmpty()) << i << " over " << j;
            covered += sharedPart(at, wanted).width() * sharedPart(at, wanted).height();
            for (int y = 0; y < tile.height && !inked; ++y)
                for (int x = 0; x < tile.width; ++x)
                    if (tile.pixels[size_t(y) * tile.stride + 4 * size_t(x)] < 100) {
                        ++inked;
                        break;
                    }
        }
        EXPECT_DOUBLE_EQ(covered, wanted.width() * wanted.height());
        EXPECT_GT(inked, 0) << "no tile holds the page's text";
        if (zoomed) {
            EXPECT_GT(tiles.size(), 1u) << "a zoomed page is more than one tile";
        }
    }
}

TEST_F(PdfViewerTest, BookmarkRestoresPageAndZoomOfItsOrientation) {
    const std::string path = pdf(10);
    open(path);
    viewer->showHoverView();
    ASSERT_TRUE(driver.tapButtonWithTag(20006));
    ASSERT_TRUE(waitForPage(6));
    viewer->findImageViewByIndex(6)->pinchZoom(1.5);
    viewer->actionMethod();
    ASSERT_TRUE(driver.answerAlert(std::string("Add Bookmark")));
    auto record = CommonUtil::getBookMarkByPath(path);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[PDFViewScrollController::kPageIndexKey].integerValue(), 6);
    EXPECT_TRUE((*record)[PDFViewScrollController::kIsPortraitKey].boolValue());
    EXPECT_DOUBLE_EQ((*record)[PDFViewScrollController::kScaleKey].doubleValue(), 1.5);

    open(path, true);
    EXPECT_EQ(viewer->currentIndex(), 6u);
    EXPECT_EQ(viewer->title(), "7/10-book");
    EXPECT_DOUBLE_EQ(viewer->findImageViewByIndex(6)->zoomScale(), 1.5);

    // Opened without the bookmark, or as a copy that keeps none: page 1, and no bookmark action.
    open(path, false);
    EXPECT_EQ(viewer->currentIndex(), 0u);
    open(path, true, false);
    EXPECT_EQ(viewer->currentIndex(), 0u);
    viewer->actionMethod();
    auto sheet = topAlert();
    ASSERT_TRUE(sheet);
    for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) EXPECT_NE(sheet->buttonTitleAtIndex(i), "Add Bookmark");

    // A bookmark beyond the document restores page 1.
    CommonUtil::saveBookMark({{PDFViewScrollController::kPageIndexKey, platform::Value(int64_t(40))}}, path);
    open(path, true);
    EXPECT_EQ(viewer->currentIndex(), 0u);
}

TEST_F(PdfViewerTest, GoToPageClampsTheNumberAndIgnoresAnEmptyField) {
    open(pdf(12));
    const struct {
        const char* typed;
        uint64_t index;
    } cases[] = {{"5", 4}, {"99", 11}, {"0", 0}, {"-3", 0}, {"7", 6}, {"", 6}};
    for (auto& k : cases) {
        viewer->gotoPageAlert();
        ASSERT_TRUE(driver.typeIntoAlert(0, k.typed));
        ASSERT_TRUE(driver.answerAlert(std::string("OK")));
        driver.pump();
        EXPECT_EQ(viewer->currentIndex(), k.index) << k.typed;
        EXPECT_TRUE(waitForPage(k.index)) << k.typed;
    }
}

// A document that counts five pages and holds two: a page poppler looks for and cannot read is shown
// as white paper, once found to be missing, and the pager goes on around it.
TEST_F(PdfViewerTest, APageTheDocumentCannotReadShowsAsWhitePaper) {
    const std::string path = docs + "/short.pdf";
    std::ofstream(path, std::ios::binary) << fixtures::pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
    open(path);
    EXPECT_EQ(viewer->pageCount(), 5u);
    swipeTo(3);
    auto page = viewer->findImageViewByIndex(3);
    ASSERT_TRUE(page);
    EXPECT_NE(page->describeSelf().find("PDFPage 4 of 5 0x0"), std::string::npos) << page->describeSelf();
    EXPECT_EQ(darkPixels(page->imageView()->drawTile({{0, 0}, {64, 64}}, 1.0)), 0);
    swipeTo(1);
    EXPECT_NE(viewer->findImageViewByIndex(1)->describeSelf().find("PDFPage 2 of 5 612x792"), std::string::npos);
}

TEST_F(PdfViewerTest, DocumentsThatCannotBeShownSayWhy) {
    std::ofstream(docs + "/broken.pdf") << "%PDF-1.4 nothing more";
    open(docs + "/broken.pdf");
    EXPECT_EQ(viewer->pageCount(), 1u);
    EXPECT_EQ(viewer->title(), "1/1-broken");
    auto page = viewer->findImageViewByIndex(0);
    ASSERT_TRUE(page);
    EXPECT_NE(page->describeSelf().find("damaged"), std::string::npos) << page->describeSelf();
    EXPECT_EQ(darkPixels(page->imageView()->drawTile({{0, 0}, {64, 64}}, 1.0)), 0);

    // 300 MiB or more is not even read (a sparse file: nothing lands on the disk).
    const std::string big = docs + "/big.pdf";
    std::filesystem::resize_file((std::ofstream(big), big), UPDFDocument::kMaxFileSize);
    EXPECT_EQ(UPDFDocument(big, "").failure(), UPDFDocument::Failure::TooLarge);
    open(big);
    EXPECT_NE(viewer->findImageViewByIndex(0)->describeSelf().find("too large"), std::string::npos);
    std::filesystem::remove(big);

    if (!fixtures::haveQpdf()) PZ_TOOL_CANNOT_RUN("qpdf is not installed");
    ASSERT_TRUE(fixtures::encryptPdf(pdf(3, "plain.pdf"), docs + "/locked.pdf", "secret"));
    open(docs + "/locked.pdf");
    page = viewer->findImageViewByIndex(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(viewer->pdfDocument()->failure(), UPDFDocument::Failure::Locked);
    EXPECT_NE(page->describeSelf().find("protected by a password"), std::string::npos) << page->describeSelf();
}
