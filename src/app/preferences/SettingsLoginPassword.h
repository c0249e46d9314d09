// SettingsLoginPassword.h — the "Authentication" screen: the Wi-Fi sharing password and the lock
// password (each typed twice), automatic login, Touch ID, and the removal of every folder and file
// password. Changing or clearing the lock password, switching automatic login on and removing the
// item passwords need proof of the current lock password: Touch ID where the device offers it
// (not for the removal), else the password typed into an alert.
//
// A password field is only written back when its text differs from the stored password, so a
// stored value that cannot be read (and so shows as an empty field) is never removed by accident.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "platform/foundation/Error.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextFieldCell.h"

class SettingsLoginPassword : public AppTableViewController,
                              public platform::ui::TextFieldCellDelegate,
                              public platform::ui::AlertViewDelegate {
public:
    // Alert tags.
    static constexpr int64_t kOldPasswordAlertTag = 1024;     // confirm a change of the lock password
    static constexpr int64_t kClearPasswordsAlertTag = 1025;  // confirm removing all item passwords
    static constexpr int64_t kAutoLoginAlertTag = 1026;       // confirm automatic login
    static constexpr double kEditingBottomInset = 250;

    static std::shared_ptr<SettingsLoginPassword> instance() { return std::make_shared<SettingsLoginPassword>(); }

    const std::vector<std::string>& labels() const { return labels_; }
    const std::vector<std::string>& labels2() const { return labels2_; }
    // The fields of the rows (none before the rows are shown).
    const std::shared_ptr<platform::ui::TextField>& wifiPwdTxt1() const { return wifiPwdTxt1_; }
    const std::shared_ptr<platform::ui::TextField>& wifiPwdTxt2() const { return wifiPwdTxt2_; }
    const std::shared_ptr<platform::ui::TextField>& localPwdTxt1() const { return localPwdTxt1_; }
    const std::shared_ptr<platform::ui::TextField>& localPwdTxt2() const { return localPwdTxt2_; }

    // Whether the device can use Touch ID now: the Touch ID row shows.
    virtual bool isSupportTouchID() const;
    // Whether Touch ID counts as proof: the device can use it and the user has it switched on
    // (the same rule as the lock overlay's).
    bool isUseTouchIDAuthentication() const;

    // The Done button: checks the confirmations, asks for proof when the lock password changes,
    // then stores and leaves.
    void savePasswordAction();
    // Stores what changed and pops the screen; when it cannot all be stored, nothing is, an alert
    // says why and the screen stays with what was typed. From any thread.
    void savePassword();
    void changeAutoLogin(platform::ui::Switch& sender);
    void changeTouchIDAuthentication(platform::ui::Switch& sender);
    void clearDirectoryPassword();
    // The password alerts 1024 and 1026; from any thread.
    void openOldPasswordAlert();
    void inputPasswordChange();
    std::shared_ptr<platform::ui::AlertController> openOldPasswordAlert(int64_t tag, const std::string& titleKey);
    // The secure field of an alert; none when it has none.
    static std::shared_ptr<platform::ui::TextField> passwordTxt(const platform::ui::AlertController& alert);
    // The "Clear directory password" button while a lock password and item passwords exist.
    void setTableFootView();

    // ---- AlertViewDelegate ----
    void alertViewClickedButtonAtIndex(platform::ui::AlertController& alert, int64_t index) override;
    // ---- TextFieldCellDelegate ----
    void textFieldCellDidReturn(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip) override;
    void textFieldCellDidBeginEditing(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip) override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::string className() const override { return "SettingsLoginPassword"; }

private:
    void configureCell(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip);
    std::shared_ptr<platform::ui::TextField> fieldAt(const platform::ui::IndexPath& ip) const;
    // Asks Touch ID; `done` runs on the main thread with the outcome.
    void askTouchID(std::function<void(bool)> done);
    void showPasswordError();
    // The alert of a failed settings write (the same for every save of the screen).
    void showSaveFailure(const platform::Error& error);
    // Runs `save`; when it cannot write the settings, the switches show what is stored and the
    // failure's alert shows.
    void storeSwitch(const std::function<bool(platform::Error*)>& save);
    void storeAutoLogin(bool on);
    // The switches as stored.
    void showStoredSwitches();
    void releaseSettingsLoginPassword();

    std::vector<std::string> labels_;
    std::vector<std::string> labels2_;
    std::vector<std::string> placeholders_;
    std::vector<std::string> placeholders2_;
    std::shared_ptr<platform::ui::TextField> wifiPwdTxt1_;
    std::shared_ptr<platform::ui::TextField> wifiPwdTxt2_;
    std::shared_ptr<platform::ui::TextField> localPwdTxt1_;
    std::shared_ptr<platform::ui::TextField> localPwdTxt2_;
    // The texts to store, taken when Done was pressed (the alerts come after it).
    std::string pendingWifi_;
    std::string pendingLocal_;
};
