// File services of the listing engine for its subclasses: new folder, copy and move of one item,
// removal, and the password prompt of locked items.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ReservedNames.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileManagerBaseController.h"
#include "browser/engine/DocumentItemService.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/SegmentedControl.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "FileManagerBaseController";

bool fail(platform::Error* error, int code, const std::string& path) {
    return platform::setError(error, platform::Error::posix(code, path));
}

}  // namespace

bool FileManagerBaseController::createFolder(const std::string& name, const std::optional<std::string>& password,
                                             platform::Error* error) {
    // One plain component: "a/b" would make folders the user never named, ".." would leave the folder.
    if (!FileUtil::isSafeComponent(name)) return fail(error, EINVAL, name);
    // Nor a name the program keeps for itself: the folder would be taken for its own.
    if (ReservedNames::isReserved(fullFolderPath(), name)) return platform::setError(error, ReservedNames::refusal());
    const std::string path = fullFolderPath() + "/" + name;
    if (platform::FileStatus::exists(path)) return fail(error, EEXIST, path);
    if (::mkdir(path.c_str(), 0755) != 0) return fail(error, errno, path);
    // Recorded only now that the folder exists; an empty password locks nothing. A folder the
    // user asked to lock is never left open: when its password cannot be stored it goes again
    // (it is empty, just made), and the answer says why in the user's words.
    if (platform::Error why;
        password && !password->empty() && !FileManagerUtil::saveFilePassword(path, password, &why)) {
        PZ_LOG_WARN(kLogClass, __func__, "password of {} not saved ({})", path, why.localizedDescription());
        if (::rmdir(path.c_str()) != 0) PZ_LOG_ERROR(kLogClass, __func__, "cannot remove {} ({})", path, errno);
        return platform::setError(
            error, platform::Error::withDescription(why.domain, why.code,
                                                    FileBundleLocalizedString("PasswordNotSavedFolderNotMade")));
    }
    setScrollToValue(path);
    return true;
}

bool FileManagerBaseController::isCanReplae(const std::string& path, const std::string& desPath) {
    if (isDirectory(path) &&
        (NSStringCategory::isParentDirectory(path, desPath) || NSStringCategory::isParentDirectory(desPath, path))) {
        std::string name = desPath;
        while (!name.empty() && name.back() == '/') name.pop_back();
        while (!name.empty() && name.front() == '/') name.erase(name.begin());
        std::string text = FileBundleLocalizedString("CanNotReplace");
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, FileUtil::getFileName(name));
        MessageUtil::alertMsg(text);
        return false;
    }
    return true;
}

bool FileManagerBaseController::copyOrCutFile(const std::string& path, const std::string& desPath,
                                              IActionProgress* progress, platform::Error* error) {
    return copyOrCutFile(path, desPath, transferType_, progress, error);
}

bool FileManagerBaseController::copyOrCutFile(const std::string& path, const std::string& desPath, int pType,
                                              IActionProgress* progress, platform::Error* error) {
    if (pType == 1) return DocumentItemService::copyItem(path, desPath, itemThumbnails(), progress, error);
    return DocumentItemService::moveItem(path, desPath, itemThumbnails(), error);
}

void FileManagerBaseController::removePath(const std::string& path, bool isRemovePWD) {
    if (!platform::FileStatus::exists(path)) return;
    if (isRemovePWD) FileManagerUtil::removePath(path);
    else (void)FileUtil::deleteFile(path);  // what stays stays listed; deleteFile logs why
}

std::vector<std::string> FileManagerBaseController::lockedItemsOf(const std::string& item) const {
    std::vector<std::string> rows = FileManagerUtil::getAllPasswordFileList(item);
    // And whatever else guards it where it really lies (a link to a locked album is asked by the
    // album's password), unless this screen opened it on its way.
    for (const auto& lock : AccessGate::locksToGive(item, openedLocks()))
        if (const std::string path = FileUtil::documentDirectory() + lock;
            std::find(rows.begin(), rows.end(), path) == rows.end())
            rows.push_back(path);
    return rows;
}

size_t FileManagerBaseController::getAllPasswordFilesBySelect(const std::vector<std::string>& items) {
    std::vector<std::string> rows;
    for (const auto& item : items) {
        auto locked = lockedItemsOf(item);
        rows.insert(rows.end(), locked.begin(), locked.end());
    }
    passwordRows() = std::move(rows);
    return passwordRows().size();
}

std::string FileManagerBaseController::getAlertRelativePath(const std::string& path) const {
    // The local documents' lock is asked by the name the album list gives them.
    if (path == FileUtil::documentDirectory() + AccessGate::localDocumentsLock())
        return FileBundleLocalizedString(FileManagerUtil::kLocalDocumentName);
    std::string rel = FileUtil::getDocumentRelativePath(path);
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    // Counted in characters (UTF-16 units), never cutting one in two: a byte count would split a
    // non-ASCII name and leave a broken title.
    const uint64_t units = StringUtil::utf16Length(rel);
    if (units >= 24) rel = ".." + StringUtil::substringFromIndex(rel, units - 23);
    return rel;
}

void FileManagerBaseController::openCheckPasswordAlert(int64_t tag, const std::string& path) {
    openPasswordView(tag, getAlertRelativePath(path));
}

std::shared_ptr<ui::AlertController> FileManagerBaseController::openPasswordView(int64_t tag, const std::string& text) {
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, text, std::nullopt);
    alert->setTag(tag);
    alert->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<FileManagerBaseController>(
        std::static_pointer_cast<AppTableViewController>(shared_from_this()))));
    alert->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    alert->addButton(FileBundleLocalizedString("OK"));
    alert->setAlertViewStyle(ui::AlertViewStyle::SecureTextInput);
    if (auto field = alert->textFieldAtIndex(0)) field->setPlaceholder(FileBundleLocalizedString("Password"));
    alert->show();
    return alert;
}

std::shared_ptr<ui::TextField> FileManagerBaseController::passwordTxt(const ui::AlertController& alert) {
    return alert.textFieldAtIndex(0);
}

std::shared_ptr<ui::AlertController> FileManagerBaseController::alertDuplite(uint64_t count,
                                                                             const std::string& filename) {
    return alertDuplite(count, filename, kSameNameTag);
}

std::shared_ptr<ui::AlertController> FileManagerBaseController::alertDuplite(uint64_t count,
                                                                             const std::string& filename, int64_t tag) {
    std::string title = FileBundleLocalizedString("OverrideFileOrFolder");
    if (auto at = title.find("%@"); at != std::string::npos)
        title.replace(at, 2, StringUtil::convertLongNameToShort(FileUtil::getFileNameNoExtension(filename), 10));
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, title, std::string("\n"));
    alert->setTag(tag);
    alert->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<FileManagerBaseController>(
        std::static_pointer_cast<AppTableViewController>(shared_from_this()))));
    alert->addButton("Cancel", ui::AlertActionStyle::Cancel);
    alert->addButton(FileBundleLocalizedString("Replace"));
    alert->addButton(FileBundleLocalizedString("NoReplace"));
    segmentAllControl_.reset();
    if (count >= 2) {
        segmentAllControl_ = ui::SegmentedControl::create({"No All", "All"}, {12, 45, 256, 25});
        segmentAllControl_->setSelectedSegmentIndex(0);
    }
    alert->show();
    if (auto view = alert->alertView(); view && segmentAllControl_) view->addSubview(segmentAllControl_);
    return alert;
}
