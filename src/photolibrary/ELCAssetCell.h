// ELCAssetCell.h — one row of a photo grid: lays out its tiles (ELCAsset) from the grid's gap, each
// 75 points wide, 2 points from the top. Rows are reused for other tiles as the table scrolls; a
// tile keeps its selection. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "photolibrary/ELCAsset.h"
#include "platform/ui/views/TableViewCell.h"

class ELcAssetCellProtocol;

class ELCAssetCell : public platform::ui::TableViewCell {
public:
    static constexpr double kTop = 2;

    static std::shared_ptr<ELCAssetCell> create(std::vector<std::shared_ptr<ELCAsset>> tiles,
                                                const std::string& reuseIdentifier,
                                                std::weak_ptr<ELcAssetCellProtocol> delegate);
    ELCAssetCell(const std::string& reuseIdentifier, std::weak_ptr<ELcAssetCellProtocol> delegate);

    const std::vector<std::shared_ptr<ELCAsset>>& rowAssets() const { return rowAssets_; }
    // Reuse for other tiles: the old ones leave the row, the new ones are placed.
    void setAssets(std::vector<std::shared_ptr<ELCAsset>> tiles);
    void addAssetsView();
    void layoutSubviews() override;
    // The frame of the first tile's place: (4, 2, 75, 75); only its top and size are used.
    static platform::Rect startFrame() { return {4, kTop, ELCAsset::kTileSize, ELCAsset::kTileSize}; }
    std::string className() const override { return "TileRow"; }

private:
    void placeTiles();

    std::vector<std::shared_ptr<ELCAsset>> rowAssets_;
    std::weak_ptr<ELcAssetCellProtocol> delegate_;
};
