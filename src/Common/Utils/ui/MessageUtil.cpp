/*
 * Builds alerts, shows them and reads back what was typed. Questions start in cancelOkAlert, which
 * sets the delegate, the tag and two buttons; the input alerts then choose a style, fill the
 * fields, show themselves at once on the calling thread and return the alert. Plain messages, the
 * tagged question and the photo help return nothing and are posted to the main run loop instead.
 * The typed values are read later from the alert, by field tag or position depending on the system
 * version.
 */
#include "Common/Utils/ui/MessageUtil.h"

#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "Common/Utils/services/SoftUtil.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"

using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertStyle;
using platform::ui::AlertViewStyle;
using platform::ui::TextField;
using platform::ui::TextFieldViewMode;

// Falls back to the key itself when the bundle is not found.
std::string MessageUtil::localized(const std::string& key) {
    auto bundle = platform::Bundle::named("FileBundle");
    return bundle ? bundle->localizedStringForKey(key) : key;
}

// Splits both versions at the dots and compares the numbers from the left, so 10.0 is not before
// 8.0, although it would be as text.
bool MessageUtil::isSystemBefore(const std::string& version) {
    auto parts = [](const std::string& v) {
        std::vector<long> out;
        std::stringstream ss(v);
        std::string p;
        while (std::getline(ss, p, '.')) {
            try {
                out.push_back(std::stol(p));
            } catch (...) {
                // A part that is not a number, or is too large for a long, counts as 0 instead of
                // letting the exception out.
                out.push_back(0);
            }
        }
        return out;
    };
    auto a = parts(platform::Device::systemVersion());
    auto b = parts(version);
    size_t n = std::max(a.size(), b.size());
    // Padding makes "6" equal to "6.0". Without it the shorter list would compare as smaller, and
    // 6 would count as before 6.0.
    a.resize(n, 0);
    b.resize(n, 0);
    return a < b;
}

// Only builds the alert; the caller shows it after any further setup. The delegate is a weak
// pointer, so the alert does not keep it alive.
std::shared_ptr<AlertController> MessageUtil::cancelOkAlert(std::optional<std::string> title,
                                                            std::optional<std::string> message, Delegate delegate,
                                                            int64_t tag) {
    auto alert = AlertController::create(AlertStyle::Alert, std::move(title), std::move(message));
    alert->setDelegate(std::move(delegate));
    alert->setTag(tag);
    alert->addButton(localized("Cancel"), AlertActionStyle::Cancel);
    alert->addButton(localized("OK"));
    return alert;
}

// The empty braces select the overload with a source view, passing a weak pointer that never
// locks.
void MessageUtil::alertMsg(const std::string& msg) { alertMsg(msg, {}); }

void MessageUtil::alertMsg(const std::string& msg, std::weak_ptr<platform::ui::View> source) {
    // The text and the weak pointer are captured by value because the lambda runs after the caller
    // has returned. If the view is gone by then, the alert is shown without a source.
    platform::RunLoop::main().post([msg, source] {
        auto alert = AlertController::create(AlertStyle::Alert, SoftUtil::title(), msg);
        alert->addButton(localized("OK"), AlertActionStyle::Cancel);
        if (auto view = source.lock()) alert->setSourceView(view);
        alert->show();
    });
}

void MessageUtil::alertMsg(const std::string& text, Delegate delegate, int64_t tag) {
    platform::RunLoop::main().post([text, delegate, tag] { cancelOkAlert(text, "", delegate, tag)->show(); });
}

void MessageUtil::alertMsgForPhotoLibrary() {
    // Queued like alertMsg: shown on the main thread whoever asks.
    platform::RunLoop::main().post([] {
        // The path to the switch depends on the system: before 6.0 it names "Settings" and
        // "LocationServices", from 6.0 on "Privacy" and "Photos", each localized, followed by the
        // application's title and "On".
        bool old = isSystemBefore("6.0");
        std::string msg = fmt::format(
            "{} \r{} --> {} --> {} {}", localized("LocationServicesClose"), localized(old ? "Settings" : "Privacy"),
            localized(old ? "LocationServices" : "Photos"), SoftUtil::title(), localized("On"));
        auto alert = AlertController::create(AlertStyle::Alert, std::nullopt, msg);
        alert->addButton(localized("OK"), AlertActionStyle::Cancel);
        alert->show();
    });
}

std::shared_ptr<AlertController> MessageUtil::alertZipNameWithPassword(Delegate delegate, int64_t tag,
                                                                       const std::string& name) {
    auto alert = cancelOkAlert(std::nullopt, localized("Zip"), std::move(delegate), tag);
    // The style comes before any field access because it gives the alert its two fields: index 0
    // for the name, index 1 for the password.
    alert->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
    alert->textFieldAtIndex(0)->setPlaceholder("");
    alert->textFieldAtIndex(0)->setText(name);
    alert->textFieldAtIndex(1)->setPlaceholder(localized("Password"));
    alert->show();
    return alert;
}

std::shared_ptr<AlertController> MessageUtil::alertUserNameAndPassword(Delegate delegate, int64_t tag,
                                                                       const std::string& defaultUserName) {
    auto alert = cancelOkAlert(SoftUtil::title(), localized("Authentication"), std::move(delegate), tag);
    alert->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
    alert->textFieldAtIndex(0)->setPlaceholder(localized("Username"));
    alert->textFieldAtIndex(0)->setText(defaultUserName);
    alert->textFieldAtIndex(1)->setPlaceholder(localized("Password"));
    alert->show();
    return alert;
}

std::shared_ptr<AlertController> MessageUtil::alertWithTextWithTag(int64_t tag, int64_t textFieldTag,
                                                                   const std::optional<std::string>& titleKey,
                                                                   const std::optional<std::string>& messageKey,
                                                                   Delegate delegate, const std::string& placeholder,
                                                                   const std::string& defaultValue,
                                                                   int64_t keyboardType) {
    // A key that is not given stays nullopt, which is different from an empty title or message.
    std::optional<std::string> title, message;
    if (titleKey) title = localized(*titleKey);
    if (messageKey) message = localized(*messageKey);
    auto alert = cancelOkAlert(title, message, std::move(delegate), tag);
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    auto field = alert->textFieldAtIndex(0);
    field->setTag(textFieldTag);
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setPlaceholder(placeholder);
    field->setAutocorrectionType(1);      // no autocorrection
    field->setAutocapitalizationType(1);  // capitalise words
    field->setKeyboardType(keyboardType);
    if (!defaultValue.empty()) field->setText(defaultValue);
    alert->show();
    // The focus is requested after show, since a field can take it only once it is on screen.
    field->becomeFirstResponder();
    return alert;
}

std::shared_ptr<AlertController> MessageUtil::alertWithTextWithTag(int64_t tag, int64_t textFieldTag,
                                                                   const std::optional<std::string>& titleKey,
                                                                   Delegate delegate, const std::string& placeholder) {
    // Passes no message and no default text, and leaves the keyboard type at its default of 0.
    return alertWithTextWithTag(tag, textFieldTag, titleKey, std::nullopt, std::move(delegate), placeholder, "");
}

// Unlike the other overloads of this name, it shows nothing and only reads an existing alert.
std::shared_ptr<TextField> MessageUtil::alertWithTextWithTag(const AlertController& alert) {
    return alert.textFieldAtIndex(0);
}

// Before 5.0 the field is searched by its tag and the index is ignored; from 5.0 on the index
// counts and the tag is ignored. Either way a missing field gives an empty string.
std::string MessageUtil::fieldValue(const AlertController& alert, size_t index, int64_t oldTag) {
    if (isSystemBefore("5.0")) {
        for (auto& f : alert.textFields())
            if (f->tag() == oldTag) return f->text();
        return {};
    }
    auto f = alert.textFieldAtIndex(index);
    return f ? f->text() : std::string();
}

std::string MessageUtil::alertUserNameValue(const AlertController& alert) {
    return fieldValue(alert, 0, alertUserNameTag());
}

std::string MessageUtil::alertPasswordValue(const AlertController& alert) {
    // The password is the second field, index 1, or tag 18888 + 1 = 18889 on the older systems.
    return fieldValue(alert, 1, alertPasswordTag());
}
