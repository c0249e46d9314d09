/*
 * Asks for the passwords of a LockTarget one at a time and tells the delegate once none is left.
 * The table shows a password row and a button row; the button runs LoginSystem(), which checks the
 * typed text against the lock asked now and takes that lock off the target. While locks remain the
 * table is reloaded, which renames the header and empties the field. A flag under a mutex admits
 * one attempt at a time and stays set after the last lock opens.
 */
#include "app/lock/LocalLoginController.h"

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

using namespace platform::ui;

namespace {
constexpr const char* kLogClass = "LocalLoginController";

const char* const kCellIdentifier = "Cell";
}  // namespace

LocalLoginController::~LocalLoginController() { releaseLocalLoginController(); }

void LocalLoginController::setLockTarget(LockTarget target) {
    lockTarget_ = std::move(target);
    // The header is built from the target, so a table already up would go on naming the earlier
    // lock. Before the view is loaded there is nothing to refresh.
    if (isViewLoaded() && tableView()) tableView()->reloadData();
}

void LocalLoginController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    view()->setAutoresizingMask(FlexibleAll);
    labels_ = {FileBundleLocalizedString("Password")};
    placeholders_ = {"", ""};
    const double height =
        platform::Device::idiom() == platform::UserInterfaceIdiom::Pad ? kPadHeaderHeight : kPhoneHeaderHeight;
    if (tableView()) tableView()->setTableHeaderView(View::create({0, 0, view()->frame().width(), height}));
}

void LocalLoginController::viewDidUnload() {
    // Also run by the destructor, so it must stand being called twice. It empties the labels,
    // which viewDidLoad() fills again.
    releaseLocalLoginController();
    AppTableViewController::viewDidUnload();
}

void LocalLoginController::releaseLocalLoginController() {
    dismissActionSheet();
    labels_.clear();
    placeholders_.clear();
    txtField_.reset();
}

int64_t LocalLoginController::numberOfRowsInSection(TableView&, int64_t) {
    // The extra row is the button's: one label gives row 0 for the password and row 1 for "Login".
    // After a release only the button row is counted.
    return static_cast<int64_t>(labels_.size()) + 1;
}

std::optional<std::string> LocalLoginController::titleForHeaderInSection(TableView&, int64_t) {
    if (lockTarget_.isApplicationLock) return FileBundleLocalizedString("LocalLoginPassword");
    // A locked album at the root shows as "/" and its name without the leading dot; the local
    // documents, locked under their pseudo path, by their title.
    const std::string name = PathText::trimmedSlashes(lockTarget_.path());
    if (name == PasswordCipherUtil::kLocalDocumentItemName) return "/" + FileBundleLocalizedString(name);
    return "/" + NSStringCategory::trim(name, ".");
}

std::shared_ptr<TableViewCell> LocalLoginController::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    if (ip.row < static_cast<int64_t>(labels_.size())) {
        auto cell = std::dynamic_pointer_cast<TextFieldCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
        if (!cell) cell = TextFieldCell::create(kCellIdentifier);
        // Follows the cell built last, since LoginSystem() and showKeyBoard() reach the password
        // only through this field.
        txtField_ = cell->textField();
        configureCell(*cell, ip);
        return cell;
    }
    auto cell = TableViewCell::create(CellStyle::Default, "ButtonCell");
    cell->setSelectionStyle(CellSelectionStyle::None);
    const platform::Rect content = cell->contentView()->frame();
    // The controller holds the button and the button holds its action; a strong pointer in the
    // action would keep both alive for good.
    std::weak_ptr<LocalLoginController> weak = std::static_pointer_cast<LocalLoginController>(shared_from_this());
    loginButton_ = ControlUtil::newButtonWithTitle(
        "Login",
        [weak] {
            if (auto self = weak.lock()) self->LoginSystem();
        },
        platform::Rect(0, content.minY(), 200, content.height() - 1), "whiteButton.png", "", true);
    loginButton_->setAutoresizingMask(FlexibleLeftMargin);
    cell->setAccessoryView(loginButton_);
    return cell;
}

void LocalLoginController::configureCell(TextFieldCell& cell, const IndexPath& ip) {
    cell.textLabel()->setText(labels_[static_cast<size_t>(ip.row)]);
    auto& field = *cell.textField();
    // Cleared on each build, so a reload after one lock opens does not leave its password in the
    // field for the next.
    field.setText("");
    field.setSecureTextEntry(true);
    field.setClearButtonMode(TextFieldViewMode::WhileEditing);
    cell.setDelegate(std::static_pointer_cast<LocalLoginController>(shared_from_this()), ip);
    cell.setSelectionStyle(CellSelectionStyle::None);
}

void LocalLoginController::textFieldCellDidReturn(TextFieldCell& cell, const IndexPath& ip) {
    const int64_t last = static_cast<int64_t>(labels_.size()) - 1;
    // With the single label the last row is 0, so Return there goes straight to hiding the
    // keyboard; moving on takes a second label.
    if (ip.row < last && tableView()) {
        IndexPath next{ip.section, ip.row + 1};
        if (auto nextCell = std::dynamic_pointer_cast<TextFieldCell>(tableView()->cellForRowAtIndexPath(next)))
            nextCell->textField()->becomeFirstResponder();
        tableView()->scrollToRowAtIndexPath(next, ScrollPosition::Top, true);
        return;
    }
    // The last field hides the keyboard; Return does not log in.
    cell.textField()->resignFirstResponder();
}

void LocalLoginController::textFieldCellDidBeginEditing(TextFieldCell&, const IndexPath& ip) {
    if (!tableView()) return;
    // The inset comes before the scroll: it adds the room below the rows that lets a low row move
    // up.
    tableView()->setContentInset({0, 0, kKeyboardInset, 0});
    tableView()->scrollToRowAtIndexPath(ip, ScrollPosition::Top, true);
}

bool LocalLoginController::isLoggingIn() const {
    platform::MutexLock lock(loginMutex_);
    return loggingIn_;
}

bool LocalLoginController::isRightPassword(const std::string& typed) const {
    if (typed.empty()) return false;
    // While the overlay is up an empty expected password never opens it: the lock password or the
    // folder's password may have been removed meanwhile, or never have been readable.
    if (lockTarget_.isApplicationLock)
        return LoginPasswordUtil::isLocalPasswordSet() && LoginPasswordUtil::isSameLocalPassword(typed);
    const std::string path = lockTarget_.path();
    // No lock is left to ask for, so nothing can match. LoginSystem() relies on this when it
    // erases the first lock.
    if (path.empty()) return false;
    // A path with or without its leading slash names the same folder: "a/b" and "/a/b" both add
    // "/a/b" to the documents directory.
    const std::string folder = FileUtil::documentDirectory() + (path.starts_with("/") ? path : "/" + path);
    return AccessGate::hasOwnLock(folder) && FileManagerUtil::isSamePasswordFile(folder, typed);
}

void LocalLoginController::LoginSystem() {
    if (isLoggingIn()) return;
    {
        platform::MutexLock lock(loginMutex_);
        // Tested again under the same hold of the mutex that sets the flag; the test above
        // releases it in between, so two calls could both get past that one.
        if (loggingIn_) return;
        loggingIn_ = true;
    }
    if (txtField_ && txtField_->isFirstResponder()) txtField_->resignFirstResponder();
    // Without a password row built yet the text is empty, which isRightPassword() turns down.
    const std::string typed = txtField_ ? txtField_->text() : std::string();
    if (isRightPassword(typed)) {
        // Each right password removes one lock. For an application lock followed by "a/b" and "a",
        // the first clears the flag, the second removes "a/b", the third removes "a", and only
        // then does isOpen() hold.
        if (lockTarget_.isApplicationLock) {
            lockTarget_.isApplicationLock = false;
        } else {
            lockTarget_.locks.erase(lockTarget_.locks.begin());
        }
        if (!lockTarget_.isOpen()) {
            // What is in sight, or a screen under it, shows what another lock guards: it is asked
            // next, in an empty field under its own name.
            PZ_LOG(kLogClass, __func__, "one lock opened, {} to go", lockTarget_.locks.size());
            if (tableView()) tableView()->reloadData();
            // Released only after the reload, so the next attempt meets the new header and an
            // empty field.
            platform::MutexLock lock(loginMutex_);
            loggingIn_ = false;
            return;
        }
        PZ_LOG(kLogClass, __func__, "unlocked");
        // The flag stays set: the owner removes this screen.
        if (auto d = delegate()) d->loginWithPassword();
        return;
    }
    PZ_LOG(kLogClass, __func__, "wrong password");
    // Asked from the overlay, so the answer shows in front of it.
    MessageUtil::alertMsg(FileBundleLocalizedString("PasswordIsError"), isViewLoaded() ? view() : nullptr);
    // A wrong password leaves the target as it was; dropping the flag lets the same lock be tried
    // again.
    platform::MutexLock lock(loginMutex_);
    loggingIn_ = false;
}

void LocalLoginController::showKeyBoard() {
    if (txtField_) txtField_->becomeFirstResponder();
}

void LocalLoginController::exitSystem() {
    // Takes down a sheet from an earlier call, as the member holds just one.
    dismissActionSheet();
    actionSheet_ = AlertController::create(AlertStyle::ActionSheet, FileBundleLocalizedString("ExitApp"), std::nullopt);
    actionSheet_->addButton(FileBundleLocalizedString("Cancel"), AlertActionStyle::Destructive);
    actionSheet_->addButton(FileBundleLocalizedString("OK"));
    if (tableView()) actionSheet_->setSourceView(tableView());
    actionSheet_->show();
}

void LocalLoginController::dismissActionSheet() {
    // Only a sheet on screen needs dismissing, but the reference is dropped either way.
    if (actionSheet_ && actionSheet_->isVisible()) actionSheet_->dismissWithClickedButtonIndex(0, true);
    actionSheet_.reset();
}
