// ViewerActions.h — the picture viewer's actions on the entry on screen: the action sheet (mail
// and sharing; for a picture also a contact's picture and print; sharing only while the page shows
// its picture) and delete after a confirmation, from the folder tree or from the device photo
// library, which asks the user itself. Neither sheet opens during a slide show.
//
// Delete is bound to the entry, not to an index: the entry on screen when the trash is tapped is
// the one deleted and unlisted, whatever the user pages to before answering, and a delete that
// fails (or that the user refuses in the library's own question) keeps the entry and says so. The
// person picker likewise gives its person the picture of the entry on screen when it opened, in one
// save; a failed save keeps the old picture and says so.
//
// The mail's export and a library deletion run as the screen's jobs; each puts the screen back as
// it ends, even once replaced or cancelled. The actions hold no screen: they ask their Screen for
// the entry on screen and present over it; the sheets and the picker reach them through a weak
// pointer tied to the screen's owner. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Utils/files/FileUtil.h"
#include "app/screens/ScreenJobs.h"
#include "media/ImageViewerItem.h"
#include "platform/contacts/PeoplePickerNavigationController.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/PopoverController.h"

class UEmail;

class ViewerActions : public platform::ui::AlertViewDelegate, public platform::contacts::PeoplePickerDelegate {
public:
    enum SheetTag : int64_t { kActionSheetTag = 2000, kDeleteSheetTag = 2002 };

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the actions: the sheets, the picker and the jobs' ends hold it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The screen the picker, the mail and the sharing screen show over.
        virtual std::shared_ptr<platform::ui::ViewController> presenter() = 0;
        // The screen's jobs: the mail's export and a library deletion run as them.
        virtual ScreenJobs& jobs() = 0;
        // The entry on screen (none in an empty list), whether it is a video, whether its page
        // shows its picture, and the file to print (none when it has none).
        virtual std::optional<ImageViewerItem> entryOnScreen() const = 0;
        // What the file of `entry` was when it came on screen (a picture's file, or a link to one):
        // all that its delete may remove.
        virtual FileUtil::ItemKind shownAs(const ImageViewerItem& entry) const {
            (void)entry;
            return FileUtil::ItemKind::File;
        }
        virtual bool isVideoOnScreen() const = 0;
        virtual bool showsPictureOnScreen() const = 0;
        virtual std::optional<std::string> fileOnScreen() const = 0;
        // Whether a slide show runs, and whether the list is the device photo library's.
        virtual bool isShowRunning() const = 0;
        virtual bool isDeviceLibrary() const = 0;
        // The toolbar's item of `tag`, which a sheet or the print panel points at.
        virtual std::shared_ptr<platform::ui::BarButtonItem> toolItem(int64_t tag) const = 0;
        virtual void showBars() = 0;
        // The busy overlay, and a failure the user is told of.
        virtual void showBusy(bool busy) = 0;
        virtual void showFailure(const std::string& text) = 0;
        // `entry` was deleted: it leaves the list.
        virtual void unlist(const ImageViewerItem& entry) = 0;
    };

    explicit ViewerActions(Screen& screen) : screen_(screen) {}
    ViewerActions(const ViewerActions&) = delete;
    ViewerActions& operator=(const ViewerActions&) = delete;

    // The action sheet (the toolbar's action item), and the delete confirmation (its trash).
    void showSheet();
    void confirmDelete();
    // Closes the sheet on screen as its Cancel would.
    void dismissSheet();
    // Stops the mail's export (the screen is leaving); a library deletion always ends its own way.
    void cancelMail();
    const std::shared_ptr<platform::ui::AlertController>& sheet() const { return sheet_; }
    const std::shared_ptr<UEmail>& email() const { return email_; }

    // ---- The sheets' and the picker's answers ----
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& sheet, int64_t index) override;
    void peoplePickerDidSelectPerson(platform::contacts::PeoplePickerNavigationController& picker,
                                     const platform::contacts::Contact& person) override;
    void peoplePickerDidCancel(platform::contacts::PeoplePickerNavigationController& picker) override;

private:
    // The actions live as long as the screen that owns them: one pointer reaches both.
    std::shared_ptr<ViewerActions> self();
    // Gives the person the picture read for them, or says why none was.
    void giveContactPicture(const platform::contacts::Contact& person, const platform::Image& picture);
    std::shared_ptr<platform::ui::AlertController> newSheet(int64_t tag, int64_t pointAt);
    void sendEmail();
    void printEntry();
    void shareEntry();
    void pickPerson();
    // Deletes `entry` and unlists it once it is gone.
    // `shownAs`: what the entry's file was shown as, all that may go.
    void deleteEntry(const ImageViewerItem& entry, FileUtil::ItemKind shownAs);
    // `why`: what kept a file from going, in the person's words ("" when there is nothing to say).
    void finishDelete(const ImageViewerItem& entry, bool deleted, const std::string& why = {});

    Screen& screen_;
    std::shared_ptr<platform::ui::AlertController> sheet_;
    std::optional<ImageViewerItem> pendingDelete_;                   // the entry the delete confirmation is about
    FileUtil::ItemKind pendingDeleteAs_ = FileUtil::ItemKind::File;  // what its file was shown as
    std::optional<ImageViewerItem> pendingContact_;                  // the entry the person picker is about
    std::shared_ptr<UEmail> email_;
    std::shared_ptr<platform::ui::PopoverController> activityPopover_;
    std::weak_ptr<ScreenJob> mailJob_;  // the mail's export, while it is the screen's job
};
