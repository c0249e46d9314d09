// The browser core's side of its password gate (PasswordGate): the selection's locked items, and
// the prompts the gate asks for.
#include "browser/FileManagerController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/PathText.h"

size_t FileManagerController::getAllPasswordFilesBySelect() { return getAllPasswordFilesBySelect(selectedRows()); }

// The selection is copied first, so the gate and its action work on the items chosen now. The
// count returned by getAllPasswordFilesBySelect is dropped: the call has to come before
// passwordRows() is read, which supplies the locked items.
void FileManagerController::gateSelection(int64_t tag, std::function<void()> action) {
    std::vector<std::string> items = selectedRows();
    getAllPasswordFilesBySelect(items);
    openGate(tag, std::move(items), passwordRows(), std::move(action));
}

// Asks once. The flag is set before the prompt opens, so a cancelled prompt is not repeated until
// forgetGivenLocks clears it.
void FileManagerController::askWithheldLocks() {
    if (askedWithheld_ || withheldLocks().empty()) return;
    askedWithheld_ = true;
    // A copy, so the action gives exactly the locks that were asked for, whatever withheldLocks()
    // holds by then.
    const std::vector<AccessGate::Lock> locks = withheldLocks();
    std::vector<std::string> items;
    for (const auto& lock : locks) items.push_back(FileUtil::documentDirectory() + lock);
    // The gate keeps the action until the prompt is answered; a weak reference lets the screen go
    // meanwhile.
    std::weak_ptr<FileManagerController> weak = selfController();
    openGate(kOpenTag, {}, std::move(items), [weak, locks] {
        auto s = weak.lock();
        if (!s) return;
        for (const auto& lock : locks) s->giveLock(lock);
        s->reloadData();
    });
}

// With no lock given it returns early and leaves askedWithheld_ as it is, so a declined prompt
// stays declined.
void FileManagerController::forgetGivenLocks() {
    if (givenLocks().empty()) return;
    setGivenLocks({});
    askedWithheld_ = false;
    reloadData();
}

void FileManagerController::openGate(int64_t tag, std::vector<std::string> items, std::vector<std::string> locked,
                                     std::function<void()> action) {
    gate_.open(tag, std::move(items), std::move(locked), std::move(action));
}

std::shared_ptr<platform::ui::AlertController> FileManagerController::GateScreen::askPassword(int64_t tag,
                                                                                              const std::string& path) {
    return screen_.openPasswordView(tag, screen_.getAlertRelativePath(path));
}

std::string FileManagerController::getPasswordErrorName(int64_t, const std::string& path) const {
    return PathText::trimmedSlashes(FileUtil::getDocumentRelativePath(path));
}
