// Life cycle, title and path popover, watching, notifications, search bar, timer and grid of
// the listing engine.
#include "browser/FileManagerBaseController.h"

#include <algorithm>
#include <cmath>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "browser/ShowItemsIcon.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace ui = platform::ui;
using platform::Color;

namespace {

bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

// Splits on "/" and drops empty pieces, so "/a//b/" gives {"a", "b"} while "" and "/" give an
// empty list. Callers may therefore pass a parent path with or without its leading slash.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Joins with a single slash when at most one side brings its own: "/a" and "b" give "/a/b", "/"
// and "b" give "/b". An empty side returns the other unchanged, with no slash added, which is what
// keeps the root's relative path "".
std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return (a.back() == '/' ? a : a + "/") + (b.front() == '/' ? b.substr(1) : b);
}

}  // namespace

// Makes a new listing on every call; callers share nothing. The object has to be owned by a
// shared_ptr, as self() depends on it.
std::shared_ptr<FileManagerBaseController> FileManagerBaseController::instance() {
    return std::make_shared<FileManagerBaseController>();
}

FileManagerBaseController::FileManagerBaseController()
    : listing_({.documents = USupportFile::docTypesExtension(),
                .media = USupportFile::mediaTypesExtension(),
                .pictures = USupportFile::imageExtension()}),
      displayType_(CommonUtil::getFileDisplayType()),
      imageLoader_(IconImageLoader::instance()) {}

FileManagerBaseController::~FileManagerBaseController() {
    // self() cannot be used from here on, since no shared_ptr owns the object any more. The timer
    // blocks hold weak pointers and would do nothing if they still fired; cancelling takes them
    // off the run loop. An id of 0 means no timer.
    if (imageLoader_) imageLoader_->cancel();
    auto& loop = platform::RunLoop::main();
    for (auto id : {timer_, reloadTimer_, popoverTimer_})
        if (id) loop.cancelTimer(id);
    if (titleViewPopover_) titleViewPopover_->dismissPopoverAnimated(false);
}

// Needs an owning shared_ptr, so it must not be called from the constructor or the destructor.
// Blocks and delegates take the result as a weak_ptr, so that none of them keeps the screen alive.
std::shared_ptr<FileManagerBaseController> FileManagerBaseController::self() {
    return std::static_pointer_cast<FileManagerBaseController>(
        std::static_pointer_cast<AppTableViewController>(shared_from_this()));
}

// Parent "/a" with folder "b" gives "/a/b", parent "/" with "b" gives "/b", and the root, where
// both are empty, gives "". Code that compares these paths must treat "" and "/" as the same
// place.
std::string FileManagerBaseController::fullRelativePath() const { return joinPath(parentpath_, folderpath_); }

std::string FileManagerBaseController::fullFolderPath() const {
    return joinPath(FileUtil::documentDirectory(), fullRelativePath());
}

// Answers a copy made under the lock, so the caller's string stays valid when another thread sets
// a new target.
std::string FileManagerBaseController::scrollToValue() const {
    platform::MutexLock lock(scrollMutex_);
    return scrollToValue_;
}

void FileManagerBaseController::setScrollToValue(std::string path) {
    platform::MutexLock lock(scrollMutex_);
    scrollToValue_ = std::move(path);
}

// ---- Life cycle ----

void FileManagerBaseController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    initColsNumber();
    loadTitleView();
    if (auto nav = navigationController()) nav->setToolbarHidden(false);
    loadSegment();
    createToolbarItems(nullptr);
    // No count yet, as the folder has not been read at this point.
    setCurrentTitle(std::nullopt);
    // Any stored value other than 1 falls back to list mode. This has to be set before
    // setTableViewSeparatorColor, which reads it.
    showItemstype_ = CommonUtil::getShowItemsOptionsValue() == 1 ? 1 : 0;
    setTableViewSeparatorColor();
    configureSections();
    passwordRows_.clear();
    loadWatcher();
    lastOrientation_ = interfaceOrientation();
    auto weak = std::weak_ptr<FileManagerBaseController>(self());
    // The two notifications name their folder differently: this one by its Documents-relative
    // path, the next by its absolute path. Their handlers are not interchangeable.
    observe(kParentChangeNotification, [weak](const platform::Notification& n) {
        if (auto s = weak.lock()) s->subDirectoryChange(n);
    });
    observe(kCurrentChangeNotification, [weak](const platform::Notification& n) {
        if (auto s = weak.lock()) s->directoryChange(n);
    });
}

void FileManagerBaseController::setTableViewSeparatorColor() {
    if (showItemstype_ == 1 && tableView()) tableView()->setSeparatorStyle(0);
}

void FileManagerBaseController::viewWillAppear(bool animated) {
    AppTableViewController::viewWillAppear(animated);
    // Catches a rotation that happened while another screen was on top: viewDidDisappear stored
    // the orientation of that moment. Only a change between portrait and landscape counts, and
    // only in icon mode, where the width decides how many tiles a row holds.
    if (showItemstype_ == 1 && ui::isLandscape(interfaceOrientation()) != ui::isLandscape(lastOrientation_))
        reloadTableOnly();
}

void FileManagerBaseController::viewWillDisappear(bool animated) {
    AppTableViewController::viewWillDisappear(animated);
    stopTimer();
}

void FileManagerBaseController::viewDidDisappear(bool animated) {
    AppTableViewController::viewDidDisappear(animated);
    // Kept for the comparison in viewWillAppear.
    lastOrientation_ = interfaceOrientation();
    auto nav = navigationController();
    // Still in the stack means the screen is merely covered and will want its thumbnails on
    // return. Without a navigation controller it counts as popped.
    bool inStack = nav && std::any_of(nav->viewControllers().begin(), nav->viewControllers().end(),
                                      [this](const auto& vc) { return vc.get() == this; });
    // A popped listing's thumbnails are of no use to anyone: every loader drops its queue.
    if (!inStack) platform::NotificationCenter::defaultCenter().postNotification(IconImageLoader::kCancelNotification);
}

void FileManagerBaseController::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    AppTableViewController::willRotateToInterfaceOrientation(to, duration);
    // The popover was placed from the window's width before the turn, so it goes rather than stay
    // off centre.
    dismissTitleViewPopover();
    setOrientationTableCellColumnNum(to);
}

void FileManagerBaseController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    AppTableViewController::didRotateFromInterfaceOrientation(from);
    // Computed again here because the column count comes from the bounds at the time of the call,
    // not from the orientation passed in. The reload must follow it, since the grid rows are cut
    // by colsNumber_.
    initColsNumber();
    if (showItemstype_ == 1 && tableView()) tableView()->reloadData();
}

// Takes down what viewDidLoad set up: the watcher, the observers and the check timer. A later
// viewDidLoad installs them afresh.
void FileManagerBaseController::releaseObjectsFileBase() {
    stopTimer();
    clearWatcher();
    passwordRows_.clear();
    setScrollToValue({});
    dismissTitleViewPopover();
    stopObserving();
}

void FileManagerBaseController::viewDidUnload() {
    releaseObjectsFileBase();
    AppTableViewController::viewDidUnload();
}

// ---- Title and the path popover ----

void FileManagerBaseController::loadTitleView() {
    titleButton_ = ui::Button::create(ui::ButtonType::Custom, {0, 0, 400, 44});
    titleButton_->setTitleFont(ui::Font::boldSystemFont(20));
    titleButton_->setTitleColor(titleViewColor(), ui::StateNormal);
    titleButton_->setTitleColor(Color::lightGrayColor(), ui::StateHighlighted);
    // The screen owns the button and the button owns this block; a strong pointer here would close
    // a cycle and keep both alive.
    std::weak_ptr<FileManagerBaseController> weak = self();
    titleButton_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->checkTitleViewTapped();
    });
    navigationItem().setTitleView(titleButton_);
    // The title may have been set before the view was loaded; it was kept in titleText_ and
    // reaches the new button here.
    if (!titleText_.empty()) titleButton_->setTitle(titleText_);
}

void FileManagerBaseController::setCurrentTitle(std::optional<uint64_t> count) {
    std::string name = folderpath_.empty() ? BasicLocalizedString("FileExplorer") : folderpath_;
    // A fixed title wins over everything, then the count. Folder "Docs" with 12 items shows
    // "Docs(12)", and a count of 0 shows "Docs(0)", which is not the same as no count, "Docs".
    titleText_ = fixedTitle_ ? *fixedTitle_ : count ? name + "(" + std::to_string(*count) + ")" : name;
    if (titleButton_) titleButton_->setTitle(titleText_);
    setTitle(titleText_);  // what the next screen's back button and the tab's stack name
}

void FileManagerBaseController::setFixedTitle(std::optional<std::string> title) {
    fixedTitle_ = std::move(title);
    // Passing none just lifts the override: the old text stays on screen until the next
    // setCurrentTitle.
    if (fixedTitle_) {
        titleText_ = *fixedTitle_;
        if (titleButton_) titleButton_->setTitle(titleText_);
        setTitle(titleText_);
    }
}

std::string FileManagerBaseController::currentTitle() const { return titleText_; }

// The root first, then the folders down to the parent: for parent "/a/b" the entries are the root,
// "a" and "b". The listed folder itself is not among them. titleViewStringsPath relies on this
// numbering, so the two must change together.
std::vector<std::string> FileManagerBaseController::titleViewStrings() const {
    std::vector<std::string> out{BasicLocalizedString("FileExplorer")};
    for (auto& c : components(parentpath_)) out.push_back(c);
    return out;
}

std::optional<std::string> FileManagerBaseController::titleViewStringsPath(int64_t index) const {
    auto parts = components(parentpath_);
    // An index equal to the number of parts is valid because entry 0 is the root. With parent
    // "/a/b", index 0 gives "" (a valid answer, not none), index 2 gives "/a/b" and index 3 gives
    // none.
    if (index < 0 || size_t(index) > parts.size()) return std::nullopt;
    std::string target;
    for (int64_t i = 0; i < index; ++i) target += "/" + parts[size_t(i)];
    return target;
}

void FileManagerBaseController::checkTitleViewTapped() {
    // The root has no folder above it to jump to.
    if (folderpath_.empty()) return;
    auto window = view() ? view()->window() : nullptr;
    if (!window) return;
    // The member holds one popover; an earlier one is dismissed before its pointer is overwritten.
    dismissTitleViewPopover();
    titleViewPopover_ =
        ui::Popover::create(BasicLocalizedString("Choose") + " " + BasicLocalizedString("Folder"), titleViewStrings());
    titleViewPopover_->setDelegate(std::weak_ptr<ui::PopoverDelegate>(self()));
    const double x = (window->bounds().width() - ui::Popover::kPanelWidth) / 2;
    titleViewPopover_->presentFromPoint({x, 64}, *window);
}

void FileManagerBaseController::popoverDidSelectEntry(ui::Popover&, int64_t index) { choosePopoverEntry(index); }

// Jumps back up the path without pushing a screen. It looks from the bottom of the stack for a
// listing that already shows the target; failing that, the lowest listing is made to list the
// target, and the stack is popped to it.
void FileManagerBaseController::choosePopoverEntry(int64_t index) {
    auto target = titleViewStringsPath(index);
    if (!target) return;
    if (auto nav = navigationController()) {
        std::shared_ptr<FileManagerBaseController> found, first;
        for (const auto& vc : nav->viewControllers()) {
            auto listing = std::dynamic_pointer_cast<FileManagerBaseController>(vc);
            if (!listing) continue;
            if (!first) first = listing;
            const std::string rel = listing->fullRelativePath();
            // The root may be written "" or "/", so both sides are brought to "/" before the
            // directories are compared.
            if (rel == *target ||
                NSStringCategory::isSameDirectory(rel.empty() ? "/" : rel, target->empty() ? "/" : *target)) {
                found = listing;
                break;
            }
        }
        // A stack can lack the target's screen, for instance when a deep folder was opened
        // directly. With no listing in the stack at all, nothing is popped.
        if (!found && first) {
            first->loadFilesFromPath(*target);
            found = first;
        }
        if (found) nav->popToViewController(found, true);
    }
    std::weak_ptr<FileManagerBaseController> weak = self();
    auto& loop = platform::RunLoop::main();
    // A second choice within the delay restarts it instead of leaving two timers. The block is
    // weak because the pop may release this screen before it fires.
    if (popoverTimer_) loop.cancelTimer(popoverTimer_);
    popoverTimer_ = loop.addTimer(kPopoverDismissDelay, false, [weak] {
        if (auto s = weak.lock()) {
            // The timer runs once, so its id is dropped; otherwise the destructor would cancel a
            // timer that is already gone.
            s->popoverTimer_ = 0;
            s->dismissTitleViewPopover();
        }
    });
}

void FileManagerBaseController::popoverDidDismiss(ui::Popover&) { titleViewPopover_.reset(); }

void FileManagerBaseController::dismissTitleViewPopover() {
    if (!titleViewPopover_) return;
    titleViewPopover_->dismissPopoverAnimated(true);
    // Resetting an empty pointer does nothing, so it does not matter if popoverDidDismiss has
    // cleared it already.
    titleViewPopover_.reset();
}

// ---- Grid geometry and tiles ----

void FileManagerBaseController::initColsNumber() { setOrientationTableCellColumnNum(interfaceOrientation()); }

double FileManagerBaseController::getTableViewCellWidth() const { return ScreenUtil::currentBounds().width(); }

// The orientation is not read: the widths come from the current bounds. On a phone 320 points
// wide, 320 / 75 gives 4 columns and gaps of (320 - 300) / 5 = 4 points. On a pad one tile's width
// is held back first: 768 - 75 = 693 gives 9 columns, with gaps of (768 - 675) / 10 = 9.3 points.
void FileManagerBaseController::setOrientationTableCellColumnNum(ui::InterfaceOrientation) {
    double w = isViewLoaded()
                   ? ScreenUtil::currentViewBounds(*const_cast<FileManagerBaseController*>(this)->view()).width()
                   : ScreenUtil::currentBounds().width();
    if (isPad()) w -= kTileWidth;
    // At least one column, or in a very narrow view a grid row would hold no items.
    colsNumber_ = std::max<uint64_t>(1, uint64_t(std::floor(w / kTileWidth)));
    const double s = getTableViewCellWidth();
    // A row of n tiles has n + 1 gaps, counting the one at either edge.
    imageDiffDistance_ = (s - double(colsNumber_) * kTileWidth) / double(colsNumber_ + 1);
}

std::vector<std::string> FileManagerBaseController::assetsForIndexPath(const ui::IndexPath& ip) const {
    std::vector<std::string> out;
    const auto& sections = listing_.sections();
    if (ip.section < 0 || size_t(ip.section) >= sections.size() || ip.row < 0) return out;
    const auto& items = sections[size_t(ip.section)];
    // With 4 columns, row 2 starts at item 8; in a section of 10 items it holds items 8 and 9. A
    // row past the end fails the loop's test at once and comes back empty.
    const uint64_t start = uint64_t(ip.row) * colsNumber_;
    for (uint64_t i = start; i < start + colsNumber_ && i < items.size(); ++i) out.push_back(items[i]);
    return out;
}

// The selection is kept by full path, not by position, so it still matches after the rows are read
// again or reordered.
bool FileManagerBaseController::onIsItemSelected(const ShowItemsIcon& icon) const {
    return std::find(selectedRows_.begin(), selectedRows_.end(), icon.filepath()) != selectedRows_.end();
}

// Judged by the bar itself: true while its right button is the system Edit item, false with
// another button or none.
bool FileManagerBaseController::isCanEdit() {
    auto right = navigationItem().rightBarButtonItem();
    return right && right->systemItem() == ui::SystemItem::Edit;
}

bool FileManagerBaseController::isEditing() const { return tableView() && tableView()->isEditing(); }

void FileManagerBaseController::viewCurrentCell(ShowItemsIcon& icon) {
    const std::string path = icon.filepath();
    // A tap replaces the whole selection with this one item.
    selectedRows_ = {path};
    // Only a folder has its password looked up here, and an empty password counts as none. The
    // item is opened directly only when passwordRows_ is empty; otherwise the prompt asks for its
    // first entry.
    if (icon.isDirectory() && FileManagerUtil::getFilePassword(path).value_or("").size() > 0) passwordRows_ = {path};
    if (!passwordRows_.empty()) openCheckPasswordAlert(kPasswordAlertTag, passwordRows_.front());
    else tableViewSelect(path);
}

void FileManagerBaseController::checkCurrentCell(ShowItemsIcon& icon) {
    const std::string path = icon.filepath();
    if (icon.selected()) {
        // The item just chosen becomes the start of a range selection, and the range's end is open
        // again. Deselecting an item clears both anchors.
        beginSelectedIndex_ = path;
        endSelectedIndex_.reset();
        // Keeps a path from entering the selection twice.
        if (std::find(selectedRows_.begin(), selectedRows_.end(), path) == selectedRows_.end())
            selectedRows_.push_back(path);
    } else {
        beginSelectedIndex_.reset();
        endSelectedIndex_.reset();
        selectedRows_.erase(std::remove(selectedRows_.begin(), selectedRows_.end(), path), selectedRows_.end());
    }
    // Called after the selection has changed, so that a subclass builds its toolbar from the new
    // one.
    setToolbarItems();
}

void FileManagerBaseController::reloadVisibleRows() {
    auto t = tableView();
    if (!t) return;
    auto rows = t->indexPathsForVisibleRows();
    if (rows.empty()) return;
    t->beginUpdates();
    t->reloadRowsAtIndexPaths(rows);
    t->endUpdates();
}

// ---- Watching ----

void FileManagerBaseController::loadWatcher() {
    // Off the main thread the call is handed over to it and this one ends; the rest runs on the
    // main thread.
    if (platform::hopToMain([this] { loadWatcher(); })) return;
    // The old watcher is silenced first, so that one watcher at a time reports to this screen. The
    // path is taken at this moment: after a change of folder, loadWatcher must be called again to
    // follow it.
    if (docWatcher_) docWatcher_->invalidate();
    docWatcher_ =
        DirectoryWatcher::watchFolderWithPath(fullFolderPath(), std::weak_ptr<DirectoryWatcherDelegate>(self()));
}

void FileManagerBaseController::clearWatcher() {
    if (platform::hopToMain([this] { clearWatcher(); })) return;
    if (docWatcher_) docWatcher_->invalidate();
    docWatcher_.reset();
}

void FileManagerBaseController::directoryDidChange(DirectoryWatcher&) {
    if (isSearching()) return;  // a job runs under the busy overlay; it reloads when it ends
    const double now = platform::RunLoop::now();
    // Noted even while a reload is waiting; fireWatcherReload uses it to tell whether the folder
    // has gone quiet. firstChangeAt_ is set only by the change that opens a burst.
    lastChangeAt_ = now;
    if (reloadTimer_) return;  // the reload of this burst is already on its way
    firstChangeAt_ = now;
    std::weak_ptr<FileManagerBaseController> weak = self();
    reloadTimer_ = platform::RunLoop::main().addTimer(kWatcherQuietDelay, false, [weak] {
        if (auto s = weak.lock()) s->fireWatcherReload();
    });
}

void FileManagerBaseController::fireWatcherReload() {
    // Cleared first, so that the next change can open a new burst.
    reloadTimer_ = 0;
    const double now = platform::RunLoop::now();
    const double quietFor = now - lastChangeAt_;
    const double waited = now - firstChangeAt_;
    // With changes at 0 and 0.15 s, the timer fires at 0.2, finds 0.05 s of quiet and waits
    // min(0.15, 0.8) = 0.15 more, so the reload comes at 0.35. If changes never pause, the second
    // limit ends the waiting about 1 s after the first.
    if (quietFor < kWatcherQuietDelay && waited < kWatcherMaxDelay) {
        // Still arriving: wait for the burst to settle, but not past the longest delay.
        const double next = std::min(kWatcherQuietDelay - quietFor, kWatcherMaxDelay - waited);
        std::weak_ptr<FileManagerBaseController> weak = self();
        // The floor keeps the delay above zero when next to nothing is left to wait.
        reloadTimer_ = platform::RunLoop::main().addTimer(std::max(next, 0.001), false, [weak] {
            if (auto s = weak.lock()) s->fireWatcherReload();
        });
        return;
    }
    // Asked again, since a job may have started after the change was noted.
    if (isSearching()) return;
    reloadData();
}

void FileManagerBaseController::subDirectoryChange(const platform::Notification& n) {
    const std::string* object = n.objectAs<std::string>();
    if (!object) return;
    // The root is posted as "/", but fullRelativePath gives "" for it. Without this mapping the
    // root's listing would miss its own notification.
    const std::string path = *object == "/" ? std::string() : *object;
    if (path == fullRelativePath()) reloadTableView();
}

void FileManagerBaseController::directoryChange(const platform::Notification& n) {
    const std::string* object = n.objectAs<std::string>();
    // A notification whose object is not a string is ignored, as in subDirectoryChange.
    if (object && NSStringCategory::isSameDirectory(*object, fullFolderPath())) reloadTableView();
}

// Stops the watcher so that the steps of a batch do not each set off a reload.
// finishedMutipleAction must follow, also when nothing changed, or the listing no longer follows
// the disk.
void FileManagerBaseController::beginRenameMutiple() { clearWatcher(); }

void FileManagerBaseController::finishedMutipleAction(bool reload) {
    if (reload) reloadData();
    loadWatcher();
}

// ---- Search bar ----

void FileManagerBaseController::loadSegment() {
    const bool search = isSupportSearch();
    double h = (isPad() ? 48 : 40) + (search ? SearchSegmentView::kSearchBarHeight : 0);
    auto header = SearchSegmentView::create({0, 0, view()->bounds().width(), h}, search);
    // Selected before the handler is attached, so setting the initial order cannot reach
    // segmentAction.
    header->segment()->setSelectedSegmentIndex(displayType_);
    std::weak_ptr<FileManagerBaseController> weak = self();
    header->segment()->addTarget(ui::ValueChanged, [weak](ui::Control& c) {
        // The cast holds because this handler is attached to the segment alone.
        if (auto s = weak.lock()) s->segmentAction(static_cast<ui::SegmentedControl&>(c));
    });
    if (header->searchBar()) header->searchBar()->setDelegate(std::weak_ptr<ui::SearchBarDelegate>(self()));
    if (tableView()) tableView()->setTableHeaderView(header);
}

// Null without a table, or when the table's header is some other view; callers have to check.
std::shared_ptr<SearchSegmentView> FileManagerBaseController::searchSegmentView() const {
    return tableView() ? std::dynamic_pointer_cast<SearchSegmentView>(tableView()->tableHeaderView()) : nullptr;
}

bool FileManagerBaseController::isSearchBarFirstResponser() const {
    auto header = searchSegmentView();
    if (!header) return false;
    // Reads the Cancel button as the sign of an active search: the two editing callbacks below
    // show and hide it. A screen of search results counts as active throughout.
    return isSearchResult_ || (header->searchBar() && header->searchBar()->showsCancelButton());
}

bool FileManagerBaseController::searchBarShouldBeginEditing(ui::SearchBar& bar) {
    bar.sizeToFit();
    bar.setShowsCancelButton(true, false);
    // Reloaded so that the rows are asked for again now that isSearchBarFirstResponser gives a
    // different answer.
    if (tableView()) tableView()->reloadData();
    return true;
}

bool FileManagerBaseController::searchBarShouldEndEditing(ui::SearchBar& bar) {
    bar.sizeToFit();
    bar.setShowsCancelButton(false, false);
    if (tableView()) tableView()->reloadData();
    return true;
}

void FileManagerBaseController::searchBarSearchButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }

void FileManagerBaseController::searchBarCancelButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }

// ---- Timer ----

void FileManagerBaseController::startCheckTimer() {
    // At most one check timer runs; starting again begins the full second anew.
    stopTimer();
    std::weak_ptr<FileManagerBaseController> weak = self();
    auto id = platform::RunLoop::main().addTimer(kCheckTimerSeconds, false, [weak] {
        if (auto s = weak.lock()) s->checkIsExistsVisbleCells();
    });
    // Held just to store the id, not while the run loop or self() is called.
    platform::MutexLock lock(screenMutex_);
    timer_ = id;
}

void FileManagerBaseController::checkIsExistsVisbleCells() {
    {
        // The timer fires once, so its id is cleared before the hook runs. startTimer is called
        // outside the lock because an override may call startCheckTimer, which takes the same
        // lock.
        platform::MutexLock lock(screenMutex_);
        timer_ = 0;
    }
    startTimer();
}

void FileManagerBaseController::stopTimer() {
    // The id is taken and cleared in one step under the lock and cancelled outside it. A second
    // caller finds 0 and does nothing.
    platform::RunLoop::TimerId id;
    {
        platform::MutexLock lock(screenMutex_);
        id = timer_;
        timer_ = 0;
    }
    if (id) platform::RunLoop::main().cancelTimer(id);
}

void FileManagerBaseController::loadFilePath(const std::string& path) {
    // The path is captured by value, so the moved call does not depend on the caller's string.
    if (platform::hopToMain([this, path] { loadFilePath(path); })) return;
    // Asks for a load from the server, unlike the two-argument form, which passes false for it.
    loadFilePath(path, false, true);
}
