// ELCAsset.h — one square tile of the photo grids, 75 points a side: a picture or video of the
// device library, or a picture, video or sub-folder of a local album. It shows the thumbnail, a
// video's strip and duration, a folder's orange frame, item count and name (the lock picture and
// no count for a locked folder), a file's name (and the lock picture for a file behind a lock its
// grid has not opened), and the selection mark; it reports taps and long
// presses to its grid. Main thread only, except that its picture (a library tile's thumbnail, a
// file tile's cached thumbnail, a folder tile's cover) is read or made on the grid's pool, never on
// the main loop, and shown on the main thread.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

class ELcAssetCellProtocol;

class ELCAsset : public platform::ui::View {
public:
    static constexpr double kTileSize = 75;
    static constexpr int64_t kNameLabelTag = 1256;
    static constexpr int64_t kCountLabelTag = 1257;
    static constexpr double kLongPressSeconds = 0.35;

    // A tile of a library asset.
    static std::shared_ptr<ELCAsset> createWithAsset(const platform::photos::Asset& asset,
                                                     std::weak_ptr<ELcAssetCellProtocol> delegate);
    // A tile of a file or folder of a local album.
    static std::shared_ptr<ELCAsset> createWithFilePath(const std::string& path, bool isDir,
                                                        std::weak_ptr<ELcAssetCellProtocol> delegate);
    explicit ELCAsset(platform::Rect frame) : View(frame) {}

    const std::optional<platform::photos::Asset>& asset() const { return asset_; }
    const std::string& filepath() const { return filepath_; }
    bool isDirectory() const { return isDirectory_; }
    bool isVideo() const;
    // The names a finger reads the tile by, known before its views are built: the name shown under
    // it and the name its screen line gives (a library item's file name alone).
    std::vector<std::string> shownNames() const;
    bool selected() const { return selected_; }
    const std::shared_ptr<platform::ui::ImageView>& assetImageView() const { return assetImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& overlayView() const { return overlayView_; }
    void setDelegate(std::weak_ptr<ELcAssetCellProtocol> d) { delegate_ = std::move(d); }

    // Builds the subviews once (on the first placement in a row).
    void loadViews();
    // Stores the state and shows or hides the selection mark.
    void setSelected(bool on);
    // The grid's way to select or deselect: nothing when the state is already that; else the state
    // flips and the grid hears of it (checkCurrentCell).
    void setOverlayViewVisible(bool visible);
    // A folder tile's name and (unless locked) the count of its sub-folders, pictures and videos.
    void setDirectoryTitle(bool isPass);
    // A folder tile's title, count and picture again (the folder changed).
    void updateDirectoryTitle();
    // Shows a thumbnail made elsewhere (the grid's worker), unless the tile shows the lock.
    void setThumbnail(const platform::Image& image);
    // A file tile that is on a row and shows no picture: it read the cache before its thumbnail
    // was there.
    bool showsNoPicture() const { return assetImageView_ && !assetImageView_->hasImage(); }
    // The local album grid's record that its thumbnail run has found or made this tile's thumbnail.
    bool thumbnailSettled() const { return thumbnailSettled_; }
    void setThumbnailSettled(bool settled) { thumbnailSettled_ = settled; }
    // A tap: toggles the selection while the grid selects, else opens the tile.
    void toggleSelection();
    void handleLongPress();
    // "m:ss", or "h:mm:ss" from one hour.
    static std::string durationText(double seconds);
    // The count of the entries directly in a folder that are sub-folders or album media.
    static uint64_t mediaCountInFolder(const std::string& folder);

    bool touchUpInside() override;
    std::string className() const override { return "Tile"; }
    platform::ui::ViewRole role() const override { return platform::ui::ViewRole::GridTile; }
    std::string describeSelf() const override;

private:
    void attachLongPress();
    // A thumbnail or cover the cache holds, read.
    static platform::Image cachedPicture(const std::string& thumbPath);
    // What a file or folder tile shows, on the grid's pool: a file's cached thumbnail (none while it
    // is not made: the grid's thumbnail run makes it), a folder's cover (made when missing or stale).
    static platform::Image localPicture(const std::string& path, bool isDir);
    // Asks the grid's pool for a file or folder tile's picture while the tile is on a row, unless it
    // shows one or has asked already (`again`: asked anew, the folder changed); shown when it comes.
    void requestLocalPicture(bool again);
    // Whether a file tile shows the lock picture: `grid` (none: a tile of no grid, which opened
    // nothing) has not opened every lock on the file. The picture shown follows the answer.
    bool showsLock(const ELcAssetCellProtocol* grid);
    bool showsLock_ = false;
    // Above the making of missing thumbnails: a read of what is made is quick.
    static constexpr int kLocalPicturePriority = 2;
    bool pictureQueued_ = false;

    std::shared_ptr<platform::ui::ImageView> assetImageView_;
    std::optional<platform::photos::Asset> asset_;
    std::shared_ptr<platform::ui::ImageView> overlayView_;
    bool isDirectory_ = false;
    std::string filepath_;
    bool selected_ = false;
    std::weak_ptr<ELcAssetCellProtocol> delegate_;
    std::shared_ptr<platform::ui::Label> nameLabel_;
    std::shared_ptr<platform::ui::Label> countLabel_;
    std::shared_ptr<platform::ui::Label> durationLabel_;
    // A library tile's thumbnail: asked of the grid's pool while the tile is placed, taken back when
    // it leaves its row before the picture came.
    bool thumbnailShown_ = false;
    bool thumbnailQueued_ = false;
    bool thumbnailSettled_ = false;
    void requestThumbnail();
    std::string thumbnailKey() const;
    void didMoveToSuperview() override;
};
