// ScrollViewTest.cpp — scroll views worked by fingers through the driver: dragging along the axes
// that scroll, paging (nearest page, flicks, never more than one page), pinch zoom within the
// limits around the fingers, zoom to a rectangle, a zoomed page dragged past its edge turning the
// paging view's page, and rows swiped to their Delete button (only where the list deletes them).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Turns the delegate calls of one scroll view into a list of words, so a test can compare their
// order in one go. It also supplies the view that a pinch may scale.
struct Watcher : ScrollViewDelegate {
    // Null until a test sets it, and null means that there is nothing to zoom.
    std::shared_ptr<View> zooming;
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        // The word records whether the view still has to move after the lift; "settled" should
        // then follow.
        calls.push_back(decelerate ? "end+settle" : "end");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("settled"); }
    void scrollViewDidZoom(ScrollView&) override {
        // Merges a run of zoom calls into one entry, so the list does not depend on how many steps
        // a pinch takes.
        if (calls.empty() || calls.back() != "zoom") calls.push_back("zoom");
    }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zooming; }
};

struct ScrollViewTest : UITestEnvironment {
    std::shared_ptr<Window> window = Window::create(Rect{0, 0, 320, 480});
    std::shared_ptr<ScrollView> scroll = ScrollView::create({0, 0, 320, 400});
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    // Has to stay below window: members are initialised in the order of their declaration, and the
    // driver is built from the window.
    Driver driver{window};

    void SetUp() override {
        UITestEnvironment::SetUp();
        window->addSubview(scroll);
        scroll->setDelegate(watcher);
    }
};

}  // namespace

// Each case sets an offset, drags by an amount and checks where the content stops. The calls to
// the delegate and the switch that turns scrolling off come after the table.
TEST_F(ScrollViewTest, DragsMoveTheContentAlongTheAxesThatScroll) {
    // 1200 points of content in a view 400 high leave offsets from 0 to 800. The width equals the
    // view's, so there is nothing to scroll sideways.
    scroll->setContentSize({320, 1200});
    struct Case {
        const char* what;
        // by is the way of the finger, and the offset moves against it: from 0, a drag of -150
        // ends at 150.
        Point start, by, expected;
    };
    // The limits in numbers: 100 - 300 would be -200 and is held at 0; 700 + 300 would be 1000 and
    // is held at 800. The slanted drag gives 100 + 60 = 160 downwards and drops its 40 sideways.
    const Case cases[] = {
        {"up by 150: the content follows the finger", {0, 0}, {0, -150}, {0, 150}},
        {"down past the top: held at the top", {0, 100}, {0, 300}, {0, 0}},
        {"up past the end: held at the end", {0, 700}, {0, -300}, {0, 800}},
        {"a slanted drag moves only the axis that scrolls", {0, 100}, {-40, -60}, {0, 160}},
        {"sideways: this content does not scroll that way", {0, 100}, {-150, 0}, {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->setContentOffset(c.start);
        ASSERT_TRUE(driver.pan(scroll, c.by));
        EXPECT_EQ(scroll->contentOffset(), c.expected);
        EXPECT_FALSE(scroll->isDragging());
    }
    watcher->calls.clear();
    scroll->setContentOffset({0, 0});
    driver.pan(scroll, {0, -50});
    // There is no "settled", as without paging a slow drag stays where the finger left it.
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"begin", "end"}));
    scroll->setScrollEnabled(false);
    driver.pan(scroll, {0, -50});
    // The 50 is left from the drag before; the second drag must add nothing to it.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 50})) << "scrolling switched off";
}

TEST_F(ScrollViewTest, PagingSnapsToANeighbouringPage) {
    // Four pages as wide as the view, so page n rests at offset n * 320 and the last one at 960.
    scroll->setContentSize({320 * 4, 400});
    scroll->setPagingEnabled(true);
    struct Case {
        const char* what;
        double startPage;
        bool quick;  // a swipe rather than a slow drag
        // The finger's way in points for a slow drag. For a quick stroke only its sign counts, as
        // it picks the direction of the swipe.
        double dx;
        double expectedPage;
    };
    // Slow drags go to the nearest page: from page 1, 320 + 100 = 420 is 1.31 pages and falls back
    // to 1, while 320 + 200 = 520 is 1.63 and goes on to 2. The long drag reaches 600, or 1.88
    // pages, where the nearest would be 2, but it stops at 1, one page from its start.
    const Case cases[] = {
        {"a short slow drag falls back", 1, false, -100, 1},
        {"a slow drag past half a page goes on", 1, false, -200, 2},
        {"a slow drag back past half a page", 2, false, 200, 1},
        {"a quick stroke left: the next page", 1, true, -1, 2},
        {"a quick stroke right: the page before", 2, true, 1, 1},
        {"a quick stroke right on the first page stays", 0, true, 1, 0},
        {"a quick stroke left on the last page stays", 3, true, -1, 3},
        {"a long drag moves one page at most", 0, false, -300 * 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->setContentOffset({c.startPage * 320, 0});
        if (c.quick) ASSERT_TRUE(driver.swipe(scroll, c.dx < 0 ? SwipeLeft : SwipeRight));
        else ASSERT_TRUE(driver.pan(scroll, {c.dx, 0}));
        EXPECT_EQ(scroll->contentOffset(), (Point{c.expectedPage * 320, 0}));
        EXPECT_EQ(scroll->currentPage().x, c.expectedPage);
    }
    watcher->calls.clear();
    scroll->setContentOffset({320, 0});
    driver.pan(scroll, {-200, 0});
    // The lift comes at 520, between two pages, so the view has to settle, and it has done so by
    // the time the driver returns.
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"begin", "end+settle", "settled"}));
}

// The steps build on each other: each pinch starts from the scale the one before it left, so their
// order matters.
TEST_F(ScrollViewTest, PinchZoomsWithinTheLimitsAroundTheFingers) {
    auto image = View::create({0, 0, 320, 400});
    scroll->addSubview(image);
    scroll->setContentSize({320, 400});
    scroll->setZoomLimits(1, 4);

    // The driver answers true although the scale stays at 1, so its answer says nothing about a
    // zoom. The scale has to be checked separately.
    ASSERT_TRUE(driver.pinch(scroll, 2));
    EXPECT_EQ(scroll->zoomScale(), 1) << "no view for zooming: the pinch is left alone";

    watcher->zooming = image;
    ASSERT_TRUE(driver.pinch(scroll, 2));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(image->frame(), Rect(0, 0, 640, 800));
    EXPECT_EQ(scroll->contentSize(), (Size{640, 800}));
    // The middle of the view, (160,200), lies at (320,400) once the content is doubled. Taking off
    // half the view gives the offset (160,200).
    EXPECT_EQ(scroll->contentOffset(), (Point{160, 200})) << "the middle stays under the fingers";
    EXPECT_FALSE(scroll->isZooming());
    EXPECT_NE(std::find(watcher->calls.begin(), watcher->calls.end(), "zoom"), watcher->calls.end());

    // 2 * 5 would be 10 and is held at 4. The next pinch starts from there: 4 * 0.1 would be 0.4
    // and is held at 1.
    ASSERT_TRUE(driver.pinch(scroll, 5));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4) << "held at the maximum";
    ASSERT_TRUE(driver.pinch(scroll, 0.1));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1) << "held at the minimum";
    EXPECT_EQ(image->frame(), Rect(0, 0, 320, 400));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

    // Zoomed in, one finger drags the enlarged content.
    ASSERT_TRUE(driver.pinch(scroll, 2));
    const Point before = scroll->contentOffset();
    ASSERT_TRUE(driver.pan(scroll, {-100, -100}));
    // At scale 2 the offsets run to (320,400), so (160,200) plus 100 each way stays inside the
    // limits and the whole drag shows.
    EXPECT_EQ(scroll->contentOffset(), (Point{before.x + 100, before.y + 100}));

    // Equal limits leave no room to zoom, even though a view for zooming is still set.
    scroll->setZoomLimits(1, 1);
    scroll->setZoomScale(1);
    ASSERT_TRUE(driver.pinch(scroll, 2));
    EXPECT_EQ(scroll->zoomScale(), 1) << "limits that allow no zoom";
}

// The cases run on from one another without a reset, so the second starts at scale 2 with a
// rectangle still given in the picture's unscaled points.
TEST_F(ScrollViewTest, ZoomToARectangleCentresIt) {
    auto image = View::create({0, 0, 320, 400});
    scroll->addSubview(image);
    scroll->setContentSize({320, 400});
    scroll->setZoomLimits(1, 3);
    watcher->zooming = image;
    struct Case {
        const char* what;
        Rect rect;
        double scale;
        Point offset;
    };
    // The scale is the view's size over the rectangle's: 320 / 160 = 2. The offset is the scaled
    // centre less half the view: (160,200) * 2 - (160,200) = (160,200). The tiny rectangle would
    // need 320 / 20 = 16 and gets the maximum of 3, so its offset is (480,600) - (160,200) =
    // (320,400).
    const Case cases[] = {
        {"a quarter in the middle: twice the size, centred", {80, 100, 160, 200}, 2, {160, 200}},
        {"a corner: held within the content", {0, 0, 160, 200}, 2, {0, 0}},
        {"a tiny rectangle: the maximum", {150, 190, 20, 20}, 3, {320, 400}},
        {"the whole picture: back to the minimum", {0, 0, 320, 400}, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->zoomToRect(c.rect, true);
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), c.scale);
        EXPECT_EQ(scroll->contentOffset(), c.offset);
    }
}

// A paging view of three pages whose middle page zooms: a drag the zoomed page cannot follow any
// further moves the paging view on, and the page turns when the finger lifts, as nested scroll
// views do.
TEST_F(ScrollViewTest, AZoomedPageDraggedPastItsEdgeTurnsThePage) {
    scroll->setPagingEnabled(true);
    scroll->setContentSize({320 * 3, 400});
    // Placed at x = 320, it fills the middle page of the three and shows when the paging view's
    // offset is 320.
    auto page = ScrollView::create({320, 0, 320, 400});
    auto picture = View::create({0, 0, 320, 400});
    // The inner view gets a watcher of its own, so the fixture's watcher hears the paging view
    // alone.
    auto zooming = std::make_shared<Watcher>();
    zooming->zooming = picture;
    page->setDelegate(zooming);
    page->addSubview(picture);
    page->setContentSize({320, 400});
    page->setZoomLimits(1, 4);
    scroll->addSubview(page);

    // One finger through `path` (points of the window), a tenth of a second a step.
    auto dragThrough = [&](const std::vector<Point>& path) {
        // The later events pass on the view found in this event's touch after it was sent, so the
        // event has to outlive the whole drag.
        Event down{{Touch{TouchPhase::Began, 1, path.front(), {}}}};
        window->sendEvent(down);
        for (size_t i = 1; i < path.size(); ++i) {
            // Time has to pass between the points, as the speed of the finger helps to decide
            // whether the page turns.
            driver.advance(0.1);
            Event move{{Touch{TouchPhase::Moved, 1, path[i], down.touches[0].view}}};
            window->sendEvent(move);
        }
        Event up{{Touch{TouchPhase::Ended, 1, path.back(), down.touches[0].view}}};
        window->sendEvent(up);
    };
    struct Case {
        const char* what;
        double zoom;
        Point pageAt;  // the zoomed page's offset before the drag
        // Held as a function because the cases move in different ways: by swipe, by pan or along a
        // path. It runs only after the loop has set up both views.
        std::function<void()> drag;
        double pageX;      // the zoomed page's offset after it
        double shownPage;  // the paging view's page after it
    };
    // At zoom 2 the page's content is 640 wide, so its offset stops at 320. The slow drag of 400
    // from 160 uses 160 to get there and hands on 240, which is 0.75 of a page, so the next page
    // shows. The path goes 250 left, to 410 or 90 past the edge, then 120 back: 410 - 120 = 290,
    // inside the zoomed page again, and the paging view stays.
    const Case cases[] = {
        {"a quick stroke to the zoomed page's right edge and on: the next page",
         2,
         {160, 200},
         [&] { driver.swipe(page, SwipeLeft); },
         320,
         2},
        {"from its left edge, a quick stroke right: the page before",
         2,
         {0, 200},
         [&] { driver.swipe(page, SwipeRight); },
         0,
         0},
        {"a slow drag within the zoomed page moves the picture only",
         2,
         {160, 200},
         [&] {
             driver.pan(page, {-100, 0});
         },
         260,
         1},
        {"a slow drag far past the edge: the next page",
         2,
         {160, 200},
         [&] {
             driver.pan(page, {-400, 0});
         },
         320,
         2},
        {"past the edge and back, lifted moving back: the page stays",
         2,
         {160, 200},
         [&] {
             dragThrough({{250, 200}, {100, 200}, {0, 200}, {60, 200}, {120, 200}});
         },
         290,
         1},
        {"not zoomed, the page itself is dragged", 1, {0, 0}, [&] { driver.swipe(page, SwipeLeft); }, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->setContentOffset({320, 0});
        // The scale goes first, because an offset such as (160,200) lies within the content only
        // once it is enlarged.
        page->setZoomScale(c.zoom);
        page->setContentOffset(c.pageAt);
        // Cleared after the views are set up, so the list holds what the drag itself caused.
        watcher->calls.clear();
        c.drag();
        EXPECT_EQ(page->contentOffset().x, c.pageX);
        EXPECT_EQ(scroll->contentOffset(), (Point{c.shownPage * 320, 0}));
        EXPECT_FALSE(scroll->isDragging());
        EXPECT_FALSE(page->isDragging());
        // The calls are checked only where the page turned. For a drag that leaves the page in
        // place, nothing is claimed about what the paging view reports.
        if (c.shownPage != 1) {
            EXPECT_EQ(watcher->calls, (std::vector<std::string>{"begin", "end+settle", "settled"}))
                << "the paging view hears of the drag it took as of its own";
        }
    }
}

namespace {
// Both data source and delegate over one list of names, so deleting a row changes the very data
// that the table reads on its next reload.
struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> names;
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return int64_t(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        cell->textLabel()->setText(names[size_t(ip.row)]);
        return cell;
    }
    void commitEditingStyle(TableView& t, CellEditingStyle, const IndexPath& ip) override {
        // The name goes before the reload, as the table then asks for the number of rows again and
        // has to get the new one.
        names.erase(names.begin() + ip.row);
        t.reloadData();
    }
    bool commits = true;  // false: a list whose rows keep the default editing answers but delete nothing
    bool commitsEditingStyle(TableView&) override { return commits; }
};
}  // namespace

TEST_F(ScrollViewTest, RowsAreSwipedToTheirDeleteButtonWhileVerticalDragsScroll) {
    auto rows = std::make_shared<Rows>();
    // Thirty rows are meant to be more than the table can show at once, as the upward stroke
    // further down needs room to scroll.
    for (int i = 0; i < 30; ++i) rows->names.push_back("Row " + std::to_string(i));
    auto table = TableView::create({0, 0, 320, 440});
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->reloadData();

    // A swipe left shows the Delete button of the row it crossed; a swipe right hides it.
    auto cell = table->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(driver.swipe(cell, SwipeLeft));
    EXPECT_EQ(table->deleteConfirmationRow(), (IndexPath{0, 2}));
    // The button has to be hidden before the next step, so that swipeToDelete starts from a row at
    // rest.
    ASSERT_TRUE(driver.swipe(cell, SwipeRight));
    EXPECT_FALSE(table->deleteConfirmationRow());

    // The driver's swipe to delete is that swipe and a tap on the button.
    ASSERT_TRUE(driver.swipeToDelete(0, 2));
    EXPECT_EQ(rows->names.size(), 29u);
    // With "Row 2" gone the names move up, so index 2 now holds "Row 3". This proves that the
    // right row went, which the count alone would not.
    EXPECT_EQ(rows->names[2], "Row 3");

    // A vertical stroke scrolls the list and shows no Delete button.
    ASSERT_TRUE(driver.swipe(table->cellForRowAtIndexPath({0, 5}), SwipeUp));
    // The finger goes up, so the offset grows. The stroke started on a cell, and the table still
    // took it as a scroll.
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_FALSE(table->deleteConfirmationRow());

    // While editing a swipe deletes nothing.
    table->setEditing(true);
    // The driver reports failure, and the count below confirms that no row was lost.
    EXPECT_FALSE(driver.swipeToDelete(0, 8));
    EXPECT_EQ(rows->names.size(), 29u);
}

// Tries the finger's swipe, the table's own swipeToDelete and the driver's full deletion on the
// same list, and expects all three to follow commits.
TEST_F(ScrollViewTest, ASwipeOffersDeleteOnlyWhereTheListDeletesRows) {
    struct Case {
        const char* what;
        bool commits;
    };
    const Case cases[] = {
        {"a list that deletes its rows", true},
        {"a list that deletes nothing (all defaults of editing left as they are)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = std::make_shared<Rows>();
        rows->names = {"Row 0", "Row 1", "Row 2"};
        // Set before the table gets its delegate, so the table cannot have seen another answer.
        rows->commits = c.commits;
        auto table = TableView::create({0, 0, 320, 440});
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        table->reloadData();

        ASSERT_TRUE(driver.swipe(table->cellForRowAtIndexPath({0, 1}), SwipeLeft));
        EXPECT_EQ(table->deleteConfirmationRow().has_value(), c.commits);
        // Looks for the button in the table's text description as well, so the recorded row and
        // what is shown have to agree.
        EXPECT_EQ(table->description().find("Button \"Delete\"") != std::string::npos, c.commits)
            << table->description();
        EXPECT_EQ(table->swipeToDelete({0, 2}), c.commits) << "the programmatic swipe answers alike";
        // Takes back the swipe on row 2, so the deletion of row 0 starts with no button open.
        table->cancelSwipe();

        EXPECT_EQ(driver.swipeToDelete(0, 0), c.commits);
        // The list that deletes goes from three names to two; the other keeps all three.
        EXPECT_EQ(rows->names.size(), c.commits ? 2u : 3u);
        // The window is shared by both cases, so the old table has to go before the next one is
        // laid in the same place.
        table->removeFromSuperview();
    }
}
