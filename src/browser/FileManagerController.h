// FileManagerController.h — the browser core: one folder of the Documents tree as a working file
// manager, pushed on a navigation stack one screen per folder. On top of the listing engine it
// adds the keyed toolbar with the sort-order button, edit mode and selection (rows, long press,
// select all, icon tiles), the action sheets and the answers of every sheet and alert (through its
// SheetDispatcher), the password gate in front of every action on locked items, and the long file
// jobs, one at a time per screen, on its job frame (BrowserJobFrame: what a replaced or stopped job
// leaves taken back, progress and status text, cancel); the screen draws the busy overlay and the
// status line the frame gives it.
//
// The album screens, the archive browser, the pickers and the bookmark list derive from it and
// replace its hooks (marked "hook" below). What it asks of the archive, editor, viewer and media
// libraries goes through BrowserServices; the archive service sees the screen through its
// archiveScreen (IArchiveScreen), which keeps the record of the archive being read.
//
// The password gate (PasswordGate) stands in front of every action on locked items: the screen
// puts its prompts up, takes the items it hands over and hands it the prompts' answers. What it
// hands to the world outside its folder tree and takes in from there (mail, Open-in, the sharing
// screen, the photo library, the camera, the Inbox) are its hand-offs (BrowserHandOffs). Its name
// search is BrowserSearch: the screen shows the hits and draws the searching look. The rename-many
// form it opens, and the rename of one item behind it, are BrowserRename.
//
// Main thread only, except where an operation says it may be called from any thread (those move
// themselves to the main thread and wait). Workers see the screen only through their
// FileManagerJob; a stale job's calls change nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Utils/files/IActionProgress.h"
#include "browser/BrowserHandOffs.h"
#include "browser/BrowserJobFrame.h"
#include "browser/BrowserRename.h"
#include "browser/BrowserSearch.h"
#include "browser/BrowserServices.h"
#include "browser/EditSelection.h"
#include "browser/FileActions.h"
#include "browser/FileManagerBaseController.h"
#include "browser/FileManagerJob.h"
#include "browser/IArchiveScreen.h"
#include "browser/PasswordGate.h"
#include "browser/SheetDispatcher.h"
#include "browser/pickers/PickDirectoryDelegate.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

namespace platform {
class Thread;
}

class ICreateFile;

class FileManagerController : public FileManagerBaseController {
public:
    // ---- Sheet and alert tags ----
    static constexpr int64_t kEditSheetTag = 79999;
    static constexpr int64_t kNoEditSheetTag = 80003;
    static constexpr int64_t kAddFileSheetTag = 80004;
    static constexpr int64_t kDeleteSheetTag = 80002;
    static constexpr int64_t kArchiveSheetTag = 80001;
    // The gated actions (the prompt's tag names the action waiting behind it).
    static constexpr int64_t kRenameTag = 2011;
    static constexpr int64_t kOpenTag = 2012;  // a locked folder or file opened from its row or tile
    static constexpr int64_t kEmailTag = 2013;
    static constexpr int64_t kZipTag = 2014;
    static constexpr int64_t kCopyToTag = 2015;
    static constexpr int64_t kCutToTag = 2016;
    static constexpr int64_t kCopyTag = 2017;
    static constexpr int64_t kCutTag = 2018;
    static constexpr int64_t kPasteTag = 2019;
    static constexpr int64_t kDeleteTag = 2020;
    static constexpr int64_t kOpenInTag = 2021;  // "Open In..." and the row's Open-in button
    static constexpr int64_t kShareTag = 2022;   // "Sharing"
    static constexpr int64_t kArchivePasswordTag = 2023;
    static constexpr int64_t kBookmarkTag = 2024;
    static constexpr int64_t kImportToPhotoLibraryTag = 2025;
    static constexpr int64_t kPasswordZipTag = 2028;
    static constexpr int64_t kZipNameTag = 2029;
    // ---- Button tags ----
    static constexpr int64_t kOrderAscTag = 9766;
    static constexpr int64_t kOrderDescTag = 9765;
    static constexpr int64_t kAllSelectedTag = 8765;
    static constexpr int64_t kNotAllSelectedTag = 8766;
    // ---- Toolbar keys ----
    static constexpr const char* kOrderItem = "ORDER_ITEM";
    static constexpr const char* kAddFileItem = "ADDFILE_ITEM";
    static constexpr const char* kActionItemNoEdit = "ACTION_ITEM_NOEDIT";
    static constexpr const char* kPasteItem = "PASTE_ITEM";
    static constexpr const char* kAllSelectItem = "ALLSELECT_ITEM";
    static constexpr const char* kDeleteItem = "DELETE_ITEM";
    static constexpr const char* kActionItem = "ACTION_ITEM";
    static constexpr const char* kZipItem = "ZIP_ITEM";
    static constexpr const char* kEmailItem = "EMAIL_ITEM";
    // Posted (object: the extracted item's path) when an extraction has placed its result.
    static constexpr const char* kExtractFinishedNotification = "ExtractFilesFinishedNotification";
    // A long press selects a row after this long.
    static constexpr double kLongPressSeconds = 0.5;

    using ToolItems = std::vector<std::shared_ptr<platform::ui::BarButtonItem>>;

    static std::shared_ptr<FileManagerController> instance();
    FileManagerController();
    ~FileManagerController() override;

    // The screen that lists the Documents-relative folder `relativePath` ("" for the root).
    void setFolder(const std::string& relativePath);

    // ---- Toolbar ----
    const std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>>& toolDictionary() const {
        return toolDictionary_;
    }
    const ToolItems& toolNoEditArray() const { return toolNoEditArray_; }
    const ToolItems& toolEditArray() const { return toolEditArray_; }
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    // The edit items while editing with a selection, else the others; then setToolItemsEnabled.
    void setToolbarItems() override;
    using FileManagerBaseController::setToolbarItems;
    // Hook: enable or disable items after every switch of the toolbar.
    virtual void setToolItemsEnabled() {}
    // Hook: items placed ahead of the no-edit toolbar.
    virtual void toolbarEditAddOtherItems(ToolItems& items) { (void)items; }
    // The button inside a keyed custom item (the order and select-all buttons carry their state
    // in its tag).
    std::shared_ptr<platform::ui::Button> toolButton(const std::string& key) const;

    // ---- Order ----
    bool isOrderAsc() override;
    void setAscending(bool ascending);
    // Name and type orders ascending, date and size descending.
    void setDefaultAsc() override;
    // The order button: flips the direction and reloads.
    void orderChange();

    // ---- Edit mode and selection ----
    void setEditing(bool editing, bool animated) override;
    // From any thread: the main thread changes the mode when it differs, the caller waits.
    void setEditingObject(bool editing);
    void setEditingOnMain(bool editing);
    // The select-all button.
    void allSelectFile();
    // Empties the selection unless editing (a sheet or prompt was cancelled).
    void removeSelectedRowsNotEditing() { selection_->cancelledOutsideEditing(); }

    // ---- Sheets ----
    // The action items: the edit sheet (79999) and the no-edit sheet (80003); a second press
    // closes the sheet on screen instead.
    void actionitem();
    void actionItemNoEdit();
    // The new-text-file sheet (80004).
    void alertAddFile();
    void alertActionSheet();
    void alertActionSheetNoEdit();
    // Dismisses the sheet on screen with its cancel button (answered like Cancel).
    void dismissActionSheet();
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }
    // Hook: rows put at the top of the edit sheet, and their answer.
    virtual void addItemToActionSheet(platform::ui::AlertController& sheet) { (void)sheet; }
    virtual void checkActionOpenOther(const std::string& rowTitle) { (void)rowTitle; }
    // Hooks deciding rows.
    virtual bool isAlertPreferences(const platform::ui::AlertController& sheet) {
        (void)sheet;
        return false;
    }
    virtual bool isAlertShare(const platform::ui::AlertController& sheet);
    virtual bool isSupportBookMarks() { return true; }
    // The no-edit sheet offers the switch between list and icon mode.
    virtual bool isSupportShowIcons() { return false; }
    virtual bool isSupportICloudDrive();
    virtual bool isAddWifiBarItem() { return true; }
    bool isSupportSearch() override { return true; }

    // ---- Every alert and sheet of the screen, answered through its dispatcher (SheetDispatcher) ----
    void alertViewClickedButtonAtIndex(platform::ui::AlertController& alert, int64_t index) override;
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;
    // Hook: alert tags this class does not answer.
    virtual void checkAlertView(platform::ui::AlertController& alert, int64_t index) { (void)alert, (void)index; }
    // Hook: sheet tags this class does not answer.
    virtual void checkActionSheet(platform::ui::AlertController& sheet, int64_t index) { (void)sheet, (void)index; }

    // ---- The password gate ----
    // Opens the gate of `tag` for `items`: `locked` are the locked items to ask, in order; with
    // none, `action` runs at once on the items, else after the last right password.
    void openGate(int64_t tag, std::vector<std::string> items, std::vector<std::string> locked,
                  std::function<void()> action);
    // The same with the locked items at or below the selection (getAllPasswordFilesBySelect).
    void gateSelection(int64_t tag, std::function<void()> action);
    // passwordRows = the locked items at or below the selection; answers their number.
    size_t getAllPasswordFilesBySelect();
    using FileManagerBaseController::getAllPasswordFilesBySelect;
    // How the message of a wrong password names the locked item `path` for the action of `tag`:
    // its path below Documents, without the "/" at its ends.
    virtual std::string getPasswordErrorName(int64_t tag, const std::string& path) const;
    // The first time the screen appears with items of its folder kept out of its listing by locks
    // it has not opened (the archives of the Documents root, in a picker opened there while the
    // local documents are locked), it asks their passwords with the prompt of the row that opens
    // them elsewhere (kOpenTag): given, the screen keeps them opened and lists those items; refused,
    // it goes on without them. Asked once per screen.
    void askWithheldLocks();
    // A password given to the screen holds while the person who gave it is there: when the
    // application leaves the screen, the screen forgets the locks given to it, lists without what
    // they guard, and asks again the next time it appears.
    void forgetGivenLocks();
    // Whether a prompt of the gate is up, and its tag.
    bool isGateOpen() const { return gate_.isOpen(); }
    std::optional<int64_t> gateTag() const { return gate_.tag(); }

    // ---- Actions started from the sheets and the toolbar (each gated where it concerns items) ----
    void copy();                      // 2017 -> copySingle
    void cut();                       // 2018 -> cutSingle
    void copyFolder();                // 2015 -> moveToFolder(1)
    void moveFolder();                // 2016 -> moveToFolder(2)
    void renameFiles();               // 2011 -> openRenameController
    void emailFile();                 // 2013 -> BrowserHandOffs::mailSelection
    void compressFile();              // 2014 -> compressFileThread
    void compressFileWithPassword();  // 2028 -> compressFileWithPasswordThread
    void deleteItems();               // the confirmation sheet (80002), then 2020 -> FileActions
    void openInSelected();            // 2021 -> handOpenIn for the first selected item
    void shareSelected();             // 2022 -> shareImage
    void importToPhotoLibrary();      // 2025 -> importAction
    void pasteFile();                 // the paste item
    void paste();                     // 2019 on one locked selected item -> pasteAction
    void showProperty();
    void openWifiController();
    void openBookMark();
    void gotoRootDirectory();
    // deleteItems' sheet with `message` under its question (what the delete will not do, say).
    void confirmDelete(const std::optional<std::string>& message);

    // What the gate lets through (hooks where later screens or subsystems take over).
    void copySingle() { transferSingle(true); }
    void cutSingle() { transferSingle(false); }
    // The selection becomes the copy/cut clipboard; edit mode ends (emptying the selection).
    virtual void transferSingle(bool isCopy);
    virtual void moveToFolder(int transferType);
    // Hook: the rename-many form on `paths` (BrowserRename::openRenameForm).
    virtual void openRenameController(const std::vector<std::string>& paths) { rename_->openRenameForm(paths); }
    void compressFileThread(const std::optional<ZipRequest>& request = std::nullopt);
    void compressFileWithPasswordThread();
    // The paste of the clipboard (FileActions::pasteClipboard).
    virtual void pasteAction();
    // Hooks of the hand-offs: the Open-in menu (BrowserHandOffs::openIn) and the sharing screen
    // (BrowserHandOffs::shareSelection).
    virtual void handOpenIn(const std::shared_ptr<platform::ui::TableViewCell>& cell, const std::string& path);
    virtual void shareImage();
    virtual void addFile(size_t formatIndex);
    virtual void openSettings() {}
    virtual void openICloudDrive() {}

    // ---- The hand-offs (mail, Open-in, sharing, the photo library, the camera, the Inbox) ----
    BrowserHandOffs& handOffs() { return *handOffs_; }
    // "Camera": the picture picker on the camera source.
    void cameraImage();
    // Hook: writes library assets into `folder` (the listed folder when the import began); the
    // paths written. On the worker: it reads nothing else of the screen.
    virtual std::vector<std::string> exportAssetsFromLibrary(const std::vector<platform::photos::Asset>& assets,
                                                             const std::string& folder);
    // Hook run on the main thread after an import or export.
    virtual void importPhotosEndDismissModeViewController() {}
    // The export of the selection to the photo library (BrowserHandOffs::exportSelection).
    virtual void importAction();
    // A destination picker's answer: a folder pastes the clipboard here; the photo library
    // (`isSystem`) exports there, into `album` when one is given.
    virtual void onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                                     const std::optional<platform::photos::AssetCollection>& album);
    // The contact-card file opened in the device's quick preview (a modal screen that asks this
    // screen for previewFiles and empties it when it closes).
    void openVCF(const std::string& path);
    std::vector<std::string>& previewFiles() { return previewFiles_; }

    // ---- Transfers (hooks) ----
    // The destination picker of "Copy To..." / "Cut To...": a FileTransferController on the
    // Documents root with this screen as its delegate; none: not available.
    virtual std::shared_ptr<platform::ui::ViewController> createTransferManager();
    // The properties screen of `path` (a PropertyViewController); none: not available.
    virtual std::shared_ptr<platform::ui::ViewController> createPropertyController(const std::string& path);
    virtual std::string getCopyOrCutFilename(const std::string& path, const std::string& desFolder);
    virtual void pasteActionEnd(bool isCopy) { (void)isCopy; }

    // ---- The file actions (paste, delete, the writing of a text file) and renaming ----
    FileActions& fileActions() { return *fileActions_; }
    BrowserRename& renaming() { return *rename_; }
    // Hook: the rename-many form's rename of one item of `directory` (BrowserRename::renameItem).
    virtual bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password,
                            bool isPassword, const std::string& directory, platform::Error* error = nullptr) {
        return BrowserRename::renameItem(newName, oldName, password, isPassword, directory, error);
    }
    // Hook: the toolbar's new-folder button (the rename-many form in its create mode).
    virtual void addFolder() { rename_->openCreateForm(); }
    // The paste item follows FileActions::canPaste.
    void setPasteItemEnabled();
    // Whether the screen serves as a destination picker (the album screens' picker mode).
    virtual bool isPickDirectory() const { return false; }

    // ---- Opening items ----
    // The table's tap: selects while editing, else opens (after the password of a locked item).
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void didDeselectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    // A tap's opening of `item`, in a list or a grid: the password of every lock on it the screen
    // has not opened (a locked file's as much as a folder's) is asked first, then tableViewSelect;
    // Cancel or a wrong password opens nothing.
    void openTapped(const std::string& item);
    // Hook: open `path` (after its password).
    void tableViewSelect(const std::string& path) override;
    // Opens by kind and extension: folder, picture, music, movie, archive, epub, pdf, vcf, mht,
    // text, else the web preview.
    void loadFilePath(const std::string& path, bool isBookMark, bool isLoadFromServer) override;
    using FileManagerBaseController::loadFilePath;
    // The dispatch for a temporary copy (an archive entry); from any thread.
    void loadFilePathFromServer(const std::string& path);
    // A bookmark (Documents-relative path) opened with its bookmark restored.
    void openBookMarkPath(const std::string& relativePath);
    // The listed files whose lower-cased extension is (`include`) or is not a key of `types`, that a
    // viewer opened on `opening` pages through (pageableFiles: none a lock keeps from this screen).
    std::vector<std::string> loadPreviewFilesFilter(const std::set<std::string>& types, bool include, bool fullPath,
                                                    const std::string& opening) const;
    // Types some other screen than the web preview opens.
    static const std::set<std::string>& supportExtensions();
    // Hooks of the dispatch.
    virtual std::shared_ptr<FileManagerController> createFileManager();
    virtual bool isSupportPlayList() { return false; }
    virtual void openCustomMusicPlayer(const std::string& path) { (void)path; }
    virtual bool checkFileToLoaded(const std::string& path) {
        (void)path;
        return false;
    }
    virtual std::shared_ptr<platform::ui::ViewController> createPDFViewController(const PdfViewerRequest& request);
    virtual std::shared_ptr<platform::ui::ViewController> createWebViewPreviewController(
        const WebPreviewRequest& request);
    // The archive sheet (80001): "Extract", "Extract As...", "View File".
    void alertIsUnzip();
    // "Extract As...": the folder picker on the Documents root (createPickDirectoryController),
    // presented in its own navigation stack; its Done answers selectDirectory.
    virtual void openPickerController();
    // Hook: the folder picker, answering to this screen; none: not available.
    virtual std::shared_ptr<platform::ui::ViewController> createPickDirectoryController();
    // The pick-folder screen's answer for "Extract As...": the selected archive is extracted into
    // the Documents-relative folder ("" the root; with or without a leading "/").
    virtual void selectDirectory(const std::string& relativePath, int64_t tag);
    // This screen as the opener of a picker (not owned by the picker; lives as long as the screen).
    std::shared_ptr<PickDirectoryDelegate> pickDirectoryDelegate();
    // This screen as the writer of the new-text-file form (CreateFile from the form's worker).
    std::shared_ptr<ICreateFile> createFileDelegate();

    // ---- Archive half (the archive library does the work through BrowserServices) ----
    void decompressFile();
    void browserArchiveFile();
    // Hook: the archive browser screen.
    virtual std::shared_ptr<FileManagerController> createArchiveController();
    // What the archive service asks of the screen, and the record of the archive being read
    // (IArchiveScreen, answered by the screen's ArchiveScreen).
    IArchiveScreen& archiveScreen();
    const IArchiveScreen& archiveScreen() const;
    // Hook: a finished listing is extracted at once (the archive browser answers NO).
    virtual bool isAutoExtract() { return true; }
    // Hook: the worker bodies (the album screens zip their own way).
    virtual void loadArchiveFileURL(FileManagerJob& job, const std::string& path);
    virtual void zipFiles(FileManagerJob& job, const std::vector<std::string>& items,
                          const std::optional<ZipRequest>& request);
    // Hook: places an extracted item at `desPath` (a free name), or where a screen shows it (a
    // picture or video for the root: the default album; what an album would not show stays in the
    // archive, named in `notPlaced` for the alert after the extraction); answers where it went.
    // Worker.
    virtual std::string moveSoureToDestination(const std::string& path, const std::string& desPath,
                                               NotPlaced* notPlaced);
    // Hook: the end of an extraction.
    virtual void unzipFinished(bool wholeArchive);
    // NO when a selected item that exists is a folder or not a zip; YES otherwise (also empty).
    bool isCanUnZip() const;
    // A new scratch folder for an extraction, created.
    static std::string tempArchiveDirectory();
    // The notice that a feature is not available yet (BrowserServices::notAvailable); from any thread.
    void notAvailable(const std::string& featureKey);
    // Where the next job extracts to ("" next to the archive) and the scratch folder it extracts
    // in ("" a new one): set just before an extraction starts. The job takes both when it starts
    // and the screen keeps neither, so a choice made for an extraction that was cancelled never
    // sends a later one there (main thread).
    const std::string& unzipDestination() const { return unzipDestination_; }
    void setUnzipDestination(std::string path) { unzipDestination_ = std::move(path); }
    const std::string& destination() const { return destination_; }
    void setDestination(std::string path) { destination_ = std::move(path); }

    // ---- The screen's jobs (BrowserJobFrame) ----
    using JobBody = BrowserJobFrame::JobBody;
    BrowserJobFrame& jobFrame() { return *jobFrame_; }
    const BrowserJobFrame& jobFrame() const { return *jobFrame_; }
    // Runs `body` as the screen's current job (BrowserJobFrame::start). From any thread.
    void startThread(JobBody body, bool animating, const std::string& name = {}) {
        jobFrame_->start(std::move(body), animating, name);
    }
    // Stops the running job; its closing steps still run (BrowserJobFrame::stop).
    void cancelThread() { jobFrame_->stop(); }
    bool isExecuting() const { return jobFrame_->isExecuting(); }
    // Whether any browser screen of this screen's navigation stack has a running job.
    bool isExistsExcutingInFileManagers();
    // The overlay's Cancel (BrowserJobFrame::cancelByUser).
    void cancelAction() { jobFrame_->cancelByUser(); }
    bool respondsToCancel() const override { return true; }
    void cancel() override { cancelAction(); }
    const std::shared_ptr<platform::Thread>& currentThread() const { return jobFrame_->currentThread(); }
    // The status line, for the archive service and the progress helpers (BrowserJobFrame).
    void setTotalSizeWithNum(uint64_t total) { jobFrame_->setTotal(total); }
    void setActionObject(std::string name) { jobFrame_->setActionObject(std::move(name)); }
    // The screen as the progress receiver of helpers that take an IActionProgress (copies,
    // archives).
    IActionProgress* progressDelegate() { return &progress_; }
    // A report from the calling thread reaches the screen (BrowserJobFrame::runReport).
    bool runReport(const std::function<void()>& fn) { return jobFrame_->runReport(fn); }
    // The first step of an operation a job may call (platform::hopToMain), its step off the main
    // thread a report: `if (hopToMainAsReport([this] { reloadData(); })) return;`.
    bool hopToMainAsReport(const std::function<void()>& fn) {
        return platform::hopToMain(fn, [this](const std::function<void()>& step) { runReport(step); });
    }

    // ---- Name search (BrowserSearch) and list refresh ----
    BrowserSearch& search() { return *search_; }
    // A new text searches the folder for it (BrowserSearch::textChanged).
    void searchBarTextDidChange(platform::ui::SearchBar& bar, const std::string& text) override;
    // The search stops, the bar empties and the folder shows again.
    void searchBarCancelButtonClicked(platform::ui::SearchBar& bar) override;
    // Hook: draws the searching look or takes it back (`done`): edit button, activity indicator and
    // order segment; a search starting ends edit mode.
    virtual void restoreSearchState(bool done);
    // Searches again when the bar holds text, else reloads; from any thread.
    void searchOrReload() { search_->searchOrReload(); }
    // After items were added or removed: patches the shown hits (or reloads the folder); from any
    // thread (BrowserSearch::itemsChanged).
    void addToSearchResultOrReload(const std::vector<std::string>& items,
                                   const std::vector<std::string>& removeItems) override {
        search_->itemsChanged(items, removeItems);
    }
    // Reloads unless the screen is busy (shown hits that vanished from the disk are dropped);
    // from any thread (waits).
    void reloadData() override;
    bool isReloadData() const { return isReloadData_; }
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;

    // ---- Table ----
    std::shared_ptr<platform::ui::TableViewCell> createTableViewCell(platform::ui::TableView& table,
                                                                     const std::string& identifier) override;
    void isSelectedTableViewCell(platform::ui::TableViewCell& cell, const platform::ui::IndexPath& ip,
                                 const std::string& item) override;
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath&) override;
    void commitEditingStyle(platform::ui::TableView&, platform::ui::CellEditingStyle,
                            const platform::ui::IndexPath&) override;
    bool commitsEditingStyle(platform::ui::TableView&) override { return true; }
    bool canMoveRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return false; }
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    // A long press on a row: the row's item becomes (or joins) the selection and the edit sheet
    // opens.
    virtual void handleLongPress(platform::ui::LongPressGestureRecognizer& recognizer);
    // A tile of the icon mode: tap to open, or (editing) select, with range selection.
    void handCellItem(ShowItemsIcon& icon) override;
    void viewCurrentCell(ShowItemsIcon& icon) override;

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    std::string className() const override { return "FileManagerController"; }
    bool isHadLoaded() const { return isHadLoaded_; }
    void setIsAction(bool on) { isAction_ = on; }

protected:
    // On the main thread once the screen's current job has ended of itself (not one the user
    // stopped, nor one a newer job replaced), after the frame's bookkeeping: what waited for the
    // job may start now.
    virtual void currentJobEnded() {}
    // Draws the job's status line under the busy overlay.
    virtual void showJobStatus(float done, const std::string& text) { setProgress(done, text); }
    // The archive listing the screen waits for (main thread): a password question ends the wait.
    void setListingWait(const std::shared_ptr<platform::ui::ContentLoading::Wait>& wait) { listingWait_ = wait; }
    std::shared_ptr<FileManagerController> selfController();
    // Presents `vc` modally, wrapped in a navigation stack unless `bare`.
    void presentScreen(const std::shared_ptr<platform::ui::ViewController>& vc, bool bare, bool coverVertical);
    // A screen that builds its own toolbar (createToolbarItems) hands its keyed items and the two
    // arrays over here; the no-edit array is shown.
    void setToolItems(std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>> dictionary, ToolItems noEdit,
                      ToolItems edit);
    void loadParameter();
    void releaseObjectsFileManager();
    // Hook: the archive sheet's answer ("Extract", "Extract As...", "View File") for the last
    // selected archive.
    virtual void answerArchiveSheet(const std::string& title);

private:
    // Tells the dispatcher the answers of the screen's sheets and alerts (once, when made).
    void registerAnswers();
    void answerEditSheet(const std::string& title);
    void answerNoEditSheet(const std::string& title);
    void showSheet(const std::shared_ptr<platform::ui::AlertController>& sheet);
    bool dismissVisibleSheet();
    void setSelectAllButton(bool allSelected);
    void updateEditButton();
    void openWithService(const std::shared_ptr<platform::ui::ViewController>& vc, const std::string& featureKey,
                         bool bare, bool coverVertical);

    // Forwards the progress helpers' calls to the screen.
    class ScreenProgress : public IActionProgress {
    public:
        explicit ScreenProgress(FileManagerController& screen) : screen_(screen) {}
        void progressFinished(uint64_t bytes) override { screen_.jobFrame().progressFinished(bytes); }
        void updateTitle(const std::string& title) override;
        void setProgressTotal(double total) override { screen_.jobFrame().setTotal(uint64_t(total)); }
        std::optional<uint64_t> totalSize() const override { return screen_.BaseUIViewController::totalSize(); }

    private:
        FileManagerController& screen_;
    };

    std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>> toolDictionary_;
    ToolItems toolNoEditArray_;
    ToolItems toolEditArray_;
    std::shared_ptr<platform::ui::BarButtonItem> editButton_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::vector<std::string> textFileFormatsInfo_;
    bool isAction_ = false;
    bool isHadLoaded_ = false;
    bool askedWithheld_ = false;
    bool isReloadData_ = false;
    // The screen as its password gate sees it: the prompts, the locked items left to ask, the items
    // of the action and a refusal.
    class GateScreen : public PasswordGate::Screen {
    public:
        explicit GateScreen(FileManagerController& screen) : screen_(screen) {}
        std::shared_ptr<platform::ui::AlertController> askPassword(int64_t tag, const std::string& path) override;
        void setLockedItems(std::vector<std::string> locked) override { screen_.passwordRows() = std::move(locked); }
        void setActionItems(std::vector<std::string> items) override { screen_.selectedRows() = std::move(items); }
        void gateRefused() override { screen_.removeSelectedRowsNotEditing(); }
        std::string wrongPasswordName(int64_t tag, const std::string& path) const override {
            return screen_.getPasswordErrorName(tag, path);
        }

    private:
        FileManagerController& screen_;
    };
    GateScreen gateScreen_{*this};
    PasswordGate gate_{gateScreen_};
    SheetDispatcher sheets_;
    // The screen as its collaborators see it, and the collaborators (made once, by the
    // constructor): the file actions, what the selection becomes as the user edits it, the
    // hand-offs, the name search and the renaming.
    class ActionsScreen;
    class SelectionScreen;
    class HandOffsScreen;
    class SearchScreen;
    class RenameScreen;
    void makeCollaborators();
    void makeArchiveScreen();
    // The archive password prompt's answer: the typed text, or none for Cancel.
    void answerArchivePassword(std::optional<std::string> typed);
    std::shared_ptr<ActionsScreen> actionsScreen_;
    std::unique_ptr<FileActions> fileActions_;
    std::shared_ptr<SelectionScreen> selectionScreen_;
    std::unique_ptr<EditSelection> selection_;
    std::shared_ptr<HandOffsScreen> handOffsScreen_;
    std::unique_ptr<BrowserHandOffs> handOffs_;
    std::shared_ptr<SearchScreen> searchScreen_;
    std::unique_ptr<BrowserSearch> search_;
    std::shared_ptr<RenameScreen> renameScreen_;
    std::unique_ptr<BrowserRename> rename_;
    ScreenProgress progress_{*this};

    // The screen as the archive service sees it, with the record of the archive being read.
    class ArchiveScreen;
    std::shared_ptr<ArchiveScreen> archiveScreen_;
    std::weak_ptr<platform::ui::ContentLoading::Wait> listingWait_;  // main thread
    // The pending same-name paste.
    std::string pFromPath_, toPath_;
    bool isMoved_ = false;
    std::string unzipDestination_;
    std::string destination_;
    std::shared_ptr<PickDirectoryDelegate> pickDelegate_;
    std::shared_ptr<ICreateFile> createFileDelegate_;
    std::vector<std::string> previewFiles_;
    std::shared_ptr<class QuickLookAnswer> quickLookAnswer_;

    // The screen as its job frame sees it, and the frame. Last: the jobs are cancelled before the
    // rest of the screen goes (a job holds its screen while it runs, so this reaches only jobs that
    // let go of it early).
    class FrameScreen;
    std::shared_ptr<FrameScreen> frameScreen_;
    std::unique_ptr<BrowserJobFrame> jobFrame_;
};
