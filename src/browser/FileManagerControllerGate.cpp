// The password gate of the browser core: one mechanism for every action on locked items.
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileManagerController.h"
#include "platform/foundation/Log.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "FileManagerController";

// The Documents-relative path without its leading and trailing "/".
std::string trimmedRelative(const std::string& path) {
    std::string rel = FileUtil::getDocumentRelativePath(path);
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    return rel;
}
}  // namespace

size_t FileManagerController::getAllPasswordFilesBySelect() { return getAllPasswordFilesBySelect(selectedRows()); }

std::optional<int64_t> FileManagerController::gateTag() const {
    if (!gate_) return std::nullopt;
    return gate_->tag;
}

void FileManagerController::gateSelection(int64_t tag, std::function<void()> action) {
    std::vector<std::string> items = selectedRows();
    getAllPasswordFilesBySelect(items);
    openGate(tag, std::move(items), passwordRows(), std::move(action));
}

void FileManagerController::openGate(int64_t tag, std::vector<std::string> items, std::vector<std::string> locked,
                                     std::function<void()> action) {
    // A new question replaces one left open: its prompt goes and its action never runs.
    if (gate_) {
        auto old = gate_->prompt.lock();
        gate_.reset();
        if (old && old->isVisible()) old->dismissWithClickedButtonIndex(old->cancelButtonIndex(), false);
    }
    passwordRows() = locked;
    if (locked.empty()) {
        passwordRows().clear();
        selectedRows() = std::move(items);
        action();
        return;
    }
    gate_ = PasswordGate{tag, std::move(items), std::move(locked), std::move(action), {}};
    promptGate();
}

void FileManagerController::promptGate() {
    if (!gate_ || gate_->queue.empty()) return;
    PZ_LOG(kLogClass, __func__, "tag={} left={}", gate_->tag, gate_->queue.size());
    gate_->prompt = openPasswordView(gate_->tag, getAlertRelativePath(gate_->queue.front()));
}

void FileManagerController::endGate() {
    gate_.reset();
    passwordRows().clear();
}

void FileManagerController::answerGate(ui::AlertController& alert, int64_t index) {
    auto field = passwordTxt(alert);
    if (field && field->isFirstResponder()) field->resignFirstResponder();
    // Only the prompt the gate is waiting on counts; a left-over one changes nothing.
    if (!gate_ || gate_->prompt.lock().get() != &alert || gate_->tag != alert.tag()) return;
    if (index == alert.cancelButtonIndex()) {
        endGate();
        removeSelectedRowsNotEditing();
        return;
    }
    if (gate_->queue.empty()) {
        endGate();
        return;
    }
    const std::string asked = gate_->queue.front();
    if (!FileManagerUtil::isSamePasswordFile(asked, field ? field->text() : std::string())) {
        PZ_LOG(kLogClass, __func__, "wrong password tag={}", gate_->tag);
        MessageUtil::alertMsg("'" + trimmedRelative(asked) + "' " + FileBundleLocalizedString("PasswordIsError"));
        endGate();
        removeSelectedRowsNotEditing();
        return;
    }
    gate_->queue.erase(gate_->queue.begin());
    passwordRows() = gate_->queue;
    if (!gate_->queue.empty()) {
        promptGate();
        return;
    }
    PasswordGate done = std::move(*gate_);
    endGate();
    // The action runs once, on the items it was opened for.
    selectedRows() = std::move(done.items);
    done.action();
}
