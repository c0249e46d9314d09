// The viewer's actions on the entry on screen: the action sheet (mail, contact picture, print,
// share) and delete, from the photo library or the folder tree.
//
// Delete is bound to the entry, not to an index: the entry on screen when the trash is tapped is
// the one deleted and unlisted, whatever the user pages to before answering, and a delete that
// fails (or that the user refuses in the library's own question) keeps the entry and says so.
#include <sys/stat.h>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "media/ImageViewScrollController.h"
#include "media/MainThreadRelease.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "ImageViewScrollController";
}  // namespace

// Closes the sheet still open, if there is one, before another is put up. It is dismissed with its
// cancel button's index, which alertViewDidDismissWithButtonIndex turns away at its first check,
// so closing a sheet this way can never run one of its actions.
void ImageViewScrollController::dismissActionSheet() {
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), true);
    actionSheet_.reset();
}

// Builds the sheet afresh at each tap, because its buttons depend on the entry: a video gets only
// mail, while a picture also gets contact and print. Does nothing while a slide show runs, since
// the show changes the entry by itself.
void ImageViewScrollController::actionSelect() {
    if (isAutoPlay()) return;
    dismissActionSheet();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kActionSheetTag);
    // The screen owns the sheet through actionSheet_, so the sheet refers back weakly; a strong
    // reference would make the two keep each other alive.
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    const bool video = isVideo(currentIndex());
    if (video) {
        sheet->addButton(FileBundleLocalizedString("EmailVideo"));
    } else {
        sheet->addButton(FileBundleLocalizedString("EmailPhoto"));
        sheet->addButton(FileBundleLocalizedString("AssignToContact"));
        sheet->addButton(BasicLocalizedString("Print"));
    }
    // Sharing is offered only once the page on screen holds its picture; a page still waiting for
    // the loader gets a sheet without it.
    if (auto page = getCurrentScrollView(); page && page->hasPicture())
        sheet->addButton(FileBundleLocalizedString("Sharing"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceBarButtonItem(tools_.item(kActionTag));
    actionSheet_ = sheet;
    sheet->show();
}

// Only asks the question. The entry is copied into pendingDelete_ here, and the deletion starts
// from alertViewDidDismissWithButtonIndex when OK is tapped.
void ImageViewScrollController::deletePhoto() {
    if (isAutoPlay()) return;
    dismissActionSheet();
    pendingDelete_ = getCurrentItem();
    if (!pendingDelete_) return;
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kDeleteSheetTag);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    sheet->addButton(FileBundleLocalizedString("OK"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceBarButtonItem(tools_.item(kTrashTag));
    actionSheet_ = sheet;
    sheet->show();
}

// Answers for both sheets, told apart by their tag. Buttons are matched by title and not by
// position, because the position varies: Sharing is the second button for a video but the fourth
// for a picture. The titles compared must therefore come from the same string keys that
// actionSelect and deletePhoto used. A negative index or the cancel button ends here without any
// action.
void ImageViewScrollController::alertViewDidDismissWithButtonIndex(ui::AlertController& sheet, int64_t index) {
    if (index < 0 || index == sheet.cancelButtonIndex()) return;
    const std::string title = sheet.buttonTitleAtIndex(index);
    if (sheet.tag() == kActionSheetTag) {
        if (title == FileBundleLocalizedString("EmailPhoto") || title == FileBundleLocalizedString("EmailVideo"))
            sendEmail();
        else if (title == FileBundleLocalizedString("AssignToContact")) showPeoplePickerController();
        else if (title == FileBundleLocalizedString("Sharing")) shareImage();
        else if (title == BasicLocalizedString("Print")) printCurrent();
    } else if (sheet.tag() == kDeleteSheetTag && title == FileBundleLocalizedString("OK")) {
        // The entry is taken out and the member cleared before the delete starts, so one tap on
        // the trash leads to one deletion at most.
        auto entry = pendingDelete_;
        pendingDelete_.reset();
        if (entry) deleteItem(*entry);
    }
}

// ---- Mail ----

void ImageViewScrollController::cancelActionThread() {
    // Only the mail's export: a library deletion waits for the user's answer and always ends.
    auto mail = mailJob_.lock();
    // jobs_ also runs the library deletion, so the mail job is cancelled only while it is still
    // the current one. Without the comparison, a mail started earlier and since followed by a
    // delete would get that delete cancelled instead. mailJob_ is weak and locks to null once its
    // job is gone.
    if (mail && mail == jobs_.currentJob()) jobs_.cancel();
    mailJob_.reset();
}

// Exports a library item to a file first, then opens the mail composer; a listed file is attached
// from where it is. The entry is copied into the job, so paging during the export does not change
// what is sent. An earlier export is cancelled first.
void ImageViewScrollController::sendEmail() {
    auto entry = getCurrentItem();
    if (!entry) return;
    cancelActionThread();
    BaseUIViewController::startAnimating();
    currentOffset_ = 0;
    totalBytes_ = entry->asset ? entry->asset->fileSize : 0;
    std::weak_ptr<ImageViewScrollController> weak = self();
    mailJob_ = jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, entry = *entry](ScreenJob& job) {
            std::vector<std::string> files;
            if (entry.asset) {
                // The scratch folder stays: the launch clean-up empties the temporary folder.
                const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
                files = UPickPhotoUtil::exportAssetsFromLibrary({*entry.asset}, folder, nullptr);
            } else {
                files = {entry.filepath};
            }
            const bool cancelled = job.isCancelled();
            // Back on the main thread, the busy overlay is taken down before the checks, because a
            // cancelled or empty export has to undo startAnimating too. Only then is the composer
            // left out. The weak reference lets the screen close during the export, and the result
            // is then dropped.
            job.postToMain([weak, files, cancelled] {
                auto s = weak.lock();
                if (!s) return;
                s->BaseUIViewController::stopAnimating();
                if (cancelled || files.empty()) return;
                s->email_ = UEmail::create(std::weak_ptr<ui::ViewController>(s));
                s->email_->emailFile(files);
            });
        },
        "ImageViewScrollController.mail", false);
}

// ---- Print, share, contact ----

void ImageViewScrollController::printCurrent() {
    // For a library item this is the path the library keeps. If that path is empty there is no URL
    // and nothing is printed.
    auto url = getItemURL(currentIndex());
    if (!url) return;
    UPrintUtil::printImage(*url, tools_.item(kActionTag));
}

// A library picture goes as the picture itself, a file as the file.
void ImageViewScrollController::shareImage() {
    auto entry = getCurrentItem();
    if (!entry) return;
    // The file form is only the starting value; for a library item, whose picture is read through
    // CreateImageByIndex, the next step replaces it.
    platform::activity::ActivityItem item = platform::activity::ActivityItem::file(entry->filepath);
    if (entry->asset)
        item = platform::activity::ActivityItem::image(CreateImageByIndex(currentIndex()), entry->asset->filename);
    if (platform::Device::idiom() == platform::UserInterfaceIdiom::Pad &&
        !(activityPopover_ && activityPopover_->isPopoverVisible()))
        bars_.setHidden(false);
    UShareUtil::shareItems(self(), {std::move(item)}, activityPopover_);
}

// Remembers the entry for the picker's later answer. A cancelled picker leaves pendingContact_
// set, which does no harm because the next opening overwrites it.
void ImageViewScrollController::showPeoplePickerController() {
    pendingContact_ = getCurrentItem();
    if (!pendingContact_) return;
    auto picker = platform::contacts::PeoplePickerNavigationController::create();
    picker->setPeoplePickerDelegate(std::weak_ptr<platform::contacts::PeoplePickerDelegate>(self()));
    picker->setDisplayedProperties({"phone", "email", "birthday"});
    presentViewController(picker, true);
}

// Reads the picture at full-screen size, from the library or from the file's cached preview, and
// stores it as the contact's image. Whatever the outcome, it ends through peoplePickerDidCancel,
// which closes the picker.
void ImageViewScrollController::peoplePickerDidSelectPerson(
    platform::contacts::PeoplePickerNavigationController& picker, const platform::contacts::Contact& person) {
    auto entry = pendingContact_;
    pendingContact_.reset();
    platform::Image picture;
    if (entry && entry->asset) picture = UPickPhotoUtil::CreateFullScreenFromALAsset(*entry->asset);
    else if (entry) picture = ThumbnailCache::getFullScreenImage(entry->filepath);
    auto store = platform::contacts::ContactStore::shared();
    if (picture && store) {
        // Set the new picture and save once: the old one is never dropped before the new one is
        // stored, so a failed save leaves the contact as it was.
        platform::Error error;
        if (!store->setImageData(person.identifier, picture.jpegData(1.0), &error)) {
            PZ_LOG(kLogClass, __func__, "{}: {}", person.fullName(), error.localizedDescription());
            std::string text = FileBundleLocalizedString("ContactNotSaved");
            // The localized text marks the place of the name with the two characters %@; a
            // translation without them is shown unchanged.
            if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, person.fullName());
            showFailedMessage(text);
        }
    }
    peoplePickerDidCancel(picker);
}

void ImageViewScrollController::peoplePickerDidCancel(platform::contacts::PeoplePickerNavigationController&) {
    dismissViewController(true);
}

// ---- Delete ----

void ImageViewScrollController::deleteItem(const ImageViewerItem& entry) {
    if (!entry.asset) {
        // Success is judged by whether the path still exists afterwards, so a file that was
        // already gone counts as deleted and leaves the list as well.
        FileManagerUtil::removePath(entry.filepath);
        finishDelete(entry, !platform::FileStatus::exists(entry.filepath));
        return;
    }
    // A library item in a viewer not set up with setIsSystem(true) is left untouched, without a
    // message.
    if (!isSystem()) return;
    // The library asks the user itself and waits for the answer: that wait happens on a thread of
    // its own, so that the screen keeps answering (the question is an alert on it).
    BaseUIViewController::startAnimating();
    std::weak_ptr<ImageViewScrollController> weak = self();
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, entry](ScreenJob& job) {
            const bool deleted = UPickPhotoUtil::deleteAssets({*entry.asset});
            // If the screen has closed in the meantime, the deletion stands and only its follow-up
            // is skipped, as there is no list left to correct.
            job.postToMain([weak, entry, deleted] {
                auto s = weak.lock();
                if (!s) return;
                s->BaseUIViewController::stopAnimating();
                s->finishDelete(entry, deleted);
            });
        },
        "ImageViewScrollController.delete", false);
}

// Common end of both kinds of delete, on the main thread. The list changes only after a confirmed
// deletion; a failure shows the name and keeps the entry and its page.
void ImageViewScrollController::finishDelete(const ImageViewerItem& entry, bool deleted) {
    const std::string name =
        entry.asset ? UPickPhotoUtil::getALAssetName(*entry.asset) : UPickPhotoUtil::getALAssetName(entry.filepath);
    PZ_LOG(kLogClass, "deleteCurrentItem", "{} deleted={}", name, deleted);
    if (!deleted) {
        std::string text = FileBundleLocalizedString("DeleteFailed");
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, name);
        showFailedMessage(text);
        return;
    }
    deleteAfterScroll(entry);
}

// Takes the entry out of the list, renumbers the pages and moves to the entry to show next. The
// entry is searched for again, since the list or the page may have changed while the question was
// open; if it is no longer listed, nothing moves.
void ImageViewScrollController::deleteAfterScroll(const ImageViewerItem& entry) {
    uint64_t a = 0;
    size_t remaining = 0;
    {
        // The lock covers the search, the removal and the count together, as other threads read
        // the list. The steps below work from the copies a and remaining.
        platform::MutexLock lock(itemsMutex_);
        auto it = std::find_if(elcAssets_.begin(), elcAssets_.end(),
                               [&](const ImageViewerItem& e) { return e.isSameEntry(entry); });
        if (it == elcAssets_.end()) return;
        a = uint64_t(it - elcAssets_.begin());
        elcAssets_.erase(it);
        remaining = elcAssets_.size();
    }
    // Must come before the clamp below, where remaining - 1 would wrap around for an empty list.
    if (remaining == 0) {
        bars_.showNavigationBar();
        auto nav = navigationController();
        if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == this)
            nav->popViewController(false);
        else dismissViewController(false);  // the root of its own presentation closes it
        return;
    }
    const uint64_t cur = currentIndex();
    // Keeps the same entry on screen when an earlier one goes: with five entries, deleting 1 while
    // 3 is shown gives 2. Deleting the shown entry 3 keeps 3, now its successor. Deleting the
    // shown last entry 4 leaves four entries, so 4 is clamped to 3.
    uint64_t next = a < cur ? cur - 1 : cur;
    if (next >= remaining) next = remaining - 1;
    for (auto& page : imageViews_) {
        if (!page) continue;
        const uint64_t i = page->imageIndex();
        // Pages follow their entries to the new numbers. With pages on 2, 3 and 4 and entry 3
        // deleted, page 2 stays, page 3 is emptied and page 4 becomes 3 with its picture kept.
        if (i == a) {
            page->setImageIndex(kNoImageIndex);
            page->clearPicture();
        } else if (i != kNoImageIndex && i > a) {
            page->setImageIndex(i - 1);
        }
    }
    if (scrollView_) scrollView_->setContentSize(contentSizeForPagingScrollView());
    // The number alone would not show the change, as next can equal the old index while naming
    // another entry.
    currentIndex_ = kNoImageIndex;  // every page is placed anew
    loadInScroll(next);
    scrollViewToPageIndex(next);
    // Needed even when the index is unchanged, because the count in the title has dropped: "3 of
    // 10" becomes "3 of 9".
    setToolItemEnalbed();
}
