/*
 * Builds an alert from its texts, fields and buttons, puts it on screen and reports the answer.
 * show() lists the alert in the AlertRegistry and asks the key window for a view; being listed is
 * what counts as visible. pressButton() and dismissWithClickedButtonIndex() test that, take the
 * alert down and only then call out, so one showing gives at most one answer. All three hand their
 * work to performOnMain with a shared_ptr to the alert, so the alert must already be owned by one,
 * as create() arranges.
 */
#include "platform/ui/controllers/AlertController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/DumpText.h"

namespace platform::ui {

std::shared_ptr<AlertController> AlertController::create(AlertStyle style, std::optional<std::string> title,
                                                         std::optional<std::string> message) {
    auto a = std::make_shared<AlertController>(style);
    a->title_ = std::move(title);
    a->message_ = std::move(message);
    return a;
}

// Starts the field list afresh, so fields added earlier, and what was typed into them, leave the
// list even when the same style is set again. With LoginAndPasswordInput the login is field 0 and
// the password field 1.
void AlertController::setAlertViewStyle(AlertViewStyle s) {
    viewStyle_ = s;
    fields_.clear();
    switch (s) {
        case AlertViewStyle::Default:
            break;
        case AlertViewStyle::SecureTextInput:
            addTextField([](TextField& f) { f.setSecureTextEntry(true); });
            break;
        case AlertViewStyle::PlainTextInput:
            addTextField();
            break;
        case AlertViewStyle::LoginAndPasswordInput:
            addTextField([](TextField& f) { f.setPlaceholder("Login"); });
            addTextField([](TextField& f) {
                f.setPlaceholder("Password");
                f.setSecureTextEntry(true);
            });
            break;
    }
}

std::shared_ptr<TextField> AlertController::addTextField(const std::function<void(TextField&)>& configure) {
    auto f = TextField::create({0, 0, 260, 29});
    if (configure) configure(*f);
    fields_.push_back(f);
    return f;
}

int64_t AlertController::addButton(std::string title, AlertActionStyle style, Handler handler) {
    // The count before the push is the new button's index: the first gets 0, the third 2. A later
    // Cancel or Destructive button takes that role from an earlier one.
    int64_t index = numberOfButtons();
    buttons_.push_back({std::move(title), style, std::move(handler)});
    if (style == AlertActionStyle::Cancel) cancelIndex_ = index;
    if (style == AlertActionStyle::Destructive) destructiveIndex_ = index;
    return index;
}

std::string AlertController::buttonTitleAtIndex(int64_t i) const {
    return i >= 0 && i < numberOfButtons() ? buttons_[size_t(i)].title : std::string();
}

AlertActionStyle AlertController::buttonStyleAtIndex(int64_t i) const {
    // The role indexes win over the stored style, because their setters can name a button added
    // with another style. If both name the same button, it is Cancel.
    if (i == cancelIndex_) return AlertActionStyle::Cancel;
    if (i == destructiveIndex_) return AlertActionStyle::Destructive;
    return i >= 0 && i < numberOfButtons() ? buttons_[size_t(i)].style : AlertActionStyle::Default;
}

std::optional<int64_t> AlertController::indexOfButton(const std::string& title) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].title == title) return static_cast<int64_t>(i);
    return std::nullopt;
}

void AlertController::show() {
    auto self = shared_from_this();
    performOnMain(
        [self] {
            // Tested when the work runs, not when show() is called, so the second of two queued
            // calls finds the alert listed and does nothing.
            if (self->isVisible()) return;
            // Listed even without a key window: view_ then stays empty, and
            // AlertRegistry::showWaitingIn() can supply the view later.
            AlertRegistry::shared().add(self);
            if (auto window = Application::shared().keyWindow()) self->view_ = window->showAlert(self);
        },
        false);
}

// The registry's reference goes here, so the caller must hold its own. An alert no longer listed,
// or without a view, is accepted; AlertRegistry::reset() relies on that.
void AlertController::takeDown() {
    AlertRegistry::shared().remove(this);
    if (auto v = view_.lock()) v->removeFromSuperview();
    view_.reset();
}

bool AlertController::isVisible() const { return AlertRegistry::shared().contains(this); }

void AlertController::pressButton(int64_t index) {
    auto self = shared_from_this();
    performOnMain(
        [self, index] {
            // Of two queued presses the second finds the alert gone and is dropped. A bad index
            // leaves the alert up.
            if (!self->isVisible() || index < 0 || index >= self->numberOfButtons()) return;
            // Down before the handler runs, so the handler finds the alert no longer visible and
            // can show it again.
            self->takeDown();
            for (auto& f : self->fields_) f->resignFirstResponder();
            if (auto h = self->buttons_[size_t(index)].handler) h(*self, index);
            // Looked up after the handler, which may have changed the delegate; the shared_ptr
            // then keeps it alive through both calls.
            auto d = self->delegate();
            if (d) d->alertViewClickedButtonAtIndex(*self, index);
            if (d) d->alertViewDidDismissWithButtonIndex(*self, index);
        },
        false);
}

void AlertController::dismissWithClickedButtonIndex(int64_t index, bool) {
    auto self = shared_from_this();
    performOnMain(
        [self, index] {
            if (!self->isVisible()) return;
            self->takeDown();
            for (auto& f : self->fields_) f->resignFirstResponder();
            // The index is passed on as given, without a check against the buttons.
            if (auto d = self->delegate()) d->alertViewDidDismissWithButtonIndex(*self, index);
        },
        false);
}

void AlertController::describe(std::string& out, int indent) const {
    auto line = [&](int level, const std::string& text) {
        out.append(static_cast<size_t>(level) * 2, ' ');
        out += text;
        out += '\n';
    };
    std::string head = style_ == AlertStyle::ActionSheet ? "ActionSheet" : "Alert";
    if (title_ && !title_->empty()) head += " " + quotedText(*title_);
    if (tag_ != 0) head += " #" + std::to_string(tag_);
    line(indent, head);
    if (message_ && !message_->empty()) line(indent + 1, quotedText(*message_));
    for (auto& f : fields_) line(indent + 1, f->describeSelf());
    std::string buttons;
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        // With a destructive "Delete" followed by "Keep" the line reads "[Delete]! [Keep]".
        if (!buttons.empty()) buttons += ' ';
        buttons += "[" + buttons_[size_t(i)].title + "]";
        if (i == destructiveIndex_) buttons += "!";
    }
    if (!buttons.empty()) line(indent + 1, buttons);
}

}  // namespace platform::ui
