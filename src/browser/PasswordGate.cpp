/*
 * Holds an action back until the password of each locked item has been given. open() stores the
 * question and ask() prompts for the front of its queue; answer() then takes that item off and
 * asks for the next, or runs the action when none is left. The screen is told of the shrinking
 * queue at each step, and gets the action's items just before the action runs.
 */
#include "browser/PasswordGate.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "PasswordGate";

// The Documents-relative path without its leading and trailing "/".
std::string trimmedRelative(const std::string& path) {
    return PathText::trimmedSlashes(FileUtil::getDocumentRelativePath(path));
}
}  // namespace

// The default names the item the same way for every tag; a screen that wants another wording
// overrides this.
std::string PasswordGate::Screen::wrongPasswordName(int64_t, const std::string& path) const {
    return trimmedRelative(path);
}

std::optional<int64_t> PasswordGate::tag() const {
    if (!question_) return std::nullopt;
    return question_->tag;
}

void PasswordGate::open(int64_t tag, std::vector<std::string> items, std::vector<std::string> locked,
                        std::function<void()> action) {
    // A new question replaces one left open: its prompt goes and its action never runs.
    if (question_) {
        auto old = question_->prompt.lock();
        // Forgotten before the prompt is dismissed: should the dismissal come back through
        // answer(), it finds no open question and cannot refuse the new one.
        question_.reset();
        if (old && old->isVisible()) old->dismissWithClickedButtonIndex(old->cancelButtonIndex(), false);
    }
    screen_.setLockedItems(locked);
    if (locked.empty()) {
        screen_.setActionItems(std::move(items));
        action();
        return;
    }
    question_ = Question{tag, std::move(items), std::move(locked), std::move(action), {}};
    ask();
}

void PasswordGate::ask() {
    if (!question_ || question_->queue.empty()) return;
    PZ_LOG(kLogClass, __func__, "tag={} left={}", question_->tag, question_->queue.size());
    // Only a weak pointer is kept, so the gate does not keep the prompt alive; answer() compares
    // it with the prompt that reports.
    question_->prompt = screen_.askPassword(question_->tag, question_->queue.front());
}

void PasswordGate::end() {
    question_.reset();
    screen_.setLockedItems({});
}

void PasswordGate::refuse() {
    // The question is closed first, so gateRefused() finds the gate shut and may open a new one.
    end();
    screen_.gateRefused();
}

void PasswordGate::answer(platform::ui::AlertController& prompt, int64_t index) {
    auto field = prompt.textFieldAtIndex(0);
    if (field && field->isFirstResponder()) field->resignFirstResponder();
    // Only the prompt the gate is waiting on counts; a left-over one changes nothing.
    if (!question_ || question_->prompt.lock().get() != &prompt || question_->tag != prompt.tag()) return;
    if (index == prompt.cancelButtonIndex()) return refuse();
    if (question_->queue.empty()) return end();
    const std::string asked = question_->queue.front();
    // A prompt without a text field counts as an empty password.
    if (!FileManagerUtil::isSamePasswordFile(asked, field ? field->text() : std::string())) {
        PZ_LOG(kLogClass, __func__, "wrong password tag={}", question_->tag);
        MessageUtil::alertMsg("'" + screen_.wrongPasswordName(question_->tag, asked) + "' " +
                              FileBundleLocalizedString("PasswordIsError"));
        return refuse();
    }
    // With A and B locked, the right password for A leaves B in the queue, and B's prompt follows;
    // a wrong one for B then ends everything, A's answer included.
    question_->queue.erase(question_->queue.begin());
    screen_.setLockedItems(question_->queue);
    if (!question_->queue.empty()) return ask();
    // Moved out before end() destroys the question. The gate is already closed when the action
    // runs, so the action may itself open another question.
    Question done = std::move(*question_);
    end();
    // The action runs once, on the items it was opened for.
    screen_.setActionItems(std::move(done.items));
    done.action();
}
