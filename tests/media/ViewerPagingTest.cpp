// ViewerPagingTest.cpp — the picture viewer's paging on its own, in front of a stand-in screen that
// keeps the number of entries and serves the pages' requests at once (as the picture loader does
// later), with real pages in a real paging view moved as a finger moves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "StandInPageDelegate.h"
#include "UITestEnvironment.h"
#include "media/ViewerPaging.h"
#include "platform/graphics/Color.h"

namespace {

// The stand-in is the paging's screen and, as the viewer, the delegate of its pages.
struct PagingStandInScreen : ViewerPaging::Screen, StandInPageDelegate {
    // ---- ViewerPaging::Screen ----
    std::shared_ptr<void> owner() override { return alive; }
    uint64_t entryCount() const override { return count; }
    platform::Size pageSize() const override { return size; }
    std::optional<uint64_t> startEntry() const override { return start; }
    std::weak_ptr<ImageScrollViewProtocol> pageDelegate() override { return self; }
    void requestPicture(const std::shared_ptr<ImageScrollView>& page, uint64_t index, const platform::Image& image,
                        platform::Size original) override {
        requests.push_back({page, index, bool(image)});
        page->setImageIndex(index);
        page->displayImage(image ? image : platform::Image::filled(8, 8, platform::Color::whiteColor()), index,
                           image ? original : platform::Size{8, 8});
    }
    bool isShowRunning() const override { return showRunning; }
    void entryShown() override { ++shown; }

    // ---- ImageScrollViewProtocol: what a page asks ----
    platform::Size currentScreen() const override { return size; }
    std::string captionForIndex(uint64_t index) const override { return "entry " + std::to_string(index); }
    bool isAutoPlay() const override { return showRunning; }

    struct Asked {
        std::shared_ptr<ImageScrollView> page;
        uint64_t index;
        bool inHand;
    };
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::weak_ptr<ImageScrollViewProtocol> self;
    uint64_t count = 10;
    std::optional<uint64_t> start;
    platform::Size size{320, 480};
    bool showRunning = false;
    int shown = 0;
    std::vector<Asked> requests;
};

class ViewerPagingTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        screen->self = screen;
        paging.build(parent);
        paging.resetScrollViewFrameAndSize();
    }
    // Opens at `start` of `count` entries.
    void open(uint64_t count, uint64_t start) {
        screen->count = count;
        screen->start = start;
        paging.resetScrollViewFrameAndSize();
        paging.loadImages();
    }
    // A finger leaves the paging view on `index`.
    void pageTo(uint64_t index) { paging.scrollView()->setContentOffset(paging.frameForPageAtIndex(index).origin); }
    // The entries the pages show, in order, and whether a page without one is left in the view.
    std::vector<uint64_t> shownEntries() const {
        std::vector<uint64_t> out;
        for (auto& page : paging.imageViews())
            if (page && page->imageIndex() != kNoImageIndex) out.push_back(page->imageIndex());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool aPageWithoutEntryIsInTheView() const {
        for (auto& sub : paging.scrollView()->subviews())
            if (auto page = std::dynamic_pointer_cast<ImageScrollView>(sub);
                page && page->imageIndex() == kNoImageIndex)
                return true;
        return false;
    }

    std::shared_ptr<PagingStandInScreen> screen = std::make_shared<PagingStandInScreen>();
    std::shared_ptr<platform::ui::View> parent = platform::ui::View::create({{0, 0}, {320, 480}});
    ViewerPaging paging{*screen};
};

}  // namespace

TEST_F(ViewerPagingTest, ThreePagesAreLaidAroundTheEntryAndReusedAsTheFingerPages) {
    open(10, 5);
    EXPECT_EQ(paging.currentIndex(), 5u);
    EXPECT_EQ(shownEntries(), (std::vector<uint64_t>{4, 5, 6}));
    EXPECT_EQ(paging.scrollView()->contentOffset(), paging.frameForPageAtIndex(5).origin);
    EXPECT_EQ(paging.scrollView()->contentSize().width, 10 * (320 + ViewerPaging::kPageGap));
    EXPECT_GE(screen->shown, 1) << "the title and toolbar follow";
    auto five = paging.findImageViewByIndex(5), six = paging.findImageViewByIndex(6);
    auto four = paging.findImageViewByIndex(4);
    screen->requests.clear();

    pageTo(6);
    EXPECT_EQ(paging.currentIndex(), 6u);
    EXPECT_EQ(shownEntries(), (std::vector<uint64_t>{5, 6, 7}));
    EXPECT_EQ(paging.findImageViewByIndex(7), four) << "the page left behind takes the next entry";
    EXPECT_EQ(paging.findImageViewByIndex(5), five);
    EXPECT_EQ(paging.findImageViewByIndex(6), six);
    ASSERT_EQ(screen->requests.size(), 1u) << "the pages keeping their entries are not read again";
    EXPECT_EQ(screen->requests[0].index, 7u);
    EXPECT_EQ(four->frame().origin, paging.frameForPageAtIndex(7).origin);

    // Back past the start: the pages follow the other way, the picture in hand moves with them.
    pageTo(5);
    pageTo(4);
    EXPECT_EQ(shownEntries(), (std::vector<uint64_t>{3, 4, 5}));

    // Once the screen has gone, the paging view reaches nothing.
    screen->alive.reset();
    const auto before = screen->requests.size();
    pageTo(8);
    EXPECT_EQ(paging.currentIndex(), 4u);
    EXPECT_EQ(screen->requests.size(), before);
}

TEST_F(ViewerPagingTest, AShortenedListIsLaidAnewWithoutAPageThatShowsNothing) {
    struct Case {
        const char* what;
        uint64_t count;
        uint64_t start;
        uint64_t removed;
        uint64_t current;
        std::vector<uint64_t> shown;
    };
    const Case cases[] = {
        {"the middle of three", 3, 1, 1, 1, {0, 1}}, {"the first of three", 3, 0, 0, 0, {0, 1}},
        {"the last of three", 3, 2, 2, 1, {0, 1}},   {"the first of two", 2, 0, 0, 0, {0}},
        {"the last of two", 2, 1, 1, 0, {0}},        {"the middle of five", 5, 2, 2, 2, {1, 2, 3}},
        {"the last of four", 4, 3, 3, 2, {0, 1, 2}}, {"one before the entry on screen", 5, 3, 1, 2, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No pages left from the case before.
        screen->count = 0;
        paging.putAway();
        paging.bringBack();
        open(c.count, c.start);
        ASSERT_EQ(paging.currentIndex(), c.start);
        screen->count = c.count - 1;
        paging.entryRemoved(c.removed);
        EXPECT_EQ(paging.currentIndex(), c.current);
        EXPECT_EQ(shownEntries(), c.shown);
        EXPECT_FALSE(aPageWithoutEntryIsInTheView());
        auto page = paging.findImageViewByIndex(c.current);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->frame().origin, paging.scrollView()->contentOffset()) << "the entry on screen is in view";
        EXPECT_EQ(paging.scrollView()->contentSize().width, double(c.count - 1) * (320 + ViewerPaging::kPageGap));
    }
}

TEST_F(ViewerPagingTest, RewindAndForwardStopAtTheEndsAndLeaveARunningShowAlone) {
    open(3, 0);
    const int shownAtStart = screen->shown;
    paging.rewind();
    EXPECT_EQ(paging.currentIndex(), 0u);
    EXPECT_EQ(screen->shown, shownAtStart + 1) << "the toolbar is told all the same";
    paging.forward();
    paging.forward();
    EXPECT_EQ(paging.currentIndex(), 2u);
    paging.forward();
    EXPECT_EQ(paging.currentIndex(), 2u);

    screen->showRunning = true;
    paging.rewind();
    EXPECT_EQ(paging.currentIndex(), 2u);
    // While the show runs the paging view moving only moves the entry on screen: the pages stay.
    screen->requests.clear();
    pageTo(0);
    EXPECT_EQ(paging.currentIndex(), 0u);
    EXPECT_TRUE(screen->requests.empty());
}

TEST_F(ViewerPagingTest, ARotationKeepsThePlaceInThePageOnScreen) {
    open(5, 3);
    paging.willRotate();
    screen->size = {480, 320};
    paging.didRotate();
    EXPECT_EQ(paging.currentIndex(), 3u) << "the moves of the rotation do not page";
    EXPECT_EQ(paging.scrollView()->frame().size, (platform::Size{480 + ViewerPaging::kPageGap, 320}));
    EXPECT_EQ(paging.scrollView()->contentOffset().x, 3 * (480 + ViewerPaging::kPageGap));
    for (uint64_t i : {2, 3, 4}) {
        auto page = paging.findImageViewByIndex(i);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->frame(), paging.frameForPageAtIndex(i));
        EXPECT_EQ(page->frame().size, (platform::Size{480, 320}));
    }
}
