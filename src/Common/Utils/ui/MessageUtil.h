// MessageUtil.h — the system's alerts in one call: plain messages, questions with "Cancel" and
// "OK", and alerts that ask for a text, a user name or a password. The answer reaches the
// delegate, which tells the questions apart by the alert's tag.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/TextField.h"

class MessageUtil {
public:
    MessageUtil() = delete;

    using Delegate = std::weak_ptr<platform::ui::AlertViewDelegate>;

    // Titled with the application's display name, one "OK" button. Queued on the main thread
    // (from any thread, the main one too); shown after the caller has returned.
    static void alertMsg(const std::string& msg);
    // The same, asked by the screen whose view is `source`: while that view lies in a window
    // overlay (the lock screen), the alert shows in front of the overlay instead of behind it.
    static void alertMsg(const std::string& msg, std::weak_ptr<platform::ui::View> source);
    // A question titled `text`: empty message, "Cancel" then "OK", the tag. Queued like alertMsg.
    static void alertMsg(const std::string& text, Delegate delegate, int64_t tag);
    // How to allow photo access in the device's settings; queued like alertMsg.
    static void alertMsgForPhotoLibrary();
    // Name and password of a new archive: message "Zip", the name in the first field, the second
    // (secure) field with the "Password" placeholder.
    static std::shared_ptr<platform::ui::AlertController> alertZipNameWithPassword(Delegate delegate, int64_t tag,
                                                                                   const std::string& name);
    // User name and password: titled with the display name, message "Authentication".
    static std::shared_ptr<platform::ui::AlertController> alertUserNameAndPassword(
        Delegate delegate, int64_t tag, const std::string& defaultUserName = {});
    // One text: title and message keys localized (none given, none shown), the field tagged,
    // with a clear button while editing, the placeholder as given, no autocorrection, words
    // capitalised, the keyboard type, the default value when not empty; the field takes the focus.
    static std::shared_ptr<platform::ui::AlertController> alertWithTextWithTag(
        int64_t tag, int64_t textFieldTag, const std::optional<std::string>& titleKey,
        const std::optional<std::string>& messageKey, Delegate delegate, const std::string& placeholder,
        const std::string& defaultValue, int64_t keyboardType = 0);
    static std::shared_ptr<platform::ui::AlertController> alertWithTextWithTag(
        int64_t tag, int64_t textFieldTag, const std::optional<std::string>& titleKey, Delegate delegate,
        const std::string& placeholder);
    // The first text field of an alert (none when it has none).
    static std::shared_ptr<platform::ui::TextField> alertWithTextWithTag(const platform::ui::AlertController& alert);

    // Tags of the user-name and password fields on systems before 5.0.
    static int64_t alertUserNameTag() { return 18888; }
    static int64_t alertPasswordTag() { return alertUserNameTag() + 1; }
    // The text of the first / second field; "" when there is none.
    static std::string alertUserNameValue(const platform::ui::AlertController& alert);
    static std::string alertPasswordValue(const platform::ui::AlertController& alert);

private:
    static std::string localized(const std::string& key);
    // Whether the device's system version is below `version` (compared numerically by parts).
    static bool isSystemBefore(const std::string& version);
    static std::shared_ptr<platform::ui::AlertController> cancelOkAlert(std::optional<std::string> title,
                                                                        std::optional<std::string> message,
                                                                        Delegate delegate, int64_t tag);
    static std::string fieldValue(const platform::ui::AlertController& alert, size_t index, int64_t oldTag);
};
