// ActivityViewController.h — the device's sharing screen: it lists the items handed to it (files,
// or pictures held in memory) and what the device can do with them here, and does the chosen
// activity for real:
//   - "Save to Files": copies each item into device/Files (under a free name, never replacing);
//   - "Mail": the mail composer with the items attached (only while the device can send mail);
//     Send puts the message into device/Outbox;
//   - "Copy": pictures onto the pasteboard as pictures, a text file as text (offered only when
//     every item is one of these);
//   - "Print": the print panel for one printable item (only while the device can print).
// Cancel closes it. The presenter hears once, through the completion handler, which activity ran
// and whether it completed; closing the screen any other way (a tap beside its popover on a
// tablet) counts as cancelled. The presenter shows it modally on a phone and in a popover on a
// tablet. Main thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/controllers/NavigationController.h"

namespace platform::activity {

// A file by its path, or a picture in memory with the name it is saved under.
struct ActivityItem {
    std::string path;
    Image picture;
    std::string name;  // the picture's name ("IMG_0001.JPG"); a file's is its own
    static ActivityItem file(std::string path);
    static ActivityItem image(Image picture, std::string name);
    bool isPicture() const { return path.empty(); }
    std::string displayName() const;
};

enum class ActivityType { SaveToFiles, Mail, CopyToPasteboard, Print };
// The row's title: "Save to Files", "Mail", "Copy", "Print".
std::string activityTitle(ActivityType type);

class ActivityViewController : public ui::NavigationController, public mail::MailComposeDelegate {
public:
    // Which activity ran (none: cancelled before choosing one) and whether it completed.
    using CompletionHandler = std::function<void(std::optional<ActivityType> activity, bool completed)>;

    static std::shared_ptr<ActivityViewController> create(std::vector<ActivityItem> items);
    // Where "Save to Files" puts the items: device/Files of the container.
    static std::filesystem::path filesFolder();

    const std::vector<ActivityItem>& activityItems() const { return items_; }
    // The activities offered for these items on this device, in the order shown.
    const std::vector<ActivityType>& activities() const { return activities_; }
    void setCompletionWithItemsHandler(CompletionHandler handler) { completion_ = std::move(handler); }

    // The user's choices: a row of the list, and the Cancel button.
    void perform(ActivityType type);
    void cancel();

    void mailComposeControllerDidFinish(mail::MailComposeViewController&, mail::MailComposeResult result,
                                        const std::optional<Error>& error) override;
    void viewDidDisappear(bool animated) override;
    std::string className() const override { return "ActivityViewController"; }

private:
    bool saveToFiles();
    bool copyToPasteboard();
    void composeMail();
    void print();
    // Closes the screen and tells the presenter once.
    void finish(std::optional<ActivityType> activity, bool completed);
    void report(std::optional<ActivityType> activity, bool completed);

    std::vector<ActivityItem> items_;
    std::vector<ActivityType> activities_;
    CompletionHandler completion_;
    bool reported_ = false;
    std::shared_ptr<mail::MailComposeViewController> composer_;
};

}  // namespace platform::activity
