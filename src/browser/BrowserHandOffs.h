// BrowserHandOffs.h — what a browser screen hands to the world outside its folder tree, and what it
// takes in from there. Out: the selection by mail (measured first, refused at the mail's size
// limit, its attachments read as a job), one file to another application (Open-in), the selection's
// files to the device's sharing screen (save to files, mail, copy, print), and the selection's
// pictures and videos to the photo library (a folder's files below it, by the export extensions).
// In: a camera result or a picked library item stored in the listed folder under a free name,
// library items copied into it as a job, and the files other applications left in Documents/Inbox.
//
// It holds no screen: it runs its long work as the screen's jobs and tells the screen what changed
// through its Screen; what the screen's subclasses decide (how library items are written, what an
// album screen does when an import ends) stays theirs through it. Main thread only, except the job
// bodies (on the screen's worker), which read nothing of the screen: what they need of it (the
// listed folder, the selection) is taken on the main thread before they start.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/CollaboratorJob.h"
#include "platform/photos/values/Asset.h"

class IActionProgress;
class UEmail;
namespace platform {
class Image;
}
namespace platform::photos {
enum class ImagePickerSourceType;
struct ImagePickerInfo;
class ImagePickerController;
class ImagePickerDelegate;
}  // namespace platform::photos
namespace platform::ui {
class BarButtonItem;
class DocumentInteractionController;
class PopoverController;
class TableViewCell;
class ViewController;
}  // namespace platform::ui

class BrowserHandOffs {
public:
    // What a hand-off's body asks of the job it runs in (on the screen's worker).
    using Job = CollaboratorJob;

    // What the hand-offs ask of the screen they serve, besides the listed folder, the selection
    // and its jobs. Main thread, except where it says "job".
    class Screen : public CollaboratorScreen {
    public:
        // The selection was handed over: it empties and edit mode ends.
        virtual void selectionHandedOver() = 0;

        // The screen that presents what a hand-off shows (the mail composer, the sharing screen,
        // the picker), and the bar item an Open-in menu without a row points at.
        virtual std::shared_ptr<platform::ui::ViewController> presenter() = 0;
        virtual std::shared_ptr<platform::ui::BarButtonItem> openInAnchor() = 0;
        // Presents `vc` modally; closes what the screen presents, if anything.
        virtual void present(const std::shared_ptr<platform::ui::ViewController>& vc) = 0;
        virtual void dismissPresented() = 0;
        // The hand-offs as long as the screen lives: what answers later (the picker) reaches them
        // through this, and reaches nothing once the screen is gone.
        virtual std::weak_ptr<BrowserHandOffs> tied() = 0;

        // Job or main: the overlay's title and progress total, and the screen as a progress
        // receiver for as long as the returned pointer lives.
        virtual void showJobTitle(const std::string& title) = 0;
        virtual void setProgressTotal(uint64_t total) = 0;
        virtual std::shared_ptr<IActionProgress> progress() = 0;
        // The overlay goes.
        virtual void stopBusy() = 0;
        virtual void showMessage(const std::string& text) = 0;
        virtual void showFailure(const std::string& text) = 0;
        // The listing: the row to show next, items added (patching the hits of a search), and
        // a fresh look at the folder (searching again when the bar holds text).
        virtual void scrollTo(const std::string& path) = 0;
        virtual void itemsAdded(const std::vector<std::string>& added) = 0;
        virtual void searchOrReload() = 0;

        // What the screen decides. Job: writes library `assets` into `folder` (the listed folder,
        // taken on the main thread when the import began) and answers the paths written. Main:
        // whether the screen lists what an import adds (a destination picker does not); an import
        // or an export to the library ended.
        virtual std::vector<std::string> copyFromLibrary(const std::vector<platform::photos::Asset>& assets,
                                                         const std::string& folder) = 0;
        virtual bool listsImports() const = 0;
        virtual void importEnded() = 0;
    };

    explicit BrowserHandOffs(Screen& screen) : screen_(screen) {}
    ~BrowserHandOffs();
    BrowserHandOffs(const BrowserHandOffs&) = delete;
    BrowserHandOffs& operator=(const BrowserHandOffs&) = delete;

    // The extensions the photo library takes (lower-case; 13 entries).
    static const std::set<std::string>& exportExtensions();
    // Whether the device has a camera (the "Camera" row and button).
    static bool isCameraAvailable();

    // ---- Out ----
    // "Email": the selection's size is measured as a job and the composer opens with the
    // attachments, or the "EmailMaxFilesize" alert says why not; a device that cannot send mail
    // opens its mail application instead.
    void mailSelection();
    // "Open In...": exactly one item selected, an existing file.
    bool canOpenIn() const;
    // The Open-in menu for the file `path`, pointing at `cell` (none: at the screen's anchor).
    void openIn(const std::shared_ptr<platform::ui::TableViewCell>& cell, const std::string& path);
    // "Sharing": a selection without folders; the selection's files go to the sharing screen.
    bool canShare() const;
    void shareSelection();
    // "ImportToPhotoLibrary": every path a file of the export extensions, none a folder.
    static bool canExportToLibrary(const std::vector<std::string>& paths);
    // The selection to the photo library (into `album` when given) as a job; the selection is
    // handed over when it ends.
    void exportSelection(const std::optional<platform::photos::AssetCollection>& album);

    // ---- In ----
    // The picture picker on the camera or the photo library, when that source is available.
    void pick(platform::photos::ImagePickerSourceType source);
    // The picker's answers: a library item is imported by importFromLibrary, a camera result
    // stored by a job in the folder listed when the answer came.
    void pickerFinished(const platform::photos::ImagePickerInfo& info);
    void pickerCancelled();
    // The import of library `assets` into the listed folder, as a job: the folder is the one
    // listed now, whatever the screen lists by the time the job writes.
    void importFromLibrary(const std::vector<platform::photos::Asset>& assets);
    // Files handed over by another application: every item of Documents/Inbox moves to
    // Documents/Imported under a free name there.
    void takeInbox();
    // A recorded video (file URL) stored in `folder` as "video.<ext>" ("video 2.<ext>", ...; ext
    // "MOV" when missing or longer than 4); "" when nothing was stored. Any thread.
    static std::string saveVideo(const std::string& url, const std::string& folder);
    // A picture as JPEG (quality 1.0) under a free "Picture.jpg" name in `folder`; "" when nothing
    // was stored. Any thread.
    static std::string savePicture(const platform::Image& image, const std::string& folder);

    // The last Open-in menu shown.
    const std::shared_ptr<platform::ui::DocumentInteractionController>& openInMenu() const { return openInMenu_; }

private:
    void mailJob(Job& job, const std::vector<std::string>& items);
    void storePickerResult(Job& job, const platform::photos::ImagePickerInfo& info, const std::string& folder);
    void importJob(Job& job, const std::vector<platform::photos::Asset>& assets, const std::string& folder,
                   bool listed);
    void exportJob(Job& job, const std::vector<std::string>& items,
                   const std::optional<platform::photos::AssetCollection>& album);
    void showImportFailed(size_t failed, size_t total);

    Screen& screen_;
    std::shared_ptr<UEmail> email_;  // the composer of the last mail
    std::shared_ptr<platform::ui::DocumentInteractionController> openInMenu_;
    std::shared_ptr<platform::ui::PopoverController> sharePopover_;
    std::shared_ptr<platform::photos::ImagePickerDelegate> pickerAnswer_;
    std::shared_ptr<platform::photos::ImagePickerController> picker_;
};
