// EditSelectionTest.cpp — the selection of a browser screen on its own, in front of a stand-in
// screen holding a listing, a selection and an anchor: what taps, presses, the select-all button
// and the tiles' ranges make of the selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browser/EditSelection.h"

namespace {

// Holds the listing, mode, selection and anchor as plain fields, so a test can put the screen in
// any state directly and read the outcome from the same fields.
struct SelectionStandIn : EditSelection::Screen {
    std::vector<std::string> rows;
    bool editing = true;
    std::optional<std::string> anchorItem;
    // The second section lets the tests tell rules that cover the whole listing from those that
    // stop at the first section.
    std::vector<std::vector<std::string>> sections{{"a", "b", "c", "d", "e"}, {"x", "y"}};

    // Handed out by reference, so changes EditSelection makes to it land in rows, where the tests
    // compare them, order included.
    std::vector<std::string>& selection() override { return rows; }
    bool isEditing() const override { return editing; }
    std::optional<std::string> anchor() const override { return anchorItem; }
    void setAnchor(std::optional<std::string> item) override { anchorItem = std::move(item); }
    const std::vector<std::vector<std::string>>& listed() const override { return sections; }
};

using Rows = std::vector<std::string>;

}  // namespace

TEST(EditSelectionTest, TilesTappedAfterAnAnchorTakeOrGiveBackTheirRange) {
    // One step of a case: the item tapped, then what must hold right after it, namely the change
    // returned, the whole selection in order and the anchor, where an empty string would mean
    // none.
    struct Tap {
        const char* item;
        EditSelection::TileChange change;
        Rows rows;
        const char* anchor;
    };
    struct Case {
        const char* what;
        std::vector<Tap> taps;
    };
    using C = EditSelection::TileChange;
    // In the case given back, the tap on "c" takes "a" to "c" and moves the anchor to "c"; the tap
    // on "a" then spans the same three items, finds them all selected and removes them, yet still
    // moves the anchor to "a".
    const Case cases[] = {
        {"a range forwards", {{"b", C::Tile, {"b"}, "b"}, {"d", C::Range, {"b", "c", "d"}, "d"}}},
        {"a range backwards", {{"d", C::Tile, {"d"}, "d"}, {"b", C::Range, {"b", "c", "d"}, "b"}}},
        {"the anchor again, never twice", {{"c", C::Tile, {"c"}, "c"}, {"c", C::Tile, {"c"}, "c"}}},
        {"a range wholly selected is given back",
         {{"a", C::Tile, {"a"}, "a"}, {"c", C::Range, {"a", "b", "c"}, "c"}, {"a", C::Range, {}, "a"}}},
        {"a range partly selected is taken whole, in listing order",
         {{"c", C::Tile, {"c"}, "c"},
          {"a", C::Range, {"a", "b", "c"}, "a"},
          {"e", C::Range, {"a", "b", "c", "d", "e"}, "e"}}},
        {"a tile outside the first section joins but keeps the anchor",
         {{"b", C::Tile, {"b"}, "b"}, {"x", C::Tile, {"b", "x"}, "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case but shared by its taps, since a range depends on the anchor and
        // rows the preceding tap left.
        SelectionStandIn screen;
        EditSelection selection(screen);
        for (const auto& tap : c.taps) {
            SCOPED_TRACE(tap.item);
            EXPECT_EQ(selection.tileTapped(tap.item), tap.change);
            EXPECT_EQ(screen.rows, tap.rows);
            EXPECT_EQ(screen.anchorItem.value_or(""), tap.anchor);
        }
    }
}

// The stale anchor "b" must not start a range, so "d" is taken alone and becomes the anchor, while
// "b" stays selected though it is not listed.
TEST(EditSelectionTest, AnAnchorNoLongerListedIsNoAnchor) {
    SelectionStandIn screen;
    EditSelection selection(screen);
    selection.tileTapped("b");
    screen.sections = {{"c", "d"}};  // the listing changed: "b" is gone
    EXPECT_EQ(selection.tileTapped("d"), EditSelection::TileChange::Tile);
    EXPECT_EQ(screen.rows, (Rows{"b", "d"}));
    EXPECT_EQ(screen.anchorItem, "d");
}

TEST(EditSelectionTest, RowsPressesAndTheSelectAllButton) {
    SelectionStandIn screen;
    EditSelection selection(screen);
    selection.rowTapped("a");
    selection.rowTapped("c");
    selection.rowTapped("a");
    EXPECT_EQ(screen.rows, (Rows{"a", "c"})) << "a row tapped twice is selected once";
    selection.pressed("a");
    EXPECT_EQ(screen.rows, (Rows{"c", "a"})) << "a press while editing puts its item last";
    selection.rowUntapped("c");
    EXPECT_EQ(screen.rows, Rows{"a"});

    // Set by hand so that the check below proves selectAll drops an anchor.
    screen.anchorItem = "a";
    selection.selectAll(true, false);
    EXPECT_EQ(screen.rows, (Rows{"a", "b", "c", "d", "e", "x", "y"})) << "rows: every section";
    EXPECT_FALSE(screen.anchorItem);
    selection.selectAll(true, true);
    EXPECT_EQ(screen.rows, (Rows{"a", "b", "c", "d", "e"})) << "tiles: the first section";
    selection.selectAll(false, true);
    EXPECT_TRUE(screen.rows.empty());

    // Two items are selected beforehand, so replacing them with "c" can be told from adding it.
    screen.editing = false;
    screen.rows = {"a", "b"};
    selection.pressed("c");
    EXPECT_EQ(screen.rows, Rows{"c"}) << "outside edit mode a press makes its item the selection";
    selection.cancelledOutsideEditing();
    EXPECT_TRUE(screen.rows.empty());
    screen.editing = true;
    screen.rows = {"a"};
    selection.cancelledOutsideEditing();
    EXPECT_EQ(screen.rows, Rows{"a"}) << "while editing a cancel keeps the selection";

    // The selection still holds "a" from the step above, so both the rows and the anchor have
    // something to lose.
    screen.anchorItem = "a";
    selection.modeChanged();
    EXPECT_TRUE(screen.rows.empty());
    EXPECT_FALSE(screen.anchorItem);
}
