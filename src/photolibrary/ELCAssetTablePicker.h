// ELCAssetTablePicker.h — the base of the grid over one album of the device photo library (or the
// whole library): its pictures and videos fetched by creation date as 75-point tiles in rows, the
// columns from the screen width, the selection (taps while editing, long-press ranges, select
// all), the album name or the selection count as title and the count of pictures and videos
// under the grid. The device album screen derives from it; it is not shown by itself.
//
// Main thread only; setNavigationTitle may be called from a worker (it moves to the main thread
// and waits).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "photolibrary/ELCAsset.h"
#include "photolibrary/ELcAssetCellProtocol.h"
#include "platform/foundation/JobPool.h"
#include "platform/photos/values/Asset.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/views/Label.h"

class ELCAssetTablePicker : public AppTableViewController, public ELcAssetCellProtocol {
public:
    using Asset = platform::photos::Asset;
    using Album = platform::photos::AssetCollection;
    using Tiles = std::vector<std::shared_ptr<ELCAsset>>;

    static constexpr int64_t kOrderDescTag = 9765;  // any other tag: ascending
    static constexpr int64_t kOrderAscTag = 9766;
    static constexpr int64_t kAllSelectedTag = 8765;  // everything was selected by the button
    static constexpr int64_t kNotAllSelectedTag = 8766;
    static constexpr int64_t kCountLabelTag = 12222;
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kAllSelectItem = "ALLSELECT_ITEM";
    static constexpr const char* kOrderItem = "ORDER_ITEM";

    static std::shared_ptr<ELCAssetTablePicker> instance() { return std::make_shared<ELCAssetTablePicker>(); }

    // ---- The album ----
    // A library album, or (a text: the row's title) the whole library.
    void setAssetCollection(const Album& album) { assetCollection_ = album, wholeLibraryTitle_.clear(); }
    void setAssetCollection(const std::string& wholeLibraryTitle) {
        assetCollection_.reset();
        wholeLibraryTitle_ = wholeLibraryTitle;
    }
    // The album; none for the whole library.
    std::optional<Album> assetGroup() const { return assetCollection_; }
    // The album's title, or the whole library's row title.
    std::string groupName() const;
    // The screen that opened the grid (not owned).
    void setParent(std::weak_ptr<platform::ui::ViewController> p) { parent_ = std::move(p); }
    std::shared_ptr<platform::ui::ViewController> parent() const { return parent_.lock(); }

    // ---- The tiles ----
    const Tiles& elcAssets() const { return elcAssets_; }
    const std::vector<Asset>& assetsFetchResults() const { return assetsFetchResults_; }
    // Empties the tiles and fetches them again.
    virtual void preparePhotos();
    // Fetches the album's pictures and videos by creation date (ascending or descending with the
    // order button), appends their tiles, then reloads.
    virtual void loadFetchResults();
    // The columns again, then the table.
    virtual void reloadData();
    virtual void configeReload();
    // The tiles of a row; empty past the end.
    Tiles assetsForIndexPath(const platform::ui::IndexPath& ip) const;

    // ---- Layout ----
    virtual void initColsNumber();
    void computeColsNumber();
    double getAssetPadding() const { return imageDiffDistance_; }
    double getTableViewCellWidth() const;
    uint64_t colsNumber() const override { return colsNumber_; }
    double imageDiffDistance() const override { return imageDiffDistance_; }
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;

    // ---- Toolbar and order ----
    virtual void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar);
    const std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>>& toolDictionary() const {
        return toolDictionary_;
    }
    // The button inside a keyed custom item (the order and select-all buttons keep their state in
    // its tag).
    std::shared_ptr<platform::ui::Button> toolButton(const std::string& key) const;
    bool isOrderAsc() const;
    // The order button: flips the order (its picture shows the order in force) and reloads.
    void orderChange();

    // ---- Selection ----
    // The selected assets, in the order they were selected.
    const std::vector<Asset>& selectedRows() const { return selectedRows_; }
    std::vector<Asset>& selectedRows() { return selectedRows_; }
    // The anchor of range selection; none without one.
    std::shared_ptr<ELCAsset> beginSelectedIndex() const { return beginSelectedIndex_; }
    void setItemSelected(ELCAsset& tile, bool selected) { tile.setOverlayViewVisible(selected); }
    void setItemSelectedWithIndex(size_t index, bool selected);
    void checkAll(bool on);
    // The select-all button: everything (entering editing), or when pressed again nothing.
    virtual void allSelectFile();
    void setEditing(bool editing, bool animated) override;

    // ---- ELcAssetCellProtocol ----
    bool isCurrentEditing() const override { return isEditing(); }
    bool isCanEdit() override { return true; }
    void viewCurrentCell(ELCAsset&) override {}
    void checkCurrentCell(ELCAsset& tile) override;
    void handELCAsset(ELCAsset& tile) override;
    platform::JobPool* thumbnailPool() override { return &thumbnails_; }

    // ---- Title and count ----
    virtual void setNavigationTitle();
    void photoNumberDisplay();
    // "PhotoNumDesc" with the number of pictures, then of videos.
    void setLblNumber(platform::ui::Label& label);
    void updatePhotoNumber();
    std::string footerText() const;

    // ---- Table ----
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<platform::ui::RowNames> namesForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return imageDiffDistance_ + ELCAsset::kTileSize;
    }
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath&) override {
        return platform::ui::CellEditingStyle::None;
    }

    // An empty hook, called once while the view loads.
    void createDone() override {}
    void viewDidLoad() override;
    std::string className() const override { return "ELCAssetTablePicker"; }

protected:
    std::weak_ptr<ELcAssetCellProtocol> cellDelegate();
    void setToolDictionary(std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>> d) {
        toolDictionary_ = std::move(d);
    }
    void clearAnchor() { beginSelectedIndex_.reset(); }
    Tiles& tiles() { return elcAssets_; }
    // The button of a keyed item with a new picture and tag.
    void setToolButton(const std::string& key, const std::string& picture, int64_t tag);

private:
    double imageDiffDistance_ = 4;
    Tiles elcAssets_;
    bool isCheckingAll_ = false;
    std::vector<Asset> selectedRows_;
    std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>> toolDictionary_;
    uint64_t colsNumber_ = 4;
    std::shared_ptr<ELCAsset> beginSelectedIndex_;
    std::weak_ptr<platform::ui::ViewController> parent_;
    std::vector<Asset> assetsFetchResults_;
    std::optional<Album> assetCollection_;
    std::string wholeLibraryTitle_;
    // Last: the tiles' thumbnails end before the grid goes (two at a time, the rows shown last first).
    platform::JobPool thumbnails_{"tile thumbnail", 2};
};
