/*
 * Fills one table row with photo tiles and sets them side by side. New and reused rows take the
 * same path: the list is stored, then each tile builds its views if it has none, moves into the
 * content view and gets its frame. The grid is asked for the gap at each placement.
 */
#include "photolibrary/ELCAssetCell.h"

#include "photolibrary/ELcAssetCellProtocol.h"

ELCAssetCell::ELCAssetCell(const std::string& reuseIdentifier, std::weak_ptr<ELcAssetCellProtocol> delegate)
    : TableViewCell(platform::ui::CellStyle::Default, reuseIdentifier), delegate_(std::move(delegate)) {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
}

std::shared_ptr<ELCAssetCell> ELCAssetCell::create(std::vector<std::shared_ptr<ELCAsset>> tiles,
                                                   const std::string& reuseIdentifier,
                                                   std::weak_ptr<ELcAssetCellProtocol> delegate) {
    auto cell = std::make_shared<ELCAssetCell>(reuseIdentifier, std::move(delegate));
    // The tiles lie in the row itself, where a finger reaches them.
    cell->addSubview(cell->contentView());
    cell->rowAssets_ = std::move(tiles);
    cell->addAssetsView();
    return cell;
}

void ELCAssetCell::setAssets(std::vector<std::shared_ptr<ELCAsset>> tiles) {
    // A tile may have moved to another row by now, as addAssetsView takes it from wherever it
    // sits; only one still in this row is removed, or the other row would lose it.
    for (auto& tile : rowAssets_)
        if (tile->superview().get() == contentView().get()) tile->removeFromSuperview();
    rowAssets_ = std::move(tiles);
    addAssetsView();
}

void ELCAssetCell::addAssetsView() {
    for (auto& tile : rowAssets_) {
        tile->loadViews();
        if (tile->superview()) tile->removeFromSuperview();
        contentView()->addSubview(tile);
    }
    placeTiles();
}

void ELCAssetCell::placeTiles() {
    auto d = delegate_.lock();
    // With the grid gone the tiles stand edge to edge; a gap of 4 puts them at 4, 83, 162.
    const double gap = d ? d->imageDiffDistance() : 0;
    double x = gap;
    for (auto& tile : rowAssets_) {
        tile->setFrame({x, kTop, ELCAsset::kTileSize, ELCAsset::kTileSize});
        x += ELCAsset::kTileSize + gap;
    }
}

void ELCAssetCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    placeTiles();
}
