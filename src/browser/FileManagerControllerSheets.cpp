// The action sheets of the browser core, the one dispatcher of its sheets and alerts, and the
// actions the sheets and the toolbar start.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/shell/CommonApplication.h"
#include "browser/FileManagerController.h"
#include "browser/screens/AddFile.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/photos/ui/ImagePickerController.h"

namespace ui = platform::ui;

namespace {

// Builds the browser's action sheets and carries out what the user picks in them. Each sheet gets
// a tag and localized row titles; its dismissal goes to the sheets_ dispatcher, where
// registerAnswers has tied the tag to a handler that matches the title again and calls the action.
// Actions that touch files mostly pass a password gate first, which runs a stored callback once it
// opens. The shared state is the selection, which many actions read instead of taking paths, and
// actionSheet_, which holds the sheet on screen. Titles are the only link between a row and its
// action, so both sides must use the same keys.
bool isExistingFolder(const std::string& path) { return FileUtil::isDirectoryFileType(path); }

// The pictures and videos the photo library takes.
std::shared_ptr<ui::AlertController> newSheet(int64_t tag, std::optional<std::string> title = std::nullopt) {
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::move(title), std::nullopt);
    // The handlers in registerAnswers are looked up by this tag, so a new sheet needs a tag of its
    // own and a handler there.
    sheet->setTag(tag);
    return sheet;
}

}  // namespace

// ---- Row conditions ----

bool FileManagerController::isAlertShare(const ui::AlertController&) { return isSystemVersionAfter6(); }

bool FileManagerController::isSupportICloudDrive() {
    auto app = CommonApplication::sharedAppDelegate();
    return app && app->isCloudAvailable();
}

// True when each selected item that still exists is a zip file, in any letter case. Vanished items
// are skipped, so an empty selection also gives true: a.ZIP with b.zip is true, adding c.txt or a
// folder makes it false.
bool FileManagerController::isCanUnZip() const {
    // The selection accessor used here is not const; the cast serves reading only, and nothing may
    // be changed through it.
    auto& self = const_cast<FileManagerController&>(*this);
    for (const auto& p : self.selectedRows()) {
        if (!platform::FileStatus::exists(p)) continue;
        if (isExistingFolder(p) || platform::Ascii::lowered(FileUtil::getFileExtension(p)) != "zip") return false;
    }
    return true;
}

void FileManagerController::setPasteItemEnabled() {
    // Uses find rather than indexing, which would insert an empty entry when the toolbar has no
    // paste item.
    auto it = toolDictionary_.find(kPasteItem);
    if (it != toolDictionary_.end() && it->second) it->second->setEnabled(FileActions::canPaste());
}

// ---- Sheets ----

void FileManagerController::showSheet(const std::shared_ptr<ui::AlertController>& sheet) {
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(selfController()));
    // The table is only a fallback anchor, so a caller that wants the sheet to point at a toolbar
    // button must set that button before calling showSheet.
    if (!sheet->sourceBarButtonItem() && !sheet->sourceView()) sheet->setSourceView(tableView());
    // Remembered so that a second tap can find and close the sheet;
    // alertViewDidDismissWithButtonIndex forgets it again.
    actionSheet_ = sheet;
    sheet->show();
}

// Returns true only if a sheet was up and has now been closed. The opening methods return on true,
// which makes a second tap on the same button close the sheet instead of stacking another.
bool FileManagerController::dismissVisibleSheet() {
    if (!actionSheet_ || !actionSheet_->isVisible()) return false;
    dismissActionSheet();
    return true;
}

void FileManagerController::dismissActionSheet() {
    // The member is emptied before the dismissal, so a callback that arrives during it finds no
    // current sheet, while the local pointer keeps the sheet alive until the call is over.
    auto sheet = std::move(actionSheet_);
    actionSheet_.reset();
    if (sheet && sheet->isVisible()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
}

void FileManagerController::actionitem() { alertActionSheet(); }

void FileManagerController::actionItemNoEdit() { alertActionSheetNoEdit(); }

// Offers the actions for the selected items. Rows depend on the state at this moment, so they have
// no fixed indexes and the answer goes by title.
void FileManagerController::alertActionSheet() {
    if (dismissVisibleSheet()) return;
    auto sheet = newSheet(kEditSheetTag);
    // Added first, so these rows stand above the common ones; their titles reach
    // checkActionOpenOther unless answerEditSheet has the same title in its table.
    addItemToActionSheet(*sheet);
    auto row = [&](const char* key) { sheet->addButton(FileBundleLocalizedString(key)); };
    for (const char* key : {"Copy", "Copy To...", "Cut", "Cut To...", "Email"}) row(key);
    if (FileActions::canPaste()) row("Paste");
    row("Rename");
    // Left out in editing mode, where the toolbar's own delete item is the anchor of the
    // confirmation.
    if (!isEditing()) row("Delete");
    // With nothing but zip files selected, or with no selection, neither zip row is offered.
    if (!isCanUnZip()) {
        row("Zip");
        auto app = CommonApplication::sharedAppDelegate();
        if (app && app->isExtractAllSupportedArchive()) row("Password protected zip");
    }
    if (isAlertShare(*sheet) && handOffs_->canShare()) row("Sharing");
    if (handOffs_->canOpenIn()) row("Open In...");
    if (BrowserHandOffs::canExportToLibrary(selectedRows())) row("ImportToPhotoLibrary");
    // Needs exactly one item, because showProperty would describe the current folder for any other
    // count.
    if (selectedRows().size() == 1) row("Property");
    if (isAlertPreferences(*sheet)) row("Preferences");
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceView(tableView());
    showSheet(sheet);
}

void FileManagerController::alertActionSheetNoEdit() {
    if (dismissVisibleSheet()) return;
    auto sheet = newSheet(kNoEditSheetTag);
    sheet->addButton(FileBundleLocalizedString("PhotoLibrary"));
    if (BrowserHandOffs::isCameraAvailable()) sheet->addButton(FileBundleLocalizedString("Camera"));
    if (isSupportBookMarks()) sheet->addButton(FileBundleLocalizedString("Bookmarks"));
    sheet->addButton(FileBundleLocalizedString("Property"));
    // The row names the look to switch to, not the present one: type 1 offers the list, and
    // answerNoEditSheet then sets 0.
    if (isSupportShowIcons())
        sheet->addButton(BasicLocalizedString(showItemstype() == 1 ? "Show items as list" : "Show items as icons"));
    // No cloud-drive screen exists on this system, so the "iCloud Drive" row never shows.
    if (isAlertPreferences(*sheet)) sheet->addButton(FileBundleLocalizedString("Preferences"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    auto it = toolDictionary_.find(kActionItemNoEdit);
    if (it != toolDictionary_.end()) sheet->setSourceBarButtonItem(it->second);
    showSheet(sheet);
}

void FileManagerController::alertAddFile() {
    if (dismissVisibleSheet()) return;
    auto sheet = newSheet(kAddFileSheetTag, BasicLocalizedString("CreateFile"));
    // Buttons are added in the order of textFileFormatsInfo_ with Cancel after them, since the
    // handler passes the button index straight to addFile: the second format has index 1. A row
    // placed before these would shift each format.
    for (const auto& ext : textFileFormatsInfo_) sheet->addButton(ext);
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    auto it = toolDictionary_.find(kAddFileItem);
    if (it != toolDictionary_.end()) sheet->setSourceBarButtonItem(it->second);
    showSheet(sheet);
}

void FileManagerController::deleteItems() { confirmDelete(std::nullopt); }

// Asks before deleting, with an optional extra message. Unlike the other toolbar sheets it does
// not stop after closing a visible one, so the question always follows the request.
void FileManagerController::confirmDelete(const std::optional<std::string>& message) {
    dismissVisibleSheet();
    auto sheet = newSheet(kDeleteSheetTag, FileBundleLocalizedString("ConfirmDelete"));
    if (message) sheet->setMessage(*message);
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->addButton(FileBundleLocalizedString("OK"), ui::AlertActionStyle::Destructive);
    auto it = toolDictionary_.find(kDeleteItem);
    // Outside editing mode the sheet keeps no bar button and showSheet anchors it to the table.
    if (isEditing() && it != toolDictionary_.end()) sheet->setSourceBarButtonItem(it->second);
    showSheet(sheet);
}

void FileManagerController::alertIsUnzip() {
    // Every screen offers it, the archive browsers too: there it is of an archive inside the archive
    // shown, whose answers act on that inner archive (ViewArchiveController::answerArchiveSheet).
    dismissVisibleSheet();
    auto sheet = newSheet(kArchiveSheetTag);
    for (const char* key : {"Extract", "Extract As...", "View File"}) sheet->addButton(FileBundleLocalizedString(key));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    showSheet(sheet);
}

// ---- Answers ----

void FileManagerController::answerEditSheet(const std::string& title) {
    using Fn = void (FileManagerController::*)();
    // Keys are compared in their localized form, and the first equal title wins. A row added in
    // alertActionSheet needs an entry here, or its tap falls through to checkActionOpenOther.
    const std::pair<const char*, Fn> rows[] = {
        {"Delete", &FileManagerController::deleteItems},
        {"Copy", &FileManagerController::copy},
        {"Copy To...", &FileManagerController::copyFolder},
        {"Cut", &FileManagerController::cut},
        {"Cut To...", &FileManagerController::moveFolder},
        {"Email", &FileManagerController::emailFile},
        {"Rename", &FileManagerController::renameFiles},
        {"Paste", &FileManagerController::pasteFile},
        {"ImportToPhotoLibrary", &FileManagerController::importToPhotoLibrary},
        {"Open In...", &FileManagerController::openInSelected},
        {"Zip", &FileManagerController::compressFile},
        {"Password protected zip", &FileManagerController::compressFileWithPassword},
        {"Sharing", &FileManagerController::shareSelected},
        {"Property", &FileManagerController::showProperty},
        {"Preferences", &FileManagerController::openSettings},
    };
    for (auto [key, fn] : rows) {
        if (title == FileBundleLocalizedString(key)) {
            (this->*fn)();
            return;
        }
    }
    checkActionOpenOther(title);
}

void FileManagerController::answerNoEditSheet(const std::string& title) {
    if (title == FileBundleLocalizedString("PhotoLibrary"))
        return handOffs_->pick(platform::photos::ImagePickerSourceType::PhotoLibrary);
    if (title == FileBundleLocalizedString("Camera")) return cameraImage();
    if (title == FileBundleLocalizedString("Bookmarks")) return openBookMark();
    if (title == FileBundleLocalizedString("Property")) return showProperty();
    if (title == FileBundleLocalizedString("Preferences")) return openSettings();
    // Either title flips the stored type, 1 to 0 and anything else to 1, and the reload then draws
    // the listing in the new look.
    if (title == BasicLocalizedString("Show items as list") || title == BasicLocalizedString("Show items as icons")) {
        setShowItemstype(showItemstype() == 1 ? 0 : 1);
        reloadData();
    }
}

// Acts on the archive that loadFilePath left as the selection. Extract As... only opens the folder
// picker here; extraction starts later, in selectDirectory.
void FileManagerController::answerArchiveSheet(const std::string& title) {
    if (title == FileBundleLocalizedString("Extract")) return decompressFile();
    if (title == FileBundleLocalizedString("View File")) {
        browserArchiveFile();
        // Cleared after browserArchiveFile, not before, because that call takes no path and the
        // selection names the archive.
        selectedRows().clear();
        return;
    }
    if (title == FileBundleLocalizedString("Extract As...")) return openPickerController();
}

void FileManagerController::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // Forgotten before the answer runs, because an answer may open the next sheet: Delete leads to
    // confirmDelete, which stores its own. The pointer comparison keeps the dismissal of another
    // sheet from clearing the current one.
    if (actionSheet_.get() == &alert) actionSheet_.reset();
    sheets_.sheetDismissed(alert, index);
}

void FileManagerController::alertViewClickedButtonAtIndex(ui::AlertController& alert, int64_t index) {
    sheets_.alertClicked(alert, index);
}

// Ties each tag to its answer and has to run before the first sheet or prompt is shown. A sheet
// handler receives the chosen row's title, or nothing when the user backed out.
void FileManagerController::registerAnswers() {
    // The dispatcher is the screen's own: its answers never outlive the screen.
    sheets_.onSheet(kEditSheetTag, [this](const std::optional<std::string>& row, int64_t) {
        if (row) answerEditSheet(*row);
        else removeSelectedRowsNotEditing();
    });
    sheets_.onSheet(kNoEditSheetTag, [this](const std::optional<std::string>& row, int64_t) {
        if (row) answerNoEditSheet(*row);
        else removeSelectedRowsNotEditing();
    });
    sheets_.onSheet(kAddFileSheetTag, [this](const std::optional<std::string>& row, int64_t index) {
        // This sheet does not work on the selection, so backing out leaves the selection alone.
        if (row) addFile(size_t(index));
    });
    sheets_.onSheet(kDeleteSheetTag, [this](const std::optional<std::string>& row, int64_t) {
        // Even a confirmed deletion goes through the password gate; the callback runs only once
        // that lets it pass.
        if (row) gateSelection(kDeleteTag, [this] { fileActions_->deleteSelection(); });
        else removeSelectedRowsNotEditing();
    });
    sheets_.onSheet(kArchiveSheetTag, [this](const std::optional<std::string>& row, int64_t) {
        if (row) return answerArchiveSheet(*row);
        removeSelectedRowsNotEditing();
        setEditing(false, false);
    });
    // The prompts of the password gate, one tag per action waiting behind it.
    sheets_.onAlert({kRenameTag, kOpenTag, kEmailTag, kZipTag, kCopyToTag, kCutToTag, kCopyTag, kCutTag, kPasteTag,
                     kDeleteTag, kOpenInTag, kShareTag, kBookmarkTag, kImportToPhotoLibraryTag, kPasswordZipTag},
                    [this](ui::AlertController& alert, int64_t index) { gate_.answer(alert, index); });
    sheets_.onAlert({kArchivePasswordTag}, [this](ui::AlertController& alert, int64_t index) {
        auto field = passwordTxt(alert);
        if (field && field->isFirstResponder()) field->resignFirstResponder();
        // Cancelling gives no value at all, while confirming an empty field gives an empty string,
        // so answerArchivePassword can tell the two apart.
        answerArchivePassword(index == alert.cancelButtonIndex() || !field ? std::nullopt
                                                                           : std::optional<std::string>(field->text()));
    });
    sheets_.onAlert({kZipNameTag}, [this](ui::AlertController& alert, int64_t index) {
        if (index == alert.cancelButtonIndex()) return;
        ZipRequest request;
        // Field 0 is the archive name and field 1 the password; a missing field leaves that part
        // of the request at its default.
        if (auto f = alert.textFieldAtIndex(0)) request.name = f->text();
        if (auto f = alert.textFieldAtIndex(1)) request.password = f->text();
        compressFileThread(request);
    });
    sheets_.onAlert({kSameNameTag}, [this](ui::AlertController&, int64_t index) {
        // A move drops the bookmarks of what vanished itself.
        if (index == 1 && !pFromPath_.empty() && !toPath_.empty())
            copyOrCutFile(pFromPath_, toPath_, transferType(), nullptr, nullptr);
        isMoved_ = false;
    });
    // Catches sheets and alerts whose tags have no handler above.
    sheets_.otherwise([this](ui::AlertController& sheet, int64_t index) { checkActionSheet(sheet, index); },
                      [this](ui::AlertController& alert, int64_t index) { checkAlertView(alert, index); });
}

// ---- Actions of the sheets and the toolbar ----

void FileManagerController::copy() {
    if (selectedRows().empty()) return;
    // The tag names the action waiting behind the password prompt. It must be in the gate's tag
    // list in registerAnswers, or the prompt's answer would not reach gate_.
    gateSelection(kCopyTag, [this] { copySingle(); });
}

void FileManagerController::cut() {
    if (selectedRows().empty()) return;
    gateSelection(kCutTag, [this] { cutSingle(); });
}

void FileManagerController::copyFolder() {
    // Type 1 means copy and 2 means cut, the values moveToFolder tests and stores as the transfer
    // type.
    gateSelection(kCopyToTag, [this] { moveToFolder(1); });
}

void FileManagerController::moveFolder() {
    gateSelection(kCutToTag, [this] { moveToFolder(2); });
}

void FileManagerController::renameFiles() {
    gateSelection(kRenameTag, [this] { openRenameController(selectedRows()); });
}

void FileManagerController::emailFile() {
    gateSelection(kEmailTag, [this] { handOffs_->mailSelection(); });
}

void FileManagerController::compressFile() {
    gateSelection(kZipTag, [this] { compressFileThread(); });
}

void FileManagerController::compressFileWithPassword() {
    gateSelection(kPasswordZipTag, [this] { compressFileWithPasswordThread(); });
}

void FileManagerController::openInSelected() {
    if (selectedRows().empty()) return;
    // Only the first selected item is handed over. Its path is copied now, so the callback still
    // acts on this item if the selection changes while the prompt is open.
    const std::string path = selectedRows().front();
    openGate(kOpenInTag, {path}, lockedItemsOf(path), [this, path] { handOpenIn(nullptr, path); });
}

void FileManagerController::shareSelected() {
    if (selectedRows().empty()) return;
    gateSelection(kShareTag, [this] { shareImage(); });
}

void FileManagerController::importToPhotoLibrary() {
    gateSelection(kImportToPhotoLibraryTag, [this] { importAction(); });
}

// Works on the tapped row alone and leaves the selection untouched. The cell is captured with the
// path because handOpenIn takes both.
void FileManagerController::accessoryButtonTappedForRowWithIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    const std::string path = getFullItem(ip);
    if (path.empty()) return;
    auto cell = table.cellForRowAtIndexPath(ip);
    openGate(kOpenInTag, {path}, lockedItemsOf(path), [this, path, cell] { handOpenIn(cell, path); });
}

void FileManagerController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip) {
    // Nothing is deleted while a search is running.
    if (style != ui::CellEditingStyle::Delete || search_->isRunning()) return;
    const std::string path = getItem(ip);
    if (path.empty()) return;
    // deleteSelection takes no path, so the swiped row has to become the whole selection first.
    selectedRows() = {path};
    gateSelection(kDeleteTag, [this] { fileActions_->deleteSelection(); });
}

void FileManagerController::paste() {
    passwordRows().clear();
    // Pasting onto one selected item asks every lock on it this screen has not opened: its own,
    // and, for a link, those of the place it leads to, where the paste would write.
    std::vector<std::string> locked;
    if (selectedRows().size() == 1) locked = unopenedLocks(selectedRows().front());
    openGate(kPasteTag, selectedRows(), std::move(locked), [this] { pasteAction(); });
}

// Records the selected paths as the source for a later paste, marked as copy or cut, and then ends
// the selection. The order matters: once the rows are cleared there would be nothing left to save.
void FileManagerController::transferSingle(bool isCopy) {
    CommonUtil::saveCopySystemPath(selectedRows(), isCopy);
    // Refreshed after saving, because it asks FileActions::canPaste, whose answer can depend on
    // what was just recorded.
    setPasteItemEnabled();
    if (isEditing()) setEditing(false, false);
    else selectedRows().clear();
}

void FileManagerController::moveToFolder(int type) {
    isAction_ = true;
    setTransferType(type);
    // Saves the selection and then clears it or leaves editing mode, so the picker created next
    // cannot count on selectedRows and has to use the saved paths.
    transferSingle(type == 1);
    auto picker = createTransferManager();
    if (!picker) return notAvailable(type == 1 ? "Copy To..." : "Cut To...");
    presentScreen(picker, false, true);
}

// Describes the one selected item, or the current folder when none or several are selected. In
// editing mode a selection of several rows is kept.
void FileManagerController::showProperty() {
    std::string path = fullFolderPath();
    if (selectedRows().size() == 1) {
        // The path is copied out before the clear, which would destroy the string it comes from.
        path = selectedRows().front();
        selectedRows().clear();
    }
    if (!isEditing()) selectedRows().clear();
    auto screen = createPropertyController(path);
    if (!screen) return notAvailable("Property");
    presentScreen(screen, false, false);
}

void FileManagerController::compressFileThread(const std::optional<ZipRequest>& request) {
    // The job gets its own copy of the list, so changes to the selection after this point do not
    // alter what is zipped.
    const std::vector<std::string> items = selectedRows();
    startThread([items, request](FileManagerJob& job) { job.screen().zipFiles(job, items, request); }, true, "zip");
}

// Only asks for a name and password, suggesting the first item's name without its extension.
// Zipping starts when the handler for kZipNameTag passes the typed values to compressFileThread.
void FileManagerController::compressFileWithPasswordThread() {
    std::string name;
    if (!selectedRows().empty()) name = FileUtil::getFileNameNoExtension(selectedRows().front());
    MessageUtil::alertZipNameWithPassword(std::weak_ptr<ui::AlertViewDelegate>(selfController()), kZipNameTag, name);
}

// Starts a new text file of the format at this index in textFileFormatsInfo_. An index outside the
// list is ignored, which also covers a negative one, since the cast to size_t makes it huge.
void FileManagerController::addFile(size_t formatIndex) {
    if (formatIndex >= textFileFormatsInfo_.size()) return;
    const std::string path =
        FileUtil::getCreateFileName(fullFolderPath(), URLUtil::unTitleName(), textFileFormatsInfo_[formatIndex]);
    EditorRequest request;
    request.path = path;
    request.isAddFile = true;
    auto editor = BrowserServices::editor()->createEditor(request);
    if (!editor) {
        // Without the editor, the small new-text-file form writes it.
        auto form = AddFile::instance();
        form->setDelegate(createFileDelegate());
        // The form takes the name and the extension separately: for a path ending in note.txt it
        // gets note here and the chosen format in the next call.
        form->setMynewFileName(FileUtil::getFileNameNoExtension(path));
        form->setExtension(textFileFormatsInfo_[formatIndex]);
        return presentScreen(form, false, true);
    }
    if (auto base = std::dynamic_pointer_cast<BaseUIViewController>(editor)) base->setIsCanCanceled(true);
    presentScreen(editor, false, true);
}

// The second argument has no effect; the result is the last component of path.
std::string FileManagerController::getCopyOrCutFilename(const std::string& path, const std::string&) {
    return FileUtil::getFileName(path);
}
