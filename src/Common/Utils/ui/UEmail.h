// UEmail.h — the mail composer of a screen: a prepared message to given recipients, or a
// selection of files (folders expanded to their files) as attachments, limited to 60 MiB in all.
// Without a mail account the system mail application is opened through a mailto link instead.
// Main thread only, except readAttachments (any thread: a screen reads the files in a job).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/controllers/ViewController.h"

class UEmail : public platform::mail::MailComposeDelegate, public std::enable_shared_from_this<UEmail> {
public:
    // The largest selection, in bytes: a selection of this size or more is refused.
    static constexpr uint64_t kMaxTotalSize = 62914560;

    // A mail object bound to `parentController`, which presents and closes the composer (not owned).
    static std::shared_ptr<UEmail> create(std::weak_ptr<platform::ui::ViewController> parentController);

    std::shared_ptr<platform::ui::ViewController> parentController() const { return parent_.lock(); }
    void setParentController(std::weak_ptr<platform::ui::ViewController> p) { parent_ = std::move(p); }
    bool isHtml() const { return isHtml_; }
    void setIsHtml(bool on) { isHtml_ = on; }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }

    // A selection measured and read for a composer.
    struct Attachments {
        uint64_t totalSize = 0;
        bool tooLarge = false;  // kMaxTotalSize or more: nothing was read
        std::string subject;
        std::vector<platform::mail::MailAttachment> files;
    };

    // A message to the recipients, or the mailto fallback (body and recipients not carried over).
    void emailMessage(const std::string& body, const std::string& subject);
    // The files as attachments, or the mailto fallback.
    void emailFile(const std::vector<std::string>& paths);
    // " " for no paths, else the file name of the first.
    static std::string getEmailSubject(const std::vector<std::string>& paths);
    // Refuses a selection of kMaxTotalSize bytes or more with the "EmailMaxFilesize" alert;
    // otherwise presents a composer with every file of the selection attached, a file of unknown
    // type as "application/octet-stream".
    void displayComposerSheet(const std::vector<std::string>& paths);
    // The same with the selection already read: the "EmailMaxFilesize" alert when it was too
    // large, else the composer.
    void displayComposerSheet(const Attachments& attachments);
    // Measures the selection and, when it is not too large, reads every file of it (folders
    // expanded), stopping early when `isCancelled` answers true. Any thread.
    static Attachments readAttachments(const std::vector<std::string>& paths,
                                       const std::function<bool()>& isCancelled = {});
    // Opens "mailto:?cc=&subject=%20&body=" with the shared application.
    void launchMailAppOnDevice();
    // The composer's report: closes it whatever the result.
    void mailComposeControllerDidFinish(platform::mail::MailComposeViewController& controller,
                                        platform::mail::MailComposeResult result,
                                        const std::optional<platform::Error>& error) override;

    // The size of the selection with folders counted in full. A selected link counts as what it
    // points to (that is what gets attached); links below a selected folder are not followed.
    static uint64_t totalSize(const std::vector<std::string>& paths);
    // The selection in its order, each folder (or link to one) replaced by the files below it
    // (sorted by path, ".DS_Store" and links left out).
    static std::vector<std::string> expandFiles(const std::vector<std::string>& paths);

private:
    std::weak_ptr<platform::ui::ViewController> parent_;
    bool isHtml_ = false;
    std::vector<std::string> recipients_;
};
