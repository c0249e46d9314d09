/*
 * Edits the Wi-Fi and lock passwords, the two login switches and the removal of directory
 * passwords. Typed text passes from the fields into pendingWifi_ and pendingLocal_, and
 * savePassword reads only those, since Touch ID or an alert may come in between. Changing an
 * existing lock password, or turning on automatic login while one is set, first asks for proof:
 * Touch ID where it is in use, else the password alert. The alerts share one delegate method,
 * which tells them apart by tag. The screen closes only after a successful save or when the old
 * password alert is cancelled.
 */
#include "app/preferences/SettingsLoginPassword.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "Common/Utils/ui/ApplicationUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/lock/TouchIDSettings.h"
#include "app/shell/CommonApplication.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "SettingsLoginPassword";

// Serves both as the text of the switch row and as the reason shown in the system's Touch ID
// prompt.
std::string touchIDReason() { return "Touch ID " + FileBundleLocalizedString("Authentication"); }
}  // namespace

// The application delegate's answer is used when there is one. Otherwise the version test comes
// first, so that the biometric query is not made on a system that fails it.
bool SettingsLoginPassword::isSupportTouchID() const {
    if (auto app = CommonApplication::sharedAppDelegate()) return app->isSupportTouchID();
    return ApplicationUtil::isSystemVersionAfter8() &&
           platform::LocalAuthentication().canEvaluatePolicy(
               platform::LocalAuthentication::Policy::DeviceOwnerAuthenticationWithBiometrics);
}

// Needs both a device that can do it and the user's switch turned on; otherwise the callers ask
// for the password.
bool SettingsLoginPassword::isUseTouchIDAuthentication() const {
    return isSupportTouchID() && TouchIDSettings::isTouchIDAuthentication();
}

void SettingsLoginPassword::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    labels_ = {FileBundleLocalizedString("Password"), FileBundleLocalizedString("Confirm")};
    // The sizes of these lists lay out the table: with two labels each, rows 0 and 1 of a section
    // are text fields, and whatever follows in section 1 is a switch.
    labels2_ = labels_;
    placeholders_ = {"", ""};
    placeholders2_ = {"", ""};
    setTitle(FileBundleLocalizedString("Authentication"));
    // The button's closure holds the screen weakly, so it does not keep the screen alive and does
    // nothing once the screen is gone.
    auto weak = platform::weakSelf(this);
    BarItemUtil::createRightDoneItem(*this, [weak] {
        if (auto self = weak.lock()) self->savePasswordAction();
    });
    setTableFootView();
}

void SettingsLoginPassword::viewDidUnload() {
    releaseSettingsLoginPassword();
    AppTableViewController::viewDidUnload();
}

// Drops the labels together with the field pointers that configureCell collected. A new load fills
// the labels again, and building the cells sets the pointers.
void SettingsLoginPassword::releaseSettingsLoginPassword() {
    labels_.clear();
    labels2_.clear();
    placeholders_.clear();
    placeholders2_.clear();
    wifiPwdTxt1_.reset();
    wifiPwdTxt2_.reset();
    localPwdTxt1_.reset();
    localPwdTxt2_.reset();
}

// ---- Table ----

int64_t SettingsLoginPassword::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section == 0) return int64_t(labels_.size());
    // Two password rows and the automatic login row make 3; the Touch ID row makes 4 where it is
    // supported.
    return int64_t(labels2_.size()) + 1 + (isSupportTouchID() ? 1 : 0);
}

std::optional<std::string> SettingsLoginPassword::titleForHeaderInSection(ui::TableView&, int64_t section) {
    return FileBundleLocalizedString(section == 0 ? "WifiServerAuthentication" : "LocalLoginPassword");
}

std::shared_ptr<ui::TableViewCell> SettingsLoginPassword::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& ip) {
    // Each position has its own identifier, such as "Cell_1_2" for the automatic login row, so a
    // text field cell is not reused for a switch row or for another field.
    const std::string identifier = "Cell_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    const auto& labels = ip.section == 0 ? labels_ : labels2_;
    if (ip.row < int64_t(labels.size())) {
        auto cell = std::dynamic_pointer_cast<ui::TextFieldCell>(table.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) cell = ui::TextFieldCell::create(identifier);
        configureCell(*cell, ip);
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, identifier);
    // A new switch for every call keeps a reused cell from gathering a second target, which would
    // run the change handler twice for one tap.
    auto sw = ui::Switch::create();
    auto weak = platform::weakSelf(this);
    if (ip.row == int64_t(labels.size())) {
        cell->textLabel()->setText(FileBundleLocalizedString("Auto Login"));
        cell->detailTextLabel()->setText(
            FileBundleLocalizedString("If it is ON,open app does not verify the password"));
        sw->setOn(LoginPasswordUtil::getAutoLogin());
        sw->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->changeAutoLogin(static_cast<ui::Switch&>(sender));
        });
    } else {
        cell->textLabel()->setText(touchIDReason());
        cell->detailTextLabel()->setText("");
        sw->setOn(TouchIDSettings::isTouchIDAuthentication());
        sw->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->changeTouchIDAuthentication(static_cast<ui::Switch&>(sender));
        });
    }
    cell->setAccessoryView(sw);
    return cell;
}

void SettingsLoginPassword::configureCell(ui::TextFieldCell& cell, const ui::IndexPath& ip) {
    const bool wifi = ip.section == 0;
    const auto& labels = wifi ? labels_ : labels2_;
    cell.textLabel()->setText(labels[size_t(ip.row)]);
    auto field = cell.textField();
    // Both fields of a section start out holding the current password, hidden.
    field->setText(wifi ? LoginPasswordUtil::getWifiPassword() : LoginPasswordUtil::getLocalPassword());
    field->setSecureTextEntry(true);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // The cell is given its index path along with the delegate, which lets the editing callbacks
    // know which field they concern.
    cell.setDelegate(std::dynamic_pointer_cast<ui::TextFieldCellDelegate>(shared_from_this()), ip);
    cell.setSelectionStyle(ui::CellSelectionStyle::Gray);
    // Remembers the field by section and row; Done and the move to the next field reach the text
    // through these four pointers.
    if (wifi) (ip.row == 0 ? wifiPwdTxt1_ : wifiPwdTxt2_) = field;
    else (ip.row == 0 ? localPwdTxt1_ : localPwdTxt2_) = field;
}

// Reads back what configureCell stored. The result is null for a row that is no password field and
// for a field whose cell has not been built yet.
std::shared_ptr<ui::TextField> SettingsLoginPassword::fieldAt(const ui::IndexPath& ip) const {
    if (ip.section == 0) return ip.row == 0 ? wifiPwdTxt1_ : ip.row == 1 ? wifiPwdTxt2_ : nullptr;
    return ip.row == 0 ? localPwdTxt1_ : ip.row == 1 ? localPwdTxt2_ : nullptr;
}

void SettingsLoginPassword::textFieldCellDidReturn(ui::TextFieldCell& cell, const ui::IndexPath& ip) {
    // With two labels, Return in row 0 moves on to row 1 (0 < 1), and Return in row 1 closes the
    // keyboard (1 < 1 fails). The test serves section 1 too, as labels2_ is a copy of labels_.
    if (ip.row < int64_t(labels_.size()) - 1) {
        const ui::IndexPath next{ip.section, ip.row + 1};
        if (auto field = fieldAt(next)) field->becomeFirstResponder();
        if (tableView()) tableView()->scrollToRowAtIndexPath(next, ui::ScrollPosition::Top, true);
    } else {
        cell.textField()->resignFirstResponder();
    }
}

// The added space at the bottom lets even a row near the end of the table scroll up to the top.
// The current inset is read first, so its other sides stay as they are.
void SettingsLoginPassword::textFieldCellDidBeginEditing(ui::TextFieldCell&, const ui::IndexPath& ip) {
    if (!tableView()) return;
    auto inset = tableView()->contentInset();
    inset.bottom = kEditingBottomInset;
    tableView()->setContentInset(inset);
    tableView()->scrollToRowAtIndexPath(ip, ui::ScrollPosition::Top, true);
}

// Offers the button only while a lock password is set and at least one password entry exists below
// the document directory; without a lock password the files are not searched. It runs on load and
// again after a clearing attempt, so it must also be able to take the button away.
void SettingsLoginPassword::setTableFootView() {
    if (!tableView()) return;
    const bool show = LoginPasswordUtil::isLocalPasswordSet() &&
                      !FileManagerUtil::getAllPasswordFileList(FileUtil::documentDirectory()).empty();
    if (!show) {
        tableView()->setTableFooterView(nullptr);
        return;
    }
    auto weak = platform::weakSelf(this);
    auto button = ControlUtil::newButtonWithTitle(
        "Clear directory password",
        [weak] {
            if (auto self = weak.lock()) self->clearDirectoryPassword();
        },
        {0, 0, view()->bounds().size.width, 50}, "whiteButton.png", "", true);
    tableView()->setTableFooterView(button);
}

// ---- Done ----

void SettingsLoginPassword::savePasswordAction() {
    // A field pointer that is not set reads as empty text.
    auto text = [](const std::shared_ptr<ui::TextField>& f) { return f ? f->text() : std::string(); };
    const std::string w1 = text(wifiPwdTxt1_), w2 = text(wifiPwdTxt2_);
    const std::string l1 = text(localPwdTxt1_), l2 = text(localPwdTxt2_);
    // Both pairs are compared before anything is kept or stored. A mismatch in either one stops
    // the whole save, and if both differ only the Wi-Fi message appears.
    if (w1 != w2) {
        MessageUtil::alertMsg(FileBundleLocalizedString("Wifi") + " " +
                              FileBundleLocalizedString("PasswordNotEqualConfirm"));
        return;
    }
    if (l1 != l2) {
        MessageUtil::alertMsg(FileBundleLocalizedString("Local") + " " +
                              FileBundleLocalizedString("PasswordNotEqualConfirm"));
        return;
    }
    for (auto* f : {&wifiPwdTxt1_, &wifiPwdTxt2_, &localPwdTxt1_, &localPwdTxt2_})
        if (*f && (*f)->isFirstResponder()) (*f)->resignFirstResponder();
    // Copied now because the save may run much later, from the Touch ID reply or from the alert's
    // OK button.
    pendingWifi_ = w1;
    pendingLocal_ = l1;

    // Proof is needed only when an existing lock password really changes or goes.
    const bool lockChanges = l1 != LoginPasswordUtil::getLocalPassword();
    // Setting a first lock password, or changing the Wi-Fi password alone, saves at once. With "a"
    // stored, typing "b" or emptying both fields asks for proof, while leaving "a" does not.
    if (!LoginPasswordUtil::isLocalPasswordSet() || !lockChanges) {
        savePassword();
        return;
    }
    if (!isUseTouchIDAuthentication()) {
        openOldPasswordAlert();
        return;
    }
    auto weak = platform::weakSelf(this);
    askTouchID([weak](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        // A failed or cancelled Touch ID check is not final: the old password can still be typed.
        if (ok) self->savePassword();
        else self->openOldPasswordAlert();
    });
}

void SettingsLoginPassword::savePassword() {
    if (platform::hopToMain(
            [self = shared_from_this()] { std::static_pointer_cast<SettingsLoginPassword>(self)->savePassword(); }))
        return;
    // A field that still shows the stored password leaves it as it is (also one stored under a key
    // that no longer reads, which the field shows empty).
    std::optional<std::string> wifi, local;
    // An unset optional means no change. If only the Wi-Fi text was edited, wifi holds the new
    // text and local stays unset.
    if (pendingWifi_ != LoginPasswordUtil::getWifiPassword()) wifi = pendingWifi_;
    if (pendingLocal_ != LoginPasswordUtil::getLocalPassword()) local = pendingLocal_;
    platform::Error error;
    if (!LoginPasswordUtil::savePasswords(wifi, local, &error)) {
        // Nothing was stored: the user stays with what was typed and may try again.
        showSaveFailure(error);
        return;
    }
    PZ_LOG(kLogClass, __func__, "stored");
    // Reached only after a successful store, so the screen never closes on a failed save.
    if (auto nav = navigationController()) nav->popViewController(true);
}

// The system may reply on another thread, and the callers touch the interface in done, so the
// result is carried to the main thread. The error is dropped: every kind of failure, cancelling
// included, arrives as false.
void SettingsLoginPassword::askTouchID(std::function<void(bool)> done) {
    platform::LocalAuthentication().evaluatePolicy(
        platform::LocalAuthentication::Policy::DeviceOwnerAuthenticationWithBiometrics, touchIDReason(),
        [done](bool success, const platform::Error&) {
            platform::performOnMain([done, success] { done(success); }, true);
        });
}

// ---- Switches and the footer button ----

void SettingsLoginPassword::showSaveFailure(const platform::Error& error) {
    MessageUtil::alertMsg(FileBundleLocalizedString("PasswordsNotSaved") + " " + error.localizedDescription());
}

// Runs one store operation for a switch. The tap has already moved the switch, so success needs no
// further step, whereas a failure has to move it back.
void SettingsLoginPassword::storeSwitch(const std::function<bool(platform::Error*)>& save) {
    platform::Error error;
    if (save(&error)) return;
    // Nothing was stored: the switches show what is (the typed passwords stay), and the user
    // learns why.
    showStoredSwitches();
    showSaveFailure(error);
}

// Sets the two switches in place instead of reloading the table, because a reload would run
// configureCell and put the stored passwords over the typed ones.
void SettingsLoginPassword::showStoredSwitches() {
    if (!tableView()) return;
    // With two labels these are rows 2 and 3 of section 1, the same positions that
    // cellForRowAtIndexPath gives to the switches; the two places must stay in step.
    const auto row = static_cast<int64_t>(labels2_.size());
    const std::pair<ui::IndexPath, bool> switches[] = {{{1, row}, LoginPasswordUtil::getAutoLogin()},
                                                       {{1, row + 1}, TouchIDSettings::isTouchIDAuthentication()}};
    for (const auto& [ip, on] : switches) {
        auto cell = tableView()->cellForRowAtIndexPath(ip);
        // A row without a cell, or whose accessory is not a switch, is passed over.
        if (auto sw = cell ? std::dynamic_pointer_cast<ui::Switch>(cell->accessoryView()) : nullptr) sw->setOn(on);
    }
}

void SettingsLoginPassword::storeAutoLogin(bool on) {
    storeSwitch([on](platform::Error* error) { return LoginPasswordUtil::saveAutoLogin(on, error); });
}

void SettingsLoginPassword::changeAutoLogin(ui::Switch& sender) {
    // Turning the switch off, or on with no lock password set, is stored directly. Turning it on
    // over an existing password means the app will open without asking for it, so that needs proof
    // first.
    if (!sender.isOn() || !LoginPasswordUtil::isLocalPasswordSet()) {
        storeAutoLogin(sender.isOn());
        return;
    }
    if (!isUseTouchIDAuthentication()) {
        inputPasswordChange();
        return;
    }
    auto weak = platform::weakSelf(this);
    askTouchID([weak](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        // Stores a plain true, since only turning the switch on leads here.
        if (ok) self->storeAutoLogin(true);
        else self->inputPasswordChange();
    });
}

void SettingsLoginPassword::changeTouchIDAuthentication(ui::Switch& sender) {
    const bool on = sender.isOn();
    storeSwitch([on](platform::Error* error) { return TouchIDSettings::saveTouchIDAuthentication(on, error); });
}

// Only opens the question; the removal itself happens in alertViewClickedButtonAtIndex once the
// lock password matches.
void SettingsLoginPassword::clearDirectoryPassword() {
    openOldPasswordAlert(kClearPasswordsAlertTag, "InputLocalPassword");
}

// ---- Alerts ----

void SettingsLoginPassword::openOldPasswordAlert() {
    // The closure owns the screen, which therefore exists until the alert has been opened on the
    // main thread.
    auto self = shared_from_this();
    platform::performOnMain(
        [self] {
            std::static_pointer_cast<SettingsLoginPassword>(self)->openOldPasswordAlert(kOldPasswordAlertTag,
                                                                                        "InputOldLocalPassword");
        },
        true);
}

// Asks for the lock password before automatic login is turned on. The tag decides what a correct
// answer does, and here it stores the switch.
void SettingsLoginPassword::inputPasswordChange() {
    auto self = shared_from_this();
    platform::performOnMain(
        [self] {
            std::static_pointer_cast<SettingsLoginPassword>(self)->openOldPasswordAlert(kAutoLoginAlertTag,
                                                                                        "InputLocalPassword");
        },
        true);
}

std::shared_ptr<ui::AlertController> SettingsLoginPassword::openOldPasswordAlert(int64_t tag,
                                                                                 const std::string& titleKey) {
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, FileBundleLocalizedString(titleKey), std::nullopt);
    alert->setAlertViewStyle(ui::AlertViewStyle::SecureTextInput);
    // The order of the buttons matters: Cancel becomes index 0 and OK index 1, and the click
    // handler treats only 1 as consent.
    alert->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    alert->addButton(FileBundleLocalizedString("OK"));
    // The tag is what the click handler switches on, so a new kind of alert needs a tag of its own
    // and a case there.
    alert->setTag(tag);
    alert->setDelegate(std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()));
    alert->show();
    return alert;
}

std::shared_ptr<ui::TextField> SettingsLoginPassword::passwordTxt(const ui::AlertController& alert) {
    return alert.textFieldAtIndex(0);
}

void SettingsLoginPassword::showPasswordError() { MessageUtil::alertMsg(FileBundleLocalizedString("PasswordIsError")); }

// Receives the answers of all three password alerts. The typed text is checked against the stored
// lock password, and only for OK.
void SettingsLoginPassword::alertViewClickedButtonAtIndex(ui::AlertController& alert, int64_t index) {
    auto field = passwordTxt(alert);
    const std::string typed = field ? field->text() : std::string();
    const bool ok = index == 1;
    switch (alert.tag()) {
        case kOldPasswordAlertTag:
            if (!ok) {
                // Cancelling gives up the whole edit: the screen closes and the pending passwords
                // are not stored.
                if (auto nav = navigationController()) nav->popViewController(true);
            } else if (LoginPasswordUtil::isSameLocalPassword(typed)) {
                savePassword();
            } else {
                // After a wrong password the screen stays open with its fields untouched, and Done
                // can be pressed again.
                showPasswordError();
            }
            break;
        case kClearPasswordsAlertTag:
            if (!ok) break;
            if (LoginPasswordUtil::isSameLocalPassword(typed)) {
                platform::Error error;
                // Not written: every lock stays, and the button with them.
                if (!FileManagerUtil::removeAllFilesPassword(&error)) showSaveFailure(error);
                // Evaluated again after success and failure alike: the button goes once no
                // password entries are left and stays while some remain.
                setTableFootView();
            } else {
                showPasswordError();
            }
            break;
        case kAutoLoginAlertTag:
            if (ok && LoginPasswordUtil::isSameLocalPassword(typed)) {
                storeAutoLogin(true);
                break;
            }
            if (tableView()) tableView()->reloadData();  // the switch shows the stored state again
            // Cancel puts the switch back silently; only a wrong password is reported.
            if (ok) showPasswordError();
            break;
        default:
            break;
    }
}
