/*
 * Shows one folder of pictures, videos and subfolders as a grid of tiles laid into the rows of a
 * single-section table. A listing is requested with the folder and sort order, fills grid_ in the
 * background and ends in listingEnded, which prunes the selection, reloads the table and starts
 * the thumbnails; a finished thumbnail run asks for a fresh listing. Thumbnail runs wait while a
 * listing or another job is under way, with thumbnailsWanted_ and followWanted_ remembering what
 * to start later. The selection lives in selectedRows() as paths, beside the anchor of the range
 * press and the kinds noted in tileKinds_. The same class serves inside the album picker, where it
 * chooses either a destination folder or the items to hand to the screen that opened it.
 */
#include "photolibrary/PhotoZeltoViewImages.h"

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "app/screens/BaseUIViewController.h"
#include "browser/BrowserServices.h"
#include "browser/FileManagerJob.h"
#include "photolibrary/ELCAssetCell.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Orientation.h"
#include "platform/ui/views/SegmentedControl.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogClass = "PhotoZeltoViewImages";

bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

}  // namespace

std::shared_ptr<PhotoZeltoViewImages> PhotoZeltoViewImages::self() {
    return std::static_pointer_cast<PhotoZeltoViewImages>(selfController());
}

// The new grid has no folder yet: openDiretory sets the filter and the folder before pushing it.
// The picker values go along so that a subfolder opened inside the picker still behaves as a
// picker.
std::shared_ptr<FileManagerController> PhotoZeltoViewImages::createFileManager() {
    auto grid = PhotoZeltoViewImages::instance();
    handDownPickerValues(*grid);
    return grid;
}

// ---- Life cycle ----

void PhotoZeltoViewImages::viewDidLoad() {
    // Done before the base class loads the screen, because both the row count and the tiles of a
    // row are worked out from cols_.
    initColsNumber();
    PhotoFileManagerController::viewDidLoad();
    setShowItemstype(0);
    // Gives the first viewWillAppear a real orientation to compare with, so that it does not
    // reload for a turn that never happened.
    leftIn_ = interfaceOrientation();
    if (auto t = tableView()) {
        t->setSeparatorStyle(0);
        // A row holds several tiles, so selecting whole rows is switched off in and out of
        // editing; taps and presses arrive per tile in checkCurrentCell, viewCurrentCell and
        // handELCAsset.
        t->setAllowsSelection(false);
        t->setAllowsSelectionDuringEditing(false);
        t->setBackgroundColor(platform::Color::blackColor());
        countLabel_ = ELCAssetGrid::makeCountFooter(*t, view()->bounds().width(), kCountLabelTag);
    }
    setNumberDisplay();
    // Choosing a destination, the open folder is itself the choice, so the button is there at
    // once. Choosing sources, nothing is chosen yet: the button stays away until setNavTitle sees
    // a selection, and editing is on from the start so that tiles can be selected.
    if (isPickerScreen()) {
        if (isPickDirectory()) {
            setRightButtonChooseItem();
        } else {
            navigationItem().setRightBarButtonItem(nullptr);
            setEditing(true, false);
        }
    }
    setNavTitle();
}

void PhotoZeltoViewImages::viewWillAppear(bool animated) {
    // The device may have been turned while another screen covered this one. Only a change between
    // portrait and landscape counts; turning from one portrait position to the other reloads
    // nothing.
    if (ui::isLandscape(interfaceOrientation()) != ui::isLandscape(leftIn_)) reloadTableOnly();
    PhotoFileManagerController::viewWillAppear(animated);
    loadThumbNoti();
}

// Stops the thumbnail work while the grid is covered and remembers the orientation for the next
// appearance. A listing that a finishing run had asked for is lost with the cancel, so it is
// started again on its own; otherwise the grid would stay in its listing state and loadThumbNoti
// would go on postponing.
void PhotoZeltoViewImages::viewWillDisappear(bool animated) {
    PhotoFileManagerController::viewWillDisappear(animated);
    leftIn_ = interfaceOrientation();
    followWanted_ = false;  // the run of the next appearance covers every picture
    jobFrame().replace(false);
    // The thumbnails still to be made go with the job; they are asked again when the grid returns.
    if (grid_.cancelThumbnails() && grid_.isListing()) startListing(beginListing());  // the cancel took the listing too
}

void PhotoZeltoViewImages::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    PhotoFileManagerController::willRotateToInterfaceOrientation(to, duration);
    initColsNumber();
}

void PhotoZeltoViewImages::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    PhotoFileManagerController::didRotateFromInterfaceOrientation(from);
    // The columns are counted before the turn and once more here, together with the reload, so
    // that the rows are rebuilt from the final count.
    reloadTableOnly();
}

// ---- Layout ----

void PhotoZeltoViewImages::initColsNumber() { ELCAssetGrid::columnsForScreen(cols_, gap_); }

// ---- Listing ----

AlbumListing::Request PhotoZeltoViewImages::beginListing() {
    keepChosenKinds();
    const int64_t type = displayType();
    // A display type other than date or size lists by name. Folder, order and direction are fixed
    // in the request at this moment, so a later change of any of them takes effect through a new
    // listing.
    const auto order = type == kDisplayDate   ? AlbumListing::Order::Date
                       : type == kDisplaySize ? AlbumListing::Order::Size
                                              : AlbumListing::Order::Name;
    return grid_.beginListing(fullFolderPath(), order, isOrderAsc());
}

// Answers from what was noted when tiles were selected, without asking the disk; a path that was
// never noted gives nullopt. An entry stays when its single tile is deselected, and the map is
// emptied by checkAll and on leaving editing.
std::optional<FileUtil::ItemKind> PhotoZeltoViewImages::listedItemKind(const std::string& path) const {
    const auto it = tileKinds_.find(path);
    if (it == tileKinds_.end()) return std::nullopt;
    return it->second;
}

void PhotoZeltoViewImages::noteTileKind(const ELCAsset& tile) {
    // A tile shows a folder or a picture; the album lists no link.
    tileKinds_[tile.filepath()] = tile.isDirectory() ? FileUtil::ItemKind::Folder : FileUtil::ItemKind::File;
}

// Leaves the base class's sections empty, since the table's rows come from grid_.tiles(). The
// anchors go too. The call returns before the tiles are there: the result arrives in listingEnded.
void PhotoZeltoViewImages::configureSections() {
    setBeginSelectedIndex(std::nullopt);
    setEndSelectedIndex(std::nullopt);
    setSections({}, std::nullopt);
    startListing(beginListing());
}

// The tile gets the screen as its listener, through which its selection, presses and visibility
// come back to the grid.
std::shared_ptr<ELCAsset> PhotoZeltoViewImages::GridScreen::makeTile(const AlbumListing::Item& item) {
    return ELCAsset::createWithFilePath(item.path, item.isDirectory,
                                        std::static_pointer_cast<ELcAssetCellProtocol>(screen_.self()));
}

void PhotoZeltoViewImages::GridScreen::tileListed(ELCAsset& tile, bool kept, bool selected) {
    // A tile carried over from the previous listing still has its old title, so a folder's is
    // brought up to date here.
    if (kept && tile.isDirectory()) tile.updateDirectoryTitle();
    tile.setSelected(selected);
}

void PhotoZeltoViewImages::GridScreen::listingPending(bool pending) {
    // Begin and end must pair up. A screen destroyed in the middle of a listing never gets the
    // second call, which is why the destructor ends the loading itself.
    if (pending) platform::ui::ContentLoading::begin();
    else platform::ui::ContentLoading::end();
}

void PhotoZeltoViewImages::GridScreen::listingGrew() {
    if (auto t = screen_.tableView()) t->reloadData();
}

bool PhotoZeltoViewImages::GridScreen::isOnScreen(const ELCAsset& tile) { return tile.superview() != nullptr; }

void PhotoZeltoViewImages::GridScreen::thumbnailMade(ELCAsset& tile, const platform::Image& image) {
    tile.setThumbnail(image);
}

// Takes over a finished listing: the count first, then the selection, then table and title, which
// depend on both. The thumbnails come last because they work on the tiles just listed.
void PhotoZeltoViewImages::listingEnded(const AlbumGridModel<ELCAsset>::ListedPaths& listed, bool again) {
    const uint64_t count = grid_.tiles().size();
    // Compared before itemNumber_ is overwritten. With 12 items known and 10 listed again, 10
    // differs from 12, the parent is told and the count becomes 10. A first listing, an unchanged
    // count or an empty folderpath() tells nobody.
    if (again && count != itemNumber_ && !folderpath().empty())
        platform::NotificationCenter::defaultCenter().postNotification(kParentChangeNotification, parentpath());
    itemNumber_ = count;
    // The selection keeps what is still listed, looked up in the listing's paths: a search through
    // the selection per tile grew with the square of the album's size when all of it was selected.
    auto& rows = selectedRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const std::string& p) { return !listed.count(p); }),
               rows.end());
    if (tableView()) tableView()->reloadData();
    setNumberDisplay();
    setNavTitle();
    // A full run asked for during the listing starts now; without such a wish only the unsettled
    // thumbnails are followed up. The wish is cleared before the call, as loadThumbNoti may set it
    // again.
    if (std::exchange(thumbnailsWanted_, false)) loadThumbNoti();
    else followThumbnails();
}

std::vector<std::shared_ptr<ELCAsset>> PhotoZeltoViewImages::assetsForIndexPath(const ui::IndexPath& ip) const {
    return ELCAssetGrid::tilesOfRow(grid_.tiles(), ip.row, cols_);
}

void PhotoZeltoViewImages::reloadData() {
    // A call from another thread is passed to the main thread and ends here; the code below
    // touches the views and runs there only.
    if (hopToMainAsReport([this] { reloadData(); })) return;
    PhotoFileManagerController::reloadData();
    // Footer and title show what the grid holds right now; listingEnded sets them again when the
    // new tiles are in.
    setNumberDisplay();
    setNavTitle();
}

// Keeps cols_ and the table in step. Row count and row contents both depend on cols_, so rows
// built with an older count would repeat or miss tiles. The folder is not listed again.
void PhotoZeltoViewImages::reloadTableOnly() {
    if (hopToMainAsReport([this] { reloadTableOnly(); })) return;
    initColsNumber();
    if (tableView()) tableView()->reloadData();
}

// ---- Table ----

int64_t PhotoZeltoViewImages::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section != 0) return 0;
    return ELCAssetGrid::numberOfRows(grid_.tiles().size(), cols_);
}

std::shared_ptr<ui::TableViewCell> PhotoZeltoViewImages::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
    auto tiles = assetsForIndexPath(ip);
    // A recycled row just receives its new tiles. When the queue has none, the cast gives null and
    // a new row is made, with this screen as its listener.
    if (auto row = std::dynamic_pointer_cast<ELCAssetCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
        row->setAssets(std::move(tiles));
        return row;
    }
    return ELCAssetCell::create(std::move(tiles), kCellIdentifier,
                                std::static_pointer_cast<ELcAssetCellProtocol>(self()));
}

// ---- Selection ----

void PhotoZeltoViewImages::checkCurrentCell(ELCAsset& tile) {
    // While checkAll runs it fills the selection itself and updates title and toolbar once at the
    // end, so reports from single tiles are ignored.
    if (isCheckingAll_) return;
    auto& rows = selectedRows();
    const std::string& path = tile.filepath();
    if (tile.selected()) {
        // The tile selected last becomes the anchor from which a later press selects a range;
        // deselecting any tile drops the anchor.
        setBeginSelectedIndex(path);
        setEndSelectedIndex(std::nullopt);
        // A path stands in the selection once: a repeated report would otherwise raise the count
        // in the title and keep rename disabled for a single picture.
        if (std::find(rows.begin(), rows.end(), path) == rows.end()) rows.push_back(path);
        noteTileKind(tile);
    } else {
        setBeginSelectedIndex(std::nullopt);
        setEndSelectedIndex(std::nullopt);
        rows.erase(std::remove(rows.begin(), rows.end(), path), rows.end());
    }
    setNavTitle();
    setToolbarItems();
}

void PhotoZeltoViewImages::handELCAsset(ELCAsset& tile) {
    // Choosing sources, a folder is opened by holding it (a tap selects it).
    if (isPickerScreen() && !isPickDirectory() && tile.isDirectory()) return viewCurrentCell(tile);
    if (!isCanEdit()) return;
    // Entering editing clears the anchor, so a press that starts editing has no anchor left from
    // before.
    if (!isEditing()) setEditing(true, false);
    // The anchor is kept as a path and turned into an index only now, because the tiles may have
    // been listed anew or reordered since it was set.
    const auto anchorAt = beginSelectedIndex() ? grid_.indexOf(*beginSelectedIndex()) : std::nullopt;
    if (!anchorAt) setBeginSelectedIndex(std::nullopt);  // an anchor no longer listed is no anchor
    if (!ELCAssetGrid::pressRange(grid_.tiles(), anchorAt, tile)) return;
    setEndSelectedIndex(std::nullopt);
    // The pressed tile is the next anchor: pressing tiles 3, 7 and 12 in turn gives the second
    // press anchor 3 and the third anchor 7. It is set after pressRange so that it replaces an
    // anchor checkCurrentCell may have set meanwhile.
    setBeginSelectedIndex(tile.filepath());
}

// The button's tag is the state: it tells whether the next tap selects or deselects everything.
// Tag and picture are flipped first, and checkAll then brings the tiles in line. Deselecting
// everything leaves the screen in editing.
void PhotoZeltoViewImages::allSelectTiles() {
    auto b = toolButton(kAllSelectItem);
    // A picker choosing a destination makes no such item, so there may be no button.
    if (!b) return;
    const bool wasAll = b->tag() == kAllSelectedTag;
    b->setTag(wasAll ? kNotAllSelectedTag : kAllSelectedTag);
    b->setImage(ControlUtil::bundleImage(wasAll ? "SelectAll.png" : "DeselectAll.png"));
    toolDictionary().at(kAllSelectItem)->setTag(b->tag());
    if (!wasAll && !isEditing()) setEditing(true, false);
    checkAll(!wasAll);
}

void PhotoZeltoViewImages::checkAll(bool on) {
    isCheckingAll_ = true;
    auto& rows = selectedRows();
    // The selection is rebuilt from nothing, which rules out duplicates. Turned on, it holds
    // folders as well as pictures, in the order of the tiles; turned off, it stays empty.
    rows.clear();
    tileKinds_.clear();
    setBeginSelectedIndex(std::nullopt);
    setEndSelectedIndex(std::nullopt);
    for (auto& t : grid_.tiles()) {
        t->setOverlayViewVisible(on);
        if (!on) continue;
        rows.push_back(t->filepath());
        noteTileKind(*t);
    }
    setNavTitle();
    setToolbarItems();
    isCheckingAll_ = false;
}

void PhotoZeltoViewImages::setEditing(bool editing, bool animated) {
    PhotoFileManagerController::setEditing(editing, animated);
    if (!editing) {
        // On leaving editing the noted kinds, the marks on the tiles and the select-all button are
        // reset together, so the next round of editing starts with nothing chosen.
        tileKinds_.clear();
        for (auto& t : grid_.tiles()) t->setSelected(false);
        if (auto b = toolButton(kAllSelectItem); b && b->tag() == kAllSelectedTag) {
            b->setTag(kNotAllSelectedTag);
            b->setImage(ControlUtil::bundleImage("SelectAll.png"));
        }
        setNavTitle();
    }
    // Cleared on entering as well as on leaving, so a range never starts from a tile chosen in an
    // earlier round.
    setBeginSelectedIndex(std::nullopt);
    setEndSelectedIndex(std::nullopt);
}

void PhotoZeltoViewImages::setToolItemsEnabled() {
    // Rename belongs to the editing toolbar and works on exactly one item: enabled with 1
    // selected, disabled with 0 or 2. The item is looked up with find because the picker's toolbar
    // has none.
    if (toolbarItems() != toolEditArray()) return;
    if (auto it = toolDictionary().find(kEditItem); it != toolDictionary().end())
        it->second->setEnabled(selectedRows().size() == 1);
}

// ---- Opening ----

void PhotoZeltoViewImages::viewCurrentCell(ELCAsset& tile) {
    if (isPickerScreen() && !tile.isDirectory()) return;  // inside the picker only folders open
    openTapped(tile.filepath());
}

void PhotoZeltoViewImages::tableViewSelect(const std::string& path) { openDiretory(path); }

// Opens pictures as well as folders. The selection is dropped first, even when the path turns out
// not to be listed any more and nothing opens.
void PhotoZeltoViewImages::openDiretory(const std::string& path) {
    selectedRows().clear();
    const auto at = grid_.indexOf(path);
    if (!at) return;
    if (grid_.tiles()[*at]->isDirectory()) {
        auto nav = navigationController();
        if (!nav) return;
        auto grid = createFileManager();
        grid->setFileterType(fileterType());
        // The folder is put together from this grid's relative path and the last part of the
        // tapped one: a tile path ending in "/Rome" gives fullRelativePath() + "/Rome". It must be
        // set before the push, since the pushed grid lists it.
        grid->setFolder(fullRelativePath() + "/" + FileUtil::getFileName(path));
        nav->pushViewController(grid, true);
        return;
    }
    PictureViewerRequest request;
    // The viewer pages through the pictures in the order the grid shows them, with folders left
    // out and the rest narrowed by pageableFiles around the opened one.
    request.currentItem = path;
    for (auto& t : grid_.tiles())
        if (!t->isDirectory()) request.items.push_back(t->filepath());
    request.items = pageableFiles(std::move(request.items), path);
    request.displayType = displayType();
    auto media = BrowserServices::media();
    // Without a media service, or when it makes no viewer, the user gets the not-available notice
    // instead of a push.
    auto viewer = media ? media->createPictureViewer(request) : nullptr;
    if (!viewer) return notAvailable("PictureViewer");
    auto nav = navigationController();
    if (!nav) return;
    // The album's viewer goes onto the album's own stack, as the library album's does: its back
    // button returns to the grid, so it has no Cancel of a presented screen.
    if (auto base = std::dynamic_pointer_cast<BaseUIViewController>(viewer)) base->setIsCanCanceled(false);
    nav->pushViewController(viewer, true);
}

// ---- Thumbnails ----

PhotoZeltoViewImages::PhotoZeltoViewImages() = default;

PhotoZeltoViewImages::~PhotoZeltoViewImages() {
    // Balances the begin of a listing that is still pending, so the loading state does not outlive
    // the screen.
    if (grid_.isListing()) platform::ui::ContentLoading::end();
}

// Asks for a run over every picture. During a listing the wish is kept for listingEnded; with
// another job or run under way the call does nothing and is not remembered, unlike in
// followThumbnails.
void PhotoZeltoViewImages::loadThumbNoti() {
    if (grid_.isListing()) {
        thumbnailsWanted_ = true;  // the tiles are on their way: once they are there
        return;
    }
    if (isExecuting() || grid_.thumbnailsRunning()) return;
    startThumbnails(false);
}

// Makes the thumbnails of pictures that arrived after the full run. The listing at the end of a
// run leads back here while its job may still be executing; the wish then waits for
// currentJobEnded. The cycle ends once no tile is unsettled.
void PhotoZeltoViewImages::followThumbnails() {
    if (!isAppeared() || grid_.isListing() || !grid_.hasUnsettledThumbnails()) return;
    // Another job of the screen (a paste, the run's own listing) must not be cancelled for it.
    if (isExecuting() || grid_.thumbnailsRunning()) {
        followWanted_ = true;
        return;
    }
    startThumbnails(true);
}

void PhotoZeltoViewImages::currentJobEnded() {
    PhotoFileManagerController::currentJobEnded();
    // Cleared before the call, because followThumbnails may set the wish again; clearing it
    // afterwards would lose that.
    if (std::exchange(followWanted_, false)) followThumbnails();
}

// Runs in three steps on a worker: find what is missing, queue it on the main thread and wait
// until it is made, then have the album listed again. With unsettledOnly it works without a
// progress display.
void PhotoZeltoViewImages::startThumbnails(bool unsettledOnly) {
    // Which thumbnails are missing is asked of the disk on the worker, a file per picture.
    auto run = grid_.beginThumbnails(unsettledOnly);
    if (!run) return;
    // The run over every picture shows its progress; one for pictures that arrive while the grid
    // shows runs quietly: the grid stays in the user's hands while they come.
    const bool shown = !unsettledOnly;
    thumbnailProgress_ = shown;
    startThread(
        [run, shown](FileManagerJob& job) {
            // The search asks about cancellation as it goes, so leaving a large album does not
            // have to wait for every picture to be checked.
            if (!run->findMissing([&] { return job.isCancelled(); })) return;
            PZ_LOG(kLogClass, "loadThumbForPath", "missing={}", run->missingCount());
            bool queued = false;
            // The pictures found in the cache are settled there; the missing ones are queued.
            job.onMain([&](FileManagerController& s) {
                // The grid belongs to the main thread, so queueing happens there. queued is
                // captured by reference and read right after, which relies on onMain returning
                // only when its block is done.
                queued = static_cast<PhotoZeltoViewImages&>(s).grid_.queueThumbnails(run);
                if (!queued || !shown) return;
                s.startAnimating(FileBundleLocalizedString("Importing"), true);
                s.setTotalSizeWithNum(run->missingCount());
            });
            if (!queued || run->isCancelled()) {
                run->cancel();
                return;
            }
            // A cancel of the job wakes the wait.
            if (!run->waitForAll() || job.isCancelled()) {
                run->cancel();  // what is still queued does nothing
                return;
            }
            // Every thumbnail is made: the album is listed again here, and the main thread takes
            // the listing unless another was asked for meanwhile.
            AlbumListing::Request request;
            // Stays empty when the block below does not run, and an empty weak pointer counts as
            // expired, so nothing is delivered then. Being weak, it does not keep the grid alive
            // for the listing either.
            std::weak_ptr<AlbumGridModel<ELCAsset>> grid;
            job.onMain([&](FileManagerController& s) {
                auto& g = static_cast<PhotoZeltoViewImages&>(s);
                g.grid_.endRun(run);
                if (shown) s.stopAnimating();
                // The request is made on the main thread because it reads the screen's folder and
                // sort order; the listing itself then runs on this worker.
                request = g.beginListing();
                grid = g.grid_.weakSelf();
            });
            // Handed over even when the job has been cancelled meanwhile: the grid waits for the
            // listing it asked for, and drops it itself when a newer one was asked for.
            if (!grid.expired()) AlbumGridModel<ELCAsset>::listAndDeliver(grid, request);
        },
        false, "thumbnails");
}

void PhotoZeltoViewImages::tileVisibilityChanged(ELCAsset& tile, bool shown) {
    grid_.tileVisibilityChanged(tile, shown);
}

// ---- Counts and title ----

std::string PhotoZeltoViewImages::footerText() const {
    return ELCAssetGrid::footerText(grid_.pictureCount(), grid_.videoCount());
}

void PhotoZeltoViewImages::setNumberDisplay() {
    if (countLabel_) countLabel_->setText(footerText());
}

// Sets the title and, when choosing sources, also decides whether the Choose button is there:
// present with a selection, gone without. It therefore has to run after each change of the
// selection.
void PhotoZeltoViewImages::setNavTitle() {
    const auto& rows = const_cast<PhotoZeltoViewImages*>(this)->selectedRows();
    if (isPickerScreen() && !isPickDirectory()) {
        if (rows.empty()) navigationItem().setRightBarButtonItem(nullptr);
        else if (!navigationItem().rightBarButtonItem()) setRightButtonChooseItem();
    }
    if (!rows.empty()) {
        setFixedTitle(ELCAssetGrid::selectionTitle(rows.size()));
        return;
    }
    // The number comes from the last finished listing and counts folders too: 3 folders and 9
    // pictures give "(12)". It stays as it was while a new listing runs.
    setFixedTitle(FileManagerUtil::trimLeftPoingOfFileName(folderpath()) + "(" + std::to_string(itemNumber_) + ")");
}

// ---- The album picker ----

void PhotoZeltoViewImages::setRightButtonChooseItem() {
    // The button is held by this screen's navigation item; a strong pointer in its action would
    // make the screen keep itself alive.
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        FileBundleLocalizedString("Choose"), ui::BarButtonItemStyle::Bordered, [weak](ui::BarButtonItem&) {
            if (auto s = weak.lock()) s->saveCategory();
        }));
}

void PhotoZeltoViewImages::moveToFolder(int type) {
    // Must be settled before the base class goes on, since createTransferManager reads it. With
    // items selected, the picker asks where they should go; with none, it asks which items to
    // bring here.
    pickDirectoryForPicker_ = isEditing() && !selectedRows().empty();
    PhotoFileManagerController::moveToFolder(type);
}

std::shared_ptr<ui::ViewController> PhotoZeltoViewImages::createTransferManager() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(transferType());
    // The picker knows its opener only weakly, so it does not keep the grid alive, and
    // saveCategory has to check that the opener is still there.
    picker->setTransferDelegate(std::weak_ptr<FileTransferDelete>(self()));
    picker->setIsPickDirectory(pickDirectoryForPicker_);
    return picker;
}

void PhotoZeltoViewImages::pasteActionEnd(bool isCopy) {
    PhotoFileManagerController::pasteActionEnd(isCopy);
    // This grid is the picker: its own paste is done, so it closes itself and skips the search for
    // a picker below.
    if (isPickerScreen() && isModalController()) {
        cancelAct();
        return;
    }
    // The picker this grid opened for choosing sources closes once their move is done.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedViewController());
    if (!nav || nav->viewControllers().empty()) return;
    // Other modal screens must stay open, so the front controller has to be a picker whose
    // delegate is this very grid. The cast makes the comparison use the address of the
    // FileTransferDelete part, which can differ from that of the whole object.
    auto picker = std::dynamic_pointer_cast<PhotoFileManagerController>(nav->viewControllers().front());
    if (picker && picker->isPickerScreen() &&
        picker->transferDelegate().get() == static_cast<FileTransferDelete*>(this))
        myDismissModalViewControllerAnimated(true);
}

void PhotoZeltoViewImages::saveCategory() {
    clearWatcher();
    auto choose = navigationItem().rightBarButtonItem();
    // Disabled while the choice is carried out, so that a second tap cannot start the same
    // transfer twice.
    if (choose) choose->setEnabled(false);
    auto opener = transferDelegate();
    if (!opener) return;
    opener->setIsStop(false);
    if (isPickDirectory()) {
        switch (opener->transferRole()) {
            case TransferRole::Documents:
                // The opener does the work with the folder it is given, so the picker can close at
                // once.
                opener->onSelectedDirectory(fullFolderPath(), 1, currentIsSystem(), std::nullopt);
                cancelAct();
                return;
            case TransferRole::DeviceAlbum:
                // The opener's assets are copied into this folder; the picker closes when that ends.
                handOffs().importFromLibrary(opener->transferSelectedAssets());
                return;
            case TransferRole::Browser:
                // The opener put its selection on the clipboard before the picker opened.
                pasteAction();
                if (!isExecuting() && choose) choose->setEnabled(true);  // refused: choose again
                return;
        }
        return;
    }
    // Source mode: the chosen items leave this folder for the opener, after the passwords of the
    // locked folders among them.
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    // A device album gets copies, any other opener takes the items away from here, and the gate is
    // told which of the two applies. The block may run later, after a password, so screen and
    // opener are both looked up anew inside it.
    gateSelection(opener->transferRole() == TransferRole::DeviceAlbum ? kCopyTag : kCutTag, [weak] {
        auto s = weak.lock();
        if (!s) return;
        auto opener = s->transferDelegate();
        if (!opener) return;
        if (opener->transferRole() == TransferRole::DeviceAlbum) {
            CommonUtil::saveCopySystemPath(s->selectedRows(), true);
            s->onSelectedDirectory({}, 1, true, opener->assetGroup());
            return;
        }
        auto browser = std::dynamic_pointer_cast<FileManagerController>(opener);
        if (!browser) return;
        CommonUtil::saveCopySystemPath(s->selectedRows(), false);
        // The opener pastes into its own folder; when that ends, its pasteActionEnd finds this
        // picker and closes it.
        browser->pasteAction();
        if (!browser->isExecuting()) s->cancelAct();  // nothing to move: close at once
    });
    // Unless a job of this grid is running, the button works again, so a choice that did not go
    // through can be repeated.
    if (choose && !isExecuting()) choose->setEnabled(true);
}

// ---- Toolbar and segments ----

void PhotoZeltoViewImages::loadSegment() {
    auto t = tableView();
    if (!t) return;
    auto segments = ui::SegmentedControl::create(
        {FileBundleLocalizedString("Name"), FileBundleLocalizedString("Date"), FileBundleLocalizedString("Size")},
        {0, 0, view()->bounds().width(), isPad() ? 48.0 : 40.0});
    // Segments 0, 1 and 2 stand for name, date and size; the action below maps them back the same
    // way, so both places must change together.
    segments->setSelectedSegmentIndex(displayType() == kDisplayDate ? 1 : displayType() == kDisplaySize ? 2 : 0);
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    segments->addTarget(ui::ValueChanged, [weak](ui::Control& c) {
        auto s = weak.lock();
        if (!s) return;
        const int64_t index = static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex();
        s->setDisplayType(index == 1 ? kDisplayDate : index == 2 ? kDisplaySize : kDisplayName);
        // The direction goes back to its default before the reload, because beginListing reads it
        // when it makes the request.
        s->setDefaultAsc();
        s->reloadData();
    });
    t->setTableHeaderView(segments);
}

void PhotoZeltoViewImages::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    // Turns a member function into a button action that holds the screen weakly and does nothing
    // once it is gone.
    auto act = [weak](void (PhotoZeltoViewImages::*fn)()) {
        return [weak, fn] {
            if (auto s = weak.lock()) ((*s).*fn)();
        };
    };
    auto order = ControlUtil::createCustomBarButtonItem("order_asc.png", act(&PhotoZeltoViewImages::orderChange));
    order->setTag(kOrderAscTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(order->customView())) b->setTag(kOrderAscTag);
    // Add and the copy item both run copyFolder: Add stands in the toolbar outside editing, the
    // copy item in the editing one.
    auto add = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Add, act(&PhotoZeltoViewImages::copyFolder));
    auto newFolder = ControlUtil::createCustomBarButtonItem("NewFolder.png", act(&PhotoZeltoViewImages::addFolder));
    auto camera =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Camera, act(&PhotoZeltoViewImages::cameraImage));
    camera->setEnabled(BrowserHandOffs::isCameraAvailable());
    auto allSelect =
        ControlUtil::createCustomBarButtonItem("SelectAll.png", act(&PhotoZeltoViewImages::allSelectTiles));
    allSelect->setTag(kNotAllSelectedTag);
    // The tag is set on the item and on the button inside it, as allSelectTiles keeps the two
    // equal and takes the current state from the tag.
    if (auto b = std::dynamic_pointer_cast<ui::Button>(allSelect->customView())) b->setTag(kNotAllSelectedTag);
    auto trash = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Trash, act(&PhotoZeltoViewImages::deleteItems));
    auto zip = ControlUtil::createCustomBarButtonItem("Compression.png", act(&PhotoZeltoViewImages::compressFile));
    auto copyItem = ControlUtil::createCustomBarButtonItem("Copy.png", act(&PhotoZeltoViewImages::copyFolder));
    auto cutItem = ControlUtil::createCustomBarButtonItem("Cut.png", act(&PhotoZeltoViewImages::moveFolder));
    auto rename =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Compose, act(&PhotoZeltoViewImages::renameFiles));
    auto email = ControlUtil::createCustomBarButtonItem("mailto.png", act(&PhotoZeltoViewImages::emailFile));
    auto space = [] { return ControlUtil::createSpaceItem(); };
    if (isPickerScreen()) {
        // Inside the picker the grid makes folders, and (choosing sources) selects tiles.
        if (isPickDirectory()) setToolItems({{kAddFolderItem, newFolder}}, {newFolder, space()}, {newFolder, space()});
        else
            setToolItems({{kAddFolderItem, newFolder}, {kAllSelectItem, allSelect}}, {newFolder, space(), allSelect},
                         {newFolder, space(), allSelect});
        return;
    }
    // First the items that are looked up by key, then the toolbar outside editing, then the
    // editing one. Add has no key, so it cannot be found through toolDictionary().
    setToolItems({{kOrderItem, order},
                  {kAddFolderItem, newFolder},
                  {kCameraItem, camera},
                  {kAllSelectItem, allSelect},
                  {kDeleteItem, trash},
                  {kZipItem, zip},
                  {kCopyItem, copyItem},
                  {kCutItem, cutItem},
                  {kEditItem, rename},
                  {kEmailItem, email}},
                 {order, space(), add, space(), newFolder, space(), camera, space(), allSelect},
                 {trash, space(), zip, space(), copyItem, space(), cutItem, space(), rename, space(), email, space(),
                  allSelect});
}

// Takes a bare name inside this folder and refreshes the title of that folder's tile; the name of
// a picture matches nothing. An empty name is turned away, as it would give the folder's own path
// with a slash.
void PhotoZeltoViewImages::updateTableViewCellObj(const std::string& name) {
    if (name.empty()) return;
    const std::string path = fullFolderPath() + "/" + name;
    const auto& tiles = grid_.tiles();
    // Folder tiles come first in the grid, so the search stops after them: with 3 folders among
    // 500 tiles it looks at 3. The minimum keeps the index inside the list should the count be
    // larger.
    const size_t folders = std::min<size_t>(grid_.folderCount(), tiles.size());
    for (size_t i = 0; i < folders; ++i) {
        if (tiles[i]->filepath() != path) continue;
        tiles[i]->updateDirectoryTitle();
        return;
    }
}

void PhotoZeltoViewImages::subDirectoryChange(const platform::Notification& n) {
    const std::string* object = n.objectAs<std::string>();
    // The object is the relative path of the changed folder; anything but a string is ignored. The
    // root may arrive as "/" while this grid calls it "", so "/" is turned into "" before
    // comparing.
    if (!object) return;
    // A folder tile reads its count and picture when it is listed: a redraw alone keeps the old.
    if ((*object == "/" ? std::string() : *object) == fullRelativePath()) reloadData();
}

// Only the last part of the path is used, so the item is looked up in this folder whatever its
// path says, and only folder tiles react.
void PhotoZeltoViewImages::refreshChangedItem(const std::string& path, bool) {
    // The tile makes its cover again on the grid's pool.
    updateTableViewCellObj(FileUtil::getFileName(path));
}
