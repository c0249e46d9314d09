// ELcAssetCellProtocol.h — what a grid screen offers to its tiles (ELCAsset) and rows (ELCAssetCell).
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "Common/Utils/items/AccessGate.h"

class ELCAsset;
namespace platform {
class JobPool;
}

class ELcAssetCellProtocol {
public:
    virtual ~ELcAssetCellProtocol() = default;
    // Tiles per row, and the gap in points between tiles and at the row's left edge.
    virtual uint64_t colsNumber() const = 0;
    virtual double imageDiffDistance() const = 0;
    // The grid is in selection mode; taps may select.
    virtual bool isCurrentEditing() const = 0;
    virtual bool isCanEdit() = 0;
    // A tap that opens the tile.
    virtual void viewCurrentCell(ELCAsset& tile) = 0;
    // The tile's selection changed; the tile was long-pressed.
    virtual void checkCurrentCell(ELCAsset& tile) { (void)tile; }
    virtual void handELCAsset(ELCAsset& tile) { (void)tile; }
    // Where a library tile has its thumbnail made: the grid's pool, which drops the work of tiles
    // that left the screen and ends with the grid. None: the tile makes it at once.
    virtual platform::JobPool* thumbnailPool() { return nullptr; }
    // Whether a picture drawn from the file at `path` may show on the grid: no lock on it the grid
    // has not opened (a grid that says nothing opened none). A tile of any other file shows the
    // lock picture, and no thumbnail of it is read or made for it.
    virtual bool mayShowPicture(const std::string& path) const { return AccessGate::mayReach(path); }
    // A file or folder tile was placed in a row (`shown`) or taken out of it.
    virtual void tileVisibilityChanged(ELCAsset& tile, bool shown) {
        (void)tile;
        (void)shown;
    }
};
