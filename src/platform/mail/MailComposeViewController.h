// MailComposeViewController.h — the mail composer: recipients, subject, body and attachments
// under a bar with "Cancel" and "Send"; the To field and the body take what the user types.
// Sending writes the message as an .eml file (MIME, the attachments as base64 parts) into
// device/Outbox of the container; whether the device can send at all is a setting of this
// stand-in. Main thread only (the can-send setting is thread-safe).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/ui/controllers/NavigationController.h"

namespace platform::mail {

class MailComposeViewController;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    // The user finished with the composer; the delegate closes it.
    virtual void mailComposeControllerDidFinish(MailComposeViewController&, MailComposeResult result,
                                                const std::optional<Error>& error) = 0;
};

struct MailAttachment {
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

class MailComposeViewController : public ui::NavigationController {
public:
    static std::shared_ptr<MailComposeViewController> create();

    // Whether the device has a mail account (true unless set).
    static bool canSendMail();
    static void setCanSendMail(bool can);
    // Where sent mail goes: device/Outbox of the open container.
    static std::filesystem::path outbox();

    void setMailComposeDelegate(std::weak_ptr<MailComposeDelegate> d) { delegate_ = std::move(d); }
    void setToRecipients(std::vector<std::string> to) { to_ = std::move(to); }
    const std::vector<std::string>& toRecipients() const { return to_; }
    void setCcRecipients(std::vector<std::string> cc) { cc_ = std::move(cc); }
    const std::vector<std::string>& ccRecipients() const { return cc_; }
    void setSubject(std::string subject);
    const std::string& subject() const { return subject_; }
    void setMessageBody(std::string body, bool isHTML);
    const std::string& messageBody() const { return body_; }
    bool isHTML() const { return isHTML_; }
    void addAttachmentData(std::vector<uint8_t> data, std::string mimeType, std::string fileName);
    const std::vector<MailAttachment>& attachments() const { return attachments_; }

    // The message as MIME text: headers, then a body part and one base64 part per attachment.
    std::string composeMIME() const;

    // The user's buttons. Send writes the .eml file and reports Sent (Failed with an error when it
    // cannot be written); answers the file written.
    std::optional<std::filesystem::path> send();
    void cancel();
    void saveDraft();

    // What the user typed into the To field and the body becomes the message's (the form calls it
    // as the user types).
    void takeTypedText();

private:
    void finish(MailComposeResult result, const std::optional<Error>& error);
    void refresh();

    std::weak_ptr<MailComposeDelegate> delegate_;
    std::vector<std::string> to_;
    std::vector<std::string> cc_;
    std::string subject_;
    std::string body_;
    bool isHTML_ = false;
    std::vector<MailAttachment> attachments_;
    std::shared_ptr<ui::ViewController> form_;
};

}  // namespace platform::mail
