/*
 * Moves files between a browser screen and mail, other applications, the photo library and the
 * camera. Long work has one shape: a main-thread method copies the selection or the listed folder,
 * starts a job with those copies, and the job hands its outcome back through onMain, where the
 * overlay stops and the listing or a message changes. Menus, composer and picker are kept in
 * members because they outlive the call that shows them. The picker answers later through a weak
 * reference, and its answer either joins the library import or starts a job of its own.
 */
#include "browser/BrowserHandOffs.h"

#include <algorithm>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "browser/engine/FilePropertyTotalSize.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/controllers/DocumentInteractionController.h"
#include "platform/ui/views/TableViewCell.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace photos = platform::photos;

namespace {
constexpr const char* kLogClass = "BrowserHandOffs";

bool isExistingFolder(const std::string& path) { return FileUtil::isDirectoryFileType(path); }

// The hand-offs as the picker's delegate (the picker holds it weakly; the hand-offs own it, and it
// reaches them only while their screen lives).
class PickerAnswer : public photos::ImagePickerDelegate {
public:
    explicit PickerAnswer(std::weak_ptr<BrowserHandOffs> handOffs) : handOffs_(std::move(handOffs)) {}
    void imagePickerControllerDidFinishPickingMediaWithInfo(photos::ImagePickerController&,
                                                            const photos::ImagePickerInfo& info) override {
        // The lock holds the hand-offs for the whole call; once they are gone the answer is
        // dropped.
        if (auto h = handOffs_.lock()) h->pickerFinished(info);
    }
    void imagePickerControllerDidCancel(photos::ImagePickerController&) override {
        if (auto h = handOffs_.lock()) h->pickerCancelled();
    }

private:
    std::weak_ptr<BrowserHandOffs> handOffs_;
};
}  // namespace

BrowserHandOffs::~BrowserHandOffs() = default;

const std::set<std::string>& BrowserHandOffs::exportExtensions() { return USupportFile::albumMediaExtension(); }

bool BrowserHandOffs::isCameraAvailable() {
    return photos::ImagePickerController::isSourceTypeAvailable(photos::ImagePickerSourceType::Camera);
}

// ---- Mail ----

void BrowserHandOffs::mailSelection() {
    // Copied on the main thread, since the job must not read the selection while the user can
    // still change it.
    const std::vector<std::string> items = screen_.selection();
    if (!platform::mail::MailComposeViewController::canSendMail()) {
        UEmail::create(screen_.presenter())->launchMailAppOnDevice();
        return;
    }
    // Measuring the selection and reading up to 60 MiB of attachments is a job, not main-thread work.
    screen_.runJob("mail", [this, items](Job& job) { mailJob(job, items); });
}

void BrowserHandOffs::mailJob(Job& job, const std::vector<std::string>& items) {
    job.holdIdleTimer();
    // The limit is checked on a measurement that can be cancelled; a cancelled one is no total
    // (it would let any selection pass), so nothing is attached then.
    const FilePropertySize measured = FilePropertyTotalSize::filesizeWithURLs(items);
    if (measured.wasCancelled || job.isCancelled()) return;
    // A total equal to the limit is refused too; the largest selection that passes is one byte
    // below it.
    if (measured.totalSize >= UEmail::kMaxTotalSize) {
        job.onMain([this] {
            screen_.stopBusy();
            MessageUtil::alertMsg(FileBundleLocalizedString("EmailMaxFilesize"));
        });
        return;
    }
    // Held by a shared pointer so that the block for the main thread carries the attachments
    // without copying their bytes. The reader is given the cancel check, so a long read can stop
    // between steps.
    auto attachments =
        std::make_shared<UEmail::Attachments>(UEmail::readAttachments(items, [&job] { return job.isCancelled(); }));
    // A cancelled read may have stopped part way, so its attachments never reach the composer.
    if (job.isCancelled()) return;
    job.onMain([this, attachments] {
        screen_.stopBusy();
        email_ = UEmail::create(screen_.presenter());
        email_->displayComposerSheet(*attachments);
    });
}

// ---- Open-in and sharing ----

bool BrowserHandOffs::canOpenIn() const {
    const auto items = screen_.selection();
    // The size test comes first: front() is valid only on a selection that is not empty.
    return items.size() == 1 && platform::FileStatus::exists(items.front()) && !isExistingFolder(items.front());
}

void BrowserHandOffs::openIn(const std::shared_ptr<ui::TableViewCell>& cell, const std::string& path) {
    if (!platform::FileStatus::leadsToFile(path)) return;
    // The member keeps the menu's controller alive while the menu is up; it is dropped below when
    // nothing was shown, so openInMenu() then answers null.
    openInMenu_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
    const bool shown = cell ? openInMenu_->presentOpenInMenuFromRect(cell->frame(), cell, true)
                            : openInMenu_->presentOpenInMenuFromBarButtonItem(screen_.openInAnchor(), true);
    if (!shown) openInMenu_.reset();
}

bool BrowserHandOffs::canShare() const {
    const auto items = screen_.selection();
    // none_of is true for an empty list, hence the separate test for emptiness.
    return !items.empty() && std::none_of(items.begin(), items.end(), isExistingFolder);
}

// The selection's files go to the device's sharing screen (a selection with a folder offers no
// "Sharing" row).
void BrowserHandOffs::shareSelection() {
    const auto selected = screen_.selection();
    if (selected.empty()) return;
    std::vector<platform::activity::ActivityItem> items;
    for (const auto& path : selected) items.push_back(platform::activity::ActivityItem::file(path));
    UShareUtil::shareItems(screen_.presenter(), std::move(items), sharePopover_);
}

// ---- Export to the photo library ----

bool BrowserHandOffs::canExportToLibrary(const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
        if (isExistingFolder(p)) return false;
        // The set is lower-case, so the extension is lowered before the lookup: "A.JPG" is looked
        // up as "jpg". One path that fails refuses the whole list, while an empty list passes.
        if (!exportExtensions().count(platform::Ascii::lowered(FileUtil::getFileExtension(p)))) return false;
    }
    return true;
}

void BrowserHandOffs::exportSelection(const std::optional<photos::AssetCollection>& album) {
    // A program without the photo library says so; nothing is started.
    if (!photos::PhotoLibraryService::shared()->isAvailable())
        return screen_.showFailure(photos::PhotoLibraryService::kNotAvailable);
    const std::vector<std::string> items = screen_.selection();
    screen_.runJob("export", [this, items, album](Job& job) { exportJob(job, items, album); });
}

// Gathers the files first and imports them in one call, so the progress covers the whole export. A
// folder is replaced by the files below it that have an export extension; a file selected directly
// is added without that test here.
void BrowserHandOffs::exportJob(Job& job, const std::vector<std::string>& items,
                                const std::optional<photos::AssetCollection>& album) {
    job.pauseWatcher();
    std::vector<std::string> files;
    for (auto& item : items) {
        // Leaves the loop and not the method: the closing block below must run after a cancel too,
        // or the overlay would stay and the selection would remain.
        if (job.isCancelled()) break;
        if (isExistingFolder(item)) {
            std::vector<std::string> below;
            FileUtil::filesInFolder(item, below, false, nullptr);
            // Sorted within this folder only, so the order of the selected items stays. The order
            // is by character: "10.jpg" comes before "2.jpg".
            std::sort(below.begin(), below.end());
            for (auto& f : below)
                if (exportExtensions().count(platform::Ascii::lowered(FileUtil::getFileExtension(f))))
                    files.push_back(f);
        } else {
            files.push_back(item);
        }
    }
    if (!files.empty() && !job.isCancelled()) {
        job.onMain([this] { screen_.showJobTitle(FileBundleLocalizedString("Importing")); });
        photos::PhotoLibraryService::shared()->importFiles(files, screen_.progress(), album);
    }
    // The selection and edit mode end, the overlay stops.
    job.onMain([this] {
        screen_.selectionHandedOver();
        screen_.stopBusy();
        screen_.importEnded();
    });
}

// ---- Camera and picture picker ----

void BrowserHandOffs::pick(photos::ImagePickerSourceType source) {
    if (!photos::ImagePickerController::isSourceTypeAvailable(source)) return;
    // Made once and used for every later picker. This member has to own it, because the picker's
    // own hold on its delegate is weak.
    if (!pickerAnswer_) pickerAnswer_ = std::make_shared<PickerAnswer>(screen_.tied());
    auto picker = photos::ImagePickerController::create(source);
    picker->setDelegate(pickerAnswer_);
    // The camera offers editing, yet storePickerResult stores the unedited picture.
    if (source == photos::ImagePickerSourceType::Camera) {
        picker->setAllowsEditing(true);
        picker->setMediaTypes({photos::ImagePickerInfo::kImage, photos::ImagePickerInfo::kMovie});
    } else {
        picker->setMediaTypes({photos::ImagePickerInfo::kMovie, photos::ImagePickerInfo::kImage});
    }
    picker_ = picker;
    screen_.present(picker);
}

void BrowserHandOffs::pickerCancelled() {
    screen_.dismissPresented();
    picker_.reset();
}

void BrowserHandOffs::pickerFinished(const photos::ImagePickerInfo& info) {
    screen_.dismissPresented();
    picker_.reset();
    // A result that names a library asset is copied by the library import; only one without an
    // asset goes on to the job below.
    if (info.asset) return importFromLibrary({*info.asset});
    // Where the result goes is decided now: the screen may list another folder by the time the
    // job writes.
    const std::string folder = screen_.listedFolder();
    screen_.runJob("camera", [this, info, folder](Job& job) { storePickerResult(job, info, folder); });
}

// Answers "" for no image, no folder, a failed encoding or a failed write, which storePickerResult
// reports as a failure. The names tried are "Picture.jpg" for n = 1, then "Picture 2.jpg",
// "Picture 3.jpg" and so on.
std::string BrowserHandOffs::savePicture(const platform::Image& image, const std::string& folder) {
    if (!image || folder.empty()) return "";
    const auto data = image.jpegData(1.0);
    if (data.empty()) return "";
    // The first free "Picture" name, claimed without replacing what appears there meanwhile.
    auto path = platform::AtomicFile::writeNew(
        [&](int n) { return fs::path(folder) / (n == 1 ? "Picture.jpg" : "Picture " + std::to_string(n) + ".jpg"); },
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return path ? path->string() : std::string();
}

std::string BrowserHandOffs::saveVideo(const std::string& url, const std::string& folder) {
    const auto source = platform::URL::filePathOf(url);
    // Only "file:" URLs are taken; one of another scheme stores nothing, even if a path can be
    // read from it.
    if (!source || source->empty() || url.rfind("file:", 0) != 0 || folder.empty()) return "";
    std::string ext = FileUtil::getFileExtension(*source);
    // "mp4" is kept and gives "video.mp4"; "movie" has five characters, so the name becomes
    // "video.MOV".
    if (ext.empty() || ext.size() > 4) ext = "MOV";
    // The recording is moved, not copied: after a success it is no longer at its source path.
    return FileMoveUtil::moveItemToFreeName(*source, folder, "video." + ext);
}

void BrowserHandOffs::showImportFailed(size_t failed, size_t total) {
    // When nothing succeeded the plain failure text is shown, without counts; a single picker
    // result always comes here as 1 of 1.
    if (failed >= total) return screen_.showFailure(FileBundleLocalizedString("ImportFailed"));
    std::string text = FileBundleLocalizedString("ImportSomeFailed");
    // Each pass fills the first "%d" still left, so the text must name the failures before the
    // total: with 2 and 5, "%d of %d" becomes "2 of 5". A text with fewer places simply shows
    // fewer numbers.
    for (size_t n : {failed, total})
        if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(n));
    screen_.showFailure(text);
}

void BrowserHandOffs::storePickerResult(Job& job, const photos::ImagePickerInfo& info, const std::string& folder) {
    job.pauseWatcher();
    std::string path;
    if (info.mediaType == photos::ImagePickerInfo::kMovie) {
        if (info.mediaURL) path = saveVideo(*info.mediaURL, folder);
    } else {
        // The unedited picture; one taken is decoded here, on the job.
        const platform::Image picture = info.originalImagePath.empty()
                                            ? info.originalImage
                                            : platform::Image::contentsOfFile(info.originalImagePath);
        path = savePicture(picture, folder);
    }
    // Nothing stored (no picture, no file, a write that failed): said so, and nothing is listed.
    if (path.empty()) {
        PZ_LOG(kLogClass, __func__, "nothing stored for a {} result", info.mediaType);
        job.onMain([this] {
            screen_.stopBusy();
            showImportFailed(1, 1);
        });
        return;
    }
    job.onMain([this, path] {
        screen_.stopBusy();
        // The row to show is named before the item is added, so the listing that follows can go to
        // it.
        screen_.scrollTo(path);
        screen_.itemsAdded({path});
        screen_.showMessage(FileBundleLocalizedString("ImportedSuccessfully"));
    });
}

// ---- Library import ----

void BrowserHandOffs::importFromLibrary(const std::vector<photos::Asset>& assets) {
    if (assets.empty()) return;
    const std::string folder = screen_.listedFolder();
    // Asked here with the folder, on the main thread; the job gets both as values.
    const bool listed = screen_.listsImports();
    screen_.runJob("library import",
                   [this, assets, folder, listed](Job& job) { importJob(job, assets, folder, listed); });
}

void BrowserHandOffs::importJob(Job& job, const std::vector<photos::Asset>& assets, const std::string& folder,
                                bool listed) {
    job.pauseWatcher();
    job.holdIdleTimer();
    job.onMain([this] { screen_.showJobTitle(FileBundleLocalizedString("Importing")); });
    uint64_t total = 0;
    for (auto& a : assets) total += a.fileSize;
    // The total is the sum of the assets' sizes and is set before the copying that counts against
    // it.
    screen_.setProgressTotal(total);
    const std::vector<std::string> written = screen_.copyFromLibrary(assets, folder);
    // Read once after the copying, so the block below judges the same moment in which the written
    // paths were settled.
    const bool cancelled = job.isCancelled();
    job.onMain([this, written, cancelled, listed, wanted = assets.size()] {
        screen_.stopBusy();
        if (!written.empty()) screen_.scrollTo(written.front());
        // Files written before a cancel are listed too, as they are already in the folder; only
        // the closing message is left out.
        if (listed) screen_.itemsAdded(written);
        if (cancelled) return;
        // With 5 assets wanted and 3 written, the failure text gets 2 and 5.
        if (written.size() >= wanted) {
            screen_.showMessage(FileBundleLocalizedString("ImportedSuccessfully"));
        } else {
            showImportFailed(wanted - written.size(), wanted);
        }
    });
    // Posted as a step of its own after the results were handed over, and also after a cancel, so
    // the screen hears of the end either way.
    job.postToMain([this] { screen_.importEnded(); });
}

// ---- Files handed over by other applications ----

void BrowserHandOffs::takeInbox() {
    // Nothing moved means nothing new to show, so the listing is left as it is.
    if (FileOpertion::moveInboxToImported() == 0) return;
    screen_.searchOrReload();
}
