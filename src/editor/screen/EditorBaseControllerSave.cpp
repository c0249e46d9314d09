// The editor screen: closing, saving through its saver, renaming, the online save's job and the
// alerts' answers.
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "editor/screen/EditorBaseController.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/WeakSelf.h"

namespace ui = platform::ui;

void EditorBaseController::showAlert(const std::string& message) {
    // The view is asked for only once it is loaded, since asking earlier would itself load it.
    // Otherwise the alert gets an empty reference.
    MessageUtil::alertMsg(message, isViewLoaded() ? std::weak_ptr<ui::View>(view()) : std::weak_ptr<ui::View>());
}

EditorDocumentSaver::Document EditorBaseController::SaverScreen::document() {
    const auto& s = screen_;
    const bool renamed = !s.fileName2_.empty();
    return {s.filePath_,
            s.fileNameCommon(),
            s.folderPathCommon(),
            s.isAddFile_,
            renamed,
            renamed ? s.fileName2_ : FileUtil::getFileNameNoExtension(s.filePath_),
            renamed ? s.fileExtension2_ : FileUtil::getFileExtension(s.filePath_)};
}

// Makes the new path the document's own and ends both the pending rename and the state of a new
// file. Left in place, the old names would make the next save look like another rename. The title
// is set last, from the finished state.
void EditorBaseController::SaverScreen::documentMoved(const std::string& path) {
    auto& s = screen_;
    s.filePath_ = path;
    s.isAddFile_ = false;
    s.fileName2_.clear();
    s.fileExtension2_.clear();
    s.setNavigationTitle();
}

// ---- Closing ----

void EditorBaseController::cancelAct() {
    if (textView_) textView_->resignFirstResponder();
    // The screen stays open while the question is shown; the answer arrives in
    // alertViewDidDismissWithButtonIndex under this tag.
    if (saver_.hasUnsavedChanges()) {
        MessageUtil::alertMsg(
            BasicLocalizedString("Would you like to save your changes?"),
            std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<EditorBaseController>(shared_from_this())),
            kSaveChangesTag);
        return;
    }
    // Without loaded text there is no reading position worth keeping.
    if (isTextLoaded_) readingPosition_.saveLastOpenBookMark();
    cancelCurrent();
}

void EditorBaseController::cancelCurrent() {
    auto weak = platform::weakSelf(this);
    // The closing is posted to the main run loop because the online save calls this from its own
    // thread. It also lets the current handler finish first, and a screen that is gone by then is
    // simply skipped.
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->myDismissModalViewControllerAnimated(true);
    });
}

// ---- Saving ----

void EditorBaseController::saveAndClose() {
    // The position is stored first, because a successful save goes on to close the screen.
    readingPosition_.saveLastOpenBookMark();
    saveToFile();
}

void EditorBaseController::saveToFile() {
    if (!textView_ || !isTextLoaded_) {
        // Nothing was read: saving would put an empty text over the file.
        showAlert(BasicLocalizedString("FileNotReadAsText"));
        return;
    }
    if (isOnline_) {
        textView_->resignFirstResponder();
        auto weak = platform::weakSelf(this);
        startThread([weak](ScreenJob& job) {
            // Held strongly for the whole job, so the screen can't vanish halfway through the
            // save. If it is already gone, nothing is done.
            auto self = weak.lock();
            if (!self) return;
            self->saveToFileByOnline(job);
            platform::releaseOnMain(self);  // a screen is destroyed on the main thread
        });
        return;
    }
    // A failed write keeps the screen open with the text (the user was told).
    if (saver_.save()) cancelCurrent();
}

void EditorBaseController::saveToFileByOnline(ScreenJob& job) {
    EditorDocumentSaver::Handover handover;
    // Text and names belong to the main thread, so they are copied there. The block fills handover
    // by reference and the code below reads it, so this call has to wait for the block to finish.
    scheduleOnMain(
        [&](EditorBaseController& s) {
            handover.path = s.filePath_;
            handover.name = s.fileNameCommon();
            // Taken from the path, which a pending rename doesn't change, so this stays the name
            // the file has now.
            handover.oldName = FileUtil::getFileName(s.filePath_);
            handover.folder = s.folderPathCommon();
            handover.text = s.textView_->string();
            handover.isNew = s.isAddFile_;
            handover.object = s.currentObject_;
        },
        true);
    // The text a copy holds is saved: closing with it asks nothing more.
    const auto savedAsCopy = [&] { job.onMain([&] { saver_.savedAsCopy(handover.text); }); };
    // The cancel check is passed as a function, so that it can be asked again during the work.
    // Only a successful handover closes the screen; after a failure it stays open with its text.
    if (EditorDocumentSaver::handOver(
            handover, delegate_.lock(), [&job] { return job.isCancelled(); }, savedAsCopy))
        cancelCurrent();
    stopAnimating();
}

// ---- Renaming ----

void EditorBaseController::alertViewChangeFileName(int64_t tag) {
    if (textView_) textView_->resignFirstResponder();
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, BasicLocalizedString("Rename"), std::nullopt);
    // The tag decides what follows OK: kRenameTag only renames, while kRenameBeforeSaveTag also
    // saves and closes.
    alert->setTag(tag);
    alert->setDelegate(
        std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<EditorBaseController>(shared_from_this())));
    alert->addButton(BasicLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    alert->addButton(BasicLocalizedString("OK"));
    // This style is used for its two text fields, the name at 0 and the extension at 1. It has to
    // be set before the fields are fetched.
    alert->setAlertViewStyle(ui::AlertViewStyle::LoginAndPasswordInput);
    auto name = alert->textFieldAtIndex(0);
    name->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    name->setAutocapitalizationType(1);
    name->setPlaceholder(BasicLocalizedString("Name"));
    name->setText(fileNameNoExtension());
    auto ext = alert->textFieldAtIndex(1);
    // The second field of this style is a password field and would hide the extension as it is
    // typed.
    ext->setSecureTextEntry(false);
    ext->setPlaceholder(BasicLocalizedString("File Extension"));
    ext->setText(fileExtension());
    ext->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    alert->show();
}

// Changes only what the screen remembers: filePath_ and the file itself stay as they are until the
// next save. The name must not be empty, as an empty fileName2_ means that no rename is pending.
void EditorBaseController::applyRename(const std::string& name, const std::string& extension) {
    fileName2_ = name;
    changeFormatParser(extension);
    fileExtension2_ = extension;
    setNavigationTitle();
}

void EditorBaseController::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // Any button other than Cancel counts as agreement, for both kinds of question.
    const bool ok = index != alert.cancelButtonIndex();
    switch (alert.tag()) {
        case kSaveChangesTag:
            if (ok) return saveAndClose();
            // What the user throws away is kept in the backup folder all the same.
            saver_.keepText();
            return cancelCurrent();
        case kRenameTag:
        case kRenameBeforeSaveTag: {
            if (!ok) return;
            // A missing field reads as empty, so a missing name ends the rename just as a blank
            // one does.
            const auto fieldText = [&](size_t i) {
                auto f = alert.textFieldAtIndex(i);
                return f ? NSStringCategory::trimBlanks(f->text()) : std::string();
            };
            const std::string name = fieldText(0), extension = fieldText(1);
            if (name.empty()) return;
            const std::string full = extension.empty() ? name : name + "." + extension;
            // The new name is checked like every name: one safe component, nothing there already.
            if (!platform::SafePath::isSafeName(name) || !platform::SafePath::isSafeName(full) ||
                extension.find('/') != std::string::npos) {
                showAlert(BasicLocalizedString("InvalidFileName"));
                return;
            }
            const std::string target = folderPathCommon() + "/" + full;
            // The document's own path is exempt; otherwise pressing OK with the name unchanged
            // would be refused because of the file being edited.
            if (target != filePath_ && platform::FileStatus::exists(target)) {
                showAlert(FileBundleLocalizedString("FileExists"));
                return;
            }
            applyRename(name, extension);
            // Reached only when the name has passed every check, so a refused name neither saves
            // nor closes.
            if (alert.tag() == kRenameBeforeSaveTag) saveAndClose();
            return;
        }
        default:
            return;
    }
}
