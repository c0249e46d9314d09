// The browser core's exchanges with the world outside its folder tree: camera and photo-library
// imports, the export to the photo library, Open-in, and the files other applications hand over.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/photos/PhotoLibraryImport.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/FileManagerController.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TableViewCell.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace photos = platform::photos;

namespace {
constexpr const char* kLogClass = "FileManagerController";

// The screen as the picker's delegate (the picker holds it weakly; the screen owns it).
class PickerAnswer : public photos::ImagePickerDelegate {
public:
    explicit PickerAnswer(std::weak_ptr<FileManagerController> s) : screen_(std::move(s)) {}
    void imagePickerControllerDidFinishPickingMediaWithInfo(photos::ImagePickerController&,
                                                            const photos::ImagePickerInfo& info) override {
        // An answer that arrives after the screen is gone is dropped.
        if (auto s = screen_.lock()) s->imagePickerDidFinish(info);
    }
    void imagePickerControllerDidCancel(photos::ImagePickerController&) override {
        if (auto s = screen_.lock()) s->imagePickerDidCancel();
    }

private:
    std::weak_ptr<FileManagerController> screen_;
};

// Reports an import that fell short. When nothing arrived (failed >= total) the plain failure text
// is shown, otherwise the text with both numbers.
void showImportFailed(FileManagerController& s, size_t failed, size_t total) {
    if (failed >= total) return s.showFailedMessage(FileBundleLocalizedString("ImportFailed"));
    std::string text = FileBundleLocalizedString("ImportSomeFailed");
    // Each pass replaces the first "%d" still in the text, so the order matters: failed, then
    // total. With 2 and 5, a text of the form "%d of %d" becomes "2 of 5". A text without
    // placeholders stays as it is.
    for (size_t n : {failed, total})
        if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(n));
    s.showFailedMessage(text);
}
}  // namespace

// ---- Camera and picture picker ----

bool FileManagerController::isCameraAvailable() {
    return photos::ImagePickerController::isSourceTypeAvailable(photos::ImagePickerSourceType::Camera);
}

void FileManagerController::cameraImage() { commCamera(photos::ImagePickerSourceType::Camera); }

void FileManagerController::openPicture() { commCamera(photos::ImagePickerSourceType::PhotoLibrary); }

// Opens the picker for either source and returns at once; the result comes back through
// PickerAnswer to imagePickerDidFinish or imagePickerDidCancel. A source the device lacks is
// ignored without a message.
void FileManagerController::commCamera(photos::ImagePickerSourceType sourceType) {
    if (!photos::ImagePickerController::isSourceTypeAvailable(sourceType)) return;
    if (!imagePickerDelegate_) imagePickerDelegate_ = std::make_shared<PickerAnswer>(selfController());
    auto picker = photos::ImagePickerController::create(sourceType);
    picker->setDelegate(imagePickerDelegate_);
    if (sourceType == photos::ImagePickerSourceType::Camera) {
        picker->setAllowsEditing(true);
        picker->setMediaTypes({photos::ImagePickerInfo::kImage, photos::ImagePickerInfo::kMovie});
    } else {
        picker->setMediaTypes({photos::ImagePickerInfo::kMovie, photos::ImagePickerInfo::kImage});
    }
    imagePicker_ = picker;
    myPresentModalViewController(picker, true);
}

void FileManagerController::imagePickerDidCancel() {
    if (presentedViewController()) myDismissModalViewControllerAnimated(true);
    imagePicker_.reset();
}

// A result that names a library asset takes the library import as a list of one. Anything else,
// such as a fresh camera shot, is stored by importSingle on a job, which gets its own copy of the
// info because the picker is released here.
void FileManagerController::imagePickerDidFinish(const photos::ImagePickerInfo& info) {
    if (presentedViewController()) myDismissModalViewControllerAnimated(true);
    imagePicker_.reset();
    if (info.asset) return importPhotosStart({*info.asset});
    startThread([info](FileManagerJob& job) { job.screen().importSingle(job, info); }, true, "camera");
}

// Returns the path written, or an empty string when no file could be made. The names run
// "Picture.jpg" for 1, "Picture 2.jpg" for 2 and so on.
std::string FileManagerController::saveImageDataToFile(const std::vector<uint8_t>& data) {
    const std::string folder = fullFolderPath();
    // The first free "Picture" name, claimed without replacing what appears there meanwhile.
    auto path = platform::AtomicFile::writeNew(
        [&](int n) { return fs::path(folder) / (n == 1 ? "Picture.jpg" : "Picture " + std::to_string(n) + ".jpg"); },
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!path) return "";
    setScrollToValue(path->string());
    return path->string();
}

// An empty image, or one that encodes to no data, gives an empty path before any file is created.
std::string FileManagerController::saveImageToFile(const platform::Image& image) {
    if (!image) return "";
    const auto data = image.jpegData(1.0);
    return data.empty() ? std::string() : saveImageDataToFile(data);
}

// Moves the recorded file into the current folder, so nothing is left at the source. Only file:
// URLs are taken; others give an empty path, which importSingle reports as a failure.
std::string FileManagerController::saveVideo(const std::string& url) {
    const auto source = platform::URL::filePathOf(url);
    if (!source || source->empty() || url.rfind("file:", 0) != 0) return "";
    std::string ext = FileUtil::getFileExtension(*source);
    // A missing or overlong extension becomes MOV: "mp4" gives "video.mp4", while a nine-letter
    // one gives "video.MOV".
    if (ext.empty() || ext.size() > 4) ext = "MOV";
    return FileMoveUtil::moveItemToFreeName(*source, fullFolderPath(), "video." + ext);
}

// Runs on the job's thread and touches the screen's display through job.onMain. Every media type
// other than kMovie is treated as a picture.
void FileManagerController::importSingle(FileManagerJob& job, const photos::ImagePickerInfo& info) {
    job.pauseWatcher();
    std::string path;
    platform::Image picture;
    if (info.mediaType == photos::ImagePickerInfo::kMovie) {
        if (info.mediaURL) path = saveVideo(*info.mediaURL);
    } else {
        picture = info.originalImage;  // the unedited picture
        path = saveImageToFile(picture);
    }
    // Nothing stored (no picture, no file, a write that failed): said so, and nothing is listed.
    if (path.empty()) {
        PZ_LOG(kLogClass, __func__, "nothing stored for a {} result", info.mediaType);
        job.onMain([](FileManagerController& s) {
            s.stopAnimating();
            showImportFailed(s, 1, 1);
        });
        return;
    }
    // The thumbnail is made before the list is refreshed below. For a video, picture is still
    // empty here and only the path tells what was stored.
    importPhotosGenerateThumbnailAndScreen(path, picture);
    job.onMain([path](FileManagerController& s) {
        s.stopAnimating();
        s.setScrollToValue(path);
        s.addToSearchResultOrReload({path}, {});
        s.showMessage(FileBundleLocalizedString("ImportedSuccessfully"));
    });
}

// ---- Library import ----

std::vector<std::string> FileManagerController::exportAssetsFromLibrary(const std::vector<photos::Asset>& assets) {
    return UPickPhotoUtil::exportAssetsFromLibrary(assets, fullFolderPath(), progressDelegate());
}

void FileManagerController::importPhotosStart(const std::vector<photos::Asset>& assets) {
    if (assets.empty()) return;
    startThread([assets](FileManagerJob& job) { job.screen().importPhotos(job, assets); }, true, "library import");
}

// Exports the assets into the current folder and judges success by counting the files written.
// With 5 assets and 3 files, showImportFailed gets 2 and 5.
void FileManagerController::importPhotos(FileManagerJob& job, const std::vector<photos::Asset>& assets) {
    job.pauseWatcher();
    job.holdIdleTimer();
    job.onMain([](FileManagerController& s) { s.updateTitle(FileBundleLocalizedString("Importing")); });
    // The sizes are summed before the export starts, so the progress has its full total from the
    // first file on.
    uint64_t total = 0;
    for (auto& a : assets) total += UPickPhotoUtil::getFileSize(a);
    setTotalSizeWithNum(total);
    const std::vector<std::string> written = exportAssetsFromLibrary(assets);
    const bool cancelled = job.isCancelled();
    const bool pick = isPickDirectory();
    job.onMain([written, cancelled, pick, wanted = assets.size()](FileManagerController& s) {
        s.stopAnimating();
        if (!written.empty()) s.setScrollToValue(written.front());
        if (!pick) s.addToSearchResultOrReload(written, {});
        // Files written before a cancel are already listed above. The shortfall is then the user's
        // choice, so neither success nor failure is reported.
        if (cancelled) return;
        if (written.size() >= wanted) {
            s.showMessage(FileBundleLocalizedString("ImportedSuccessfully"));
        } else {
            showImportFailed(s, wanted - written.size(), wanted);
        }
    });
    job.postToMain([](FileManagerController& s) { s.importPhotosEndDismissModeViewController(); });
}

// ---- Export to the photo library ----

void FileManagerController::importAction() { importAction(std::nullopt); }

void FileManagerController::importAction(const std::optional<photos::AssetCollection>& album) {
    // The selection is copied before the job starts, because the job's closing step clears
    // selectedRows().
    const std::vector<std::string> items = selectedRows();
    startThread([items, album](FileManagerJob& job) { job.screen().importActionThread(job, items, album); }, true,
                "export");
}

// Gathers the files first, then hands them to the exporter in one call. Folders are replaced by
// the files found in them whose lowercased extension is in exportExtensions(); a file selected
// directly is passed on without that test.
void FileManagerController::importActionThread(FileManagerJob& job, const std::vector<std::string>& items,
                                               const std::optional<photos::AssetCollection>& album) {
    job.pauseWatcher();
    std::vector<std::string> files;
    for (auto& item : items) {
        if (job.isCancelled()) break;
        if (FileUtil::isDirectoryFileType(item)) {
            std::vector<std::string> below;
            FileUtil::filesInFolder(item, below, false, nullptr);
            // Sorted so that a folder's files are exported in path order and not in the order the
            // disk lists them.
            std::sort(below.begin(), below.end());
            for (auto& f : below)
                if (exportExtensions().count(platform::Ascii::lowered(FileUtil::getFileExtension(f))))
                    files.push_back(f);
        } else {
            files.push_back(item);
        }
    }
    // A cancel during the gathering skips the export as a whole, not just the rest. The closing
    // step below still runs, since the overlay has to go in every case.
    if (!files.empty() && !job.isCancelled()) {
        job.onMain([](FileManagerController& s) { s.updateTitle(FileBundleLocalizedString("Importing")); });
        // The screen as the exporter's progress target, for as long as the exporter lives.
        std::shared_ptr<IActionProgress> target(selfController(), progressDelegate());
        auto exporter = PhotoLibraryImport::instanse(target, true);
        if (album) exporter->setAssetGroup(album);
        exporter->importFilesToLibrary(files);
    }
    // importFinished: the selection and edit mode end, the overlay stops.
    job.onMain([](FileManagerController& s) {
        s.selectedRows().clear();
        s.setEditing(false, true);
        s.stopAnimating();
        s.importPhotosEndDismissModeViewController();
    });
}

// The answer of the destination picker. A folder of the app leads to a paste; the photo library
// (isSystem) leads to an export into the given album, or without one when none is given.
void FileManagerController::onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                                                const std::optional<photos::AssetCollection>& album) {
    (void)folder, (void)transferType;
    if (!isSystem) {
        if (presentedViewController()) myDismissModalViewControllerAnimated(true);
        pasteAction();
        return;
    }
    if (!isModalController()) {
        bool isCopy = true;
        auto clip = CommonUtil::getCopySystemPath(isCopy);
        if (!clip || clip->empty()) return;
        // importAction exports the selection, so the clipboard's items must become the selection
        // before it is called. A modal screen skips this and exports what is already selected.
        selectedRows() = *clip;
        CommonUtil::saveCopySystemPath(std::nullopt, true);
    }
    importAction(album);
}

// ---- Open-in ----

bool FileManagerController::isCanOpenInFile(const std::string& path) const {
    return platform::FileStatus::leadsToFile(path);
}

void FileManagerController::handOpenIn(const std::shared_ptr<ui::TableViewCell>& cell, const std::string& path) {
    if (!isCanOpenInFile(path)) return;
    // Held in a member because the menu outlives this call; released below if no menu could be
    // shown.
    documentController_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
    bool shown =
        cell ? documentController_->presentOpenInMenuFromRect(cell->frame(), cell, true)
             : documentController_->presentOpenInMenuFromBarButtonItem(navigationItem().rightBarButtonItem(), true);
    if (!shown) documentController_.reset();
}

// ---- Files handed over by other applications ----

void FileManagerController::handleOpenURL(const std::string& url) {
    (void)url;
    // The URL is not consulted: everything in the Inbox is moved, including files that an earlier
    // call had to leave there.
    const std::string docs = FileUtil::documentDirectory();
    const std::string inbox = docs + "/Inbox", imported = docs + "/Imported";
    std::error_code ec;
    if (!platform::FileStatus::leadsToFolder(inbox)) return;
    fs::create_directories(imported, ec);
    // The names are collected before anything moves, because changing a directory while iterating
    // over it may or may not show in the iteration.
    std::vector<std::string> items;
    for (auto& e : fs::directory_iterator(inbox, ec)) items.push_back(e.path().string());
    std::sort(items.begin(), items.end());
    for (auto& item : items) {
        platform::Error error;
        // A name already taken in Imported gets a free one, so nothing there is replaced. An empty
        // result means the file remains in the Inbox, and the loop goes on with the next.
        const std::string to = FileMoveUtil::moveItemToFreeName(item, imported, FileUtil::getFileName(item), &error);
        if (to.empty())
            PZ_LOG(kLogClass, __func__, "{} stays: {}", FileUtil::getFileName(item), error.localizedDescription());
    }
    searchOrReload();
}
