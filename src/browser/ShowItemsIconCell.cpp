/*
 * Lays out one table row of icon tiles, left to right, from a list of paths. create and setAssets
 * both store the paths and let addAssetsView make a tile for each, and layoutSubviews later moves
 * those same tiles without making new ones. rowAssets_ follows the order of items_, so an index
 * means the same position in both.
 */
#include "browser/ShowItemsIconCell.h"

#include "Common/Utils/files/FileUtil.h"
#include "browser/IShowItemsIcon.h"

ShowItemsIconCell::ShowItemsIconCell(const std::string& reuseIdentifier, std::weak_ptr<IShowItemsIcon> delegate)
    : TableViewCell(platform::ui::CellStyle::Default, reuseIdentifier), delegate_(std::move(delegate)) {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
}

std::shared_ptr<ShowItemsIconCell> ShowItemsIconCell::create(const std::vector<std::string>& paths,
                                                             const std::string& reuseIdentifier,
                                                             std::weak_ptr<IShowItemsIcon> delegate) {
    auto cell = std::make_shared<ShowItemsIconCell>(reuseIdentifier, std::move(delegate));
    // The content view holds the tiles; in the cell, so that a finger reaches them.
    cell->addSubview(cell->contentView());
    cell->items_ = paths;
    cell->addAssetsView();
    return cell;
}

void ShowItemsIconCell::setAssets(const std::vector<std::string>& paths) {
    // Old tiles must leave both the view and rowAssets_ first, because addAssetsView only appends.
    for (auto& icon : rowAssets_) icon->removeFromSuperview();
    rowAssets_.clear();
    items_ = paths;
    addAssetsView();
}

platform::Rect ShowItemsIconCell::startFrame() const {
    auto d = delegate_.lock();
    // The one gap serves as left margin, top margin and space between tiles; without a delegate it
    // is 0 and the tiles touch.
    double gap = d ? d->imageDiffDistance() : 0;
    return {gap, gap, ShowItemsIcon::kTileSize, ShowItemsIcon::kTileSize};
}

void ShowItemsIconCell::addAssetsView() {
    platform::Rect frame = startFrame();
    // With a gap of 4 the step is 79, which puts tiles at x = 4, 83 and 162.
    const double step = ShowItemsIcon::kTileSize + frame.minX();
    for (size_t i = 0; i < items_.size(); ++i) {
        platform::Rect f{frame.minX() + step * double(i), frame.minY(), frame.width(), frame.height()};
        auto icon = ShowItemsIcon::create(
            f, items_[i], FileUtil::isDirectoryFilePath(items_[i]) && !FileUtil::isSybolicLinkPath(items_[i]),
            delegate_);
        contentView()->addSubview(icon);
        rowAssets_.push_back(icon);
    }
}

void ShowItemsIconCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The gap is asked for again on each layout, so tiles follow a change in the listing's
    // spacing.
    platform::Rect frame = startFrame();
    const double step = ShowItemsIcon::kTileSize + frame.minX();
    for (size_t i = 0; i < rowAssets_.size(); ++i)
        rowAssets_[i]->setFrame({frame.minX() + step * double(i), frame.minY(), frame.width(), frame.height()});
}
