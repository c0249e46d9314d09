// TableViewTest.cpp — rows from a data source, cell reuse, selection, swipe to delete, editing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/views/TableView.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Checks a table view against a double that is data source and delegate at once. Rows come from a
// nested vector, one inner vector for each section, and delegate calls are logged as text such as
// "select 0.1". Each test builds its own double and table, reloads, acts on the table by taps,
// scrolls or swipes, then compares the log, the cells or the text dump. Committing a delete edits
// the vector as well, so later answers come from the changed rows.
struct Screen : TableViewDataSource, TableViewDelegate {
    std::vector<std::vector<std::string>> rows{{"a", "b", "c"}, {"d"}};
    std::vector<std::string> log;
    // Counts cells built because the queue had none to give, so a total below the number of rows
    // shown proves reuse.
    int made = 0;
    int64_t numberOfSectionsInTableView(TableView&) override { return int64_t(rows.size()); }
    int64_t numberOfRowsInSection(TableView&, int64_t s) override { return int64_t(rows[size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = TableViewCell::create(CellStyle::Value1, "Cell");
            ++made;
        }
        // Set on every call, not just on creation: a reused cell would otherwise keep the text of
        // the row it showed before.
        cell->textLabel()->setText(rows[size_t(ip.section)][size_t(ip.row)]);
        cell->detailTextLabel()->setText(ip.toString());
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int64_t s) override {
        // Section 1 answers nullopt and gets no header, which is why "d" follows "c" directly in
        // the dump.
        return s == 0 ? std::optional<std::string>("Letters") : std::nullopt;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { log.push_back("select " + ip.toString()); }
    void didDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("deselect " + ip.toString());
    }
    void commitEditingStyle(TableView& t, CellEditingStyle style, const IndexPath& ip) override {
        log.push_back((style == CellEditingStyle::Delete ? "delete " : "insert ") + ip.toString());
        // The row leaves the vector before the table is told, so the counts this object answers
        // already fit the table without it.
        if (style == CellEditingStyle::Delete)
            rows[size_t(ip.section)].erase(rows[size_t(ip.section)].begin() + ip.row);
        t.deleteRowsAtIndexPaths({ip});
    }
    bool commitsEditingStyle(TableView&) override { return true; }
    void willBeginEditingRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("begin " + ip.toString());
    }
    void didEndEditingRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("end " + ip.toString());
    }
};
}  // namespace

TEST(TableViewTest, ReadsRowsAsText) {
    auto screen = std::make_shared<Screen>();
    auto table = TableView::create({0, 0, 320, 480});
    table->setDataSource(screen);
    table->setDelegate(screen);
    table->reloadData();
    EXPECT_EQ(table->description(),
              "Table\n"
              "  Section \"Letters\"\n"
              "  Cell \"a\" | \"0.0\"\n"
              "  Cell \"b\" | \"0.1\"\n"
              "  Cell \"c\" | \"0.2\"\n"
              "  Cell \"d\" | \"1.0\"\n");
}

TEST(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused) {
    auto screen = std::make_shared<Screen>();
    screen->rows = {std::vector<std::string>(100, "row")};
    auto table = TableView::create({0, 0, 320, 440});  // ten rows of 44 points
    table->setDataSource(screen);
    table->reloadData();
    // The header takes 22 of the 440 points. The 418 left show nine whole rows and half of the
    // tenth, hence 10.
    EXPECT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 50}), nullptr);
    // Row 50 starts at 22 + 50 * 44 = 2222, so the view ends at 2662, the end of row 59: ten rows
    // again.
    table->scrollToRowAtIndexPath({0, 50}, ScrollPosition::Top, false);
    EXPECT_NE(table->cellForRowAtIndexPath({0, 50}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(screen->made, 10) << "scrolled-in rows reuse the cells that left";
    // Row 99 at the top would need offset 4378, but the content is 4422 high, so the offset stops
    // at 3982.
    table->scrollToRowAtIndexPath({0, 99}, ScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 22 + 100 * 44 - 440) << "header and rows, never past the end";
}

TEST(TableViewTest, SelectionSingleMultipleAndRedirected) {
    auto screen = std::make_shared<Screen>();
    auto table = TableView::create({0, 0, 320, 480});
    table->setDataSource(screen);
    table->setDelegate(screen);
    table->reloadData();
    table->tapRow({0, 0});
    table->tapRow({0, 1});
    // With single selection the old row is given up before the new one is announced.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"select 0.0", "deselect 0.0", "select 0.1"}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    screen->log.clear();
    table->setAllowsMultipleSelection(true);
    table->tapRow({1, 0});
    // With multiple selection a second tap on a row deselects it, and row 0.1, selected earlier,
    // stays as it was.
    table->tapRow({1, 0});
    EXPECT_EQ(screen->log, (std::vector<std::string>{"select 1.0", "deselect 1.0"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
    table->setAllowsSelection(false);
    table->setAllowsMultipleSelection(false);
    // Cleared after both setters, so only what the tap itself reports would count.
    screen->log.clear();
    table->tapRow({0, 2});
    EXPECT_TRUE(screen->log.empty());
}

TEST(TableViewTest, SwipeToDeleteAndEditingControls) {
    auto screen = std::make_shared<Screen>();
    auto table = TableView::create({0, 0, 320, 480});
    table->setDataSource(screen);
    table->setDelegate(screen);
    table->reloadData();
    ASSERT_TRUE(table->swipeToDelete({0, 1}));
    EXPECT_NE(table->description().find("Button \"Delete\""), std::string::npos);
    table->confirmDelete();
    // The end call still names 0.1, the path the deleted row had.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"begin 0.1", "delete 0.1", "end 0.1"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // "c" moved up from row 2 when "b" was erased.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "c");

    screen->log.clear();
    table->setEditing(true);
    EXPECT_FALSE(table->swipeToDelete({0, 0})) << "no swipe while editing";
    table->tapEditingControl({0, 0});
    // In editing mode the control commits without confirmDelete, and no begin or end call
    // surrounds it.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"delete 0.0"}));
}

TEST(TableViewTest, SectionIndexFollowsTheMinimumRowCount) {
    struct Indexed : Screen {
        std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return {"A", "B"}; }
    };
    auto screen = std::make_shared<Indexed>();
    auto table = TableView::create({0, 0, 320, 480});
    table->setDataSource(screen);
    table->reloadData();
    EXPECT_TRUE(table->isSectionIndexShown());
    // Four rows cannot reach this minimum, and the index goes without another reloadData.
    table->setSectionIndexMinimumDisplayRowCount(INT64_MAX);
    EXPECT_FALSE(table->isSectionIndexShown());
}
