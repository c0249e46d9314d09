// The device album screen: sort bar, toolbar, viewer, album picker and its roles inside one, the
// delete confirmation and the life cycle. Its jobs are in PhotoZeltoViewSysImagesJobs.cpp.
#include "photolibrary/PhotoZeltoViewSysImages.h"

#include <algorithm>
#include <mutex>

#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "browser/FileManagerController.h"
#include "media/ImageViewScrollController.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/SegmentedControl.h"

namespace ui = platform::ui;

namespace {

// Shows one album of the device library as a grid of tiles and offers sorting, selecting, viewing,
// copying and deleting. Fetching goes through configeReload, which refetches the tiles, sorts them
// in place, reloads the table and counts them, in that order. The selection in selectedRows() and
// the editing flag decide which toolbar is shown, and setNavigationTitle is where title, toolbar
// and "Choose" button are brought into line after either changes. A change that arrives while the
// screen is covered only sets isNeedReloadAssets_, which viewWillAppear acts on. Library work is
// handed to jobs that copy the selection first.
bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

// Both 1 and 2 count, so going from 1 to 2 while the screen was away causes no reload in
// viewWillAppear, while going from 1 to 3 does.
bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }

int statusBarOrientation() { return int(ui::Application::shared().statusBarOrientation()); }

}  // namespace

// The jobs' frame cancels and ends them as it goes.
PhotoZeltoViewSysImages::~PhotoZeltoViewSysImages() {
    // The token is set in viewDidLoad, so a screen whose view was never loaded has nothing to
    // remove. The observer holds the screen weakly and does not keep it from getting here.
    if (libraryChanges_) platform::NotificationCenter::defaultCenter().removeObserver(*libraryChanges_);
}

// ---- Life cycle ----

void PhotoZeltoViewSysImages::viewDidLoad() {
    ELCAssetTablePicker::viewDidLoad();
    configureSections();
    if (auto t = tableView()) {
        t->setBackgroundColor(platform::Color::blackColor());
        t->reloadData();
    }
    // Every handler made here captures this weak pointer: the screen owns the button and the
    // button owns its handler, so a strong capture would keep the screen alive for good.
    auto weak = platform::weakSelf(this);
    editButton_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Edit, [weak](ui::BarButtonItem&) {
        if (auto s = weak.lock()) s->setEditing(!s->isEditing(), true);
    });
    navigationItem().setRightBarButtonItem(editButton_);
    lastOrientation_ = statusBarOrientation();
    // Must come after editButton_ is installed, because each role replaces it. A destination album
    // shows "Choose" at once; a source album starts with no button, and setNavigationTitle adds
    // "Choose" once something is selected.
    if (isInPicker()) {
        if (isPickDirectory_) {
            setRightButtonChooseItem();
        } else {
            navigationItem().setRightBarButtonItem(nullptr);
            setEditing(true, false);
        }
    }
    loadSegment();
    observe(kImportFinishedNotification, [weak](const platform::Notification&) {
        if (auto s = weak.lock()) s->importPhotosFinished();
    });
    // The library reports its changes on the changing thread; the grid follows on the main one.
    // (Held weakly there: a worker never holds the last reference to the screen.)
    libraryChanges_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::photos::PhotoLibrary::kDidChangeNotification, [weak](const platform::Notification& n) {
            const auto* change = n.objectAs<platform::photos::PhotoLibraryChange>();
            if (!change) return;
            // The change is copied into the closure because the pointer belongs to the
            // notification, which may be gone by the time the main thread gets to it.
            platform::performOnMain(
                [weak, change = *change] {
                    if (auto s = weak.lock()) s->photoLibraryDidChange(change);
                },
                false);
        });
    setNavigationTitle();
    updatePhotoNumber();
}

void PhotoZeltoViewSysImages::viewWillAppear(bool animated) {
    // Compared with the value kept by viewDidLoad or the last viewWillDisappear, since a turn made
    // while another screen was in front has to be caught up here.
    const int now = statusBarOrientation();
    if (isPortrait(now) != isPortrait(lastOrientation_)) reloadData();
    ELCAssetTablePicker::viewWillAppear(animated);
    if (isNeedReloadAssets_) reloadAssets();
    isNeedReloadAssets_ = false;
}

// Calling setEditing(true) again on a screen that is already editing clears the selection and the
// anchor, which refer to the tiles from before the refetch, and keeps the screen in selecting
// mode.
void PhotoZeltoViewSysImages::reloadAssets() {
    configeReload();
    if (isEditing()) setEditing(true, false);
}

void PhotoZeltoViewSysImages::photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change) {
    const auto album = assetGroup();
    // An absent album stands for the whole library and is passed as null. Changes that do not
    // touch this album's contents stop here, so they cost no refetch and no selection.
    if (!change.changesContentsOf(album ? &*album : nullptr)) return;
    if (isAppeared()) reloadAssets();
    else isNeedReloadAssets_ = true;  // covered (by the viewer, say): when it shows again
}

void PhotoZeltoViewSysImages::viewWillDisappear(bool animated) {
    lastOrientation_ = statusBarOrientation();
    cancelThread();
    ELCAssetTablePicker::viewWillDisappear(animated);
}

void PhotoZeltoViewSysImages::viewDidDisappear(bool animated) {
    ELCAssetTablePicker::viewDidDisappear(animated);
    // The second cancel also reaches a job started after viewWillDisappear, while the transition
    // was running.
    cancelThread();
}

void PhotoZeltoViewSysImages::importPhotosFinished() {
    // Only a mark is set; the refetch waits for the next viewWillAppear. Inside a picker, and in
    // an album that takes no items, the notice is ignored.
    if (!isInPicker() && isAlbumAcceptingItems()) isNeedReloadAssets_ = true;
}

// ---- Sort ----

void PhotoZeltoViewSysImages::loadSegment() {
    auto t = tableView();
    if (!t) return;
    auto segments = ui::SegmentedControl::create({FileBundleLocalizedString("Name"), FileBundleLocalizedString("Date")},
                                                 {0, 0, view()->bounds().width(), isPad() ? 48.0 : 40.0});
    segments->setBackgroundColor(platform::Color::lightGrayColor());
    segments->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
    // The bar starts from displayType_, so it agrees with the order that configureSections has
    // already given the tiles.
    segments->setSelectedSegmentIndex(currentSegmentSelectedIndex());
    auto weak = platform::weakSelf(this);
    segments->addTarget(ui::ValueChanged, [weak](ui::Control& c) {
        if (auto s = weak.lock()) s->segmentAction(static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex());
    });
    t->setTableHeaderView(segments);
}

// The new type has to be stored before the sort reads it, and the table reloaded after it. The
// tiles already fetched are reordered; nothing is fetched again, and the selection is left as it
// is.
void PhotoZeltoViewSysImages::segmentAction(int64_t segment) {
    platform::assertMainThread();
    loadFileDisplayType(int(segment));
    configureSections();
    reloadData();
}

void PhotoZeltoViewSysImages::configureSections() {
    auto& list = tiles();
    if (displayType_ == kDisplayDate) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a->asset()->creationDate.timeIntervalSince1970() < b->asset()->creationDate.timeIntervalSince1970();
        });
    } else {
        // Plain comparison of the names' bytes: capitals before lower case, whatever the numbers.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return UPickPhotoUtil::getALAssetName(*a->asset()) < UPickPhotoUtil::getALAssetName(*b->asset());
        });
    }
    // Descending is the ascending result turned round, so tiles with equal keys swap as well:
    // dates A=100, B=100, C=50 give C, A, B ascending and B, A, C descending.
    if (!isOrderAsc()) std::reverse(list.begin(), list.end());
}

// ---- Base hooks ----

void PhotoZeltoViewSysImages::preparePhotos() {
    ELCAssetTablePicker::preparePhotos();
    setNavigationTitle();
}

void PhotoZeltoViewSysImages::configeReload() {
    // On a worker thread hopToMain runs this method again on the main thread and answers true, so
    // the worker's own call ends here. On the main thread it answers false and the work below runs
    // in place.
    if (platform::hopToMain([weak = platform::weakSelf(this)] {
            if (auto s = weak.lock()) s->configeReload();
        }))
        return;
    preparePhotos();
    // Has to follow preparePhotos, which brings the tiles in afresh without the sort bar's order,
    // and precede reloadData, which shows them.
    configureSections();
    reloadData();
    updatePhotoNumber();
}

void PhotoZeltoViewSysImages::initColsNumber() {
    // The status bar's orientation decides; the rule is the base's.
    ELCAssetTablePicker::initColsNumber();
}

// The common refresh after the selection, the editing mode or the album's contents change:
// preparePhotos, setEditing and allSelectFile all end here, so the toolbar is updated along with
// the title.
void PhotoZeltoViewSysImages::setNavigationTitle() {
    if (platform::hopToMain([weak = platform::weakSelf(this)] {
            if (auto s = weak.lock()) s->setNavigationTitle();
        }))
        return;
    ELCAssetTablePicker::setNavigationTitle();
    setToolbarItems();
    // For a source album "Choose" exists only while something is selected. An existing button is
    // kept, not rebuilt at each selection; a destination album keeps the one from viewDidLoad.
    if (isInPicker() && !isPickDirectory_) {
        if (selectedRows().empty()) navigationItem().setRightBarButtonItem(nullptr);
        else if (!navigationItem().rightBarButtonItem()) setRightButtonChooseItem();
    }
}

void PhotoZeltoViewSysImages::setEditing(bool editing, bool animated) {
    ELCAssetTablePicker::setEditing(editing, animated);
    if (editButton_) {
        // The edit button reads Done while the screen selects.
        editButton_->setTitle(
            ui::BarButtonItem::withSystemItem(editing ? ui::SystemItem::Done : ui::SystemItem::Edit)->title());
        editButton_->setStyle(editing ? ui::BarButtonItemStyle::Done : ui::BarButtonItemStyle::Bordered);
    }
    if (!editing)
        for (auto& tile : tiles()) tile->setOverlayViewVisible(false);
    // The selection goes on entering as well as on leaving, so a caller that still needs it must
    // copy it first, as the zip job does. It is cleared before setNavigationTitle, which picks the
    // toolbar by it.
    selectedRows().clear();
    clearAnchor();
    setNavigationTitle();
}

void PhotoZeltoViewSysImages::allSelectFile() {
    platform::assertMainThread();
    ELCAssetTablePicker::allSelectFile();
    setNavigationTitle();
}

void PhotoZeltoViewSysImages::handELCAsset(ELCAsset& tile) {
    if (!isCanEdit()) return;
    // Editing has to start before the base handles the tile: setEditing empties the selection and
    // would drop a tile picked first.
    if (!isEditing()) setEditing(true, false);
    ELCAssetTablePicker::handELCAsset(tile);
}

void PhotoZeltoViewSysImages::viewCurrentCell(ELCAsset& tile) {
    if (isInPicker() || !tile.asset()) return;
    auto nav = navigationController();
    if (!nav) return;
    auto viewer = ImageViewScrollController::instance();
    viewer->setGroup(assetGroup());
    viewer->setIsSystem(true);
    std::vector<ImageViewerItem> items;
    // Tiles without an asset are left out, so a position in the viewer may differ from one in the
    // grid. That is why the current picture is given as an item below and not as an index.
    for (const auto& t : elcAssets())
        if (t->asset()) items.push_back(ImageViewerItem::libraryAsset(*t->asset()));
    viewer->setElcAssets(std::move(items));
    viewer->setCurrentItem(ImageViewerItem::libraryAsset(*tile.asset()));
    nav->pushViewController(viewer, true);
}

// ---- Toolbar ----

bool PhotoZeltoViewSysImages::isAlbumAcceptingItems() const {
    const auto album = assetGroup();
    return UPickPhotoUtil::isGroupSupportAddPhoto(album ? &*album : nullptr);
}

void PhotoZeltoViewSysImages::createToolbarItems(const std::shared_ptr<ui::Toolbar>& toolbar) {
    // The base goes first because its items are the start of the dictionary, which is copied
    // below, extended and stored back.
    ELCAssetTablePicker::createToolbarItems(toolbar);  // the order and select-all items
    auto weak = platform::weakSelf(this);
    auto act = [weak](void (PhotoZeltoViewSysImages::*fn)()) {
        return [weak, fn] {
            if (auto s = weak.lock()) ((*s).*fn)();
        };
    };
    auto dictionary = toolDictionary();
    dictionary[kZipItem] =
        ControlUtil::createCustomBarButtonItem("Compression.png", act(&PhotoZeltoViewSysImages::compressFile));
    dictionary[kCopyItem] =
        ControlUtil::createCustomBarButtonItem("Copy.png", act(&PhotoZeltoViewSysImages::copyFolder));
    dictionary[kEmailItem] =
        ControlUtil::createCustomBarButtonItem("mailto.png", act(&PhotoZeltoViewSysImages::emailFile));
    dictionary[kDeleteItem] = ControlUtil::createSystemBarButtonItem(
        ui::SystemItem::Trash, act(&PhotoZeltoViewSysImages::deleteFileActionSheet));
    addItem_ =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Add, act(&PhotoZeltoViewSysImages::addFilesAction));
    // Stored before the arrays are built: initToolBarItemArray looks items up with at(), which
    // throws on a missing key. The add item stays outside the dictionary, in addItem_.
    setToolDictionary(std::move(dictionary));
    initToolBarItemArray();
    ui::ViewController::setToolbarItems(toolNoEditArray_);
}

// Builds both toolbars from the role and from whether the album takes items. An ordinary album
// that does gets order, add and select-all for browsing, and trash, zip, copy, mail and select-all
// for a selection; one that does not loses add and trash. In a picker both hold the order item,
// plus select-all for a source. Each gap needs its own space item, hence the lambda.
void PhotoZeltoViewSysImages::initToolBarItemArray() {
    const auto& d = toolDictionary();
    auto space = [] { return ControlUtil::createSpaceItem(); };
    const bool accepts = isAlbumAcceptingItems();
    const bool destination = isInPicker() && isPickDirectory_;
    toolNoEditArray_ = {d.at(kOrderItem), space()};
    if (isInPicker()) {
        if (!destination) toolNoEditArray_.push_back(d.at(kAllSelectItem));
    } else {
        if (accepts) toolNoEditArray_.insert(toolNoEditArray_.end(), {addItem_, space()});
        toolNoEditArray_.push_back(d.at(kAllSelectItem));
    }
    if (isInPicker()) {
        toolEditArray_ = {d.at(kOrderItem), space()};
        if (!destination) toolEditArray_.push_back(d.at(kAllSelectItem));
    } else {
        toolEditArray_.clear();
        if (accepts) toolEditArray_.insert(toolEditArray_.end(), {d.at(kDeleteItem), space()});
        toolEditArray_.insert(toolEditArray_.end(), {d.at(kZipItem), space(), d.at(kCopyItem), space(),
                                                     d.at(kEmailItem), space(), d.at(kAllSelectItem)});
    }
}

void PhotoZeltoViewSysImages::setToolbarItems() {
    if (toolNoEditArray_.empty()) return;  // before the toolbar is made
    const auto& chosen = (isEditing() && !selectedRows().empty()) ? toolEditArray_ : toolNoEditArray_;
    // Items are compared by pointer, so the toolbar is set again only when the other array, or a
    // rebuilt one, is due.
    if (toolbarItems() != chosen) ui::ViewController::setToolbarItems(chosen, false);
    setToolItemsEnabled();
}

void PhotoZeltoViewSysImages::setToolItemsEnabled() {
    // The mail item matters only while the selection toolbar is up, so file sizes are not read for
    // the browsing one.
    if (toolbarItems() != toolEditArray_) return;
    if (auto it = toolDictionary().find(kEmailItem); it != toolDictionary().end())
        it->second->setEnabled(isCanEmail(selectedRows()));
}

bool PhotoZeltoViewSysImages::isCanEmail(const std::vector<Asset>& assets) {
    // The count is checked first, so 20 items are refused without reading a size. The byte limit
    // is 60 × 1024 × 1024 = 62914560.
    if (assets.size() > kMaxMailItems) return false;
    uint64_t total = 0;
    for (const auto& a : assets) total += UPickPhotoUtil::getFileSize(a);
    return total <= kMaxMailBytes;
}

// ---- The album picker ----

void PhotoZeltoViewSysImages::setRightButtonChooseItem() {
    auto weak = platform::weakSelf(this);
    auto choose = ui::BarButtonItem::withTitle(FileBundleLocalizedString("Choose"), ui::BarButtonItemStyle::Bordered,
                                               [weak](ui::BarButtonItem&) {
                                                   if (auto s = weak.lock()) s->saveCategory();
                                               });
    navigationItem().setRightBarButtonItem(choose);
}

void PhotoZeltoViewSysImages::saveCategory() {
    // Disabled before anything starts, so that a second tap cannot hand the same choice over
    // twice.
    if (auto choose = navigationItem().rightBarButtonItem()) choose->setEnabled(false);
    auto opener = transferDelegate();
    if (!opener) return;
    opener->setIsStop(false);
    if (isPickDirectory_) {
        // This album is where the opener's items go.
        opener->onSelectedDirectory({}, transferType_, currentIsSystem(), assetGroup());
        cancelAct();
        return;
    }
    // Source: this screen's selection goes to the opener.
    if (opener->transferRole() == TransferRole::Browser) {
        if (auto browser = std::dynamic_pointer_cast<FileManagerController>(opener))
            browser->handOffs().importFromLibrary(selectedRows());
        cancelAct();
    } else if (opener->transferRole() == TransferRole::DeviceAlbum) {
        // The job runs on this screen, with this screen's selection and the opener's album as
        // target. An opener showing the whole library has no album to add to, so the picker just
        // closes.
        if (auto target = opener->assetGroup()) addAssetsToSysLibrary(*target);  // closes the picker when it ends
        else cancelAct();
    }
}

std::shared_ptr<ui::ViewController> PhotoZeltoViewSysImages::createFileTranser() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(kTransferCopy);
    picker->setTransferDelegate(std::dynamic_pointer_cast<FileTransferDelete>(shared_from_this()));
    // One method serves both toolbar items: with a selection the picker asks for a destination
    // album, and without one it asks for source items to bring here.
    picker->setIsPickDirectory(isEditing() && !selectedRows().empty());
    return picker;
}

void PhotoZeltoViewSysImages::copyFolder() {
    auto nav = ui::NavigationController::create(createFileTranser());
    nav->setModalTransitionStyle(0);
    nav->setModalPresentationStyle(0);
    myPresentModalViewController(nav, true);
}

void PhotoZeltoViewSysImages::disMissModelController() {
    if (platform::hopToMain([weak = platform::weakSelf(this)] {
            if (auto s = weak.lock()) s->disMissModelController();
        }))
        return;
    // The add job calls this in either role, from the picker's screen or from the opener's; a
    // screen that is not modal stays where it is.
    if (isModalController()) cancelAct();
}

// ---- Delete confirmation ----

void PhotoZeltoViewSysImages::deleteFileActionSheet() {
    if (actionSheet_ && actionSheet_->isVisible()) {
        dismissActionSheet();
        return;
    }
    actionSheet_ = ui::AlertController::create(ui::AlertStyle::ActionSheet, FileBundleLocalizedString("ConfirmDelete"),
                                               std::nullopt);
    actionSheet_->setTag(kDeleteSheetTag);
    actionSheet_->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    actionSheet_->addButton(FileBundleLocalizedString("OK"), ui::AlertActionStyle::Destructive);
    actionSheet_->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(platform::weakSelf(this)));
    // While editing the sheet is anchored to the trash item that was tapped, otherwise to the
    // grid.
    if (auto it = toolDictionary().find(kDeleteItem); isEditing() && it != toolDictionary().end())
        actionSheet_->setSourceBarButtonItem(it->second);
    else actionSheet_->setSourceView(tableView());
    actionSheet_->show();
}

void PhotoZeltoViewSysImages::dismissActionSheet() {
    // The member is emptied before the sheet is dismissed, and the local keeps the sheet alive
    // during the call. Dismissing with the cancel index means that the delegate callback, if it
    // follows, deletes nothing.
    auto sheet = std::move(actionSheet_);
    actionSheet_.reset();
    if (sheet && sheet->isVisible()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
}

void PhotoZeltoViewSysImages::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // The tag lets through only the delete sheet. The member is reset only if it still holds this
    // very sheet, so a late callback cannot drop a newer one.
    if (alert.tag() != kDeleteSheetTag) return;
    if (actionSheet_.get() == &alert) actionSheet_.reset();
    if (index != alert.cancelButtonIndex()) deleteItems();
}
