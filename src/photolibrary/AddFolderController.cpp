/*
 * Builds a table of text fields in one or two sections, checks what was typed and passes it to the
 * delegate as a create or a rename. isNew_, isDirectory_, oldItemName_ and oldpassword_ must be
 * set before the view loads, because viewDidLoad derives the sections from them and configureCell
 * the starting texts. configureCell also stores each field in txtField_, pwdField1_ or pwdFiled2_,
 * where saveCategory and the focus handling find it. A successful save closes the form; a refused
 * input or a failed save leaves it open for another try.
 */
#include "photolibrary/AddFolderController.h"

#include <cerrno>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileActions.h"
#include "photolibrary/PhotoFileManagerController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/BarButtonItem.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogClass = "AddFolderController";

}  // namespace

// Compares the file name with the key itself, not with its localized text. A form for a new album
// never counts, whatever oldItemName_ holds.
bool AddFolderController::isLocalDocument() const {
    return !isNew_ && FileUtil::getFileName(oldItemName_) == PhotoFileManagerController::kLocalDocumentKey;
}

// ---- Life cycle ----

void AddFolderController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    // The buttons belong to the form's own navigation item, so a strong reference in their
    // callbacks would keep the form alive through itself.
    auto weak = platform::weakSelf(this);
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Done, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->saveCategory();
        }));
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->cancelAct();
        }));
    std::string header = FileBundleLocalizedString("PhotoAlbum");
    if (!isNew_) {
        const std::string name = isLocalDocument()
                                     ? FileBundleLocalizedString(PhotoFileManagerController::kLocalDocumentKey)
                                     : FileUtil::getFileName(oldItemName_);
        header = "'" + name + "' -" + DateUtil::dateToString(FileUtil::getFileMidified(oldItemName_));
    }
    // sectionTitles_ and labelArray_ run in parallel, one entry per section: the section count
    // comes from the first, the row counts from the second. Both must grow together and be filled
    // before reloadData. An album gets 1 + 2 rows, a file only the name row.
    sectionTitles_ = {header};
    labelArray_ = {{FileBundleLocalizedString("Name")}};
    if (isDirectory_) {
        sectionTitles_.push_back(FileBundleLocalizedString("Password") + "(" + FileBundleLocalizedString("Optional") +
                                 ")");
        labelArray_.push_back({FileBundleLocalizedString("Password"), FileBundleLocalizedString("Confirm")});
    }
    if (isNew_) setTitle(FileBundleLocalizedString("CreatePhotoAlbum"));
    if (tableView()) tableView()->reloadData();
}

void AddFolderController::viewDidAppear(bool animated) {
    AppTableViewController::viewDidAppear(animated);
    // configureCell sets txtField_ when the name row's cell is built, so that cell is asked for
    // before the focus is given. The local-documents entry has its name field disabled and gets no
    // keyboard here.
    if (!txtField_ && tableView()) tableView()->cellForRowAtIndexPath({0, 0});
    if (txtField_ && txtField_->isUserInteractionEnabled()) txtField_->becomeFirstResponder();
}

void AddFolderController::viewDidUnload() {
    // The fields belong to cells of the unloaded view. The item's path, password and flags stay,
    // so viewDidLoad can build the form again.
    txtField_.reset();
    pwdField1_.reset();
    pwdFiled2_.reset();
    sectionTitles_.clear();
    labelArray_.clear();
    AppTableViewController::viewDidUnload();
}

// ---- Table ----

int64_t AddFolderController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || size_t(section) >= labelArray_.size()) return 0;
    return int64_t(labelArray_[size_t(section)].size());
}

std::optional<std::string> AddFolderController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    if (section < 0 || size_t(section) >= sectionTitles_.size()) return std::nullopt;
    return sectionTitles_[size_t(section)];
}

std::shared_ptr<ui::TableViewCell> AddFolderController::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& ip) {
    // Each row has an identifier of its own, such as "Cell_1_0", so a reused cell comes back to
    // the same row. It therefore needs configuring only once, and typed text is not overwritten
    // with the starting text.
    const std::string identifier = "Cell_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = std::dynamic_pointer_cast<ui::TextFieldCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = ui::TextFieldCell::create(identifier);
        configureCell(*cell, ip);
    }
    return cell;
}

void AddFolderController::configureCell(ui::TextFieldCell& cell, const ui::IndexPath& ip) {
    cell.setSelectionStyle(ui::CellSelectionStyle::None);
    cell.setDelegate(std::dynamic_pointer_cast<ui::TextFieldCellDelegate>(shared_from_this()), ip);
    // A negative row turns into a huge number in the cast to size_t and is refused by the same
    // comparison.
    if (ip.section < 0 || size_t(ip.section) >= labelArray_.size() ||
        size_t(ip.row) >= labelArray_[size_t(ip.section)].size())
        return;
    const std::string& label = labelArray_[size_t(ip.section)][size_t(ip.row)];
    cell.textLabel()->setText(label);
    auto field = cell.textField();
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setPlaceholder(label);
    if (ip.section == 0) {
        field->setAutocorrectionType(1);  // no auto-correction of names
        txtField_ = field;
        if (!isNew_) {
            if (isLocalDocument()) {
                field->setText(FileBundleLocalizedString(PhotoFileManagerController::kLocalDocumentKey));
                field->setUserInteractionEnabled(false);  // the entry keeps its name
            } else if (isDirectory_) {
                field->setText(FileManagerUtil::trimLeftPoingOfFileName(oldItemName_));
            } else {
                // The extension is left out of the field and put back by saveCategory.
                field->setText(FileUtil::getFileNameNoExtension(FileUtil::getFileName(oldItemName_)));
            }
        }
        return;
    }
    field->setSecureTextEntry(true);
    // Both password rows start with the stored password, so saving them untouched passes the
    // comparison in saveCategory and hands on the same password. Emptying both hands on an empty
    // one.
    if (!isNew_) field->setText(oldpassword_);
    (ip.row == 0 ? pwdField1_ : pwdFiled2_) = field;
}

// Null for a row without a field, and also for one whose cell has not been configured yet.
std::shared_ptr<ui::TextField> AddFolderController::fieldAt(const ui::IndexPath& ip) const {
    if (ip.section == 0) return ip.row == 0 ? txtField_ : nullptr;
    if (ip.section == 1) return ip.row == 0 ? pwdField1_ : ip.row == 1 ? pwdFiled2_ : nullptr;
    return nullptr;
}

// Return moves the focus to the next row, or to the first row of the next section after a
// section's last. For an album that is (0,0), (1,0), (1,1), and then the keyboard closes; for a
// file (0,0) is already the last row.
void AddFolderController::textFieldCellDidReturn(ui::TextFieldCell& cell, const ui::IndexPath& ip) {
    const int64_t sections = int64_t(labelArray_.size());
    const bool lastRow = ip.section >= sections - 1 && ip.row >= int64_t(labelArray_[size_t(sections - 1)].size()) - 1;
    if (lastRow) {
        cell.textField()->resignFirstResponder();
        return;
    }
    ui::IndexPath next{ip.section, ip.row + 1};
    if (ip.row + 1 >= int64_t(labelArray_[size_t(ip.section)].size())) next = {ip.section + 1, 0};
    if (tableView()) {
        tableView()->scrollToRowAtIndexPath(next, ui::ScrollPosition::Top, true);
        tableView()->cellForRowAtIndexPath(next);  // the row's field exists once the row is shown
    }
    if (auto field = fieldAt(next)) field->becomeFirstResponder();
}

void AddFolderController::textFieldCellDidBeginEditing(ui::TextFieldCell&, const ui::IndexPath& ip) {
    if (!tableView()) return;
    auto inset = tableView()->contentInset();
    // The inset comes before the scroll: the extra room at the bottom lets even the last row move
    // up to the top.
    inset.bottom = kEditingBottomInset;
    tableView()->setContentInset(inset);
    tableView()->scrollToRowAtIndexPath(ip, ui::ScrollPosition::Top, true);
}

// ---- Saving ----

std::string AddFolderController::albumNotMadeText(const platform::Error& error) {
    // The name is taken, or the real reason: a name too long for the file system, a full disk, a
    // password that could not be stored.
    if (error.domain == FileManagerUtil::kErrorDomain) return FileBundleLocalizedString("PasswordNotSavedAlbumNotMade");
    // Below this line the code is known to be an errno value, which the comparisons rely on. An
    // error of another domain is reported as a taken name.
    if (error.domain != platform::Error::kPOSIXDomain || error.code == EEXIST)
        return FileBundleLocalizedString("PhotoAlbumExists");
    if (error.code == ENAMETOOLONG) return FileBundleLocalizedString("NameTooLong");
    if (error.code == ENOSPC || error.code == EDQUOT) return FileBundleLocalizedString("NoFreeSpace");
    if (error.code == EINVAL) return FileBundleLocalizedString("NameNotValid");
    const std::string why = error.localizedDescription();
    return why.empty() ? FileBundleLocalizedString("Failed") : why;
}

void AddFolderController::saveCategory() {
    std::string name = NSStringCategory::trimBlanks(txtField_ ? txtField_->text() : std::string());
    name = FileUtil::getFileName(name);
    // The leading "." of an album is the system's: one typed by the user is dropped here and put
    // back by the album list.
    name = FileManagerUtil::trimLeftPoingOfFileName(name);
    // Tested after all the trimming, so a name of blanks only is refused too.
    if (name.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString("NameNotNull"));
        return;
    }
    // A file has no password section, so both fields are null, both texts are empty and the
    // comparison passes.
    const std::string password = pwdField1_ ? pwdField1_->text() : std::string();
    const std::string confirmation = pwdFiled2_ ? pwdFiled2_->text() : std::string();
    if (password != confirmation) {
        MessageUtil::alertMsg(FileBundleLocalizedString("PasswordNotEqualConfirm"));
        return;
    }
    // For this entry the field shows a localized text that is not its real name, so the name check
    // is left out; the real name is put back before the rename.
    const bool localDocument = isLocalDocument();
    if (!localDocument) {
        // Checked like every new name: ".", "..", or a name with NUL never names an album.
        if (auto why = FileActions::checkItemName(name)) {
            MessageUtil::alertMsg(FileBundleLocalizedString(*why));
            return;
        }
    }
    // The strong reference lasts to the end of the method, so the delegate cannot go away during
    // the call. If it is already gone, nothing is saved and the form stays open.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (isNew_) {
        if (name == PhotoFileManagerController::kLocalDocumentKey) {
            cancelAct();
            return;
        }
        platform::Error error;
        if (delegate->createFolder(name, password, &error)) cancelAct();
        else MessageUtil::alertMsg(albumNotMadeText(error));
        return;
    }
    std::string newName = name;
    if (!isDirectory_) {
        const std::string ext = FileUtil::getFileExtension(oldItemName_);
        // "Beach" typed for "IMG_1.png" becomes "Beach.png", so a rename keeps the file's type.
        if (!ext.empty()) newName += "." + ext;
    }
    const std::string oldName = FileUtil::getFileName(oldItemName_);
    // Old and new name are then equal, so the delegate is asked to change nothing but the
    // password.
    if (isDirectory_ && oldName == PhotoFileManagerController::kLocalDocumentKey) newName = oldName;
    // The message used when the delegate fails without setting a key of its own. A delegate that
    // empties the key suppresses the alert here.
    std::string failureKey = "FileExists";
    PZ_LOG(kLogClass, __func__, "rename {} -> {}", oldName, newName);
    if (delegate->renameFile(newName, oldName, password, isDirectory_, &failureKey)) {
        cancelAct();
    } else if (!failureKey.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString(failureKey));
    }
}
