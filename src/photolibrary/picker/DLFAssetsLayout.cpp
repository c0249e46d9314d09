/*
 * Turns a width and a screen scale into square tiles, and maps between item numbers, frames and
 * points by arithmetic alone. setWidth must run first, because the side starts at 0 and hit
 * testing then finds nothing.
 */
#include "photolibrary/picker/DLFAssetsLayout.h"

#include <cmath>

double DLFAssetsLayout::itemSideForWidth(double width, double scale) {
    const int64_t columns = columnsForScale(scale);
    // Rounding down keeps the row within the width: 390 points at scale 3 give (390 - 3) / 4 =
    // 96.75, so 96.
    return std::floor((width - kSpacing * double(columns - 1)) / double(columns));
}

void DLFAssetsLayout::setWidth(double width, double scale) {
    columns_ = columnsForScale(scale);
    side_ = std::max(0.0, itemSideForWidth(width, scale));
}

double DLFAssetsLayout::contentHeight(int64_t count) const {
    // Rounds up for a part-filled last row: 7 items in 3 columns take 3 rows.
    const int64_t rows = (count + columns_ - 1) / columns_;
    return rows <= 0 ? 0 : double(rows) * side_ + double(rows - 1) * kSpacing;
}

DLFAssetsLayout::Attributes DLFAssetsLayout::layoutAttributesForItemAtIndexPath(int64_t item) const {
    const int64_t row = item / columns_, column = item % columns_;
    Attributes a;
    a.frame = {double(column) * (side_ + kSpacing), double(row) * (side_ + kSpacing), side_, side_};
    if (pinchedCellPath_ && *pinchedCellPath_ == item) {
        const double s = side_ * pinchedCellScale_;
        a.frame = {pinchedCellCenter_.x - s / 2, pinchedCellCenter_.y - s / 2, s, s};
        a.zIndex = 1;
    }
    return a;
}

std::optional<int64_t> DLFAssetsLayout::indexPathForItemAtPoint(platform::Point p, int64_t count) const {
    if (side_ <= 0 || p.x < 0 || p.y < 0) return std::nullopt;
    const int64_t column = int64_t(p.x / (side_ + kSpacing)), row = int64_t(p.y / (side_ + kSpacing));
    if (column >= columns_) return std::nullopt;
    const int64_t item = row * columns_ + column;
    if (item >= count) return std::nullopt;
    return item;
}
