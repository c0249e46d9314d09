// The editor screen: saving, renaming, closing, the online save and the alerts' answers.
#include <sys/stat.h>

#include <cerrno>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorBaseController.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/WeakSelf.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "EditorBaseController";

// How many taken names a new file tries before it gives up.
constexpr int kFreeNameAttempts = 100;
}  // namespace

void EditorBaseController::showAlert(const std::string& message) {
    MessageUtil::alertMsg(message, isViewLoaded() ? std::weak_ptr<ui::View>(view()) : std::weak_ptr<ui::View>());
}

bool EditorBaseController::hasUnsavedChanges() {
    if (!textView_ || !isTextLoaded_ || !textView_->undoManager().canUndo()) return false;
    return !savedText_ || *savedText_ != textView_->string();
}

void EditorBaseController::willTerminate() {
    if (!hasUnsavedChanges() || textView_->string().empty()) return;
    const bool kept = EditorBak::backupToFileName(fileNameCommon(), textView_->string());
    PZ_LOG(kLogClass, __func__, "unsaved text of {} backed up={}", fileNameCommon(), kept);
}

// ---- Closing ----

void EditorBaseController::cancelAct() {
    if (textView_) textView_->resignFirstResponder();
    if (hasUnsavedChanges()) {
        MessageUtil::alertMsg(
            BasicLocalizedString("Would you like to save your changes?"),
            std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<EditorBaseController>(shared_from_this())),
            kSaveChangesTag);
        return;
    }
    if (isTextLoaded_) saveLastOpenBookMark();
    cancelCurrent();
}

void EditorBaseController::cancelCurrent() {
    auto weak = platform::weakSelf(this);
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->myDismissModalViewControllerAnimated(true);
    });
}

// ---- Saving ----

void EditorBaseController::saveAndClose() {
    saveLastOpenBookMark();
    saveToFile();
}

namespace {
// The notice that names the backup copy holding the text: the backup folder also keeps the copy made
// at opening and earlier texts, under names the user cannot tell apart otherwise.
std::string backupNotice(const std::string& keptPath) {
    std::string kept = BasicLocalizedString("TextBackedUp");
    if (const size_t at = kept.find("%@"); at != std::string::npos)
        kept.replace(at, 2, FileUtil::getFileName(keptPath));
    return kept;
}
}  // namespace

bool EditorBaseController::writeText(const std::string& path, const std::string& backupName, bool onlyNew,
                                     bool* nameTaken) {
    const std::u16string& text = textView_->string();
    std::string keptPath;
    // A file saved in the backup folder is itself the copy kept there. A backup made first would
    // take the very name the save is to write (a new file then never finds a free one) or lie
    // beside it byte for byte.
    const bool backedUp = !EditorBak::isBakDirectory(FileUtil::getFileDirectory(path)) &&
                          EditorBak::backupToFileName(backupName, text, EditorBak::getSystemEditorAutoBak(), &keptPath);
    platform::Error error;
    const bool ok =
        onlyNew ? EditorBak::saveDataToNewPath(path, text, &error) : EditorBak::saveDataToPath(path, text, &error);
    if (!ok && onlyNew && error.code == EEXIST && nameTaken) {
        *nameTaken = true;
        return false;
    }
    if (ok) return true;
    PZ_LOG_WARN(kLogClass, __func__, "{}: {}", path, error.localizedDescription());
    std::string message = BasicLocalizedString("SaveFailed");
    if (const std::string why = error.localizedDescription(); !why.empty()) message += "\n" + why;
    if (backedUp) message += "\n" + backupNotice(keptPath);
    showAlert(message);
    return false;
}

bool EditorBaseController::renameAndWrite() {
    const std::string newName = fileNameCommon();
    const std::string newPath = folderPathCommon() + "/" + newName;
    if (newPath == filePath_) return writeText(filePath_, newName, false);
    platform::Error error;
    // The move never replaces anything already at the new name.
    if (FileMoveUtil::moveItem(filePath_, newPath, &error)) {
        filePath_ = newPath;
        fileName2_.clear();
        fileExtension2_.clear();
        return writeText(newPath, newName, false);
    }
    PZ_LOG_WARN(kLogClass, __func__, "{} -> {}: {}", filePath_, newPath, error.localizedDescription());
    showAlert(error.localizedDescription());
    return writeText(filePath_, FileUtil::getFileName(filePath_), false);
}

bool EditorBaseController::keepOriginalOfReplaced() {
    if (!readReplaced_ || isAddFile_) return true;
    // Bytes that were not text show as U+FFFD and are written so: the file as it was is kept
    // first, by the copy made at opening or, when backups are off, one made now.
    if (!openBackup_.empty() && FileUtil::isReguralFilePath(openBackup_)) return true;
    openBackup_.clear();
    if (EditorBak::backupFilePath(filePath_, true, &openBackup_)) return true;
    openBackup_.clear();
    PZ_LOG_WARN(kLogClass, __func__, "{} could not be kept before a save over its unreadable bytes", filePath_);
    showAlert(BasicLocalizedString("SaveFailed") + "\n" + BasicLocalizedString("UnreadableBytesOriginalNotKept"));
    return false;
}

void EditorBaseController::tellWhereOriginalIsKept() {
    if (!readReplaced_) return;
    readReplaced_ = false;
    if (openBackup_.empty()) return;
    std::string message = BasicLocalizedString("UnreadableBytesSaved");
    size_t from = 0;  // a name holding "%@" is never filled in itself
    for (const std::string& value : {FileUtil::getFileName(filePath_), FileUtil::getFileName(openBackup_)}) {
        const size_t at = message.find("%@", from);
        if (at == std::string::npos) break;
        message.replace(at, 2, value);
        from = at + value.size();
    }
    // Not anchored to the editor: it stays after the editor closes.
    MessageUtil::alertMsg(message);
}

bool EditorBaseController::saveToFileKeepingOpen() {
    if (!textView_ || !isTextLoaded_) return false;
    if (!keepOriginalOfReplaced()) return false;
    bool ok;
    if (isAddFile_) {
        const std::string folder = folderPathCommon();
        const std::string base = fileName2_.empty() ? FileUtil::getFileNameNoExtension(filePath_) : fileName2_;
        const std::string ext = fileName2_.empty() ? FileUtil::getFileExtension(filePath_) : fileExtension2_;
        ok = false;
        bool told = false;
        for (int attempt = 0; attempt < kFreeNameAttempts && !ok && !told; ++attempt) {
            const std::string target = FileUtil::getCreateFileName(folder, base, ext);
            if (target.empty()) break;
            // A name taken meanwhile is never written over: the next free one is tried.
            bool taken = false;
            ok = writeText(target, FileUtil::getFileName(target), true, &taken);
            if (ok) {
                filePath_ = target;
                isAddFile_ = false;
                fileName2_.clear();
                fileExtension2_.clear();
            }
            told = !ok && !taken;  // failed for another reason, and said so
        }
        // The text stays on screen; the user learns that it is not in the folder.
        if (!ok && !told)
            showAlert(BasicLocalizedString("SaveFailed") + "\n" + FileBundleLocalizedString("FileExists"));
    } else if (!fileName2_.empty()) {
        ok = renameAndWrite();
    } else {
        ok = writeText(filePath_, FileUtil::getFileName(filePath_), false);
    }
    if (ok) {
        savedText_ = textView_->string();
        tellWhereOriginalIsKept();
    }
    setNavigationTitle();
    return ok;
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
            if (auto self = weak.lock()) self->saveToFileByOnline(job);
        });
        return;
    }
    // A failed write keeps the screen open with the text (the user was told).
    if (saveToFileKeepingOpen()) cancelCurrent();
}

void EditorBaseController::saveToFileByOnline(ScreenJob& job) {
    std::string name, oldName, folder;
    std::u16string text;
    bool isNew = false;
    std::any object;
    scheduleOnMain(
        [&](EditorBaseController& s) {
            name = s.fileNameCommon();
            oldName = FileUtil::getFileName(s.filePath_);
            folder = s.folderPathCommon();
            text = s.textView_->string();
            isNew = s.isAddFile_;
            object = s.currentObject_;
        },
        true);
    if (name.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString("NameNotNull"));
        stopAnimating();
        return;
    }
    std::string keptPath;
    const bool backedUp = EditorBak::backupToFileName(name, text, EditorBak::getSystemEditorAutoBak(), &keptPath);
    auto receiver = delegate_.lock();
    const bool taken = receiver && receiver->CreateFile(name, text, !isNew, oldName, folder, object);
    if (taken) {
        cancelCurrent();
    } else if (!job.isCancelled()) {
        if (receiver) {
            MessageUtil::alertMsg(FileBundleLocalizedString("FileExists"));
        } else {
            // Nothing takes the text back into the archive it came from; say so plainly, and name
            // the copy that holds the text.
            std::string message = BasicLocalizedString("OnlineSaveNotSupported");
            if (backedUp) message += " " + backupNotice(keptPath);
            MessageUtil::alertMsg(message);
        }
    }
    stopAnimating();
}

std::string EditorBaseController::saveDataToTmpPath() {
    const std::string folder = FileUtil::tempDirectory() + "/" + StringUtil::stringWithUUID();
    if (!FileUtil::createFolder(folder)) return {};
    const std::string path = folder + "/" + FileUtil::getFileName(filePath_);
    if (!EditorBak::saveDataToPath(path, textView_->string())) return {};
    return path;
}

// ---- Renaming ----

void EditorBaseController::alertViewChangeFileName(int64_t tag) {
    if (textView_) textView_->resignFirstResponder();
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, BasicLocalizedString("Rename"), std::nullopt);
    alert->setTag(tag);
    alert->setDelegate(
        std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<EditorBaseController>(shared_from_this())));
    alert->addButton(BasicLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    alert->addButton(BasicLocalizedString("OK"));
    alert->setAlertViewStyle(ui::AlertViewStyle::LoginAndPasswordInput);
    auto name = alert->textFieldAtIndex(0);
    name->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    name->setAutocapitalizationType(1);
    name->setPlaceholder(BasicLocalizedString("Name"));
    name->setText(fileNameNoExtension());
    auto ext = alert->textFieldAtIndex(1);
    ext->setSecureTextEntry(false);
    ext->setPlaceholder(BasicLocalizedString("File Extension"));
    ext->setText(fileExtension());
    ext->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    alert->show();
}

void EditorBaseController::applyRename(const std::string& name, const std::string& extension) {
    fileName2_ = name;
    changeFormatParser(extension);
    fileExtension2_ = extension;
    setNavigationTitle();
}

void EditorBaseController::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    const bool ok = index != alert.cancelButtonIndex();
    switch (alert.tag()) {
        case kSaveChangesTag:
            if (ok) return saveAndClose();
            if (textView_ && !textView_->string().empty())
                EditorBak::backupToFileName(fileNameCommon(), textView_->string());
            return cancelCurrent();
        case kRenameTag:
        case kRenameBeforeSaveTag: {
            if (!ok) return;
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
            if (target != filePath_ && platform::FileStatus::exists(target)) {
                showAlert(FileBundleLocalizedString("FileExists"));
                return;
            }
            applyRename(name, extension);
            if (alert.tag() == kRenameBeforeSaveTag) saveAndClose();
            return;
        }
        case kFileMenuTag:
        case kShareMenuTag:
            if (&alert == actionSheet_.get()) actionSheet_.reset();
            if (ok) actionSheetChosen(alert.tag(), alert.buttonTitleAtIndex(index));
            return;
        default:
            return;
    }
}
