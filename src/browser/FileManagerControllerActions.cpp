// The file actions of the browser core that change the tree: paste (of the clipboard, and of the
// text and pictures on the device pasteboard), the writing of a text file, and the rename of one
// item for the rename-many screen.
//
// Nothing is lost on the way: every new item is written under a name of its own and claimed
// without replacing (copies are made in the temporary folder first; moves never replace), a name
// taken meanwhile fails that item and leaves what is there alone, and every failure is reported.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileManagerController.h"
#include "browser/FileTransferController.h"
#include "browser/PropertyViewController.h"
#include "browser/RenameMutipleController.h"
#include "browser/engine/DocumentItemService.h"
#include "browser/engine/FilePropertyTotalSize.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Pasteboard.h"

namespace {

constexpr const char* kLogClass = "FileManagerController";

std::string folderOf(const std::string& path) { return FileUtil::getFileDirectory(path); }

// The first free path for `name` in `folder`: "a 2.txt" for files, "a 2" for folders.
std::string freeTarget(const std::string& folder, const std::string& name, bool isFolder) {
    if (isFolder) return FileUtil::getCreateFolderName(folder, name);
    // One stored name: a backslash in it is a character of it.
    return FileUtil::getCreateFileName(folder, PathText::nameNoExtension(name), PathText::nameExtension(name));
}

// Where an item named `name` pasted into `folder` goes so that a screen shows it: the folder
// itself, or the default album for a picture or video pasted into the root; "" for nowhere.
std::string placedFolder(const std::string& folder, const std::string& name, bool isFolder) {
    switch (AlbumPlaces::placeFor(folder, name, isFolder)) {
        case AlbumPlaces::Place::Here:
            return folder;
        case AlbumPlaces::Place::DefaultAlbum:
            return PhotoZeltoUtils::getDefaultAlbum(true);
        case AlbumPlaces::Place::Nowhere:
            break;
    }
    return {};
}

// The alert for what was not pasted into `folder` because no screen would show it there.
void tellNotPasted(const std::vector<std::string>& names, const std::string& folder) {
    MessageUtil::alertMsg(
        AlbumPlaces::format("PasteNotShown", {AlbumPlaces::quotedNames(names), AlbumPlaces::whyNotShown(folder)}));
}

// The listings that show `folder` (the album list, for the default album) count its items again.
void tellParentChanged(const std::string& folder) {
    std::string parent = FileUtil::getDocumentRelativePath(FileUtil::getFileDirectory(folder));
    if (parent.empty()) parent = "/";
    platform::NotificationCenter::defaultCenter().postNotification(IFileExplorer::kParentChangeNotification, parent);
}

std::string failureText(const std::string& name, const platform::Error& error) {
    std::string why = error.localizedDescription();
    if (why.empty()) why = FileBundleLocalizedString("Failed");
    return name + ":" + why;
}

}  // namespace

// ---- Names ----

std::optional<std::string> FileManagerController::checkItemName(const std::string& name) {
    if (NSStringCategory::trim(name).empty()) return std::string("NameNotNull");
    if (!FileUtil::isSafeComponent(name)) return std::string("NameNotValid");
    return std::nullopt;
}

// ---- What can be pasted ----

bool FileManagerController::isCanPaste() {
    bool isCopy = true;
    if (CommonUtil::getCopySystemPath(isCopy).has_value()) return true;
    auto& board = platform::ui::Pasteboard::general();
    return board.hasImages() || board.hasStrings();
}

void FileManagerController::pasteFile() {
    if (!isCanPaste()) return;
    bool isCopy = true;
    auto clipboard = CommonUtil::getCopySystemPath(isCopy);
    if (clipboard && !clipboard->empty()) return paste();
    auto& board = platform::ui::Pasteboard::general();
    if (auto text = board.string()) return pastePasteboardText(*text);
    if (board.hasImages()) return pastePasteboardImages();
    // An empty clipboard list and nothing on the pasteboard: there is nothing left to offer.
    CommonUtil::saveCopySystemPath(std::nullopt);
    setPasteItemEnabled();
}

// ---- The clipboard ----

void FileManagerController::pasteAction() {
    bool isCopy = true;
    auto clipboard = CommonUtil::getCopySystemPath(isCopy);
    if (!clipboard || clipboard->empty()) return;
    PasteRequest request;
    request.folder = fullFolderPath();
    request.isCopy = isCopy;
    // A folder may go neither into itself or a folder inside it, nor over a folder that holds it;
    // the check comes before anything is touched, and a refusal leaves clipboard and selection.
    for (const auto& source : *clipboard) {
        const std::string target = request.folder + "/" + FileUtil::getFileName(source);
        if (target != source && !isCanReplae(source, target)) return;
    }
    for (const auto& source : *clipboard)
        request.items.push_back({source, getCopyOrCutFilename(source, request.folder)});
    startThread([request](FileManagerJob& job) { job.screen().pasteSingle(job, request); }, true, "paste");
}

void FileManagerController::pasteSingle(FileManagerJob& job, const PasteRequest& request) {
    job.holdIdleTimer();
    job.holdFileJobScope();
    job.pauseWatcher();
    std::vector<std::string> sources;
    for (const auto& item : request.items) sources.push_back(item.source);
    const uint64_t total =
        request.isCopy ? FilePropertyTotalSize::filesizeWithURLs(sources).totalSize : uint64_t(sources.size());
    setTotalSizeWithNum(total);
    job.onMain([isCopy = request.isCopy](FileManagerController& s) {
        s.BaseUIViewController::updateTitle(FileBundleLocalizedString(isCopy ? "Copying files" : "Moving files"));
    });

    std::vector<std::string> pasted, removed, failures, hidden;
    std::string hiddenBy;  // the folder whose screen would not show the first hidden item
    uint64_t moved = 0;
    for (const auto& item : request.items) {
        if (job.isCancelled()) break;
        if (!request.isCopy) {
            progressUpdateCurrentSize(++moved);
            if (folderOf(item.source) == request.folder) continue;  // already here
        }
        const auto status = platform::FileStatus::entry(item.source);
        if (!status || item.name.empty()) continue;  // gone since it was copied
        const bool folder = S_ISDIR(status->st_mode);
        const std::string into = placedFolder(request.folder, item.name, folder);
        if (into.empty()) {
            hidden.push_back(item.name);
            if (hiddenBy.empty()) hiddenBy = request.folder;
            continue;
        }
        // A folder that lands in an album brings everything in it along: one thing there the album
        // would not show keeps the whole folder where it is, and is named. (What an album already
        // held is out of sight already; moving it between albums changes nothing.)
        if (folder && AlbumPlaces::isInAlbum(into + "/" + item.name) && !AlbumPlaces::isInAlbum(item.source)) {
            if (const std::string inside = AlbumPlaces::firstItemAlbumsHide(item.source); !inside.empty()) {
                hidden.push_back(item.name + "/" + inside);
                if (hiddenBy.empty()) hiddenBy = into + "/" + item.name;
                continue;
            }
        }
        if (!request.isCopy && folderOf(item.source) == into) continue;  // already where it would go
        setActionObject(item.name);
        // A name taken between its choice and the claim fails with EEXIST: the next free one is
        // tried; what is there is never touched.
        platform::Error error;
        std::string target;
        bool ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            target = freeTarget(into, item.name, folder);
            if (target.empty()) {
                error = platform::Error::posix(EINVAL, item.name);
                break;
            }
            ok = copyOrCutFile(item.source, target, request.isCopy ? 1 : 2, progressDelegate(), &error);
            if (ok || error.code != EEXIST || platform::FileStatus::exists(item.source) == false || job.isCancelled())
                break;
        }
        if (ok) {
            pasted.push_back(target);
            if (!request.isCopy) removed.push_back(item.source);
        } else if (!job.isCancelled()) {
            PZ_LOG_WARN(kLogClass, __func__, "{} -> {} failed ({})", item.source, request.folder, error.code);
            failures.push_back(failureText(item.name, error));
        }
    }
    const bool cancelled = job.isCancelled();
    if (cancelled) {
        // A cancelled copy takes back exactly the copies it finished (a partial one never
        // appeared); a cancelled move leaves what it moved at its new place.
        if (request.isCopy) {
            for (const auto& target : pasted) FileManagerUtil::removePath(target);
            pasted.clear();
        }
        PZ_LOG(kLogClass, __func__, "cancelled after {} items", request.isCopy ? 0 : pasted.size());
    }
    // What went elsewhere (pictures for the root go into the default album) is not this listing's.
    std::vector<std::string> pastedHere;
    std::string elsewhere;
    for (const auto& p : pasted) {
        if (folderOf(p) == request.folder) pastedHere.push_back(p);
        else elsewhere = folderOf(p);
    }
    // Cancelled or not, the paste ends the same way: the selection and the clipboard are done with.
    job.onMain([&](FileManagerController& s) {
        s.selectedRows().clear();
        // The clipboard stays while anything could not be pasted, so the user can try again; a
        // cancelled paste is over.
        if (cancelled || (failures.empty() && hidden.empty())) CommonUtil::saveCopySystemPath(std::nullopt);
        s.setPasteItemEnabled();
        s.stopAnimating();
        s.actionObject_.clear();
        if (!pastedHere.empty()) s.setScrollToValue(pastedHere.back());
        if (!cancelled && !hidden.empty()) tellNotPasted(hidden, hiddenBy);
        else if (!cancelled && !failures.empty()) s.showMessage(failures.front());
        if (!elsewhere.empty()) tellParentChanged(elsewhere);
        s.addToSearchResultOrReload(pastedHere, removed);
        s.pasteActionEnd(request.isCopy);
    });
}

// ---- The device pasteboard ----

void FileManagerController::pastePasteboardText(const std::string& text) {
    // The text becomes a text file, which no screen of the albums or of the local documents shows:
    // it is not pasted there, and stays on the pasteboard.
    if (placedFolder(fullFolderPath(), "Paste.txt", false).empty())
        return tellNotPasted({"Paste.txt"}, fullFolderPath());
    clearWatcher();
    const std::string path = FileUtil::getCreateFileName(fullFolderPath(), "Paste", "txt");
    platform::Error error;
    const bool ok = !path.empty() && CreateFile(FileUtil::getFileName(path), text, 0, {}, &error);
    loadWatcher();
    if (!ok) {
        // The text stays on the pasteboard for another try.
        showMessage(failureText(FileUtil::getFileName(path), error));
        return;
    }
    platform::ui::Pasteboard::general().setString("");
    CommonUtil::saveCopySystemPath(std::nullopt);
    setPasteItemEnabled();
}

void FileManagerController::pastePasteboardImages() {
    auto& board = platform::ui::Pasteboard::general();
    std::vector<platform::ui::Pasteboard::Item> items = board.images();
    const bool single = items.empty();
    if (single) items.push_back({board.image(), {}});
    // Pictures for the root of Documents go into the default album, where the albums show them.
    const std::string folder = placedFolder(fullFolderPath(), "Picture.jpg", false);
    if (folder.empty()) return tellNotPasted({"Picture.jpg"}, fullFolderPath());
    // Encoding a picture takes a while: the worker does it, under the overlay.
    startThread(
        [items, single, folder](FileManagerJob& job) { job.screen().pasteImagesThread(job, items, single, folder); },
        true, "paste pictures");
}

void FileManagerController::pasteImagesThread(FileManagerJob& job,
                                              const std::vector<platform::ui::Pasteboard::Item>& items, bool single,
                                              const std::string& folder) {
    job.holdIdleTimer();
    job.holdFileJobScope();
    job.pauseWatcher();
    std::vector<std::string> saved;
    std::optional<std::string> last;
    std::string failure;
    for (const auto& item : items) {
        if (job.isCancelled()) break;
        last.reset();
        if (!item.isPicture() && !item.isData()) continue;  // neither: skipped
        const std::vector<uint8_t> bytes = item.isPicture() ? item.picture.jpegData(1.0) : item.data;
        platform::Error error;
        // The free name is claimed at once (an empty file), then filled atomically.
        const std::string path = FileUtil::createFreeFile(folder, "Picture", "jpg");
        if (path.empty() || bytes.empty() || !platform::AtomicFile::write(path, bytes, &error)) {
            if (!path.empty()) FileUtil::deleteFile(path);
            if (failure.empty())
                failure = failureText(path.empty() ? std::string("Picture.jpg") : FileUtil::getFileName(path),
                                      bytes.empty() ? platform::Error::posix(EINVAL) : error);
            continue;
        }
        saved.push_back(path);
        last = path;
    }
    if (job.isCancelled()) return;  // what was saved stays; the pasteboard keeps its pictures
    job.onMain([&](FileManagerController& s) {
        s.stopAnimating();
        // Pictures that went into the default album are not this listing's.
        const bool here = folder == s.fullFolderPath();
        if (last && here) s.setScrollToValue(*last);
        if (!here && !saved.empty()) tellParentChanged(folder);
        // The pasteboard is cleared only when every picture arrived.
        if (failure.empty()) {
            auto& board = platform::ui::Pasteboard::general();
            if (single) board.setImage(platform::Image());
            else board.setImages({});
            CommonUtil::saveCopySystemPath(std::nullopt);
        } else {
            s.showMessage(failure);
        }
        s.setPasteItemEnabled();
        if (single) s.reloadData();
        else s.addToSearchResultOrReload(here ? saved : std::vector<std::string>{}, {});
    });
}

// ---- Writing a text file ----

bool FileManagerController::CreateFile(const std::string& name, const std::string& content, int addType,
                                       const std::string& oldName, platform::Error* error) {
    if (checkItemName(name)) return platform::setError(error, platform::Error::posix(EINVAL, name));
    const std::string folder = fullFolderPath();
    const std::string path = folder + "/" + name;
    const bool replacing = addType != 0 && name == oldName;
    if (!replacing && platform::FileStatus::exists(path))
        return platform::setError(error, platform::Error::posix(EEXIST, path));
    const std::string oldPath = addType != 0 && !oldName.empty() && !replacing ? folder + "/" + oldName : std::string();
    if (!oldPath.empty() && checkItemName(oldName))
        return platform::setError(error, platform::Error::posix(EINVAL, oldName));

    clearWatcher();
    // The new text is complete on disk before any name shows it: a new name is claimed without
    // replacing, the same name is replaced in one step. The old file goes only afterwards.
    platform::AtomicFile file(path);
    bool ok = file.open(error) && file.write(content, error);
    if (ok) ok = replacing ? file.commit(error) : file.commitIfAbsent(error);
    if (!ok) {
        loadWatcher();
        PZ_LOG_WARN(kLogClass, __func__, "cannot write {}", path);
        return false;
    }
    // The saved copy keeps the old file's lock; the old file goes.
    if (!oldPath.empty()) DocumentItemService::supersedeItem(oldPath, path);
    setScrollToValue(path);
    selectedRows().clear();
    EncodingUtil::saveFileEncoding(path, "UTF-8");
    std::vector<std::string> removed;
    if (!oldPath.empty()) removed.push_back(oldPath);
    addToSearchResultOrReload({path}, removed);
    loadWatcher();
    return true;
}

// ---- Rename of one item (for the rename-many screen) ----

bool FileManagerController::renameFile(const std::string& newName, const std::string& oldName,
                                       const std::string& password, bool isPassword, const std::string& directory,
                                       platform::Error* error) {
    return DocumentItemService::renameItem(directory, oldName, newName,
                                           isPassword ? std::optional<std::string>(password) : std::nullopt, error);
}

// ---- The rename-many form ----

namespace {

// The form's delegate: the screen that opened it. The form calls from its worker; every call is
// carried to the main thread, where the screen lives, and answered from there.
class BrowserRenameDelegate : public RenameMutipleDelegate {
public:
    explicit BrowserRenameDelegate(std::weak_ptr<FileManagerController> screen) : screen_(std::move(screen)) {}

    bool isExists(const std::string& nameOrPath, bool isCreate) override {
        bool answer = false;
        onScreen([&](FileManagerController& s) { answer = s.isExists(nameOrPath, isCreate); });
        return answer;
    }
    bool isDirectory(const std::string& path) override { return FileManagerBaseController::isDirectory(path); }
    std::string listedFolder() override {
        std::string folder;
        onScreen([&](FileManagerController& s) { folder = s.fullFolderPath(); });
        return folder;
    }
    bool createFolder(const std::string& name, const std::string& password, platform::Error* error) override {
        bool ok = false;
        if (!onScreen([&](FileManagerController& s) {
                ok =
                    s.createFolder(name, password.empty() ? std::nullopt : std::optional<std::string>(password), error);
            }))
            return platform::setError(error, platform::Error::posix(ECANCELED));
        return ok;
    }
    bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password,
                    bool isPassword, const std::string& directory, platform::Error* error) override {
        bool ok = false;
        if (!onScreen([&](FileManagerController& s) {
                ok = s.renameFile(newName, oldName, password, isPassword, directory, error);
            }))
            return platform::setError(error, platform::Error::posix(ECANCELED));
        return ok;
    }
    void beginRenameMutiple() override {
        onScreen([](FileManagerController& s) { s.beginRenameMutiple(); });
    }
    void finishedMutipleAction(int64_t count) override {
        onScreen([count](FileManagerController& s) { s.finishedMutipleAction(count != 0); });
    }
    void setEditingOnMain(bool editing) override {
        onScreen([editing](FileManagerController& s) { s.setEditingOnMain(editing); });
    }
    void cancelAction() override {
        onScreen([](FileManagerController& s) { s.cancelAction(); });
    }

private:
    bool onScreen(const std::function<void(FileManagerController&)>& fn) {
        bool ran = false;
        platform::performOnMain(
            [&] {
                if (auto s = screen_.lock()) {
                    fn(*s);
                    ran = true;
                }
            },
            true);
        return ran;
    }

    std::weak_ptr<FileManagerController> screen_;
};

}  // namespace

std::shared_ptr<RenameMutipleController> FileManagerController::renameInstance() {
    auto form = RenameMutipleController::instance();
    form->setRenameDelegate(std::make_shared<BrowserRenameDelegate>(selfController()));
    return form;
}

void FileManagerController::openRenameController(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    auto form = renameInstance();
    form->setIsCreate(false);
    form->setFilesName(paths);
    presentScreen(form, false, true);
}

void FileManagerController::addFolder() {
    auto form = renameInstance();
    form->setIsCreate(true);
    form->setTitle(FileBundleLocalizedString("CreateFolder"));
    presentScreen(form, false, true);
}

// ---- The destination picker and the properties screen ----

std::shared_ptr<platform::ui::ViewController> FileManagerController::createTransferManager() {
    auto picker = FileTransferController::instance();
    picker->setTransferType(transferType());
    picker->setDelegate(selfController());
    picker->setFolder("");
    return picker;
}

std::shared_ptr<platform::ui::ViewController> FileManagerController::createPropertyController(const std::string& path) {
    auto screen = PropertyViewController::instance();
    screen->setFilePath(path);
    return screen;
}
