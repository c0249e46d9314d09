#include "media/ViewerActions.h"

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "media/ViewerToolbar.h"
#include "platform/contacts/ContactStore.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/photos/values/PhotoLibraryService.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "ViewerActions";
}  // namespace

std::shared_ptr<ViewerActions> ViewerActions::self() {
    auto owner = screen_.owner();
    return owner ? std::shared_ptr<ViewerActions>(owner, this) : nullptr;
}

void ViewerActions::dismissSheet() {
    if (sheet_ && sheet_->isVisible()) sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), true);
    sheet_.reset();
}

std::shared_ptr<ui::AlertController> ViewerActions::newSheet(int64_t tag, int64_t pointAt) {
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(tag);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    sheet->setSourceBarButtonItem(screen_.toolItem(pointAt));
    return sheet;
}

void ViewerActions::showSheet() {
    if (screen_.isShowRunning()) return;
    dismissSheet();
    auto sheet = newSheet(kActionSheetTag, ViewerToolbar::kActionTag);
    if (screen_.isVideoOnScreen()) {
        sheet->addButton(FileBundleLocalizedString("EmailVideo"));
    } else {
        sheet->addButton(FileBundleLocalizedString("EmailPhoto"));
        sheet->addButton(FileBundleLocalizedString("AssignToContact"));
        sheet->addButton(BasicLocalizedString("Print"));
    }
    if (screen_.showsPictureOnScreen()) sheet->addButton(FileBundleLocalizedString("Sharing"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet_ = sheet;
    sheet->show();
}

void ViewerActions::confirmDelete() {
    if (screen_.isShowRunning()) return;
    dismissSheet();
    pendingDelete_ = screen_.entryOnScreen();
    if (!pendingDelete_) return;
    pendingDeleteAs_ = screen_.shownAs(*pendingDelete_);
    auto sheet = newSheet(kDeleteSheetTag, ViewerToolbar::kTrashTag);
    sheet->addButton(FileBundleLocalizedString("OK"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet_ = sheet;
    sheet->show();
}

void ViewerActions::alertViewDidDismissWithButtonIndex(ui::AlertController& sheet, int64_t index) {
    if (index < 0 || index == sheet.cancelButtonIndex()) return;
    const std::string title = sheet.buttonTitleAtIndex(index);
    if (sheet.tag() == kActionSheetTag) {
        if (title == FileBundleLocalizedString("EmailPhoto") || title == FileBundleLocalizedString("EmailVideo"))
            sendEmail();
        else if (title == FileBundleLocalizedString("AssignToContact")) pickPerson();
        else if (title == FileBundleLocalizedString("Sharing")) shareEntry();
        else if (title == BasicLocalizedString("Print")) printEntry();
    } else if (sheet.tag() == kDeleteSheetTag && title == FileBundleLocalizedString("OK")) {
        auto entry = pendingDelete_;
        pendingDelete_.reset();
        if (entry) deleteEntry(*entry, pendingDeleteAs_);
    }
}

// ---- Mail ----

void ViewerActions::cancelMail() {
    // Only the mail's export: a library deletion waits for the user's answer and always ends.
    auto mail = mailJob_.lock();
    if (mail && mail == screen_.jobs().currentJob()) screen_.jobs().cancel();
    mailJob_.reset();
}

void ViewerActions::sendEmail() {
    auto entry = screen_.entryOnScreen();
    if (!entry) return;
    cancelMail();
    screen_.showBusy(true);
    std::weak_ptr<ViewerActions> weak = self();
    mailJob_ = screen_.jobs().start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen_.owner(),
        [weak, entry = *entry](ScreenJob& job) {
            std::vector<std::string> files;
            if (entry.asset) {
                // The scratch folder stays: the launch clean-up empties the temporary folder.
                const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
                files = platform::photos::PhotoLibraryService::shared()->exportAssets({*entry.asset}, folder, nullptr);
            } else {
                files = {entry.filepath};
            }
            const bool cancelled = job.isCancelled();
            job.postToMain([weak, files, cancelled] {
                auto s = weak.lock();
                if (!s) return;
                s->screen_.showBusy(false);
                if (cancelled || files.empty()) return;
                s->email_ = UEmail::create(s->screen_.presenter());
                s->email_->emailFile(files);
            });
        },
        "ImageViewScrollController.mail", false);
}

// ---- Print, share, contact ----

void ViewerActions::printEntry() {
    auto file = screen_.fileOnScreen();
    if (!file) return;
    UPrintUtil::printImage(*file, screen_.toolItem(ViewerToolbar::kActionTag));
}

// A library picture goes as the picture itself, a file as the file.
void ViewerActions::shareEntry() {
    auto entry = screen_.entryOnScreen();
    auto presenter = screen_.presenter();
    if (!entry || !presenter) return;
    platform::activity::ActivityItem item = platform::activity::ActivityItem::file(entry->filepath);
    if (entry->asset)
        item = platform::activity::ActivityItem::image(
            platform::photos::PhotoLibraryService::shared()->screenPicture(*entry->asset), entry->asset->filename);
    if (platform::Device::idiom() == platform::UserInterfaceIdiom::Pad &&
        !(activityPopover_ && activityPopover_->isPopoverVisible()))
        screen_.showBars();
    UShareUtil::shareItems(presenter, {std::move(item)}, activityPopover_);
}

void ViewerActions::pickPerson() {
    pendingContact_ = screen_.entryOnScreen();
    auto presenter = screen_.presenter();
    if (!pendingContact_ || !presenter) return;
    auto picker = platform::contacts::PeoplePickerNavigationController::create();
    picker->setPeoplePickerDelegate(std::weak_ptr<platform::contacts::PeoplePickerDelegate>(self()));
    picker->setDisplayedProperties({"phone", "email", "birthday"});
    presenter->presentViewController(picker, true);
}

void ViewerActions::peoplePickerDidSelectPerson(platform::contacts::PeoplePickerNavigationController& picker,
                                                const platform::contacts::Contact& person) {
    auto entry = pendingContact_;
    pendingContact_.reset();
    peoplePickerDidCancel(picker);
    if (!entry) return;
    // The picture is read on the screen's job: a file may take its decode's whole bound, and the
    // screen answers meanwhile.
    std::weak_ptr<ViewerActions> weak = self();
    screen_.jobs().start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen_.owner(),
        [weak, entry = *entry, person](ScreenJob& job) {
            // The file's own picture at the screen's size, not its cached preview: the cache holds
            // the grey placeholder for a picture that cannot be read, and that is no picture to give
            // a person.
            const platform::Image picture =
                entry.asset ? platform::photos::PhotoLibraryService::shared()->screenPicture(*entry.asset)
                            : ThumbnailCache::getScreenImageScaleImageFormPath(entry.filepath);
            if (job.isCancelled()) return;
            job.postToMain([weak, person, picture] {
                if (auto s = weak.lock()) s->giveContactPicture(person, picture);
            });
        },
        "ImageViewScrollController.contact", false);
}

void ViewerActions::giveContactPicture(const platform::contacts::Contact& person, const platform::Image& picture) {
    auto store = platform::contacts::ContactStore::shared();
    if (!picture) {
        // Nothing to give: the contact keeps the picture it has, and the person is told why.
        PZ_LOG(kLogClass, __func__, "no picture for {}", person.fullName());
        screen_.showFailure(FileBundleLocalizedString("PictureUnreadable"));
        return;
    }
    if (!store) return;
    // Set the new picture and save once: the old one is never dropped before the new one is
    // stored, so a failed save leaves the contact as it was.
    platform::Error error;
    if (!store->setImageData(person, picture.jpegData(1.0), &error)) {
        PZ_LOG(kLogClass, __func__, "{}: {}", person.fullName(), error.localizedDescription());
        std::string text = FileBundleLocalizedString("ContactNotSaved");
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, person.fullName());
        screen_.showFailure(text);
    }
}

void ViewerActions::peoplePickerDidCancel(platform::contacts::PeoplePickerNavigationController&) {
    if (auto presenter = screen_.presenter()) presenter->dismissViewController(true);
}

// ---- Delete ----

void ViewerActions::deleteEntry(const ImageViewerItem& entry, FileUtil::ItemKind shownAs) {
    if (!entry.asset) {
        // What the page shows is a picture: its file goes only while it is one (a link the folder
        // listed, only as the link). A folder or a link another program put in its place is left,
        // and named.
        platform::Error why;
        const bool deleted = FileManagerUtil::removeShownPath(entry.filepath, shownAs, &why) &&
                             !platform::FileStatus::exists(entry.filepath);
        finishDelete(entry, deleted, why.domain == FileUtil::kNotAsShownDomain ? why.localizedDescription() : "");
        return;
    }
    if (!screen_.isDeviceLibrary()) return;
    // A program without the photo library says so; nothing is asked, nothing deleted.
    if (!platform::photos::PhotoLibraryService::shared()->isAvailable())
        return screen_.showFailure(platform::photos::PhotoLibraryService::kNotAvailable);
    // The library asks the user itself and waits for the answer: that wait happens on a thread of
    // its own, so that the screen keeps answering (the question is an alert on it).
    screen_.showBusy(true);
    std::weak_ptr<ViewerActions> weak = self();
    screen_.jobs().start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen_.owner(),
        [weak, entry](ScreenJob& job) {
            const bool deleted = platform::photos::PhotoLibraryService::shared()->deleteAssets({*entry.asset});
            job.postToMain([weak, entry, deleted] {
                auto s = weak.lock();
                if (!s) return;
                s->screen_.showBusy(false);
                s->finishDelete(entry, deleted);
            });
        },
        "ImageViewScrollController.delete", false);
}

void ViewerActions::finishDelete(const ImageViewerItem& entry, bool deleted, const std::string& why) {
    const std::string name = entry.asset ? entry.asset->filename : PathText::itemName(entry.filepath);
    PZ_LOG(kLogClass, "deleteCurrentItem", "{} deleted={}", name, deleted);
    if (!deleted) {
        std::string text = FileBundleLocalizedString(why.empty() ? "DeleteFailed" : "DeleteFailedBecause");
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, name);
        if (auto at = text.find("%@"); at != std::string::npos && !why.empty()) text.replace(at, 2, why);
        screen_.showFailure(text);
        return;
    }
    screen_.unlist(entry);
}
