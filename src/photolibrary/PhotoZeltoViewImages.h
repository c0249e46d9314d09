// PhotoZeltoViewImages.h — a local album (a folder of the Documents root, or a folder inside one)
// as a grid of 75-point tiles on black: its sub-folders first, then its pictures and videos, in the
// name (capitals first), date or size order. A tap opens a folder's grid or the picture viewer on the
// album's pictures and videos, after the password of a locked one; while selecting, a tap toggles a
// tile, a long press selects a range from the last anchor, select-all takes every tile. Missing
// thumbnails are made by the screen's worker while the grid is on screen. The footer counts pictures
// and videos; the title shows the album name and its item count, or the size of the selection.
//
// Main thread only. What the grid shows is its model's (AlbumGridModel: the listing, read on the
// grid's pool and taken in batches, and the run that makes the missing thumbnails); the screen makes
// and shows the tiles the model asks for, and runs the thumbnails under one job of the screen's job
// frame that shows their progress, is what Cancel and leaving the screen stop, and lists the album
// again on its worker when they are all made.
//
// The grid follows what changes while it shows: a picture that arrives (copied in, uploaded over
// Wi-Fi) gets its thumbnail from a quiet run over the tiles no run has settled, once any job of the
// screen has ended, whoever makes it first; a sub-folder that changed (the folder-change
// notification) lists the album again, and its tile shows the new count.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "photolibrary/ELCAsset.h"
#include "photolibrary/ELCAssetGrid.h"
#include "photolibrary/ELcAssetCellProtocol.h"
#include "photolibrary/PhotoFileManagerController.h"
#include "photolibrary/engine/AlbumGridModel.h"
#include "platform/foundation/JobPool.h"
#include "platform/ui/views/Label.h"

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
    const std::vector<std::shared_ptr<ELCAsset>>& elcAssets() const { return grid_.tiles(); }
    uint64_t videoNumber() const { return grid_.videoCount(); }
    uint64_t folderNumber() const { return grid_.folderCount(); }
    // A sub-folder's tile (this grid's folder + `name`, among the leading folder tiles) refreshes
    // its title, count and picture; nothing when no tile is that folder.
    void updateTableViewCellObj(const std::string& name);
    // The shell's redraw of a changed sub-folder: its tile redrawn, its cover made again on the grid's pool.
    void refreshChangedItem(const std::string& path, bool isLocalDocumentEntry) override;
    uint64_t itemNumber() const { return itemNumber_; }
    // The listing: sub-folders, then pictures and videos, in the current order. Starts reading the
    // folder on a worker; the tiles change when its batches arrive (isListing until the last).
    void configureSections() override;
    std::optional<FileUtil::ItemKind> listedItemKind(const std::string& path) const override;
    // A listing was asked for and has not all arrived yet.
    bool isListing() const { return grid_.isListing(); }
    // The count of items a first listing hands over ahead of the rest.
    static constexpr size_t kFirstListingBatch = AlbumListing::kFirstBatch;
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
    // A tile opens as a row of the browser does (openTapped): after the password of every lock on
    // it this grid has not opened, a picture's or a video's as much as a folder's.
    void tableViewSelect(const std::string& path) override;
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
    // A sub-folder changed: the album is listed again (the folder tiles' counts and pictures).
    void subDirectoryChange(const platform::Notification& n) override;
    // Where the grid's thumbnails are made: ended with the grid.
    platform::JobPool* thumbnailPool() override { return &grid_.pool(); }
    // A tile came on screen (its thumbnail, when still to be made, goes first) or left it (back to
    // its place in the album's order).
    void tileVisibilityChanged(ELCAsset& tile, bool shown) override;
    // A picture behind a lock this grid has not opened shows the lock, as in the browser's grid.
    bool mayShowPicture(const std::string& path) const override {
        return PhotoFileManagerController::mayShowPicture(path);
    }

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
    std::optional<platform::ui::RowNames> namesForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath& ip) override {
        return ELCAssetGrid::namesOfRow(grid_.tiles(), ip.row, cols_);
    }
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

protected:
    void currentJobEnded() override;

private:
    platform::ui::InterfaceOrientation leftIn_ = platform::ui::InterfaceOrientation::Portrait;
    std::shared_ptr<PhotoZeltoViewImages> self();

    // ---- Listing and thumbnails (main thread) ----
    AlbumListing::Request beginListing();
    void startListing(const AlbumListing::Request& request) { grid_.startListing(request); }
    void listingEnded(const AlbumGridModel<ELCAsset>::ListedPaths& listed, bool again);
    // The job of a thumbnail run over every picture shown, or over the unsettled ones only.
    void startThumbnails(bool unsettledOnly);
    // While the grid shows: a run over the pictures no run has settled (those that arrived since),
    // at once or when the screen's job ends.
    void followThumbnails();

    uint64_t itemNumber_ = 0;
    bool isCheckingAll_ = false;
    // What each tile chosen was when it was chosen: what a delete of it may remove.
    std::map<std::string, FileUtil::ItemKind> tileKinds_;
    void noteTileKind(const ELCAsset& tile);
    uint64_t cols_ = 4;
    double gap_ = 4;
    std::shared_ptr<platform::ui::Label> countLabel_;
    bool pickDirectoryForPicker_ = false;  // the mode of the picker being opened

    bool thumbnailsWanted_ = false;   // asked for while the listing was on its way
    bool followWanted_ = false;       // a run for the unsettled pictures waits for the screen's job
    bool thumbnailProgress_ = false;  // the running run shows its progress

    // The screen as its model sees it: it makes, marks and shows the tiles and follows the listing.
    class GridScreen : public AlbumGridModel<ELCAsset>::Screen {
    public:
        explicit GridScreen(PhotoZeltoViewImages& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        std::shared_ptr<ELCAsset> makeTile(const AlbumListing::Item& item) override;
        const std::vector<std::string>& selectedItems() override { return screen_.selectedRows(); }
        void tileListed(ELCAsset& tile, bool kept, bool selected) override;
        void listingPending(bool pending) override;
        void listingGrew() override;
        void listingEnded(const AlbumGridModel<ELCAsset>::ListedPaths& listed, bool again) override {
            screen_.listingEnded(listed, again);
        }
        bool isOnScreen(const ELCAsset& tile) override;
        AccessGate::Opened openedLocks() override { return screen_.openedLocks(); }
        bool showsNoPicture(const ELCAsset& tile) override { return tile.showsNoPicture(); }
        void thumbnailMade(ELCAsset& tile, const platform::Image& image) override;
        void thumbnailsDone(uint64_t count) override {
            if (screen_.thumbnailProgress_) screen_.jobFrame().progressFinished(count);
        }

    private:
        PhotoZeltoViewImages& screen_;
    };
    GridScreen gridScreen_{*this};
    // Last: its pool ends before the rest of the grid goes.
    AlbumGridModel<ELCAsset> grid_{gridScreen_};
};
