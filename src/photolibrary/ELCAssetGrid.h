// ELCAssetGrid.h — the rules the two photo grids share (the local album grid and the device album
// grid): columns and gap from the screen width, the tiles of a row, range selection by long
// press, and the texts of the footer count and of a selection. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photolibrary/ELCAsset.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TableView.h"

class ELCAssetGrid {
public:
    ELCAssetGrid() = delete;
    using Tiles = std::vector<std::shared_ptr<ELCAsset>>;

    // Columns of 75-point tiles across `width` less a margin (20 points, 75 on a tablet), at least
    // one; the gap shares out what is left among the columns' gaps and the two edges.
    static void columnsForWidth(double width, bool isPad, uint64_t& cols, double& gap);
    // The same for the screen as it is now turned.
    static void columnsForScreen(uint64_t& cols, double& gap);
    static int64_t numberOfRows(size_t tiles, uint64_t cols);
    // The tiles of row `row`; empty past the end.
    static Tiles tilesOfRow(const Tiles& tiles, int64_t row, uint64_t cols);
    static std::optional<size_t> indexOf(const Tiles& tiles, const ELCAsset& tile);
    // The names row `row` shows, its tiles' (shownNames), read without building the row.
    static platform::ui::RowNames namesOfRow(const Tiles& tiles, int64_t row, uint64_t cols);

    // A long press on `pressed`, the anchor being at `anchorAt` (none: no anchor, or one no longer
    // listed). Without an anchor the pressed tile is selected. With one, the tiles from the anchor
    // to the pressed tile are all deselected when all of them were selected, else all selected
    // (each through its own callback); nothing happens when the pressed tile is the anchor or is
    // not listed. Answers whether the pressed tile becomes the anchor.
    static bool pressRange(const Tiles& tiles, std::optional<size_t> anchorAt, ELCAsset& pressed);

    // The table's footer: a view as wide as the screen's view, 84 points high (130 on a tablet),
    // holding the count label (40 points high, centred, system font 20, on white) tagged `tag`.
    static std::shared_ptr<platform::ui::Label> makeCountFooter(platform::ui::TableView& table, double width,
                                                                int64_t tag);
    // The footer's "PhotoNumDesc" with the number of pictures, then of videos.
    static std::string footerText(uint64_t pictures, uint64_t videos);
    // "ItemsSelected" with the number of selected items.
    static std::string selectionTitle(size_t selected);
};
