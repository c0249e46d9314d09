// PhotoZeltoViewImages.h — a local album (a folder of the Documents root, or a folder inside one)
// as a grid of 75-point tiles on black: its sub-folders first, then its pictures and videos, in the
// name (capitals first), date or size order. A tap opens a folder's grid (after its password) or the
// picture viewer on the album's pictures and videos; while selecting, a tap toggles a tile, a long
// press selects a range from the last anchor, select-all takes every tile. Missing thumbnails are
// made by the screen's worker while the grid is on screen. The footer counts pictures and videos;
// the title shows the album name and its item count, or the size of the selection.
//
// Main thread only. The listing is read on a worker and handed to the main thread in batches of
// finished tiles' worth, one a turn of the main loop; a first listing hands its first batch over as
// soon as it is known, before the rest is sorted, and the first screen shows with it. A later
// listing keeps the tiles it lists again and shows whole with its last batch. A listing that a
// newer one overtook is dropped. The missing thumbnails are made on the grid's own pool, the tiles on screen
// first, under one job of the screen's job frame that shows their progress, is what Cancel and
// leaving the screen stop, and lists the album again on its worker when they are all made. The pool
// ends with the grid: nothing it runs outlives the grid or reaches it once it has gone.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "photolibrary/ELCAsset.h"
#include "photolibrary/ELCAssetGrid.h"
#include "photolibrary/ELcAssetCellProtocol.h"
#include "photolibrary/PhotoFileManagerController.h"
#include "platform/foundation/JobPool.h"
#include "platform/ui/views/Label.h"

struct AlbumThumbnailRun;

class PhotoZeltoViewImages : public PhotoFileManagerController, public ELcAssetCellProtocol {
public:
    static constexpr const char* kCellIdentifier = "LocalCellTag";
    static constexpr int64_t kCountLabelTag = 10000;
    static constexpr const char* kCameraItem = "CAMERA_ITEM";
    static constexpr const char* kAddFolderItem = "ADDFOLDER_ITEM";
    static constexpr const char* kEditItem = "EDIT_ITEM";
    static constexpr const char* kCopyItem = "COPY_ITEM";
    static constexpr const char* kCutItem = "CUT_ITEM";

    static std::shared_ptr<PhotoZeltoViewImages> instance() { return std::make_shared<PhotoZeltoViewImages>(); }
    PhotoZeltoViewImages();
    ~PhotoZeltoViewImages() override;

    // ---- The tiles ----
    const std::vector<std::shared_ptr<ELCAsset>>& elcAssets() const { return elcAssets_; }
    uint64_t videoNumber() const { return videoNumber_; }
    uint64_t folderNumber() const { return folderNumber_; }
    // A sub-folder's tile (this grid's folder + `name`, among the leading folder tiles) refreshes
    // its title, count and picture; nothing when no tile is that folder.
    void updateTableViewCellObj(const std::string& name);
    // The shell's redraw of a changed sub-folder: its first-picture thumbnail made again, its tile redrawn.
    void refreshChangedItem(const std::string& path, bool isLocalDocumentEntry) override;
    uint64_t itemNumber() const { return itemNumber_; }
    // The listing: sub-folders, then pictures and videos, in the current order. Starts reading the
    // folder on a worker; the tiles change when its batches arrive (isListing until the last).
    void configureSections() override;
    // A listing was asked for and has not all arrived yet.
    bool isListing() const { return listingPending_; }
    // One entry of a listing, read on a worker.
    struct ListedItem {
        std::string path;
        bool isDirectory = false;
    };
    // What a listing reads: the folder, the order and its direction. A listing is applied only while
    // its generation is the newest asked for.
    struct ListingRequest {
        uint64_t generation = 0;
        std::string folder;
        int64_t displayType = 0;
        bool asc = true;
        bool headFirst = false;  // the first batch is wanted ahead of the rest (nothing shows yet)
    };
    // The count of items a first batch holds: enough for the first screen of the largest screen.
    static constexpr size_t kFirstListingBatch = 256;
    // Sub-folders (by path, capitals first), then the album's pictures and videos in the requested
    // order. Any thread; an unreadable folder lists nothing. With `head`, a listing longer than
    // kFirstListingBatch hands its first kFirstListingBatch items to `head` before the rest is sorted.
    static std::vector<ListedItem> listAlbum(const ListingRequest& request,
                                             const std::function<void(std::vector<ListedItem>)>& head = {});
    // The tiles of a row; empty past the end.
    std::vector<std::shared_ptr<ELCAsset>> assetsForIndexPath(const platform::ui::IndexPath& ip) const;

    // ---- Layout ----
    // Columns and gap from the screen width (75-point tiles; 20 points of margin, 75 on a tablet).
    static void columnsForWidth(double width, bool isPad, uint64_t& cols, double& gap) {
        ELCAssetGrid::columnsForWidth(width, isPad, cols, gap);
    }
    void initColsNumber();
    uint64_t colsNumber() const override { return cols_; }
    double imageDiffDistance() const override { return gap_; }

    // ---- Selection (ELcAssetCellProtocol) ----
    bool isCurrentEditing() const override { return const_cast<PhotoZeltoViewImages*>(this)->isEditing(); }
    // Tiles cannot be selected in a destination picker.
    bool isCanEdit() override { return !(isPickerScreen() && isPickDirectory()); }
    void viewCurrentCell(ELCAsset& tile) override;
    using PhotoFileManagerController::viewCurrentCell;
    void checkCurrentCell(ELCAsset& tile) override;
    using PhotoFileManagerController::checkCurrentCell;
    void handELCAsset(ELCAsset& tile) override;
    // The select-all button: everything, or (pressed again) nothing.
    void allSelectTiles();
    void checkAll(bool on);
    void setEditing(bool editing, bool animated) override;
    void setToolItemsEnabled() override;
    // The anchor of range selection (a tile's path); none without one.
    const std::optional<std::string>& anchor() const { return beginSelectedIndex(); }

    // ---- Opening ----
    void openDiretory(const std::string& path);
    std::shared_ptr<FileManagerController> createFileManager() override;

    // ---- The album picker ----
    // The right button "Choose" (saveCategory).
    void setRightButtonChooseItem();
    // "Choose": this grid's folder as the destination, or its selection as the source.
    void saveCategory();
    // Copy or move of the selection opens the picker in destination mode; the add button (nothing
    // selected) in source mode.
    void moveToFolder(int transferType) override;
    std::shared_ptr<platform::ui::ViewController> createTransferManager() override;
    // The end of a paste into this grid: a picker this grid runs in or presented closes.
    void pasteActionEnd(bool isCopy) override;

    // ---- Thumbnails ----
    // Starts the job that makes the missing thumbnails, unless one runs (once the listing has
    // arrived, when it is still on its way).
    void loadThumbNoti();
    // Where the grid's thumbnails are made: ended with the grid.
    platform::JobPool* thumbnailPool() override { return &thumbnails_; }
    // A tile came on screen (its thumbnail, when still to be made, goes first) or left it (back to
    // its place in the album's order).
    void tileVisibilityChanged(ELCAsset& tile, bool shown) override;

    // ---- Counts and title ----
    void setNumberDisplay();
    void setNavTitle();
    std::string footerText() const;

    // ---- Core hooks ----
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void loadTitleView() override {}
    void loadSegment() override;
    bool isSupportSearch() override { return false; }
    bool initIsLoadBackground() override { return false; }
    void reloadData() override;
    void reloadTableOnly() override;

    // ---- Table ----
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return gap_ + 100;
    }
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t) override {
        return std::nullopt;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(platform::ui::TableView&) override { return {}; }
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath&) override {
        return platform::ui::CellEditingStyle::None;
    }
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {}

    void viewDidLoad() override;
    // The rows hold as many tiles as the width takes: a turn lays them out again, and so does
    // coming back in another orientation than the grid left in.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    std::string className() const override { return "PhotoZeltoViewImages"; }

private:
    platform::ui::InterfaceOrientation leftIn_ = platform::ui::InterfaceOrientation::Portrait;
    std::shared_ptr<PhotoZeltoViewImages> self();
    std::optional<size_t> indexOf(const std::string& path) const;

    // ---- Listing (main thread) ----
    ListingRequest beginListing();
    // Reads the album and hands it to the main thread, from any thread (its first batch ahead when
    // the request asks for it); the grid takes it in batches, one a turn of the main loop, while
    // `request` is still the newest listing.
    static void listAndDeliver(const std::weak_ptr<PhotoZeltoViewImages>& grid, const ListingRequest& request);
    // Posts `items` from `at` on to the main thread; `complete`: the whole listing, else its first batch.
    static void deliverListing(const std::weak_ptr<PhotoZeltoViewImages>& grid, const ListingRequest& request,
                               std::vector<ListedItem> items, size_t at, bool complete);
    void applyListingBatch(uint64_t generation, const std::shared_ptr<const std::vector<ListedItem>>& listing,
                           size_t at, bool complete);
    // The shown tile the listing's item `i` can keep (same path and kind), or none.
    std::shared_ptr<ELCAsset> keptTile(size_t i, const ListedItem& item) const;
    void finishListing();
    void startListing(const ListingRequest& request);

    // ---- Thumbnails (main thread) ----
    struct PendingThumbnail {
        std::weak_ptr<ELCAsset> tile;
        int order = 0;  // its place in the album's order: the pool's priority while off screen
    };
    using MissingThumbnails = std::vector<std::pair<std::string, std::weak_ptr<ELCAsset>>>;
    // Queues the run's thumbnails from `at` on, a batch a turn (those on screen first); false when
    // the run is no longer the grid's.
    bool queueThumbnails(const std::shared_ptr<AlbumThumbnailRun>& run,
                         const std::shared_ptr<const MissingThumbnails>& missing, size_t at);
    void queueThumbnail(const std::string& path, const PendingThumbnail& pending, bool shown);
    void deliverThumbnails(const std::shared_ptr<AlbumThumbnailRun>& run);
    void endThumbnails();

    std::vector<std::shared_ptr<ELCAsset>> elcAssets_;
    uint64_t videoNumber_ = 0;
    uint64_t folderNumber_ = 0;
    uint64_t itemNumber_ = 0;
    bool listedBefore_ = false;
    bool isCheckingAll_ = false;
    uint64_t cols_ = 4;
    double gap_ = 4;
    std::shared_ptr<platform::ui::Label> countLabel_;
    bool pickDirectoryForPicker_ = false;  // the mode of the picker being opened

    uint64_t listingGeneration_ = 0;
    uint64_t preparedGeneration_ = 0;  // the listing whose batches are being taken
    bool listingPending_ = false;
    bool thumbnailsWanted_ = false;  // asked for while the listing was on its way
    // A listing that replaces shown tiles is gathered here and shown whole with its last batch.
    std::vector<std::shared_ptr<ELCAsset>> incoming_;
    // The tiles a first listing found on screen (one it overtook had begun to show them).
    std::vector<std::shared_ptr<ELCAsset>> overtaken_;
    // The tiles shown before the listing by path, for those it lists at another place; filled a
    // batch a turn, only once a tile is not where it was.
    std::unordered_map<std::string, std::shared_ptr<ELCAsset>> previous_;
    size_t previousIndexed_ = 0;
    // The paths of the listing so far (views of its tiles' paths): the selection keeps those.
    std::unordered_set<std::string_view> listedPaths_;
    uint64_t incomingVideos_ = 0;
    uint64_t incomingFolders_ = 0;
    // The thumbnails of the running job still to be made (loadThumbDict): path -> tile and order.
    std::shared_ptr<AlbumThumbnailRun> thumbRun_;
    std::unordered_map<std::string, PendingThumbnail> loadThumbDict_;
    // Last: its tasks end before the rest of the grid goes.
    platform::JobPool thumbnails_;
};
