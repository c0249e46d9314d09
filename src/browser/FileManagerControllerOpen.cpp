// Opening items by their kind and extension, and the archive half of the browser core; the
// screens of the later subsystems come through BrowserServices.
#include <sys/stat.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/CodeFactory.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/shell/CommonApplication.h"
#include "browser/FileManagerController.h"
#include "browser/pickers/PickDirectoryController.h"
#include "browser/screens/AddFile.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/quicklook/PreviewController.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
// Decides which screen opens a tapped, bookmarked or server file. Control runs through
// loadFilePath, which moves to the main thread, pushes a new browser for a folder, and otherwise
// tests the extension in a fixed order until one branch takes the file, ending at the web preview.
// Viewers come from BrowserServices and are presented through openWithService, which reports a
// feature as not available when no screen is returned. Small adapter classes hold the screen
// weakly and pass it the answers of the quick preview, the folder picker and the new-text-file
// form. The picker's answer sets both extraction directories before decompressing starts.
constexpr const char* kLogClass = "FileManagerController";

}  // namespace

// ---- Opening ----

void FileManagerController::tableViewSelect(const std::string& path) { loadFilePath(path, false, false); }

// May be called off the main thread: hopToMain then queues the same call with its own copy of the
// path, and this pass returns at once.
void FileManagerController::loadFilePathFromServer(const std::string& path) {
    if (platform::hopToMain([this, path] { loadFilePathFromServer(path); })) return;
    loadFilePath(path, false, true);
}

// The two parts are joined without a separator, unlike in selectDirectory, so the relative path
// has to bring its own leading slash.
void FileManagerController::openBookMarkPath(const std::string& relativePath) {
    loadFilePath(FileUtil::documentDirectory() + relativePath, true, false);
}

// Built once, on first use, as the union of four extension tables plus epub and pdf; a table
// changed after that is not read again. loadFilePath uses the set in reverse, to leave these types
// out of the web preview's pages.
const std::set<std::string>& FileManagerController::supportExtensions() {
    static const std::set<std::string> types = [] {
        std::set<std::string> t;
        for (const auto* table : {&USupportFile::imageExtension(), &USupportFile::mediasExtension(),
                                  &USupportFile::ffmpegExtension(), &ArchiveTypesOnOffer::archiveExtension()})
            t.insert(table->begin(), table->end());
        t.insert("epub");
        t.insert("pdf");
        return t;
    }();
    return types;
}

// Collects files from the listing in section order. With include true it keeps the extensions in
// types, with include false it keeps the others; folders are dropped in both cases.
std::vector<std::string> FileManagerController::loadPreviewFilesFilter(const std::set<std::string>& types, bool include,
                                                                       bool fullPath,
                                                                       const std::string& opening) const {
    std::vector<std::string> files;
    for (const auto& section : sectionsArray())
        for (const auto& path : section) {
            // For a.pdf with pdf in types, the first test gives true: include=false makes the two
            // sides differ and skips it, include=true keeps it. For b.doc outside types the
            // results swap.
            if ((types.count(PathText::lowerExtension(path)) != 0) != include || FileUtil::isDirectoryFileType(path))
                continue;
            files.push_back(path);
        }
    // The narrowing runs while the entries are still full paths, the form in which loadFilePath
    // passes opening; cutting them to bare names has to come afterwards.
    files = pageableFiles(std::move(files), opening);
    if (!fullPath)
        for (auto& file : files) file = FileUtil::getFileName(file);
    return files;
}

std::shared_ptr<FileManagerController> FileManagerController::createFileManager() { return instance(); }

std::shared_ptr<ui::ViewController> FileManagerController::createPDFViewController(const PdfViewerRequest& request) {
    return BrowserServices::viewers()->createPdfViewer(request);
}

std::shared_ptr<ui::ViewController> FileManagerController::createWebViewPreviewController(
    const WebPreviewRequest& request) {
    return BrowserServices::viewers()->createWebPreview(request);
}

// The quick preview asks this screen for its items and tells it when it closes.
class QuickLookAnswer : public platform::quicklook::PreviewControllerDataSource,
                        public platform::quicklook::PreviewControllerDelegate {
public:
    // The screen keeps this object in quickLookAnswer_, so a strong pointer back would form a
    // cycle and neither would be freed.
    explicit QuickLookAnswer(std::weak_ptr<FileManagerController> screen) : screen_(std::move(screen)) {}
    int64_t numberOfPreviewItemsInPreviewController(platform::quicklook::PreviewController&) override {
        auto s = screen_.lock();
        return s ? int64_t(s->previewFiles().size()) : 0;
    }
    std::string previewItemAtIndex(platform::quicklook::PreviewController&, int64_t index) override {
        auto s = screen_.lock();
        // The negative test must come before the cast, since -1 as size_t would be a huge number.
        // A closed screen or an index past the end yields an empty string.
        if (!s || index < 0 || size_t(index) >= s->previewFiles().size()) return {};
        return s->previewFiles()[size_t(index)];
    }
    void previewControllerDidDismiss(platform::quicklook::PreviewController&) override {
        // After the preview closes the list is empty, so a late question gets a count of 0 until
        // openVCF fills it again.
        if (auto s = screen_.lock()) s->previewFiles().clear();
    }

private:
    std::weak_ptr<FileManagerController> screen_;
};

// Shows one contact file in the quick preview. The list is replaced before the preview is created,
// because the preview reads its items back from this screen through the answer object.
void FileManagerController::openVCF(const std::string& path) {
    previewFiles_ = {path};
    // One answer object serves each later preview too; it reads the screen's current list, so it
    // need not be rebuilt per file.
    if (!quickLookAnswer_) quickLookAnswer_ = std::make_shared<QuickLookAnswer>(selfController());
    auto preview = platform::quicklook::PreviewController::create();
    preview->setDataSource(quickLookAnswer_);
    preview->setDelegate(quickLookAnswer_);
    preview->setCurrentPreviewItemIndex(0);
    myPresentModalViewController(preview, true);
}

// Common last step of the opening branches. A null controller means the service has no such
// screen, and featureKey is used only then, to tell the user what is missing.
void FileManagerController::openWithService(const std::shared_ptr<ui::ViewController>& vc,
                                            const std::string& featureKey, bool bare, bool coverVertical) {
    if (!vc) return notAvailable(featureKey);
    // Only controllers derived from BaseUIViewController have this switch; others are presented as
    // they are.
    if (auto base = std::dynamic_pointer_cast<BaseUIViewController>(vc)) base->setIsCanCanceled(true);
    presentScreen(vc, bare, coverVertical);
}

// The first matching branch wins, so the order of the tests matters: an extension found in two
// tables goes to the earlier one. The two flags say where the path came from and limit which
// neighbouring files a viewer may page through.
void FileManagerController::loadFilePath(const std::string& path, bool isBookMark, bool isLoadFromServer) {
    if (platform::hopToMain([=, this] { loadFilePath(path, isBookMark, isLoadFromServer); })) return;
    PZ_LOG(kLogClass, __func__, "{} bookmark={} server={}", FileUtil::getFileName(path), isBookMark, isLoadFromServer);
    if (FileUtil::isDirectoryFileType(path)) {
        auto next = createFileManager();
        // The new browser inherits this screen's filter, so a subfolder lists the same kinds of
        // files as its parent.
        next->setFileterType(fileterType());
        const std::string rel = FileUtil::getDocumentRelativePath(path);
        next->setFolder(rel);
        // Without a navigation controller nothing is pushed and the new screen is simply released;
        // the selection is cleared either way.
        if (auto nav = navigationController()) nav->pushViewController(next, true);
        selectedRows().clear();
        return;
    }
    // An earlier selection must not leak into the opened file's actions; the archive branch below
    // sets its own afterwards.
    selectedRows().clear();
    const std::string ext = PathText::lowerExtension(path);
    auto media = BrowserServices::media();
    auto viewers = BrowserServices::viewers();
    if (USupportFile::isSystemPreviewExtension(ext)) {
        stopTimer();
        // A file from the server is shown alone, while a local one brings the other pictures of
        // the listing to page through.
        PictureViewerRequest request{path,
                                     isLoadFromServer
                                         ? std::vector<std::string>{path}
                                         : loadPreviewFilesFilter(USupportFile::imageExtension(), true, true, path),
                                     displayType()};
        return openWithService(media->createPictureViewer(request), "PictureViewer", false, false);
    }
    if (USupportFile::isMusicMediaExtension(ext)) {
        if (isSupportPlayList()) return openCustomMusicPlayer(path);
        return openWithService(media->createMusicPlayer({path}, path), "MediaPlayer", true, false);
    }
    if (USupportFile::isSysMusicMediaExtension(ext))
        return openWithService(media->createMusicPlayer({path}, path), "MediaPlayer", true, false);
    if (USupportFile::isMoveMediaWithExtension(ext)) {
        auto files = loadPreviewFilesFilter(USupportFile::movieExtension(), true, true, path);
        return openWithService(media->createMoviePlayer(files, path), "MediaPlayer", true, false);
    }
    if (ArchiveTypesOnOffer::isArchiveWithExteinsion(ext)) {
        // The archive sheet's answers take no path: extracting and viewing work on the selection,
        // so the archive has to be the only selected item before the sheet appears.
        selectedRows() = {path};
        return alertIsUnzip();
    }
    if (ext == "epub") return openWithService(viewers->createEpubReader(path), "DocumentViewer", false, false);
    if (ext == "pdf") {
        return openWithService(createPDFViewController({path, isBookMark, !isLoadFromServer}), "DocumentViewer", false,
                               false);
    }
    if (ext == "vcf") return openVCF(path);
    auto app = CommonApplication::sharedAppDelegate();
    if ((ext == "mht" || ext == "mhtml") && app && app->isSupportViewMht())
        return openWithService(viewers->createMhtViewer(path), "DocumentViewer", false, false);
    // Web archives that the viewer above did not take skip the text and checkFileToLoaded tests
    // and go straight to the web preview.
    if (ext != "mht" && ext != "mhtml") {
        bool text = CodeFactory::isSupportTextFormat(ext, path);
        if (!text) {
            auto mime = URLUtil::mimeTypeOfFile(path);
            // Used when the extension alone does not mark the file as text. The type must equal
            // text/plain apart from case: TEXT/PLAIN passes, text/html does not, and a missing or
            // empty type counts as not text.
            text = mime && !mime->empty() && ::strcasestr(mime->c_str(), "image") == nullptr &&
                   ::strcasecmp(mime->c_str(), "text/plain") == 0;
        }
        if (text) {
            EditorRequest request{path, false, isLoadFromServer, isBookMark};
            return openWithService(BrowserServices::editor()->createEditor(request), "TextEditor", false, true);
        }
        // A true result means the file has been dealt with there, so the web preview must not open
        // as well.
        if (checkFileToLoaded(path)) return;
    }
    WebPreviewRequest request;
    request.path = path;
    request.isLoadFromBookMark = isBookMark;
    request.isConnectedServer = isLoadFromServer;
    if (isBookMark || isLoadFromServer) {
        request.files = {path};
    } else {
        // Passing false keeps just the types outside supportExtensions, so paging does not run
        // into files that have viewers of their own.
        request.files = loadPreviewFilesFilter(supportExtensions(), false, true, path);
        auto at = std::find(request.files.begin(), request.files.end(), path);
        if (at == request.files.end()) {
            // A type only the alternative player takes is not among the preview's pages: it is
            // shown on its own rather than not at all.
            request.files = {path};
            request.currentIndex = 0;
        } else {
            // The index is the distance from the start: with pages a.doc, b.xls and c.doc, opening
            // c.doc gives 2.
            request.currentIndex = uint64_t(at - request.files.begin());
        }
    }
    openWithService(createWebViewPreviewController(request), "DocumentViewer", false, true);
}

namespace {
// A browser screen as the opener of its folder picker.
class BrowserPickDelegate : public PickDirectoryDelegate {
public:
    explicit BrowserPickDelegate(std::weak_ptr<FileManagerController> screen) : screen_(std::move(screen)) {}
    // A folder chosen after the browser has closed is dropped silently.
    void selectDirectory(const std::string& relativePath, int64_t tag) override {
        if (auto s = screen_.lock()) s->selectDirectory(relativePath, tag);
    }

private:
    std::weak_ptr<FileManagerController> screen_;
};
}  // namespace

namespace {
// A browser screen as the writer of the new-text-file form.
class BrowserCreateFile : public ICreateFile {
public:
    explicit BrowserCreateFile(std::weak_ptr<FileManagerController> screen) : screen_(std::move(screen)) {}
    // Runs on the form's worker thread. The locked pointer keeps the screen alive during the
    // write; if the screen is already gone the result is false and error stays untouched.
    bool CreateFile(const std::string& name, const std::string& content, int addType, const std::string& oldName,
                    platform::Error* error) override {
        auto s = screen_.lock();
        if (!s) return false;
        const bool ok = s->fileActions().writeTextFile(name, content, addType, oldName, error);
        // The listing is refreshed only after a successful write, since a failed one reports
        // through error instead.
        if (ok) s->searchOrReload();
        // Called from the form's worker: a screen closed meanwhile dies on the main thread.
        platform::releaseOnMain(s);
        return ok;
    }

private:
    std::weak_ptr<FileManagerController> screen_;
};
}  // namespace

std::shared_ptr<ICreateFile> FileManagerController::createFileDelegate() {
    if (!createFileDelegate_) createFileDelegate_ = std::make_shared<BrowserCreateFile>(selfController());
    return createFileDelegate_;
}

std::shared_ptr<PickDirectoryDelegate> FileManagerController::pickDirectoryDelegate() {
    if (!pickDelegate_) pickDelegate_ = std::make_shared<BrowserPickDelegate>(selfController());
    return pickDelegate_;
}

// Builds the folder picker for extraction, starting at an empty relative path, which
// selectDirectory treats as the document directory itself.
std::shared_ptr<ui::ViewController> FileManagerController::createPickDirectoryController() {
    auto picker = PickDirectoryController::instance();
    picker->setDelegate(pickDirectoryDelegate());
    picker->setFolder("");
    // The picker reaches what this screen reaches: the locks given here are given there.
    picker->setGivenLocks(givenLocks());
    return picker;
}

void FileManagerController::openPickerController() {
    auto picker = createPickDirectoryController();
    if (!picker) return notAvailable("Extract As...");
    presentScreen(picker, false, true);
}

// Turns the picked folder into an absolute path and starts extracting. All leading slashes go
// first, so "//Docs/a" becomes the document directory plus "/Docs/a", and "/" becomes the document
// directory with no trailing slash.
void FileManagerController::selectDirectory(const std::string& relativePath, int64_t) {
    std::string rel = relativePath;
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    unzipDestination_ = rel.empty() ? FileUtil::documentDirectory() : FileUtil::documentDirectory() + "/" + rel;
    // Both directories must be set before decompressFile, which takes no arguments.
    destination_ = tempArchiveDirectory();
    decompressFile();
}
