// ShowItemsIcon.h — one 75 x 75 tile of the icon grid: a thumbnail or type icon with the name
// under it, and for a folder the number of items it holds (nothing for a locked folder). A locked
// folder, and a picture behind a lock the listing has not opened, show the lock picture. A tap
// toggles its selection while the listing edits and opens the item otherwise; a long press is
// reported to the listing. Main thread only, except the thumbnail hand-off.
#pragma once
#include <memory>
#include <string>

#include "browser/IconImageLoader.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

namespace platform::ui {
class GestureRecognizer;
}

class IShowItemsIcon;

class ShowItemsIcon : public platform::ui::View, public IconImageLoadDelegate {
public:
    static constexpr double kTileSize = 75;
    static constexpr int64_t kNameLabelTag = 1256;
    static constexpr int64_t kCountLabelTag = 1257;
    static constexpr double kLongPressSeconds = 0.35;

    // A tile for `path`, built at once (a picture asks the listing's loader for its thumbnail).
    static std::shared_ptr<ShowItemsIcon> create(platform::Rect frame, const std::string& path, bool isDir,
                                                 std::weak_ptr<IShowItemsIcon> delegate);
    ShowItemsIcon(platform::Rect frame, std::string path, bool isDir, std::weak_ptr<IShowItemsIcon> delegate);

    const std::string& filepath() const { return filepath_; }
    bool isDirectory() const { return isDirectory_; }
    bool selected() const { return selected_; }
    void setSelected(bool on);
    const std::shared_ptr<platform::ui::ImageView>& assetImageView() const { return assetImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& overlayView() const { return overlayView_; }

    // Takes the listing's selection state when it differs.
    void setOverlayViewVisible();
    // Fills the labels of a folder tile: its name, and its item count unless locked.
    void setDirectoryTitle(bool isPass);
    // Refreshes a folder tile: both labels, and the picture (the lock, else the folder's cached
    // thumbnail, else its first picture).
    void updateDirectoryTitle();
    // Lays the video strip across the tile's lower edge.
    void addVideoView();
    // The user's tap / long press.
    void toggleSelection();
    void handleLongPress();
    // A tap on a label, and a long press on one once it begins, open the item (no gesture of the
    // grid is attached to them).
    void labelTapped();
    void handleLongPressLabel(platform::ui::GestureRecognizer& recognizer);
    // A thumbnail arrived (loader thread): shown when it is still this tile's path.
    void onIconImageLoadFinisehd(const std::string& path, const std::shared_ptr<ShowItemsIcon>& icon,
                                 const platform::Image& image) override;
    using IconImageLoadDelegate::onIconImageLoadFinisehd;

    bool touchUpInside() override;
    std::string className() const override { return "Tile"; }
    platform::ui::ViewRole role() const override { return platform::ui::ViewRole::GridTile; }
    std::string describeSelf() const override;

private:
    void loadViews();

    std::shared_ptr<platform::ui::ImageView> overlayView_;
    bool selected_ = false;
    bool isDirectory_;
    std::string filepath_;
    std::weak_ptr<IShowItemsIcon> delegate_;
    std::shared_ptr<platform::ui::ImageView> assetImageView_;
    std::shared_ptr<platform::ui::Label> nameLabel_;
    std::shared_ptr<platform::ui::Label> countLabel_;
    std::shared_ptr<platform::ui::ImageView> videoView_;
};
