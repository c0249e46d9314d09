// LocalLoginController.h — the screen the application lock lays over the whole window: one secure
// password row and a "Login" button. The typed password is checked against the lock password (when
// it applies) and then against the password of each lock over what the screens in sight or under
// them show, one lock after another; once every one matched, the owner (ILocalLogin) takes the lock
// away. The screen never closes itself.
// On the main thread.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lock/ILocalLogin.h"
#include "app/screens/AppTableViewController.h"
#include "platform/foundation/Mutex.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/TextFieldCell.h"

// What a raised lock guards, fixed when the lock goes up: the lock password (when it applies), and
// the locks (Documents-relative) over what the screens in sight or under them showed then, asked
// one after another: every lock on what the frontmost screen showed, the innermost first, then
// those on what each screen under it showed that are not asked already. A password opens its own
// lock only: the innermost one's does not stand for the locks on the way to it. Comparing against
// what the screens show later would let a listing that moved under the lock open it.
struct LockTarget {
    bool isApplicationLock = false;  // the lock password is still to be given, before the locks
    std::vector<std::string> locks;  // still to be given, the one asked now first (after the lock password)

    static LockTarget applicationLock(std::vector<std::string> thenLocks = {}) { return {true, std::move(thenLocks)}; }
    static LockTarget folders(std::vector<std::string> relativePaths) { return {false, std::move(relativePaths)}; }
    // The lock asked now; "" for the application lock.
    std::string path() const { return isApplicationLock || locks.empty() ? std::string() : locks.front(); }
    // Whether a lock is still to be given.
    bool isOpen() const { return !isApplicationLock && locks.empty(); }
};

class LocalLoginController : public AppTableViewController, public platform::ui::TextFieldCellDelegate {
public:
    // The table header's height on a phone and on a tablet.
    static constexpr double kPhoneHeaderHeight = 44;
    static constexpr double kPadHeaderHeight = 200;
    // The bottom inset that keeps the edited row above the keyboard.
    static constexpr double kKeyboardInset = 160;

    static std::shared_ptr<LocalLoginController> instance() { return std::make_shared<LocalLoginController>(); }
    ~LocalLoginController() override;

    void setDelegate(std::weak_ptr<ILocalLogin> d) { delegate_ = std::move(d); }
    std::shared_ptr<ILocalLogin> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<platform::ui::TextField>& txtField() const { return txtField_; }
    const std::vector<std::string>& labels() const { return labels_; }
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }
    // The "Login" button of the last row; none before the row is shown.
    const std::shared_ptr<platform::ui::Button>& loginButton() const { return loginButton_; }

    // What this lock guards: the header names the lock asked now, and only the passwords of all of
    // them, one after another, open the lock.
    const LockTarget& lockTarget() const { return lockTarget_; }
    void setLockTarget(LockTarget target);
    // The "Login" button's action: one attempt at a time.
    void LoginSystem();
    // Whether a login attempt is running or has succeeded.
    bool isLoggingIn() const;
    void showKeyBoard();
    // The exit confirmation sheet ("ExitApp", Cancel / OK); its answer does nothing.
    void exitSystem();
    void dismissActionSheet();
    void releaseLocalLoginController();

    // ---- Screen ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    std::string className() const override { return "LocalLoginController"; }

    // ---- Table ----
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void configureCell(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip);

    // ---- Text-field cell ----
    void textFieldCellDidReturn(platform::ui::TextFieldCell&, const platform::ui::IndexPath&) override;
    void textFieldCellDidBeginEditing(platform::ui::TextFieldCell&, const platform::ui::IndexPath&) override;

private:
    // Whether `typed` opens the lock asked now: it must match the guarded password, and a guarded
    // password that is gone or cannot be read matches nothing.
    bool isRightPassword(const std::string& typed) const;

    std::shared_ptr<platform::ui::TextField> txtField_;
    std::vector<std::string> labels_;
    std::vector<std::string> placeholders_;
    std::weak_ptr<ILocalLogin> delegate_;  // not owned
    LockTarget lockTarget_ = LockTarget::applicationLock();
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::shared_ptr<platform::ui::Button> loginButton_;
    mutable platform::Mutex loginMutex_;
    bool loggingIn_ PZ_GUARDED_BY(loginMutex_) = false;
};
