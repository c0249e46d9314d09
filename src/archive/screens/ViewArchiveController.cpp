/*
 * Drives the archive browser: one screen lists one folder of an archive's entry tree, and rows are
 * keyed by entry path. The root screen starts the listing and takes its folder from the shared
 * state, while a pushed folder screen holds its own entry and borrows the root's tree, reader and
 * operation lock. Extraction and viewing go from a touch on the main thread to a job on the
 * worker, which checks the password first, uses the reader, and returns to the main thread for
 * every change to the display. An archive found inside the archive is moved to a folder of its own
 * and opened in a new browser.
 */
#include "archive/screens/ViewArchiveController.h"

#include <sys/stat.h>

#include <utility>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/preferences/PickSystemLanguage.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

ViewArchiveController::~ViewArchiveController() {
    // The root screen owns the scratch folders of its views and extractions.
    if (ownsScratch_) TempDirectoryUtil::deleteArchiveDirectory();
    // Set only when innerArchiveBrowser managed to move the copy, so a browser whose copy stayed
    // where it was removes nothing here.
    if (!ownedCopy_.empty()) FileUtil::removeScratch(ownedCopy_);
    // Nothing of this screen's reads the copies any more: their record goes with it.
    for (const auto& folder : viewedCopies_) AccessGate::forgetCopies(folder);
    if (!ownedCopy_.empty()) AccessGate::forgetCopies(ownedCopy_);
}

ArchiveScreenState* ViewArchiveController::state() { return ArchiveBrowserService::stateOf(archiveScreen()); }

// Null only when the screen has neither an entry of its own nor an archive state. The root screen
// asks the state each time, so it follows a relisting that replaces the tree; a pushed folder
// keeps the entry it was given.
std::shared_ptr<ZipEntry> ViewArchiveController::entry() const {
    if (entry_) return entry_;
    auto* st = ArchiveBrowserService::stateOf(const_cast<ViewArchiveController&>(*this).archiveScreen());
    return st ? st->root() : nullptr;
}

bool ViewArchiveController::isRootScreen() const {
    auto* st = ArchiveBrowserService::stateOf(const_cast<ViewArchiveController&>(*this).archiveScreen());
    return st && entry() == st->root();
}

// Finds a row's entry through an index from path to child position, built on first use and rebuilt
// when the folder is another object or its number of children has changed. The folder is
// remembered weakly: once it is gone, lock() gives null and the next folder forces a rebuild.
std::shared_ptr<ZipEntry> ViewArchiveController::entryForKey(const std::string& key) const {
    auto folder = entry();
    if (!folder) return nullptr;
    const auto& children = folder->children();
    if (indexedFolder_.lock() != folder || indexedChildren_ != children.size()) {
        // With children "a/x", "a/y", "a/x" the index holds a/x at 0 and a/y at 1, since
        // try_emplace leaves an existing key alone. Positions are stored rather than entries, so
        // the index is valid only for the folder and child count recorded beside it.
        childOfKey_.clear();
        // The first child of a path answers, as a walk over the children would find it.
        for (size_t i = 0; i < children.size(); ++i) childOfKey_.try_emplace(children[i]->path(), i);
        indexedFolder_ = folder;
        indexedChildren_ = children.size();
    }
    const auto found = childOfKey_.find(key);
    return found == childOfKey_.end() ? nullptr : children[found->second];
}

// True only when something is selected and every selected key is an entry of this folder; a single
// unknown key makes it false.
bool ViewArchiveController::isSelectedCanExtract() const {
    auto& rows = const_cast<ViewArchiveController&>(*this).selectedRows();
    if (rows.empty()) return false;
    for (const auto& k : rows)
        if (!entryForKey(k)) return false;
    return true;
}

// Keeps the order of selection and drops keys that have no entry in the current folder.
std::vector<std::shared_ptr<ZipEntry>> ViewArchiveController::selectedEntries() const {
    std::vector<std::shared_ptr<ZipEntry>> out;
    for (const auto& k : const_cast<ViewArchiveController&>(*this).selectedRows())
        if (auto e = entryForKey(k)) out.push_back(e);
    return out;
}

// Joins the name and the folder's entry count: "photos.zip" with a total of 12 gives
// "photos.zip-12". The root, or a screen without a tree, uses the archive's file name; a missing
// tree counts as 0.
std::string ViewArchiveController::archiveTitle() const {
    auto folder = entry();
    const std::string name =
        isRootScreen() || !folder ? FileUtil::getFileName(archiveScreen().filePath()) : folder->name();
    return name + "-" + std::to_string(folder ? folder->totalNumber() : 0);
}

// ---- Rows ----

void ViewArchiveController::configureSections() {
    // The row keys are entry paths in one section, in the order of the children. Selection, cells
    // and touches all turn a key back into an entry through entryForKey, so a key must stay
    // exactly the entry's path().
    std::vector<std::string> keys;
    if (auto folder = entry())
        for (const auto& c : folder->children()) keys.push_back(c->path());
    setSections({std::move(keys)}, std::nullopt);
    setFixedTitle(archiveTitle());
    setCurrentTitle(std::nullopt);
}

std::string ViewArchiveController::getTextLabelText(const std::string& key) const {
    auto e = entryForKey(key);
    return e ? e->name() : std::string();
}

std::shared_ptr<ui::TableViewCell> ViewArchiveController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& ip) {
    auto cell = createTableViewCell(table, kCellIdentifier);
    auto e = entryForKey(getItem(ip));
    cell->setAccessoryType(ui::AccessoryType::None);
    if (!e) return cell;
    cell->textLabel()->setText(e->name());
    // A leaf shows its own unpacked size, a folder the total of what it holds. An entry without a
    // date leaves the part after the dash empty; a folder then gets its count appended, as in "(3
    // items)".
    std::string detail = FileUtil::formatSize(e->isLeaf() ? e->uncompressedSize() : e->totalSize()) + " - " +
                         (e->date() ? shortTimeString(e->date()) : std::string());
    if (e->isLeaf()) {
        cell->imageView()->setImage(
            ui::ImageRef::named(PictureUtil::getFileTypeImageNameByExtension(FileUtil::getFileExtension(e->name()))));
    } else {
        cell->imageView()->setImage(ui::ImageRef::named("Folder.png"));
        detail += "(" + std::to_string(e->totalNumber()) + " " + FileBundleLocalizedString("items") + ")";
    }
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
    isSelectedTableViewCell(*cell, ip, getItem(ip));
    return cell;
}

// ---- Toolbar and sheet ----

void ViewArchiveController::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    // The buttons are kept in toolItems_ by this screen, so a handler holding the screen strongly
    // would form a cycle and the destructor, which removes the scratch folders, would never run.
    std::weak_ptr<ViewArchiveController> weak = std::static_pointer_cast<ViewArchiveController>(selfController());
    auto done = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Done, [weak] {
        if (auto s = weak.lock()) s->cancelAct();
    });
    auto extract = ControlUtil::createSystemBarButtonItemTitle(FileBundleLocalizedString("Extract"), [weak] {
        if (auto s = weak.lock()) s->unArchiveAction();
    });
    auto action = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Action, [weak] {
        if (auto s = weak.lock()) s->showActionSheet();
    });
    auto all = ControlUtil::createCustomBarButtonItem("SelectAll.png", [weak] {
        if (auto s = weak.lock()) s->allSelectEntries();
    });
    // The item's tag is what allSelectEntries reads to decide which way to toggle; the button
    // inside carries the same value and both must change together.
    all->setTag(kNotAllSelectedTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(all->customView())) b->setTag(kNotAllSelectedTag);
    allSelectItem_ = all;
    toolItems_ = {done,   ControlUtil::createSpaceItem(), extract, ControlUtil::createSpaceItem(),
                  action, ControlUtil::createSpaceItem(), all};
    setToolbarItems();
}

void ViewArchiveController::setToolbarItems() {
    if (toolbarItems() != toolItems_) ViewController::setToolbarItems(toolItems_);
}

void ViewArchiveController::showActionSheet() {
    // A second call while the sheet is up closes it as if Cancel had been chosen, instead of
    // stacking another sheet.
    if (sheet_ && sheet_->isVisible()) return sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), true);
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kActionSheetTag);
    for (const char* key : {"Extract", "Extract As...", "Encoding"}) sheet->addButton(FileBundleLocalizedString(key));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(selfController()));
    sheet->setSourceView(tableView());
    sheet_ = sheet;
    sheet->show();
}

void ViewArchiveController::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // The base class has alerts of its own that arrive at this same delegate; only the sheet kept
    // in sheet_ is handled here.
    if (&alert != sheet_.get()) return FileManagerController::alertViewDidDismissWithButtonIndex(alert, index);
    sheet_.reset();
    const bool cancelled = index < 0 || index == alert.cancelButtonIndex() || index >= alert.numberOfButtons();
    if (cancelled) return removeSelectedRowsNotEditing();
    const std::string title = alert.buttonTitleAtIndex(index);
    // Buttons are told apart by their localized titles, so each comparison must use the same key
    // that showActionSheet used to add the button.
    if (title == FileBundleLocalizedString("Extract")) return unArchiveAction();
    if (title == FileBundleLocalizedString("Extract As...")) {
        pickingInner_.clear();  // the picker chooses for this archive
        return openPickerController();
    }
    if (title == FileBundleLocalizedString("Encoding")) {
        // Relisting replaces the whole tree, which only the root screen does. A folder screen
        // therefore first returns to the root without animation and then posts the notification
        // that the root observes to open its encoding picker.
        if (isRootScreen()) return pickerEncoding();
        if (auto nav = navigationController()) nav->popToRootViewController(false);
        platform::NotificationCenter::defaultCenter().postNotification(kChangeExtractEncodingNotification);
    }
}

void ViewArchiveController::handleLongPress(ui::LongPressGestureRecognizer& recognizer) {
    // One press goes on to report further states such as its end. Acting on those too would call
    // showActionSheet again, which closes a sheet that is already visible.
    if (recognizer.state() != ui::GestureState::Began) return;
    auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(recognizer.view());
    auto t = tableView();
    if (!cell || !t) return;
    auto ip = t->indexPathForCell(*cell);
    if (!ip) return;
    const std::string key = getItem(*ip);
    auto& rows = selectedRows();
    // While editing, the pressed row joins the selection and becomes its last key without
    // appearing twice: with a, b, c selected, pressing b gives a, c, b. Outside editing it
    // replaces the selection, so the sheet acts on that row alone.
    if (isEditing()) {
        rows.erase(std::remove(rows.begin(), rows.end(), key), rows.end());
        rows.push_back(key);
        isSelectedTableViewCell(*cell, *ip, key);
    } else {
        rows = {key};
    }
    showActionSheet();
}

void ViewArchiveController::allSelectEntries() {
    auto item = allSelectItem_;
    auto b = item ? std::dynamic_pointer_cast<ui::Button>(item->customView()) : nullptr;
    auto t = tableView();
    // The tag says what the last touch did: anything but the all-selected tag means select
    // everything now. Without a toolbar item there is no tag to read, and the call selects all.
    const bool selectAll = !item || item->tag() != kAllSelectedTag;
    const int64_t tag = selectAll ? kAllSelectedTag : kNotAllSelectedTag;
    if (item) item->setTag(tag);
    if (b) {
        b->setTag(tag);
        b->setImage(ControlUtil::bundleImage(selectAll ? "DeselectAll.png" : "SelectAll.png"));
    }
    // Cleared in both directions: the loop below appends every row, and keys left from before
    // would be there twice.
    selectedRows().clear();
    if (!selectAll) {
        if (t)
            for (auto& ip : t->indexPathsForSelectedRows()) t->deselectRowAtIndexPath(ip, false);
        return;
    }
    // Editing comes first, so that the rows are selected in a table that is already in its editing
    // mode.
    if (!isEditing()) setEditing(true, true);
    const auto& rows = sectionsArray().empty() ? std::vector<std::string>{} : sectionsArray().front();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (t) t->selectRowAtIndexPath({0, int64_t(r)}, false, ui::ScrollPosition::None);
        selectedRows().push_back(rows[r]);
    }
}

// ---- Actions ----

void ViewArchiveController::loadArchive() {
    const std::string path = archiveScreen().filePath();
    // The browser is shown once its listing is there (or the question for its password is), as a
    // user sees it a moment after the touch.
    auto wait = std::make_shared<platform::ui::ContentLoading::Wait>();
    setListingWait(wait);
    // The path is copied on the calling thread, so the worker doesn't read it from the screen. The
    // wait is shared with the job, which ends it once loadArchiveFileURL returns, whatever the
    // listing came to.
    startThread(
        [path, wait](FileManagerJob& job) {
            job.screen().loadArchiveFileURL(job, path);
            wait->end();
        },
        false, "archive");
}

// Receives the folder chosen in the picker, relative to the documents folder. Leading slashes are
// dropped: "//Work/a" becomes "Work/a" below documents, and "/" or an empty path means documents
// itself.
void ViewArchiveController::selectDirectory(const std::string& relativePath, int64_t) {
    std::string rel = relativePath;
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    const std::string folder = rel.empty() ? FileUtil::documentDirectory() : FileUtil::documentDirectory() + "/" + rel;
    // A pending choice for an inner archive goes first. Taking it also clears it, so the next pick
    // is for this screen's archive again.
    if (auto inner = takeInnerArchiveBrowser()) return showInnerArchive(inner, folder);
    unArchiveAction(folder, isRootScreen());
}

void ViewArchiveController::unArchiveAction(const std::string& destination, bool wholeArchive) {
    // The entries are gathered before the job starts, so later changes to the selection don't
    // affect it. An empty list stands for the whole archive in unArchive, which is why it is also
    // what results when nothing is selected.
    const auto entries =
        !wholeArchive && isSelectedCanExtract() ? selectedEntries() : std::vector<std::shared_ptr<ZipEntry>>{};
    // With no destination given, extractFolder_ is used; if that is empty too, unArchive falls
    // back to the archive's own folder.
    setUnzipDestination(destination.empty() ? extractFolder_ : destination);
    setDestination({});
    startThread(
        [entries](FileManagerJob& job) {
            auto& screen = static_cast<ViewArchiveController&>(job.screen());
            std::string placed;
            if (!ArchiveBrowserService::checkPassword(screen.archiveScreen(), job)) {
                job.onMain([](FileManagerController& s) { s.stopAnimating(); });
                return;
            }
            placed = ArchiveBrowserService::unArchive(screen.archiveScreen(), job, entries);
            // Cancelled, the extraction still ends its way, but the screen stays on what it lists.
            const bool finished = !job.isCancelled();
            const bool whole = entries.empty();
            // The order matters: the place of the result is stored as the scroll value before
            // unzipFinished runs, because unzipFinished reads it from there to announce the
            // extraction.
            job.onMain([placed, whole, finished](FileManagerController& s) {
                s.selectedRows().clear();
                if (s.isEditing()) s.setEditing(false, true);
                s.stopAnimating();
                if (!placed.empty()) s.setScrollToValue(placed);
                if (finished) s.unzipFinished(whole);
            });
        },
        true, "extract");
}

void ViewArchiveController::unzipFinished(bool wholeArchive) {
    const std::string placed = scrollToValue();
    if (!placed.empty()) {
        platform::NotificationCenter::defaultCenter().postNotification(kExtractFinishedNotification, placed);
    }
    // The tree and the reader stay for further views; a whole extraction ends the screen.
    if (wholeArchive) {
        // Only a whole extraction clears the scratch root, since it also closes the browser; after
        // a partial one the screen remains in use.
        FileUtil::removeScratch(ArchiveBase::tempRootDirectory());
        cancelAct();
    }
}

void ViewArchiveController::cancelAct() {
    if (platform::hopToMain([this] { cancelAct(); })) return;
    // Every screen of the browser goes with it: the root's listing and a folder's extraction alike.
    std::vector<std::shared_ptr<ui::ViewController>> screens{selfController()};
    // Without a navigation controller only this screen is handled. Other kinds of screen in the
    // stack fail the cast and are passed over.
    if (auto nav = navigationController()) screens = nav->viewControllers();
    for (const auto& screen : screens)
        if (auto browser = std::dynamic_pointer_cast<ViewArchiveController>(screen)) browser->jobFrame().replace(false);
    FileManagerController::cancelAct();
}

// ---- Archives inside the archive ----

std::string ViewArchiveController::extractFolder() const {
    // For an inner archive the fallback would be the private folder its copy lies in, which the
    // destructor removes; innerArchiveBrowser therefore always passes a folder on.
    return extractFolder_.empty() ? FileUtil::getFileDirectory(archiveScreen().filePath()) : extractFolder_;
}

void ViewArchiveController::answerArchiveSheet(const std::string& title) {
    // The sheet is of a file of this archive that is an archive itself: the viewed copy, the one
    // selected path. Its answers act on that copy, never on the archive this screen lists.
    const std::string copy = selectedRows().empty() ? std::string() : selectedRows().back();
    // The path is copied out first, because clearing the selection would destroy it. From here on
    // the copy is known only by that local value, or by pickingInner_ while the folder picker is
    // open.
    selectedRows().clear();
    if (copy.empty()) return;
    if (title == FileBundleLocalizedString("Extract"))
        return showInnerArchive(innerArchiveBrowser(copy), extractFolder());
    if (title == FileBundleLocalizedString("View File"))
        return showInnerArchive(innerArchiveBrowser(copy), std::nullopt);
    if (title == FileBundleLocalizedString("Extract As...")) {
        pickingInner_ = copy;
        openPickerController();
    }
}

// Builds a browser for an archive taken out of this one. If no folder can be made or the move
// fails, the browser works on the copy where it lies and owns nothing; otherwise it owns the new
// folder and removes it when destroyed.
std::shared_ptr<ViewArchiveController> ViewArchiveController::innerArchiveBrowser(const std::string& copy) {
    auto browser = createFolderController();
    // The copy leaves the extraction scratch folders (emptied after every extraction) for a folder
    // of the new browser's own, which goes with it.
    std::string path = copy;
    const std::string own = TempDirectoryUtil::tempDirectoryGUID();
    const std::string moved = own + "/" + FileUtil::getFileName(copy);
    // The copy stays under the locks of the archive it was taken out of, wherever it lies.
    if (!own.empty()) AccessGate::guardCopies(own, archiveScreen().filePath());
    platform::Error error;
    if (!own.empty() && FileMoveUtil::moveItem(copy, moved, &error)) {
        path = moved;
        browser->ownedCopy_ = own;
    } else if (!own.empty()) {
        // Undoes the guard set before the move. It had to come first so that the copy is never in
        // the new folder without its record.
        AccessGate::forgetCopies(own);
        FileUtil::removeScratch(own);
    }
    browser->archiveScreen().setFilePath(path);
    browser->setFolderpath(folderpath());
    browser->setParentpath(parentpath());
    // Handed down at each level: an archive within an archive within /docs/a.zip still extracts to
    // /docs by default, not to a scratch folder.
    browser->extractFolder_ = extractFolder();
    return browser;
}

void ViewArchiveController::showInnerArchive(const std::shared_ptr<ViewArchiveController>& browser,
                                             const std::optional<std::string>& extractTo) {
    if (!browser) return;
    // A folder means extract at once to that place; no value means only show the contents. Both
    // settings must be in place before the browser is presented.
    if (extractTo) {
        browser->autoExtract_ = true;
        browser->setUnzipDestination(*extractTo);
    }
    // A picker that answered closes once its answer is given: the browser comes up on the next
    // turn, over this screen rather than over the closing picker.
    platform::RunLoop::main().post([weak = platform::weakSelf(this), browser] {
        if (auto self = weak.lock()) self->presentScreen(browser, false, false);
    });
}

std::shared_ptr<ViewArchiveController> ViewArchiveController::takeInnerArchiveBrowser() {
    if (pickingInner_.empty()) return nullptr;
    // The exchange empties pickingInner_ as it reads it, so one choice opens one browser.
    return innerArchiveBrowser(std::exchange(pickingInner_, {}));
}

void ViewArchiveController::pickerEncoding() {
    // The picker is a shared instance, so the path and the cancel setting have to be set on each
    // use.
    auto picker = PickSystemLanguage::instance();
    picker->setFullpath(archiveScreen().filePath());
    picker->setIsCanCanceled(true);
    presentScreen(picker, false, false);
}

void ViewArchiveController::changeEncoding() {
    // Every archive screen observes the encoding change, pushed folders included; without this
    // check each of them would start a relisting of the same archive.
    if (!isRootScreen()) return;
    // The path and proven password are copied before the worker starts. The rows are reloaded
    // afterwards on the main thread, by which time reListArchive has handed over its result.
    startThread(
        [path = archiveScreen().filePath(), password = archiveScreen().correctPwd()](FileManagerJob& job) {
            ArchiveBrowserService::reListArchive(job.screen().archiveScreen(), job, path, password);
            job.onMain([](FileManagerController& s) { s.reloadData(); });
        },
        false, "relist");
}

void ViewArchiveController::tableViewSelect(const std::string& key) {
    auto e = entryForKey(key);
    selectedRows().clear();
    if (!e) return;
    if (!e->isLeaf()) {
        auto next = createFolderController();
        next->archiveScreen().setFilePath(archiveScreen().filePath());
        next->setFolderpath(folderpath());
        next->setParentpath(parentpath());
        // The entry must be set before the push: with one of its own, the new screen isn't taken
        // for a root in viewDidLoad and starts no listing. Sharing the state gives it the reader,
        // without which it couldn't view a file.
        next->setEntry(e);
        if (auto* mine = state())
            if (auto* theirs = ArchiveBrowserService::stateOf(next->archiveScreen())) theirs->shareWith(*mine);
        if (auto nav = navigationController()) nav->pushViewController(next, true);
        return;
    }
    // The entry is copied into a folder that is guarded by the archive's locks before anything is
    // written there: whatever reads or copies the entry asks them.
    const std::string scratch = tempArchiveDirectory();
    AccessGate::guardCopies(scratch, archiveScreen().filePath());
    // Remembered so that the destructor can drop the guard record of each folder used for viewing.
    viewedCopies_.push_back(scratch);
    startThread(
        [e, scratch](FileManagerJob& job) {
            auto& screen = static_cast<ViewArchiveController&>(job.screen());
            if (!ArchiveBrowserService::checkPassword(screen.archiveScreen(), job)) {
                job.onMain([](FileManagerController& s) { s.stopAnimating(); });
                return;
            }
            screen.viewThread(job, e, scratch);
        },
        true, "view");
}

// Runs on the worker: extracts one entry into the guarded folder and opens it on the main thread,
// or shows why it couldn't. The caller has already run checkPassword, so correctPwd holds what was
// proven, if anything.
void ViewArchiveController::viewThread(FileManagerJob& job, const std::shared_ptr<ZipEntry>& e,
                                       const std::string& scratch) {
    auto* st = state();
    auto reader = st ? st->reader() : nullptr;
    if (!reader) return;
    setTotalSizeWithNum(e->uncompressedSize());
    std::string opened;
    std::optional<std::string> error;
    {
        // Waits for any listing or extraction on the shared reader, which may take long; the job
        // can be cancelled meanwhile, hence the check right after.
        platform::MutexLock op(st->operationLock());
        if (job.isCancelled()) return;
        if (auto p = archiveScreen().correctPwd(); p && !p->empty()) reader->setPassword(*p);
        // Viewed copies carry no entry dates, for the rest of the reader's life.
        reader->setIsArchiveFileTime(false);
        reader->unArchivePath(e, scratch);
        // Only a file the writer reports it wrote is opened.
        const std::string want = scratch + "/" + e->name();
        for (const auto& p : reader->extractedPaths())
            if (p == want) opened = p;
        // Read while the lock is still held, because the next operation on the same reader could
        // replace its results.
        error = ArchiveBrowserService::extractionReport(*reader);
    }
    if (job.isCancelled()) return;
    // A folder or other non-regular item under that name isn't opened; it ends in the alert, with
    // a general text when the reader has nothing to report.
    if (!opened.empty() && !FileUtil::isReguralFilePath(opened)) opened.clear();
    job.onMain([opened, error](FileManagerController& s) {
        s.stopAnimating();
        if (!opened.empty()) return s.loadFilePathFromServer(opened);
        MessageUtil::alertMsg(error.value_or(BasicLocalizedString("Failed to create file")));
    });
}

// ---- Life cycle ----

void ViewArchiveController::viewDidLoad() {
    FileManagerController::viewDidLoad();
    setShowItemstype(0);
    std::weak_ptr<ViewArchiveController> weak = std::static_pointer_cast<ViewArchiveController>(selfController());
    // Only the root lists the archive, owns the scratch folders and answers requests for the
    // encoding picker. Folder screens show a part of the tree that is already there.
    if (isRootScreen()) {
        ownsScratch_ = true;
        createCancel();
        observe(kChangeExtractEncodingNotification, [weak](const platform::Notification&) {
            if (auto s = weak.lock()) s->pickerEncoding();
        });
        loadArchive();
    }
    observe(PickSystemLanguage::kEncodingChangeNotification, [weak](const platform::Notification&) {
        if (auto s = weak.lock()) s->changeEncoding();
    });
}

void ViewArchiveController::viewWillAppear(bool animated) {
    FileManagerController::viewWillAppear(animated);
    if (auto* st = state()) {
        // The empty deleter makes this a pointer that doesn't own the screen; an owning one would
        // keep the screen alive through its own state.
        st->setProgress(std::shared_ptr<IActionProgress>(progressDelegate(), [](IActionProgress*) {}));
        // Screens of one archive share a reader, so each takes over its progress reports on
        // appearing. Going back from a folder thus returns them to the parent.
        if (auto reader = st->reader()) reader->setActionDelegate(st->progress());
    }
    reloadData();
}
