/*
 * Works out a photo grid's columns and gap, the tiles and names of each row, the range a press
 * selects, and the count texts. Nothing is kept between calls: the tile list and column count are
 * passed in. numberOfRows and tilesOfRow need the same column count, or tiles would be missing
 * from the rows.
 */
#include "photolibrary/ELCAssetGrid.h"

#include <cmath>
#include <iterator>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "platform/foundation/Device.h"

namespace {

// The strings tables' formats take "%d" or "%@"; the first one left is filled.
std::string fillFirst(std::string text, const std::string& value) {
    if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, value);
    else if (auto at2 = text.find("%@"); at2 != std::string::npos) text.replace(at2, 2, value);
    return text;
}

}  // namespace

void ELCAssetGrid::columnsForWidth(double width, bool pad, uint64_t& cols, double& gap) {
    // The margin is held back before dividing, so it is left over for the gaps: a width of 320 off
    // a pad gives floor(300 / 75) = 4 columns and gaps of 20 / 5 = 4.
    const double margin = pad ? ELCAsset::kTileSize : 20;
    const double n = std::floor((width - margin) / ELCAsset::kTileSize);
    // At least one column even when no tile fits, so cols is never 0.
    cols = n < 1 ? 1 : uint64_t(n);
    gap = (width - double(cols) * ELCAsset::kTileSize) / double(cols + 1);
}

void ELCAssetGrid::columnsForScreen(uint64_t& cols, double& gap) {
    columnsForWidth(ScreenUtil::currentBounds().width(), platform::Device::idiom() == platform::UserInterfaceIdiom::Pad,
                    cols, gap);
}

int64_t ELCAssetGrid::numberOfRows(size_t tiles, uint64_t cols) {
    if (cols == 0) return 0;
    // Rounds up: 9 tiles in 4 columns give (9 + 3) / 4 = 3 rows.
    return int64_t((tiles + cols - 1) / cols);
}

ELCAssetGrid::Tiles ELCAssetGrid::tilesOfRow(const Tiles& tiles, int64_t row, uint64_t cols) {
    Tiles out;
    if (row < 0 || cols == 0) return out;
    const size_t first = size_t(row) * cols;
    // The last row may be short: row 2 of those 9 tiles holds tile 8 alone. A row past the end is
    // empty.
    for (size_t i = first; i < first + cols && i < tiles.size(); ++i) out.push_back(tiles[i]);
    return out;
}

platform::ui::RowNames ELCAssetGrid::namesOfRow(const Tiles& tiles, int64_t row, uint64_t cols) {
    platform::ui::RowNames names;
    for (const auto& tile : tilesOfRow(tiles, row, cols)) {
        // A file tile gives two names, so names and tiles do not match by index.
        auto shown = tile->shownNames();
        names.tiles.insert(names.tiles.end(), std::make_move_iterator(shown.begin()),
                           std::make_move_iterator(shown.end()));
    }
    return names;
}

std::optional<size_t> ELCAssetGrid::indexOf(const Tiles& tiles, const ELCAsset& tile) {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].get() == &tile) return i;
    return std::nullopt;
}

bool ELCAssetGrid::pressRange(const Tiles& tiles, std::optional<size_t> anchorAt, ELCAsset& pressed) {
    // An anchor beyond a list that has since shrunk counts as none: the pressed tile alone is
    // selected.
    if (!anchorAt || *anchorAt >= tiles.size()) {
        pressed.setOverlayViewVisible(true);
        return true;
    }
    const auto at = indexOf(tiles, pressed);
    if (!at || *at == *anchorAt) return false;
    const size_t lo = std::min(*anchorAt, *at), hi = std::max(*anchorAt, *at);
    bool all = true;
    // Settled before any tile changes. With anchor 2 and press 5, tiles 2 to 5 are deselected if
    // all four were selected, otherwise all become selected; the grid hears only of those that
    // change.
    for (size_t i = lo; i <= hi; ++i) all = all && tiles[i]->selected();
    for (size_t i = lo; i <= hi; ++i) tiles[i]->setOverlayViewVisible(!all);
    return true;
}

std::shared_ptr<platform::ui::Label> ELCAssetGrid::makeCountFooter(platform::ui::TableView& table, double width,
                                                                   int64_t tag) {
    namespace ui = platform::ui;
    const bool pad = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    auto footer = ui::View::create({0, 0, width, pad ? 130.0 : 84.0});
    auto label = ui::Label::create({0, 0, width, 40});
    label->setTag(tag);
    label->setAutoresizingMask(ui::FlexibleWidth);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(20));
    label->setBackgroundColor(platform::Color::whiteColor());
    footer->addSubview(label);
    table.setTableFooterView(footer);
    return label;
}

std::string ELCAssetGrid::footerText(uint64_t pictures, uint64_t videos) {
    std::string text = BasicLocalizedString("PhotoNumDesc");
    if (text == "PhotoNumDesc") text = FileBundleLocalizedString("PhotoNumDesc");
    // The inner call fills the first placeholder with the pictures, leaving the next for the
    // videos.
    return fillFirst(fillFirst(text, std::to_string(pictures)), std::to_string(videos));
}

std::string ELCAssetGrid::selectionTitle(size_t selected) {
    return fillFirst(FileBundleLocalizedString("ItemsSelected"), std::to_string(selected));
}
