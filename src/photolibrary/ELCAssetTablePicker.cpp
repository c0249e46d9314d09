/*
 * Shows one album of the device photo library, or the whole library, as a grid of selectable
 * tiles. viewDidLoad builds the toolbar, then preparePhotos empties the tiles and loadFetchResults
 * fetches the assets in the order the toolbar button gives, makes a tile for each and reloads the
 * table. Tiles report back through a weak delegate: a changed selection goes to checkCurrentCell,
 * a long press to handELCAsset. The order and select-all states are kept in their buttons' tags,
 * not in fields.
 */
#include "photolibrary/ELCAssetTablePicker.h"

#include <algorithm>

#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "photolibrary/ELCAssetCell.h"
#include "photolibrary/ELCAssetGrid.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Button.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "ELCAssetTablePicker";
}  // namespace

std::string ELCAssetTablePicker::groupName() const {
    return assetCollection_ ? UPickPhotoUtil::getGroupName(*assetCollection_) : wholeLibraryTitle_;
}

// The grid owns its tiles, so they get only a weak pointer back; a strong one would form a cycle.
// The grid must already be held by a shared_ptr, so this cannot be called from a constructor.
std::weak_ptr<ELcAssetCellProtocol> ELCAssetTablePicker::cellDelegate() {
    return std::dynamic_pointer_cast<ELcAssetCellProtocol>(shared_from_this());
}

// ---- Life cycle ----

void ELCAssetTablePicker::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    selectedRows_.clear();
    setTitle(groupName());
    if (auto nav = navigationController()) {
        nav->setToolbarHidden(false);
        createToolbarItems(nav->toolbar());
    } else {
        createToolbarItems(nullptr);
    }
    initColsNumber();
    if (auto t = tableView()) {
        t->setSeparatorStyle(0);
        t->setAllowsSelection(false);
    }
    elcAssets_.clear();
    createDone();
    preparePhotos();
    // Comes after the fetch because the footer's text is counted from the tiles; earlier it would
    // show zero for both counts.
    photoNumberDisplay();
}

// ---- Fetching ----

void ELCAssetTablePicker::preparePhotos() {
    elcAssets_.clear();
    loadFetchResults();
}

// Only appends, so the caller empties elcAssets_ first, as preparePhotos does; a second call
// without that would list the assets twice.
void ELCAssetTablePicker::loadFetchResults() {
    assetsFetchResults_ =
        PhotoLibraryUtil::loadFetchResults(assetCollection_ ? &*assetCollection_ : nullptr, isOrderAsc());
    auto delegate = cellDelegate();
    for (const auto& asset : assetsFetchResults_) {
        auto tile = ELCAsset::createWithAsset(asset, delegate);
        elcAssets_.push_back(std::move(tile));
    }
    // Tiles that were replaced are no anchor.
    if (beginSelectedIndex_ && !ELCAssetGrid::indexOf(elcAssets_, *beginSelectedIndex_)) beginSelectedIndex_.reset();
    PZ_LOG(kLogClass, __func__, "album={} assets={}", groupName(), assetsFetchResults_.size());
    reloadData();
}

void ELCAssetTablePicker::reloadData() {
    initColsNumber();
    if (auto t = tableView()) t->reloadData();
}

void ELCAssetTablePicker::configeReload() {
    preparePhotos();
    reloadData();
}

ELCAssetTablePicker::Tiles ELCAssetTablePicker::assetsForIndexPath(const ui::IndexPath& ip) const {
    return ELCAssetGrid::tilesOfRow(elcAssets_, ip.row, colsNumber_);
}

// ---- Layout ----

void ELCAssetTablePicker::initColsNumber() { computeColsNumber(); }

void ELCAssetTablePicker::computeColsNumber() { ELCAssetGrid::columnsForScreen(colsNumber_, imageDiffDistance_); }

double ELCAssetTablePicker::getTableViewCellWidth() const { return ScreenUtil::currentBounds().width(); }

void ELCAssetTablePicker::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    AppTableViewController::willRotateToInterfaceOrientation(to, duration);
    computeColsNumber();
}

void ELCAssetTablePicker::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    AppTableViewController::didRotateFromInterfaceOrientation(from);
    computeColsNumber();
    if (auto t = tableView()) t->reloadData();
}

// ---- Toolbar and order ----

void ELCAssetTablePicker::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    // The picker keeps these items in toolDictionary_, so a strong pointer in their callbacks
    // would form a cycle and it would never be freed.
    auto weak = platform::weakSelf(this);
    auto allSelect = ControlUtil::createCustomBarButtonItem("SelectAll.png", [weak] {
        if (auto s = weak.lock()) s->allSelectFile();
    });
    auto order = ControlUtil::createCustomBarButtonItem("order_asc.png", [weak] {
        if (auto s = weak.lock()) s->orderChange();
    });
    toolDictionary_ = {{kAllSelectItem, allSelect}, {kOrderItem, order}};
    setToolbarItems({order, ControlUtil::createSpaceItem(), allSelect});
}

std::shared_ptr<ui::Button> ELCAssetTablePicker::toolButton(const std::string& key) const {
    auto it = toolDictionary_.find(key);
    if (it == toolDictionary_.end() || !it->second) return nullptr;
    return std::dynamic_pointer_cast<ui::Button>(it->second->customView());
}

void ELCAssetTablePicker::setToolButton(const std::string& key, const std::string& picture, int64_t tag) {
    auto b = toolButton(key);
    if (!b) return;
    b->setTag(tag);
    b->setImage(ControlUtil::bundleImage(picture));
    toolDictionary_.at(key)->setTag(tag);
}

bool ELCAssetTablePicker::isOrderAsc() const {
    auto b = toolButton(kOrderItem);
    return !b || b->tag() != kOrderDescTag;
}

void ELCAssetTablePicker::orderChange() {
    auto b = toolButton(kOrderItem);
    if (!b) return;
    // The tag changes before configeReload because the fetch reads the order from it. In the else
    // branch the tag is 9765, so adding one gives 9766, kOrderAscTag.
    if (isOrderAsc()) setToolButton(kOrderItem, "order_dec.png", kOrderDescTag);
    else setToolButton(kOrderItem, "order_asc.png", b->tag() + 1);
    configeReload();
}

// ---- Selection ----

void ELCAssetTablePicker::setItemSelectedWithIndex(size_t index, bool selected) {
    if (index < elcAssets_.size()) setItemSelected(*elcAssets_[index], selected);
}

// While isCheckingAll_ is set, checkCurrentCell ignores the tiles' callbacks and the list is built
// here in tile order. Otherwise each tile would be searched for in the growing list, about 500,000
// comparisons for 1,000 tiles. A tile without an asset is marked but not listed, and no anchor is
// left.
void ELCAssetTablePicker::checkAll(bool on) {
    isCheckingAll_ = true;
    selectedRows_.clear();
    for (auto& tile : elcAssets_) {
        setItemSelected(*tile, on);
        if (on && tile->asset()) selectedRows_.push_back(*tile->asset());
    }
    beginSelectedIndex_.reset();
    isCheckingAll_ = false;
}

void ELCAssetTablePicker::allSelectFile() {
    platform::assertMainThread();
    auto b = toolButton(kAllSelectItem);
    if (b && b->tag() == kAllSelectedTag) {
        setToolButton(kAllSelectItem, "SelectAll.png", kNotAllSelectedTag);
        checkAll(false);
        return;
    }
    setToolButton(kAllSelectItem, "DeselectAll.png", kAllSelectedTag);
    // Has to precede checkAll(true): setEditing empties selectedRows_, so afterwards the tiles
    // would be marked with nothing listed as selected.
    if (!isEditing()) setEditing(true, false);
    checkAll(true);
}

void ELCAssetTablePicker::setEditing(bool editing, bool animated) {
    AppTableViewController::setEditing(editing, animated);
    if (!editing) {
        // Leaving editing drops the selection, so the button goes back too; otherwise its next
        // press would deselect instead of select.
        if (auto b = toolButton(kAllSelectItem); b && b->tag() == kAllSelectedTag)
            setToolButton(kAllSelectItem, "SelectAll.png", kNotAllSelectedTag);
    }
    if (auto t = tableView()) t->setEditing(editing, animated);
    selectedRows_.clear();
    setNavigationTitle();
}

// Keeps selectedRows_ and the anchor in step with one tile. Assets are matched by localIdentifier,
// so a tile reported as selected twice is listed once. Deselecting any tile, not just the anchor,
// clears the anchor.
void ELCAssetTablePicker::checkCurrentCell(ELCAsset& tile) {
    if (isCheckingAll_ || !tile.asset()) return;
    const Asset& asset = *tile.asset();
    auto same = [&](const Asset& a) { return a.localIdentifier == asset.localIdentifier; };
    if (tile.selected()) {
        beginSelectedIndex_ = std::static_pointer_cast<ELCAsset>(tile.shared_from_this());
        if (std::none_of(selectedRows_.begin(), selectedRows_.end(), same)) selectedRows_.push_back(asset);
    } else {
        beginSelectedIndex_.reset();
        selectedRows_.erase(std::remove_if(selectedRows_.begin(), selectedRows_.end(), same), selectedRows_.end());
    }
    setNavigationTitle();
}

// The anchor's place is found before pressRange because the tiles it changes report to
// checkCurrentCell, which moves or clears the anchor meanwhile. With the anchor at 6 and a press
// on 2, tiles 2 to 6 change; if the answer is true, tile 2 is made the anchor whichever tile
// reported last.
void ELCAssetTablePicker::handELCAsset(ELCAsset& tile) {
    std::optional<size_t> anchorAt;
    if (beginSelectedIndex_) anchorAt = ELCAssetGrid::indexOf(elcAssets_, *beginSelectedIndex_);
    if (!anchorAt) beginSelectedIndex_.reset();  // an anchor no longer listed is no anchor
    if (ELCAssetGrid::pressRange(elcAssets_, anchorAt, tile))
        beginSelectedIndex_ = std::static_pointer_cast<ELCAsset>(tile.shared_from_this());
}

// ---- Title and count ----

void ELCAssetTablePicker::setNavigationTitle() {
    // On a worker hopToMain answers true after passing the call on, so the worker leaves here; on
    // the main thread it answers false and the title is set below.
    if (platform::hopToMain([weak = platform::weakSelf(this)] {
            if (auto s = weak.lock()) s->setNavigationTitle();
        }))
        return;
    if (!selectedRows_.empty()) setTitle(ELCAssetGrid::selectionTitle(selectedRows_.size()));
    else setTitle(groupName() + "(" + std::to_string(elcAssets_.size()) + ")");
}

// Any tile that is not a video counts as a picture, even one without an asset. Ten tiles with
// three videos give 7 and 3, and the unsigned subtraction cannot wrap.
std::string ELCAssetTablePicker::footerText() const {
    uint64_t videos = 0;
    for (const auto& tile : elcAssets_)
        if (tile->asset() && tile->asset()->isVideo()) ++videos;
    return ELCAssetGrid::footerText(elcAssets_.size() - videos, videos);
}

void ELCAssetTablePicker::photoNumberDisplay() {
    auto t = tableView();
    if (!t) return;
    auto label = ELCAssetGrid::makeCountFooter(*t, view()->bounds().width(), kCountLabelTag);
    setLblNumber(*label);
}

void ELCAssetTablePicker::setLblNumber(ui::Label& label) { label.setText(footerText()); }

void ELCAssetTablePicker::updatePhotoNumber() {
    auto t = tableView();
    auto footer = t ? t->tableFooterView() : nullptr;
    if (!footer) return;
    if (auto label = std::dynamic_pointer_cast<ui::Label>(footer->viewWithTag(kCountLabelTag))) setLblNumber(*label);
}

// ---- Table ----

int64_t ELCAssetTablePicker::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section != 0) return 0;
    return ELCAssetGrid::numberOfRows(elcAssets_.size(), colsNumber_);
}

std::optional<ui::RowNames> ELCAssetTablePicker::namesForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ELCAssetGrid::namesOfRow(elcAssets_, ip.row, colsNumber_);
}

// A reused row only gets new tiles; the delegate is given at creation. The tiles are moved away
// only when a row was reused, so the creation below still has them.
std::shared_ptr<ui::TableViewCell> ELCAssetTablePicker::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& ip) {
    auto tiles = assetsForIndexPath(ip);
    if (auto row = std::dynamic_pointer_cast<ELCAssetCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
        row->setAssets(std::move(tiles));
        return row;
    }
    return ELCAssetCell::create(std::move(tiles), kCellIdentifier, cellDelegate());
}
