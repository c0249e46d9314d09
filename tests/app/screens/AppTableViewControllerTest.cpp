// AppTableViewControllerTest.cpp — the list layer: the table above the background picture and its
// colours, the section index while rows are edited, editing ended when the screen leaves its stack,
// and background changes re-applying the colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "app/screens/AppTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/TableViewCell.h"

using namespace platform;
using namespace platform::ui;

namespace {
// A list of letters with a section index; the picture can be switched off.
struct Letters : AppTableViewController {
    // Read each time the background is asked for, so a test can flip it on a loaded screen and
    // post the change notification to see the effect.
    bool picture = true;
    // Has to be set before the view loads, because it decides the style the table is created with.
    bool grouped = false;
    void setDefaultTableViewStyle() override {
        if (grouped) setTableViewStyle(kTableStyleGrouped);
    }
    // An empty ImageRef means there is no picture. The system-background mark is set in both
    // cases, so it does not tell whether a picture exists.
    ImageRef getBackgroundImage() override {
        setIsSystemBackground(true);
        return picture ? ImageRef::named("Background.png") : ImageRef{};
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 3; }
    // The cell is given a white background here, yet the colour test expects to find it clear,
    // which shows that the list layer overrides what the data source set.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "Cell");
        cell->textLabel()->setText(std::string(1, char('A' + ip.row)));
        cell->setBackgroundColor(Color::whiteColor());
        return cell;
    }
    // Gives the table an index to show or hide. The three titles are independent of the sections,
    // which are not overridden here.
    std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return {"A", "B", "C"}; }
    // Rows offer their Delete button to a swipe (the letters themselves stay).
    void commitEditingStyle(TableView&, CellEditingStyle, const IndexPath&) override {}
    bool commitsEditingStyle(TableView&) override { return true; }
};

struct AppTableViewControllerTest : UITestEnvironment {
    // The two flags go in before view() builds the table, and the data is loaded last so that
    // cells can be asked for at once.
    std::shared_ptr<Letters> make(bool picture, bool grouped) {
        auto s = std::make_shared<Letters>();
        s->picture = picture;
        s->grouped = grouped;
        s->view();
        s->tableView()->reloadData();
        return s;
    }
};
}  // namespace

TEST_F(AppTableViewControllerTest, TableSitsAboveThePictureWithColoursByStyle) {
    // Taken from a fresh grouped table instead of a fixed value, so the expectation follows the
    // platform's own colour.
    const Color grouped = TableView::create({}, TableViewStyle::Grouped)->backgroundColor();
    struct Case {
        const char* what;
        bool picture, grouped;
        Color colour;
    };
    const Case cases[] = {
        {"plain over a picture: clear", true, false, Color::clearColor()},
        {"plain without a picture: white", false, false, Color::whiteColor()},
        {"grouped over a picture keeps the platform's colour", true, true, grouped},
        {"grouped without a picture keeps the platform's colour", false, true, grouped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = make(c.picture, c.grouped);
        auto& subs = s->view()->subviews();
        // Subviews are ordered from bottom to top, so index 0 is the picture and index 1 the table
        // above it. The size check is fatal because the next lines index into the list. The
        // picture view is there even when it has no picture to show.
        ASSERT_EQ(subs.size(), 2u);
        EXPECT_EQ(subs[0], s->imageView());
        EXPECT_EQ(subs[1], s->tableView());
        EXPECT_EQ(s->tableView()->frame(), s->view()->bounds());
        EXPECT_EQ(s->tableView()->autoresizingMask(), uint32_t(FlexibleAll));
        EXPECT_EQ(s->tableView()->style(), c.grouped ? TableViewStyle::Grouped : TableViewStyle::Plain);
        EXPECT_EQ(s->tableView()->backgroundColor(), c.colour);
        EXPECT_EQ(s->tableView()->dataSource(), s);
        auto cell = s->tableView()->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->backgroundColor(), Color::clearColor()) << "cells shown on a clear background";
    }
}

TEST_F(AppTableViewControllerTest, BaseTableHasOneEmptySection) {
    // Without a subclass the screen still answers as its own data source, with one section and no
    // rows.
    auto s = AppTableViewController::instance();
    s->view();
    s->tableView()->reloadData();
    EXPECT_EQ(s->tableView()->numberOfSections(), 1);
    EXPECT_EQ(s->tableView()->totalRows(), 0);
}

TEST_F(AppTableViewControllerTest, SectionIndexHidesWhileRowsAreEdited) {
    auto s = make(true, false);
    s->inEditMode(false);
    EXPECT_TRUE(s->tableView()->isSectionIndexShown());
    // Swiping a single row and switching the whole screen to editing are two separate ways in.
    // Both must hide the index, and leaving either must bring it back.
    ASSERT_TRUE(s->tableView()->swipeToDelete({0, 1}));
    EXPECT_FALSE(s->tableView()->isSectionIndexShown()) << "hidden while the row is swiped";
    s->tableView()->cancelSwipe();
    EXPECT_TRUE(s->tableView()->isSectionIndexShown());

    s->setEditing(true, false);
    EXPECT_FALSE(s->tableView()->isSectionIndexShown());
    s->setEditing(false, false);
    EXPECT_TRUE(s->tableView()->isSectionIndexShown());
}

TEST_F(AppTableViewControllerTest, LeavingTheStackWhileEditingEndsTheEditing) {
    auto window = Window::create(Rect{0, 0, 320, 480});
    auto root = AppTableViewController::instance();
    auto nav = NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    // The test keeps its own pointer, so the list is still alive to be asked about its table after
    // it has been popped.
    auto list = std::make_shared<Letters>();
    nav->pushViewController(list, false);
    // Editing is switched on at the table itself, not through the screen's setEditing, and must
    // still be ended when the screen leaves.
    list->tableView()->setEditing(true);
    nav->pushViewController(AppTableViewController::instance(), false);
    EXPECT_TRUE(list->tableView()->isEditing()) << "covered by a push, still in the stack";
    // The stack is root, list, cover. The first pop removes the cover and shows the list again;
    // the second removes the list, and that is the step that ends the editing.
    nav->popViewController(false);
    nav->popViewController(false);
    EXPECT_FALSE(list->tableView()->isEditing());
}

TEST_F(AppTableViewControllerTest, BackgroundChangeReappliesTheTableColours) {
    // A plain table is needed here, since a grouped one keeps its colour with or without a
    // picture.
    auto s = make(false, false);
    EXPECT_EQ(s->tableView()->backgroundColor(), Color::whiteColor());
    s->picture = true;
    // Posted from the main thread, and the colour is read straight afterwards without running the
    // loop, so the change must be applied during delivery.
    NotificationCenter::defaultCenter().postNotification(AppOtherUIViewController::kBackgroundChangeNotification);
    EXPECT_TRUE(s->isExistsBackgroundImage());
    EXPECT_EQ(s->tableView()->backgroundColor(), Color::clearColor()) << "clear once a picture appears";
    s->picture = false;
    NotificationCenter::defaultCenter().postNotification(AppOtherUIViewController::kBackgroundChangeNotification);
    EXPECT_EQ(s->tableView()->backgroundColor(), Color::whiteColor()) << "white when it goes";
}
