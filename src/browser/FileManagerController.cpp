// Life cycle, toolbar, order, edit mode and selection of the browser core.
#include "browser/FileManagerController.h"

#include <strings.h>
#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/CodeFactory.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "app/shell/CommonApplication.h"
#include "browser/ShowItemsIcon.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/SearchBar.h"

namespace ui = platform::ui;

namespace {
// Runs one folder screen of the browser. Loading the view builds the edit button and the
// observers; the toolbar is built as two ready-made item lists that share some items, and
// setToolbarItems() swaps between them by edit mode and selection. The tags on the order and
// select-all buttons are the stored state, so tag and image change together. Taps and long presses
// update selection_ first, then refresh the toolbar, open the item through the password gate, or
// raise the action sheet. Replacing jobFrame_ cuts a job off from a screen that has gone.
const char* const kDidFinishLaunching = "UIApplicationDidFinishLaunchingNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

// Each call makes a new screen, not a shared one. It has to be created in a shared_ptr because
// selfController() depends on shared_from_this().
std::shared_ptr<FileManagerController> FileManagerController::instance() {
    return std::make_shared<FileManagerController>();
}

// No shared_ptr owns the object while its constructor runs, so selfController() would throw here.
// Work that needs it waits for loadParameter() or later.
FileManagerController::FileManagerController() {
    makeArchiveScreen();
    makeCollaborators();
    registerAnswers();
}

// The null test also covers a screen that releaseObjectsFileManager() has already emptied, since
// that call dismisses the sheet and resets the pointer.
FileManagerController::~FileManagerController() {
    // A job keeps its screen alive, so none runs for this screen any more; a thread it left is
    // told to stop all the same (the frame's end).
    if (actionSheet_ && actionSheet_->isVisible()) actionSheet_->dismissWithClickedButtonIndex(-1, false);
}

// The casts are unchecked and rely on the object really being a FileManagerController. Calling
// this when no shared_ptr owns the object, as in the constructor or destructor, throws
// std::bad_weak_ptr.
std::shared_ptr<FileManagerController> FileManagerController::selfController() {
    return std::static_pointer_cast<FileManagerController>(
        std::static_pointer_cast<AppTableViewController>(shared_from_this()));
}

// Splits a relative path into the folder's own name and its parent: "docs/work/" first becomes
// "docs/work", then the folder is "work" and the parent is the directory part. An empty folder
// name marks the root screen, which loadParameter() tests for.
void FileManagerController::setFolder(const std::string& relativePath) {
    std::string rel = relativePath;
    while (rel.size() > 1 && rel.back() == '/') rel.pop_back();
    // The loop above stops at one character, so "///" arrives here as "/" and becomes the empty
    // root path.
    if (rel == "/") rel.clear();
    setFolderpath(FileUtil::getFileName(rel));
    setParentpath(rel.empty() ? std::string() : FileUtil::getFileDirectory(rel));
}

// ---- Life cycle ----

void FileManagerController::viewDidLoad() {
    FileManagerBaseController::viewDidLoad();
    loadParameter();
}

// setFolder() must have run by now, because the fixed title and the root-only observer are decided
// here from the paths as they stand. The drop folder is matched without regard to case and only at
// the top level: "Inbox" gets the marked title, "docs/Inbox" does not.
void FileManagerController::loadParameter() {
    const std::string parent = parentpath();
    const std::string folder = folderpath();
    // Open-in's drop folder belongs to the system: shown, but marked as not the user's.
    if ((parent.empty() || parent == "/") && ::strcasecmp(folder.c_str(), "inbox") == 0)
        setFixedTitle(folder + "(" + FileBundleLocalizedString("Nopermission") + ")");
    // The callbacks below hold the screen weakly. The screen owns the edit button, so a strong
    // capture in its action would form a cycle and the screen would never be freed.
    std::weak_ptr<FileManagerController> weak = selfController();
    editButton_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Edit, [weak](ui::BarButtonItem&) {
        if (auto s = weak.lock()) s->setEditing(!s->isEditing(), true);
    });
    navigationItem().setRightBarButtonItem(editButton_);
    textFileFormatsInfo_ = CodeFactory::createTextFileFormat();
    // Only the root screen has an empty folder name, so screens for deeper folders add no further
    // launch handler.
    if (folder.empty()) {
        observe(kDidFinishLaunching, [](const platform::Notification&) {
            // The clipboard of the last run is not this run's.
            CommonUtil::saveCopySystemPath(std::nullopt, true);
        });
    }
    // Returning to the app on iOS does not call viewWillAppear(), which does the same refresh, so
    // the paste item needs this second trigger.
    observe(kDidBecomeActive, [weak](const platform::Notification&) {
        if (auto s = weak.lock()) s->setPasteItemEnabled();
    });
    observe(kDidEnterBackground, [weak](const platform::Notification&) {
        if (auto s = weak.lock()) s->forgetGivenLocks();
    });
    // The notification carries the extracted path as its object; a missing or empty path is
    // ignored.
    observe(kExtractFinishedNotification, [weak](const platform::Notification& n) {
        auto s = weak.lock();
        const std::string* path = n.objectAs<std::string>();
        if (!s || !path || path->empty()) return;
        // The block takes its own copy of the path and a strong hold on the screen, so neither can
        // vanish if it runs after this handler has returned.
        platform::performOnMain(
            [s, path = *path] {
                // Several folder screens may be listening at once. Only one that shows the direct
                // parent of the path reacts: for "docs/new" that is the screen of "docs", not the
                // root.
                if (NSStringCategory::isSameDirectory(FileUtil::getFileDirectory(path), s->fullFolderPath())) {
                    s->setScrollToValue(path);
                    s->scrollToTableViewCell();
                }
            },
            false);
    });
}

void FileManagerController::viewWillAppear(bool animated) {
    FileManagerBaseController::viewWillAppear(animated);
    setPasteItemEnabled();
    // Edit mode ends on return only when isAction_ was set. The flag is cleared first, so a later
    // plain return to the screen leaves edit mode alone.
    if (isEditing() && isAction_) {
        isAction_ = false;
        setEditing(false, true);
    }
    // Done on the first appearance only, so coming back from another screen keeps the user's
    // scroll position. isHadLoaded_ is set below even if there was no search bar or table to move.
    if (!isHadLoaded_ && searchSegmentView() && searchSegmentView()->searchBar() && tableView())
        tableView()->setContentOffset({0, SearchSegmentView::kSearchBarHeight});  // the bar starts hidden
    isHadLoaded_ = true;
    if (auto nav = navigationController()) {
        if (nav->isToolbarHidden()) nav->setToolbarHidden(false);
        // A job of a screen that has gone may have left the bar untouchable.
        if (!nav->toolbar()->isUserInteractionEnabled() && !isExecuting() && !isSearching())
            nav->toolbar()->setUserInteractionEnabled(true);
    }
}

void FileManagerController::viewDidAppear(bool animated) {
    FileManagerBaseController::viewDidAppear(animated);
    scrollToTableViewCell();
    askWithheldLocks();
}

// This also runs when another screen is pushed on top or presented over this one. In the pushed
// case the screen is still in the stack and its job goes on; without a navigation controller it
// counts as having left.
void FileManagerController::viewDidDisappear(bool animated) {
    FileManagerBaseController::viewDidDisappear(animated);
    auto nav = navigationController();
    const bool inStack = nav && std::any_of(nav->viewControllers().begin(), nav->viewControllers().end(),
                                            [this](const auto& vc) { return vc.get() == this; });
    // A screen that has left its stack while busy has nothing left for its job to put back: the job
    // (and the measuring jobs) are told to stop, and whatever it still sends is dropped.
    if (!inStack && (isSearching() || isExecuting())) {
        platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
        jobFrame_->replace(false);
    }
}

// Looks at every folder screen in the stack, so a job started on the root is still found from two
// folders down. Other kinds of screen fail the cast and are skipped. Without a navigation
// controller only this screen is asked.
bool FileManagerController::isExistsExcutingInFileManagers() {
    auto nav = navigationController();
    if (!nav) return isExecuting();
    for (const auto& vc : nav->viewControllers())
        if (auto fm = std::dynamic_pointer_cast<FileManagerController>(vc); fm && fm->isExecuting()) return true;
    return false;
}

// The title is captured by reference, so this relies on runReport() having finished with the
// closure when it returns. The qualified call goes straight to the BaseUIViewController version,
// past any override.
void FileManagerController::ScreenProgress::updateTitle(const std::string& title) {
    screen_.runReport([this, &title] { screen_.BaseUIViewController::updateTitle(title); });
}

// Observers go first, so no notification reaches a half-emptied screen. Once toolDictionary_ is
// empty, toolButton() returns null and setAscending() and setSelectAllButton() do nothing.
void FileManagerController::releaseObjectsFileManager() {
    stopObserving();
    jobFrame_->replace(false);  // the screen goes: nothing of the job reaches it any more
    toolNoEditArray_.clear();
    toolEditArray_.clear();
    toolDictionary_.clear();
    if (actionSheet_ && actionSheet_->isVisible()) actionSheet_->dismissWithClickedButtonIndex(-1, false);
    actionSheet_.reset();
    gate_.close();
}

// The order is the reverse of viewDidLoad(): this class lets go of its objects before the base
// class does.
void FileManagerController::viewDidUnload() {
    releaseObjectsFileManager();
    FileManagerBaseController::viewDidUnload();
}

// ---- Toolbar ----

void FileManagerController::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    std::weak_ptr<FileManagerController> weak = selfController();
    // Turns a member function into a button callback. The screen owns its toolbar items and they
    // own their callbacks, so the capture is weak to avoid a cycle; a tap after the screen has
    // gone does nothing.
    auto act = [weak](void (FileManagerController::*fn)()) {
        return [weak, fn] {
            if (auto s = weak.lock()) ((*s).*fn)();
        };
    };
    // Date and size start in descending order, every other display type in ascending order.
    // setDefaultAsc() follows the same rule for date, size, name and type.
    const bool desc = displayType() == kDisplayDate || displayType() == kDisplaySize;
    auto order = ControlUtil::createCustomBarButtonItem(desc ? "order_dec.png" : "order_asc.png",
                                                        act(&FileManagerController::orderChange));
    order->setTag(desc ? kOrderDescTag : kOrderAscTag);  // the item carries its button's tag
    // isOrderAsc() reads the tag from the button inside the item, not from the item, so the button
    // must be tagged too.
    if (auto b = std::dynamic_pointer_cast<ui::Button>(order->customView())) b->setTag(order->tag());
    auto addFile = ControlUtil::createCustomBarButtonItem("NewFile.png", act(&FileManagerController::alertAddFile));
    auto actionNoEdit =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Action, act(&FileManagerController::actionItemNoEdit));
    auto pasteItem = ControlUtil::createCustomBarButtonItem("Paste.png", act(&FileManagerController::pasteFile));
    // This one item is placed in both lists, so its tag and image carry over when the toolbar is
    // swapped.
    auto allSelect =
        ControlUtil::createCustomBarButtonItem("SelectAll.png", act(&FileManagerController::allSelectFile));
    allSelect->setTag(kNotAllSelectedTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(allSelect->customView())) b->setTag(kNotAllSelectedTag);
    auto trash =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Trash, act(&FileManagerController::deleteItems));
    auto action =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Action, act(&FileManagerController::actionitem));
    auto zip = ControlUtil::createCustomBarButtonItem("Compression.png", act(&FileManagerController::compressFile));
    auto email = ControlUtil::createCustomBarButtonItem("mailto.png", act(&FileManagerController::emailFile));
    auto newFolder = ControlUtil::createCustomBarButtonItem("NewFolder.png", [weak] {
        if (auto s = weak.lock()) s->addFolder();
    });
    auto copyItem = ControlUtil::createCustomBarButtonItem("Copy.png", act(&FileManagerController::copy));
    auto cutItem = ControlUtil::createCustomBarButtonItem("Cut.png", act(&FileManagerController::cut));
    auto space = [] { return ControlUtil::createSpaceItem(); };

    ToolItems noEdit;
    // Items added by this call come first, to the left of the order button.
    toolbarEditAddOtherItems(noEdit);
    noEdit.push_back(order);
    noEdit.push_back(space());
    if (isAddWifiBarItem()) {
        noEdit.push_back(
            ControlUtil::createCustomBarButtonItem("wifi.png", act(&FileManagerController::openWifiController)));
        noEdit.push_back(space());
    }
    for (auto& item : {newFolder, addFile, actionNoEdit, pasteItem}) {
        noEdit.push_back(item);
        noEdit.push_back(space());
    }
    noEdit.push_back(allSelect);
    toolNoEditArray_ = std::move(noEdit);
    toolEditArray_ = {trash, space(), copyItem, space(), cutItem, space(), action, space(), zip, space(), allSelect};
    toolDictionary_ = {{kOrderItem, order},
                       {kAddFileItem, addFile},
                       {kActionItemNoEdit, actionNoEdit},
                       {kPasteItem, pasteItem},
                       {kAllSelectItem, allSelect},
                       {kDeleteItem, trash},
                       {kActionItem, action},
                       {kZipItem, zip},
                       {kEmailItem, email}};
    // The qualified name picks the base method that takes a list; this class's own
    // setToolbarItems() takes no arguments and chooses between the two lists.
    ViewController::setToolbarItems(toolNoEditArray_);
}

// Replaces the whole toolbar. The dictionary needs the same keys as the one built in
// createToolbarItems(), because buttons are found by key; a missing key silently turns off that
// button's state changes. The non-edit list is shown whatever the mode, until setToolbarItems()
// next runs.
void FileManagerController::setToolItems(std::map<std::string, std::shared_ptr<ui::BarButtonItem>> dictionary,
                                         ToolItems noEdit, ToolItems edit) {
    toolDictionary_ = std::move(dictionary);
    toolNoEditArray_ = std::move(noEdit);
    toolEditArray_ = std::move(edit);
    ViewController::setToolbarItems(toolNoEditArray_);
}

// The edit list appears only while editing with at least one item selected; edit mode with nothing
// selected keeps the normal bar. The comparison is by item pointer and avoids setting an unchanged
// list again, but the enabled states are refreshed every time.
void FileManagerController::setToolbarItems() {
    const ToolItems& chosen = (isEditing() && !selectedRows().empty()) ? toolEditArray_ : toolNoEditArray_;
    if (toolbarItems() != chosen) ViewController::setToolbarItems(chosen);
    setToolItemsEnabled();
}

// Returns null for an unknown key, an empty entry, or an item whose custom view is not a button.
// Callers must handle null.
std::shared_ptr<ui::Button> FileManagerController::toolButton(const std::string& key) const {
    auto it = toolDictionary_.find(key);
    if (it == toolDictionary_.end() || !it->second) return nullptr;
    return std::dynamic_pointer_cast<ui::Button>(it->second->customView());
}

// ---- Order ----

bool FileManagerController::isOrderAsc() {
    auto b = toolButton(kOrderItem);
    return !b || b->tag() != kOrderDescTag;
}

// Tag and image have to change together, because the tag is what isOrderAsc() reads back. The at()
// call cannot throw here, since toolButton() has just found the key.
void FileManagerController::setAscending(bool ascending) {
    auto b = toolButton(kOrderItem);
    if (!b) return;
    b->setTag(ascending ? kOrderAscTag : kOrderDescTag);
    b->setImage(ControlUtil::bundleImage(ascending ? "order_asc.png" : "order_dec.png"));
    toolDictionary_.at(kOrderItem)->setTag(b->tag());
}

// Name and type go to ascending; any other display type goes to descending and is left alone if it
// is already there.
void FileManagerController::setDefaultAsc() {
    const int type = displayType();
    if (type == kDisplayName || type == kDisplayType) setAscending(true);
    else if (isOrderAsc()) setAscending(false);
}

void FileManagerController::orderChange() {
    // The direction is flipped before the reload, so that the reload can work with the new order.
    setAscending(!isOrderAsc());
    reloadData();
}

// ---- Edit mode ----

void FileManagerController::updateEditButton() {
    if (!editButton_) return;
    // The Done text is borrowed from a throwaway system item, so it is the platform's own wording
    // and not a string kept here.
    editButton_->setTitle(isEditing() ? ui::BarButtonItem::withSystemItem(ui::SystemItem::Done)->title() : "");
    editButton_->setStyle(isEditing() ? ui::BarButtonItemStyle::Done : ui::BarButtonItemStyle::Bordered);
}

// The base call comes first because updateEditButton() and setToolbarItems() read isEditing().
// Entering edit mode does not refresh the toolbar; allSelectFile(), for one, does that itself once
// the selection is filled.
void FileManagerController::setEditing(bool editing, bool animated) {
    AppTableViewController::setEditing(editing, animated);
    if (auto t = tableView()) {
        t->setAllowsMultipleSelectionDuringEditing(true);
        t->setEditing(editing, animated);
    }
    updateEditButton();
    // The selection learns of the change before the toolbar is chosen, since setToolbarItems()
    // looks at selectedRows().
    selection_->modeChanged();
    if (editing) {
        if (auto header = searchSegmentView(); header && header->searchBar())
            header->searchBar()->resignFirstResponder();
    } else {
        auto all = toolButton(kAllSelectItem);
        // Leaving edit mode turns a "deselect all" button back into "select all", so the next
        // press selects again.
        if (all && all->tag() == kAllSelectedTag) setSelectAllButton(false);
        setToolbarItems();
        // Type 1 is the tile view. Its tiles draw their own selection marks and need a redraw,
        // while the table clears its own.
        if (showItemstype() == 1) reloadVisibleRows();
    }
}

// The route for a running job. The comparison sits inside the closure, so it sees the mode at the
// time the report runs, not when it was sent.
void FileManagerController::setEditingObject(bool editing) {
    runReport([this, editing] {
        if (isEditing() != editing) setEditing(editing, true);
    });
}

// On the main thread the change is made directly and is not subject to the dropping of job
// reports; from any other thread it goes through runReport().
void FileManagerController::setEditingOnMain(bool editing) {
    if (platform::RunLoop::isMainThread()) setEditing(editing, true);
    else setEditingObject(editing);
}

void FileManagerController::setSelectAllButton(bool allSelected) {
    auto b = toolButton(kAllSelectItem);
    if (!b) return;
    b->setTag(allSelected ? kAllSelectedTag : kNotAllSelectedTag);
    b->setImage(ControlUtil::bundleImage(allSelected ? "DeselectAll.png" : "SelectAll.png"));
    toolDictionary_.at(kAllSelectItem)->setTag(b->tag());
}

// Works as a toggle: if the button is tagged as all selected, everything is deselected; otherwise,
// or with no button, everything is selected.
void FileManagerController::allSelectFile() {
    auto b = toolButton(kAllSelectItem);
    const bool all = !(b && b->tag() == kAllSelectedTag);
    setSelectAllButton(all);
    // Edit mode is entered before selectAll() below, so modeChanged() has already run when the
    // selection is filled.
    if (all && !isEditing()) setEditing(true, true);
    const bool tiles = showItemstype() == 1;
    auto t = tableView();
    // The rows selected before are deselected on the table; the selection then says which are.
    const auto before = t && !tiles && !all ? t->indexPathsForSelectedRows() : std::vector<ui::IndexPath>{};
    selection_->selectAll(all, tiles);
    if (tiles) {
        reloadVisibleRows();
    } else if (t) {
        for (auto& ip : before) t->deselectRowAtIndexPath(ip, false);
        // Sections of 2 and 3 rows give (0,0), (0,1), (1,0), (1,1) and (1,2). Selecting rows from
        // code does not call didSelectRowAtIndexPath() on iOS, which is why selection_ is filled
        // separately above.
        if (all)
            for (size_t s = 0; s < sectionsArray().size(); ++s)
                for (size_t r = 0; r < sectionsArray()[s].size(); ++r)
                    t->selectRowAtIndexPath({int64_t(s), int64_t(r)}, false, ui::ScrollPosition::None);
    }
    setToolbarItems();
}

// ---- Rows ----

void FileManagerController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (showItemstype() == 1) return;  // tiles take their own taps
    if (auto header = searchSegmentView(); header && header->searchBar() && header->searchBar()->isFirstResponder())
        header->searchBar()->resignFirstResponder();
    // Tested after the keyboard is put away, so a tap during a search still closes the keyboard
    // but neither selects nor opens anything.
    if (search_->isRunning()) return;
    const std::string item = getItem(ip);
    if (item.empty()) return;
    // The selection is told in both modes. While editing, only the toolbar follows; otherwise the
    // row highlight is removed and the item is opened.
    selection_->rowTapped(item);
    if (isEditing()) {
        setToolbarItems();
        return;
    }
    table.deselectRowAtIndexPath(ip, true);
    openTapped(item);
}

void FileManagerController::openTapped(const std::string& item) {
    // Every locked item asks for its password before it opens, a file as much as a folder, and so
    // does every other lock on it the screen has not opened.
    std::weak_ptr<FileManagerController> weak = selfController();
    // The item opens only from the callback. It holds the screen weakly because the screen may
    // have gone by the time a password is answered.
    openGate(kOpenTag, {item}, unopenedLocks(item), [weak, item] {
        if (auto s = weak.lock()) s->tableViewSelect(item);
    });
}

void FileManagerController::didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // Outside edit mode a deselected row does not change selection_, which goes on holding the
    // item last tapped.
    if (showItemstype() == 1 || !isEditing()) return;
    selection_->rowUntapped(getItem(ip));
    setToolbarItems();
}

// Puts the table's highlight back on a cell whose path is in the selection, since the selection is
// kept by path and not by row.
void FileManagerController::isSelectedTableViewCell(ui::TableViewCell&, const ui::IndexPath& ip,
                                                    const std::string& item) {
    if (!contains(selectedRows(), item)) return;
    if (auto t = tableView()) t->selectRowAtIndexPath(ip, false, ui::ScrollPosition::None);
}

ui::CellEditingStyle FileManagerController::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    if (showItemstype() == 1) return ui::CellEditingStyle::None;
    // While editing: the multi-select style (insert and delete together).
    if (isEditing())
        return static_cast<ui::CellEditingStyle>(int(ui::CellEditingStyle::Delete) | int(ui::CellEditingStyle::Insert));
    // Outside edit mode this style is what lets a row be swiped to delete on iOS.
    return ui::CellEditingStyle::Delete;
}

std::shared_ptr<ui::TableViewCell> FileManagerController::createTableViewCell(ui::TableView& table,
                                                                              const std::string& identifier) {
    // A recycled cell already has its long-press recognizer. Adding another on each reuse would
    // make one press fire several times.
    if (auto cell = table.dequeueReusableCellWithIdentifier(identifier)) return cell;
    auto cell = FileManagerBaseController::createTableViewCell(table, identifier);
    std::weak_ptr<FileManagerController> weak = selfController();
    auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock()) s->handleLongPress(static_cast<ui::LongPressGestureRecognizer&>(g));
    });
    press->setMinimumPressDuration(kLongPressSeconds);
    cell->addGestureRecognizer(press);
    return cell;
}

void FileManagerController::handleLongPress(ui::LongPressGestureRecognizer& recognizer) {
    // A long press reports several states as it goes on; acting only on Began raises the sheet
    // once per press.
    if (recognizer.state() != ui::GestureState::Began || search_->isRunning()) return;
    auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(recognizer.view());
    auto t = tableView();
    if (!cell || !t) return;
    // The item is looked up from the cell's present position, because a reused cell can stand for
    // a different row than when the recognizer was attached.
    auto ip = t->indexPathForCell(*cell);
    if (!ip) return;
    const std::string item = getItem(*ip);
    if (item.empty()) return;
    selection_->pressed(item);
    if (isEditing()) t->selectRowAtIndexPath(*ip, false, ui::ScrollPosition::None);
    alertActionSheet();
}

// ---- Tiles ----

void FileManagerController::viewCurrentCell(ShowItemsIcon& icon) {
    const std::string path = icon.filepath();
    // Opening a tile replaces the whole selection with that one path, then takes the same gated
    // route as a row tap.
    selectedRows() = {path};
    openTapped(path);
}

// Outside edit mode this raises the action sheet for the tile, as a long press does for a row.
// While editing it changes the selection: a single tile updates its own overlay, whereas a range
// affects other tiles too and needs every visible row redrawn.
void FileManagerController::handCellItem(ShowItemsIcon& icon) {
    const std::string item = icon.filepath();
    if (!isEditing()) {
        selection_->pressed(item);
        alertActionSheet();
        return;
    }
    switch (selection_->tileTapped(item)) {
        case EditSelection::TileChange::Tile:
            icon.setOverlayViewVisible();
            break;
        case EditSelection::TileChange::Range:
            reloadVisibleRows();
            break;
    }
    setToolbarItems();
}

// ---- Navigation ----

void FileManagerController::gotoRootDirectory() {
    if (auto nav = navigationController()) nav->popToRootViewController(true);
}

// If there is no application delegate, or it supplies no sharing screen, the user gets the "not
// available" path instead.
void FileManagerController::openWifiController() {
    auto app = CommonApplication::sharedAppDelegate();
    auto screen = app ? app->createFileShareController() : nullptr;
    if (!screen) return notAvailable("Sharing");
    if (auto base = std::dynamic_pointer_cast<BaseUIViewController>(screen)) base->setIsCanCanceled(true);
    presentScreen(screen, false, false);
}

// A screen that is not bare is wrapped in a navigation controller of its own. The transition is
// set on the wrapper, since that is what gets presented; passing false for coverVertical leaves
// its style untouched.
void FileManagerController::presentScreen(const std::shared_ptr<ui::ViewController>& vc, bool bare,
                                          bool coverVertical) {
    if (!vc) return;
    std::shared_ptr<ui::ViewController> shown = bare ? vc : ui::NavigationController::create(vc);
    // Cover-vertical is the platform's default transition (0).
    if (coverVertical) shown->setModalTransitionStyle(0);
    myPresentModalViewController(shown, true);
}

void FileManagerController::notAvailable(const std::string& featureKey) {
    BrowserServices::notAvailable(*this, featureKey);
}
