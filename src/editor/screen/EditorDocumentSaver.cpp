#include "editor/screen/EditorDocumentSaver.h"

#include <cerrno>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/engine/DocumentItemService.h"
#include "editor/screen/EditorBak.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "EditorDocumentSaver";

// How many taken names a new file tries before it gives up.
constexpr int kFreeNameAttempts = 100;

// What a failed save says first, as it stands: a new file has no original; an existing file's
// original is left as it was (the text is written under another name and takes its place only when
// whole), unless it is no longer there (it or its folder deleted or moved meanwhile).
std::string saveFailedText(bool isNew, const std::string& path) {
    if (isNew) return BasicLocalizedString("SaveFailedNewFile");
    return BasicLocalizedString(platform::FileStatus::exists(path) ? "SaveFailed" : "SaveFailedOriginalGone");
}

// The notice that names the backup copy holding the text: the backup folder also keeps the copy made
// at opening and earlier texts, under names the user cannot tell apart otherwise.
std::string backupNotice(const std::string& keptPath) {
    std::string kept = BasicLocalizedString("TextBackedUp");
    if (const size_t at = kept.find("%@"); at != std::string::npos)
        kept.replace(at, 2, FileUtil::getFileName(keptPath));
    return kept;
}

// The notice that the text could not be kept in the backup folder, with the reason when there is one.
std::string backupFailureNotice(const platform::Error& error) {
    if (error.domain == AccessGate::kErrorDomain) return EditorDocumentSaver::copyNotLockedNotice(error);
    std::string notice = BasicLocalizedString("TextNotBackedUp");
    if (const std::string why = error.localizedDescription(); !why.empty()) notice += "\n" + why;
    return notice;
}
}  // namespace

std::string EditorDocumentSaver::copyNotLockedNotice(const platform::Error& why) {
    std::string notice = BasicLocalizedString("TextCopyNotLocked");
    if (const size_t at = notice.find("%@"); at != std::string::npos) notice.replace(at, 2, why.localizedDescription());
    return notice;
}

void EditorDocumentSaver::opened(bool replaced, std::string keptCopy) {
    readReplaced_ = replaced;
    openBackup_ = std::move(keptCopy);
}

bool EditorDocumentSaver::hasUnsavedChanges() {
    const std::u16string* text = screen_.text();
    if (!text || !screen_.isTextLoaded() || !screen_.hasEdits()) return false;
    return !savedText_ || *savedText_ != *text;
}

bool EditorDocumentSaver::keepText() {
    const std::u16string* text = screen_.text();
    if (!text || text->empty()) return false;
    // Beside the other copies of the text, under its lock when it has one.
    return EditorBak::backupTextFor(screen_.document().path, screen_.document().name, *text,
                                    EditorBak::getSystemEditorAutoBak());
}

void EditorDocumentSaver::keepUnsaved() {
    if (!hasUnsavedChanges() || screen_.text()->empty()) return;
    const bool kept = keepText();
    PZ_LOG(kLogClass, __func__, "unsaved text of {} backed up={}", screen_.document().name, kept);
}

// ---- Writing ----

bool EditorDocumentSaver::writeText(const std::string& path, const std::string& backupName, bool onlyNew,
                                    bool* nameTaken) {
    static const std::u16string kNoText;
    const std::u16string* shown = screen_.text();
    const std::u16string& text = shown ? *shown : kNoText;
    std::string keptPath;
    // A file saved in the backup folder is itself the copy kept there. A backup made first would
    // take the very name the save is to write (a new file then never finds a free one) or lie
    // beside it byte for byte.
    const bool backedUp =
        !EditorBak::isAmongBackups(path) &&
        EditorBak::backupTextFor(path, backupName, text, EditorBak::getSystemEditorAutoBak(), &keptPath);
    platform::Error error;
    const bool ok =
        onlyNew ? EditorBak::saveDataToNewPath(path, text, &error) : EditorBak::saveDataToPath(path, text, &error);
    if (!ok && onlyNew && error.code == EEXIST && nameTaken) {
        *nameTaken = true;
        return false;
    }
    if (ok) return true;
    PZ_LOG_WARN(kLogClass, __func__, "{}: {}", path, error.localizedDescription());
    std::string message = saveFailedText(onlyNew, path);
    if (const std::string why = error.localizedDescription(); !why.empty()) message += "\n" + why;
    if (backedUp) message += "\n" + backupNotice(keptPath);
    screen_.tell(message);
    return false;
}

bool EditorDocumentSaver::writeNew(const Document& document) {
    for (int attempt = 0; attempt < kFreeNameAttempts; ++attempt) {
        const std::string target = FileUtil::getCreateFileName(document.folder, document.base, document.extension);
        if (target.empty()) break;
        // A name taken meanwhile is never written over: the next free one is tried.
        bool taken = false;
        if (writeText(target, FileUtil::getFileName(target), true, &taken)) {
            screen_.documentMoved(target);
            return true;
        }
        if (!taken) return false;  // failed for another reason, and said so
    }
    // The text stays on screen; the user learns that it is not in the folder.
    screen_.tell(saveFailedText(true, document.path) + "\n" + FileBundleLocalizedString("FileExists"));
    return false;
}

bool EditorDocumentSaver::renameAndWrite(const Document& document) {
    const std::string newPath = document.folder + "/" + document.name;
    if (newPath == document.path) return writeText(document.path, document.name, false);
    platform::Error error;
    // The browser's rename: it never replaces anything already at the new name, and the text's
    // lock goes to the new name before the text does (a lock that cannot be stored leaves it as it
    // was).
    if (DocumentItemService::moveItem(document.path, newPath, DocumentItemService::Thumbnails::Stay, &error)) {
        screen_.documentMoved(newPath);
        return writeText(newPath, document.name, false);
    }
    PZ_LOG_WARN(kLogClass, __func__, "{} -> {}: {}", document.path, newPath, error.localizedDescription());
    screen_.tell(error.localizedDescription());
    return writeText(document.path, FileUtil::getFileName(document.path), false);
}

bool EditorDocumentSaver::keepOriginalOfReplaced(const Document& document) {
    if (!readReplaced_ || document.isNew) return true;
    // Bytes that were not text show as U+FFFD and are written so: the file as it was is kept
    // first, by the copy made at opening or, when backups are off, one made now.
    if (!openBackup_.empty() && FileUtil::isReguralFilePath(openBackup_)) return true;
    openBackup_.clear();
    if (EditorBak::backupFilePath(document.path, true, &openBackup_)) return true;
    openBackup_.clear();
    PZ_LOG_WARN(kLogClass, __func__, "{} could not be kept before a save over its unreadable bytes", document.path);
    screen_.tell(saveFailedText(false, document.path) + "\n" + BasicLocalizedString("UnreadableBytesOriginalNotKept"));
    return false;
}

void EditorDocumentSaver::tellWhereOriginalIsKept() {
    if (!readReplaced_) return;
    readReplaced_ = false;
    if (openBackup_.empty()) return;
    std::string message = BasicLocalizedString("UnreadableBytesSaved");
    size_t from = 0;  // a name holding "%@" is never filled in itself
    for (const std::string& value :
         {FileUtil::getFileName(screen_.document().path), FileUtil::getFileName(openBackup_)}) {
        const size_t at = message.find("%@", from);
        if (at == std::string::npos) break;
        message.replace(at, 2, value);
        from = at + value.size();
    }
    // Not anchored to the editor: it stays after the editor closes.
    MessageUtil::alertMsg(message);
}

bool EditorDocumentSaver::save() {
    if (!screen_.text() || !screen_.isTextLoaded()) return false;
    const Document document = screen_.document();
    if (!keepOriginalOfReplaced(document)) return false;
    bool ok;
    if (document.isNew) ok = writeNew(document);
    else if (document.renamed) ok = renameAndWrite(document);
    else ok = writeText(document.path, FileUtil::getFileName(document.path), false);
    if (ok) {
        savedText_ = *screen_.text();
        tellWhereOriginalIsKept();
    }
    return ok;
}

std::string EditorDocumentSaver::copyToTemporaryFile() {
    const std::u16string* text = screen_.text();
    if (!text) return {};
    const std::string folder = FileUtil::tempDirectory() + "/" + StringUtil::stringWithUUID();
    if (!FileUtil::createFolder(folder)) return {};
    const std::string path = folder + "/" + FileUtil::getFileName(screen_.document().path);
    if (!EditorBak::saveDataToPath(path, *text)) return {};
    return path;
}

// ---- The online save ----

bool EditorDocumentSaver::handOver(const Handover& handover, const std::shared_ptr<IEditorSaveReceiver>& receiver,
                                   const std::function<bool()>& cancelled, const std::function<void()>& savedAsCopy) {
    if (handover.name.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString("NameNotNull"));
        return false;
    }
    std::string keptPath;
    platform::Error backupError;
    const bool backups = EditorBak::getSystemEditorAutoBak();
    const bool backedUp =
        EditorBak::backupTextFor(handover.path, handover.name, handover.text, backups, &keptPath, &backupError);
    if (receiver && receiver->CreateFile(handover.name, handover.text, !handover.isNew, handover.oldName,
                                         handover.folder, handover.object))
        return true;
    if (cancelled()) return false;
    if (receiver) {
        MessageUtil::alertMsg(FileBundleLocalizedString("FileExists"));
    } else {
        // Nothing takes the text back into the archive it came from; say so plainly, and name the
        // copy that holds the text, or say that none could be kept, and why, as a failed save does.
        std::string message = BasicLocalizedString("OnlineSaveNotSupported");
        if (backedUp) message += " " + backupNotice(keptPath);
        else if (backups) message += "\n" + backupFailureNotice(backupError);
        if (backedUp && savedAsCopy) savedAsCopy();
        MessageUtil::alertMsg(message);
    }
    return false;
}
