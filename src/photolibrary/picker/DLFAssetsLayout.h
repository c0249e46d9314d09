// DLFAssetsLayout.h — the photo picker grid's layout: square items in rows with 1-point gaps, and
// one item that may be enlarged (scaled about a centre, above the others) while a pinch or a long
// press holds it. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/graphics/Geometry.h"

class DLFAssetsLayout {
public:
    static constexpr double kSpacing = 1;

    struct Attributes {
        platform::Rect frame;  // after the enlargement
        int64_t zIndex = 0;
    };

    // Columns: 4 on a screen of scale above 2, else 3; the side fills the width.
    static int64_t columnsForScale(double scale) { return scale > 2 ? 4 : 3; }
    static double itemSideForWidth(double width, double scale);

    void setWidth(double width, double scale);
    double itemSide() const { return side_; }
    int64_t columns() const { return columns_; }
    double contentHeight(int64_t count) const;
    Attributes layoutAttributesForItemAtIndexPath(int64_t item) const;
    // The item under a point of the content; none between items or past the end.
    std::optional<int64_t> indexPathForItemAtPoint(platform::Point p, int64_t count) const;

    // The enlarged item: setting its centre or scale invalidates the layout.
    const std::optional<int64_t>& pinchedCellPath() const { return pinchedCellPath_; }
    void setPinchedCellPath(std::optional<int64_t> item) {
        pinchedCellPath_ = item;
        invalidateLayout();
    }
    platform::Point pinchedCellCenter() const { return pinchedCellCenter_; }
    void setPinchedCellCenter(platform::Point p) {
        pinchedCellCenter_ = p;
        invalidateLayout();
    }
    double pinchedCellScale() const { return pinchedCellScale_; }
    void setPinchedCellScale(double s) {
        pinchedCellScale_ = s;
        invalidateLayout();
    }
    // Bounds changes always invalidate the layout.
    bool shouldInvalidateLayoutForBoundsChange() const { return true; }
    void setInvalidationHandler(std::function<void()> handler) { onInvalidate_ = std::move(handler); }
    void invalidateLayout() {
        if (onInvalidate_) onInvalidate_();
    }

private:
    double side_ = 0;
    int64_t columns_ = 3;
    std::optional<int64_t> pinchedCellPath_;
    platform::Point pinchedCellCenter_{};
    double pinchedCellScale_ = 1;
    std::function<void()> onInvalidate_;
};
