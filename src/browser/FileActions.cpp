#include "browser/FileActions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NamesText.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/shell/IFileExplorer.h"
#include "browser/engine/DocumentItemService.h"
#include "browser/engine/FilePropertyTotalSize.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr const char* kLogClass = "FileActions";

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
            return AlbumPlaces::defaultAlbum(true);
        case AlbumPlaces::Place::Nowhere:
            break;
    }
    return {};
}

// The alert for what was not pasted into `folder` because no screen would show it there.
void tellNotPasted(const std::vector<std::string>& names, const std::string& folder) {
    MessageUtil::alertMsg(
        AlbumPlaces::format("PasteNotShown", {NamesText::quoted(names), AlbumPlaces::whyNotShown(folder)}));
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

// Why an item was not pasted, as the paste's alert says it: the system's text of the error (its
// path left out: the item is named beside it), or, for locks that could not be stored, that.
std::string pasteFailureReason(const platform::Error& error) {
    if (error.domain == FileManagerUtil::kErrorDomain) return FileBundleLocalizedString("PasteItemPasswordNotSaved");
    // Its copy on its way could not be recorded, so none was begun.
    if (error.domain == FileMoveUtil::kNotRecordedDomain) return FileBundleLocalizedString("PasteItemNotRecorded");
    std::string why = error.localizedDescription();
    return why.empty() ? FileBundleLocalizedString("Failed") : why;
}

// Items of a paste's one alert, filled into the text of `key`: grouped by reason, in the order met,
// with at most `named` names in all (what NamesText names, less those the alert named already),
// which goes down by those named here, and the rest of each reason counted.
std::string namesByReason(const char* key, const std::vector<std::pair<std::string, std::string>>& items,
                          size_t& named) {
    std::vector<std::pair<std::string, std::vector<std::string>>> reasons;
    for (const auto& [name, why] : items) {
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == why; });
        if (it == reasons.end()) it = reasons.insert(reasons.end(), {why, {}});
        it->second.push_back(name);
    }
    std::string list;
    for (const auto& [why, names] : reasons) {
        const size_t shown = std::min(named, names.size());
        list += (list.empty() ? "" : "; ") + NamesText::quoted(names, names.size(), shown) + " (" + why + ")";
        named -= shown;
    }
    return AlbumPlaces::format(key, {list});
}

}  // namespace

// ---- Names and what can be pasted ----

std::optional<std::string> FileActions::checkItemName(const std::string& name) {
    if (NSStringCategory::trim(name).empty()) return std::string("NameNotNull");
    if (!FileUtil::isSafeComponent(name)) return std::string("NameNotValid");
    return std::nullopt;
}

bool FileActions::canPaste() {
    bool isCopy = true;
    if (CommonUtil::getCopySystemPath(isCopy).has_value()) return true;
    auto& board = platform::ui::Pasteboard::general();
    return board.hasImages() || board.hasStrings();
}

// ---- The clipboard ----

void FileActions::pasteClipboard() {
    bool isCopy = true;
    auto clipboard = CommonUtil::getCopySystemPath(isCopy);
    if (!clipboard || clipboard->empty()) return;
    PasteRequest request;
    request.folder = screen_.listedFolder();
    request.isCopy = isCopy;
    // A folder may go neither into itself or a folder inside it, nor over a folder that holds it;
    // the check comes before anything is touched, and a refusal leaves clipboard and selection.
    for (const auto& source : *clipboard) {
        const std::string target = request.folder + "/" + FileUtil::getFileName(source);
        if (target != source && !screen_.mayPaste(source, target)) return;
    }
    for (const auto& source : *clipboard) request.items.push_back({source, screen_.pastedName(source, request.folder)});
    screen_.runJob("paste", [this, request](Job& job) { pasteItems(job, request); });
}

void FileActions::pasteItems(Job& job, const PasteRequest& request) {
    job.holdForFileChanges();
    std::vector<std::string> sources;
    for (const auto& item : request.items) sources.push_back(item.source);
    const uint64_t total =
        request.isCopy ? FilePropertyTotalSize::filesizeWithURLs(sources).totalSize : uint64_t(sources.size());
    screen_.setProgressTotal(total);
    job.onMain([this, isCopy = request.isCopy] {
        screen_.showJobTitle(FileBundleLocalizedString(isCopy ? "Copying files" : "Moving files"));
    });

    std::vector<std::string> pasted, removed, hidden;
    std::vector<std::pair<std::string, std::string>> failures;  // the name, why it was not pasted
    // Moved across file systems, but their originals could not be removed entirely: the name, why.
    std::vector<std::pair<std::string, std::string>> originalsLeft;
    std::string hiddenBy;  // the folder whose screen would not show the first hidden item
    uint64_t moved = 0;
    for (const auto& item : request.items) {
        if (job.isCancelled()) break;
        if (!request.isCopy) {
            screen_.setProgressDone(++moved);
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
        screen_.setActionObject(item.name);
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
            ok = screen_.transferItem(item.source, target, request.isCopy, &error);
            if (ok || error.code != EEXIST || platform::FileStatus::exists(item.source) == false || job.isCancelled())
                break;
        }
        if (ok) {
            pasted.push_back(target);
            if (!request.isCopy) removed.push_back(item.source);
        } else if (DocumentItemService::isOriginalLeft(error)) {
            // It stands at its new place; what is left of it stays where it was.
            pasted.push_back(target);
            originalsLeft.emplace_back(item.name, pasteFailureReason(error));
        } else if (!job.isCancelled()) {
            PZ_LOG_WARN(kLogClass, __func__, "{} -> {} failed ({} {})", item.source, request.folder, error.domain,
                        error.code);
            failures.emplace_back(item.name, pasteFailureReason(error));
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
    job.onMain([&] {
        screen_.clearSelection();
        // The clipboard stays while anything could not be pasted, so the user can try again; a
        // cancelled paste is over.
        if (cancelled || (failures.empty() && hidden.empty())) CommonUtil::saveCopySystemPath(std::nullopt);
        screen_.refreshPasteItem();
        screen_.stopBusy();
        screen_.setActionObject({});
        if (!pastedHere.empty()) screen_.scrollTo(pastedHere.back());
        // One alert says what was not pasted and why, and what was moved but not removed entirely
        // from where it was: it outlasts a picker that closes now.
        if (!originalsLeft.empty() || (!cancelled && (!hidden.empty() || !failures.empty()))) {
            // Ten names in all: those that would not be shown first, then those that failed, then
            // those only partly moved; each group that follows keeps a name of its own.
            const size_t later = (failures.empty() || cancelled ? 0 : 1) + (originalsLeft.empty() ? 0 : 1);
            const size_t hiddenNamed = cancelled ? 0 : std::min(hidden.size(), NamesText::kNamed - later);
            size_t named = NamesText::kNamed - hiddenNamed;
            std::string text;
            if (!hidden.empty() && !cancelled)
                text = AlbumPlaces::format("PasteNotShown", {NamesText::quoted(hidden, hidden.size(), hiddenNamed),
                                                             AlbumPlaces::whyNotShown(hiddenBy)});
            if (!failures.empty() && !cancelled) {
                size_t forFailures = named - (originalsLeft.empty() ? 0 : 1);
                const size_t before = forFailures;
                text += (text.empty() ? "" : "\n") + namesByReason("PasteItemsNotPasted", failures, forFailures);
                named -= before - forFailures;
            }
            if (!originalsLeft.empty())
                text += (text.empty() ? "" : "\n") + namesByReason("PasteOriginalsLeft", originalsLeft, named);
            screen_.showAlert(text);
        }
        if (!elsewhere.empty()) tellParentChanged(elsewhere);
        screen_.itemsChanged(pastedHere, removed);
        screen_.pasteEnded(request.isCopy);
    });
}

// ---- The device pasteboard ----

void FileActions::pasteText(const std::string& text) {
    const std::string folder = screen_.listedFolder();
    // The text becomes a text file, which no screen of the albums or of the local documents shows:
    // it is not pasted there, and stays on the pasteboard.
    if (placedFolder(folder, "Paste.txt", false).empty()) return tellNotPasted({"Paste.txt"}, folder);
    screen_.pauseWatcher();
    const std::string path = FileUtil::getCreateFileName(folder, "Paste", "txt");
    platform::Error error;
    const bool ok = !path.empty() && writeTextFile(FileUtil::getFileName(path), text, 0, {}, &error);
    screen_.resumeWatcher();
    if (!ok) {
        // The text stays on the pasteboard for another try.
        screen_.showMessage(failureText(FileUtil::getFileName(path), error));
        return;
    }
    platform::ui::Pasteboard::general().setString("");
    CommonUtil::saveCopySystemPath(std::nullopt);
    screen_.refreshPasteItem();
}

void FileActions::pastePictures() {
    auto& board = platform::ui::Pasteboard::general();
    std::vector<platform::ui::Pasteboard::Item> items = board.images();
    const bool single = items.empty();
    if (single) items.push_back({board.image(), {}});
    // Pictures for the root of Documents go into the default album, where the albums show them.
    const std::string folder = placedFolder(screen_.listedFolder(), "Picture.jpg", false);
    if (folder.empty()) return tellNotPasted({"Picture.jpg"}, screen_.listedFolder());
    // Encoding a picture takes a while: a job does it, under the overlay.
    screen_.runJob("paste pictures",
                   [this, items, single, folder](Job& job) { savePictures(job, items, single, folder); });
}

void FileActions::savePictures(Job& job, const std::vector<platform::ui::Pasteboard::Item>& items, bool single,
                               const std::string& folder) {
    job.holdForFileChanges();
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
            // The failure below is what the user hears; the empty file it claimed goes with it
            // when it can (deleteFile logs it otherwise).
            if (!path.empty()) (void)FileUtil::deleteFile(path);
            if (failure.empty())
                failure = failureText(path.empty() ? std::string("Picture.jpg") : FileUtil::getFileName(path),
                                      bytes.empty() ? platform::Error::posix(EINVAL) : error);
            continue;
        }
        saved.push_back(path);
        last = path;
    }
    if (job.isCancelled()) return;  // what was saved stays; the pasteboard keeps its pictures
    job.onMain([&] {
        screen_.stopBusy();
        // Pictures that went into the default album are not this listing's.
        const bool here = folder == screen_.listedFolder();
        if (last && here) screen_.scrollTo(*last);
        if (!here && !saved.empty()) tellParentChanged(folder);
        // The pasteboard is cleared only when every picture arrived.
        if (failure.empty()) {
            auto& board = platform::ui::Pasteboard::general();
            if (single) board.setImage(platform::Image());
            else board.setImages({});
            CommonUtil::saveCopySystemPath(std::nullopt);
        } else {
            screen_.showMessage(failure);
        }
        screen_.refreshPasteItem();
        if (single) screen_.reload();
        else screen_.itemsChanged(here ? saved : std::vector<std::string>{}, {});
    });
}

// ---- Delete ----

void FileActions::deleteSelection() {
    const std::vector<std::string> items = screen_.selection();
    if (items.empty()) return;
    ShownKinds shown;
    for (const auto& item : items)
        if (const auto kind = screen_.shownKind(item)) shown.emplace(item, *kind);
    screen_.runJob("delete", [this, items, shown](Job& job) { removeItems(job, items, shown); });
}

void FileActions::removeItems(Job& job, const std::vector<std::string>& items, const ShownKinds& shownKinds) {
    job.onMain([this] { screen_.stopRefresh(); });
    job.holdForFileChanges();
    // The service removes; the screen shows the count, the title and a status line now and then.
    class Shown : public DocumentItemService::RemoveObserver {
    public:
        Shown(Job& job, Screen& screen, const ShownKinds& kinds) : job_(job), screen_(screen), kinds_(kinds) {}
        bool isCancelled() override { return job_.isCancelled(); }
        std::optional<FileUtil::ItemKind> shownAs(const std::string& item) override {
            const auto it = kinds_.find(item);
            if (it == kinds_.end()) return std::nullopt;
            return it->second;
        }
        void willRemove(uint64_t count) override {
            screen_.setProgressTotal(count);
            job_.onMain([this] { screen_.showJobTitle(FileBundleLocalizedString("Deleting")); });
        }
        void removing(const std::string& entry, uint64_t index) override {
            if (index % kDeleteStatusEvery != 0) return;
            job_.onMain([this, name = FileUtil::getFileName(entry), index] {
                screen_.setActionObject(name);
                screen_.setProgressDone(index);
            });
        }
        void notRemoved(const std::string& item, const platform::Error& why) override {
            std::string reason = why.localizedDescription();
            if (reason.empty()) reason = FileBundleLocalizedString("Failed");
            kept.emplace_back(item, std::move(reason));
        }

        std::vector<std::pair<std::string, std::string>> kept;  // item, why: what is still there

    private:
        Job& job_;
        Screen& screen_;
        const ShownKinds& kinds_;
    } shown(job, screen_, shownKinds);
    switch (DocumentItemService::removeItems(items, shown)) {
        case DocumentItemService::RemoveResult::ListingCutShort:
            job.onMain([this] {
                screen_.stopBusy();
                screen_.reload();
            });
            return;
        case DocumentItemService::RemoveResult::NotStarted:
        case DocumentItemService::RemoveResult::Cancelled:
        case DocumentItemService::RemoveResult::Removed:
            break;
    }
    // Cancelled or not, the delete ends the same way: what was selected is no selection any more
    // (some of it may be gone), and edit mode ends. What stayed although it was to go is named,
    // with the reason, in an alert that stays until it is answered.
    job.onMain([this, &shown] {
        screen_.clearSelection();
        screen_.itemsRemoved();
        screen_.stopBusy();
        screen_.setActionObject({});
        screen_.reload();
        if (shown.kept.empty()) return;
        std::vector<std::pair<std::string, std::string>> named;
        for (const auto& [item, why] : shown.kept) named.emplace_back(screen_.shownName(item), why);
        size_t names = NamesText::kNamed;
        screen_.showAlert(namesByReason("DeleteItemsNotDeleted", named, names));
    });
}

// ---- Writing a text file ----

bool FileActions::writeTextFile(const std::string& name, const std::string& content, int addType,
                                const std::string& oldName, platform::Error* error) {
    if (checkItemName(name)) return platform::setError(error, platform::Error::posix(EINVAL, name));
    // The new-text-file form calls from its worker: the file is written here, but the screen is
    // read and told on the main thread alone (inline when this is it).
    std::string folder;
    if (!platform::performOnMain([&] { folder = screen_.listedFolder(); }, true))
        return platform::setError(error, platform::Error::posix(ECANCELED, name));
    const std::string path = folder + "/" + name;
    const bool replacing = addType != 0 && name == oldName;
    if (!replacing && platform::FileStatus::exists(path))
        return platform::setError(error, platform::Error::posix(EEXIST, path));
    const std::string oldPath = addType != 0 && !oldName.empty() && !replacing ? folder + "/" + oldName : std::string();
    if (!oldPath.empty() && checkItemName(oldName))
        return platform::setError(error, platform::Error::posix(EINVAL, oldName));

    screen_.pauseWatcher();
    // The new text is complete on disk before any name shows it: a new name is claimed without
    // replacing, the same name is replaced in one step. The old file goes only afterwards.
    platform::AtomicFile file(path);
    bool ok = file.open(error) && file.write(content, error);
    if (ok) ok = replacing ? file.commit(error) : file.commitIfAbsent(error);
    if (!ok) {
        screen_.resumeWatcher();
        PZ_LOG_WARN(kLogClass, __func__, "cannot write {}", path);
        return false;
    }
    // The saved copy keeps the old file's lock; the old file goes. A lock that cannot be stored for
    // the new name leaves the old file as it was, and the new one (just made, ours) goes.
    if (platform::Error lockError; !oldPath.empty() && !DocumentItemService::supersedeItem(oldPath, path, &lockError)) {
        (void)FileUtil::deleteFile(path);  // deleteFile logs what stays
        screen_.resumeWatcher();
        return platform::setError(
            error, platform::Error::withDescription(lockError.domain, lockError.code,
                                                    FileBundleLocalizedString("PasswordNotSavedNothingChanged")));
    }
    EncodingUtil::saveFileEncoding(path, "UTF-8");
    std::vector<std::string> removed;
    if (!oldPath.empty()) removed.push_back(oldPath);
    // Written either way: a screen gone meanwhile has nothing to show it in.
    (void)platform::performOnMain(
        [&] {
            screen_.scrollTo(path);
            screen_.clearSelection();
            screen_.itemsChanged({path}, removed);
        },
        true);
    screen_.resumeWatcher();
    return true;
}
