// BrowserServices.h — what the document browser asks of the libraries above it: the archive
// half of every browser screen (archive library), the editor (editor library), the document
// viewers (viewers library) and the picture viewer and players (media library).
//
// Libraries depend one way (browser <- archive, editor, viewers, media <- photolibrary), so the
// browser cannot name their classes. Each of those libraries implements its interface below and
// registers one object at start-up, before the application launches (the program's wiring in
// src/main/main.cpp, makeApplicationDelegate, does it; so does a test that needs it):
//
//     BrowserServices::setEditor(std::make_shared<EditorBrowserService>());
//
// A slot nobody filled answers with the default object of its interface, which makes no screen
// and tells the user, in a notice on the asking screen, that the feature is not available yet
// (BrowserServices::notAvailable). So every browser action works, or says plainly why not, in
// every build of the program.
//
// The screens themselves are presented by the browser (the opener decides the navigation stack,
// the transition and the close button); a service only makes and configures its screen from the
// request record. A factory answers null for "not available", and the browser then shows the
// notice.
//
// The photo library has nothing to register: its album screens derive from FileManagerController
// and replace its hooks (createToolbarItems, tableViewSelect, createFileManager,
// createTransferManager, setToolItemsEnabled, pasteActionEnd, getCopyOrCutFilename,
// exportAssetsFromLibrary, importPhotosEndDismissModeViewController, getAllPasswordFilesBySelect,
// onSelectedDirectory, openPickerController, handleLongPress, isPickDirectory, zipFiles,
// moveSoureToDestination, createArchiveController), which FileManagerController.h documents.
//
// Thread-safe: the slots may be read from any thread; set them before the screens use them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ViewController;
}

class FileManagerController;
class FileManagerJob;
class IArchiveScreen;

// ---- Archives ----

// The name and password given in the zip dialog ("Password protected zip").
struct ZipRequest {
    std::string name;      // the archive's name without ".zip"; "" means the default name
    std::string password;  // "" for none
};

// Per-screen state of the archive half (the entry tree and the reader of the archive being
// listed or extracted). The archive library subclasses it; the screen owns one from its creation
// (FileManagerController::archiveState) and never looks inside.
class BrowserArchiveState {
public:
    virtual ~BrowserArchiveState() = default;
};

// The archive half of a browser screen. The browser keeps the archive fields the dispatcher
// needs (filePath, the password known so far, unzipDestination, destination, ...), answers the
// archive password prompt (tag 2023) and the zip name dialog (tag 2029), and runs the service's
// work in its job frame. A service reaches the screen only through IArchiveScreen (the record of
// the archive, the prompt, where results go, the job's reports and the steps shown at the start and
// end of a job) and, inside a job, through FileManagerJob (isCancelled, holdIdleTimer,
// holdFileJobScope, unzipDestination / destination). The album screens replace the hooks
// moveSoureToDestination, unzipFinished and zipFiles.
class IBrowserArchiveService {
public:
    virtual ~IBrowserArchiveService() = default;
    // Whether archives can be listed, extracted and written at all.
    virtual bool isAvailable() const { return false; }
    // A new screen's archive state (its empty root entry); none keeps nothing. Any thread.
    virtual std::shared_ptr<BrowserArchiveState> newArchiveState() { return nullptr; }
    // The worker body behind "Extract" and "Extract As...": lists the archive at `path` on the
    // screen's worker thread (asking its password through IArchiveScreen::askArchivePassword)
    // and extracts it into the screen's unzipDestination (the archive's own folder when empty)
    // through the scratch folder `destination`. Runs on the worker (job.isCancelled between items).
    virtual void loadArchiveFileURL(IArchiveScreen& screen, FileManagerJob& job, const std::string& path);
    // The worker body of "Zip": the selection `items` (a copy taken when the job started) into a
    // zip in the listed folder, named by `request` (or the default name), with its password.
    virtual void zipFiles(IArchiveScreen& screen, FileManagerJob& job, const std::vector<std::string>& items,
                          const std::optional<ZipRequest>& request);
    // The archive browser screen ("View File"); the browser sets its filePath, folderpath and
    // parentpath and presents it in a navigation stack. None when not available. Main thread.
    virtual std::shared_ptr<FileManagerController> createArchiveController() { return nullptr; }
    // The end of an extraction on `screen` (clears the entry tree, releases the reader and its
    // scratch folders). Any thread.
    virtual void unzipFinished(IArchiveScreen& screen, bool wholeArchive) { (void)screen, (void)wholeArchive; }
};

// ---- Editor ----

struct EditorRequest {
    std::string path;                 // absolute path of the text file
    bool isAddFile = false;           // a new file that does not exist yet (created on save)
    bool isOnline = false;            // a temporary copy (an archive entry): saved through its owner
    bool isLoadFromBookMark = false;  // restore the file's bookmark, not its last-open record
};

class IBrowserEditorService {
public:
    virtual ~IBrowserEditorService() = default;
    // The editor screen for the request; none when not available. Main thread.
    virtual std::shared_ptr<platform::ui::ViewController> createEditor(const EditorRequest& request) {
        (void)request;
        return nullptr;
    }
};

// ---- Document viewers ----

struct PdfViewerRequest {
    std::string path;
    bool isLoadFromBookMark = false;  // restore page, orientation and scale of the bookmark
    bool isSupportBookMark = true;    // bookmarks may be read and written (not for temporary copies)
};

struct WebPreviewRequest {
    std::string path;                // the file shown first
    std::vector<std::string> files;  // what the previous and next buttons page through
    uint64_t currentIndex = 0;       // index of `path` in `files`
    bool isLoadFromBookMark = false;
    bool isConnectedServer = false;  // the file is a temporary copy
};

class IBrowserViewerService {
public:
    virtual ~IBrowserViewerService() = default;
    // Each answers the configured screen, or none when not available. Main thread.
    virtual std::shared_ptr<platform::ui::ViewController> createPdfViewer(const PdfViewerRequest& request) {
        (void)request;
        return nullptr;
    }
    virtual std::shared_ptr<platform::ui::ViewController> createWebPreview(const WebPreviewRequest& request) {
        (void)request;
        return nullptr;
    }
    virtual std::shared_ptr<platform::ui::ViewController> createEpubReader(const std::string& path) {
        (void)path;
        return nullptr;
    }
    virtual std::shared_ptr<platform::ui::ViewController> createMhtViewer(const std::string& path) {
        (void)path;
        return nullptr;
    }
};

// ---- Picture viewer and players ----

struct PictureViewerRequest {
    std::string currentItem;         // the picture shown first
    std::vector<std::string> items;  // the pictures paged through, in listing order
    int displayType = 0;             // the listing's order: 0 name, 1 date, 2 type, 3 size
};

class IBrowserMediaService {
public:
    virtual ~IBrowserMediaService() = default;
    // The paging picture viewer; the browser presents it in a navigation stack. Main thread.
    virtual std::shared_ptr<platform::ui::ViewController> createPictureViewer(const PictureViewerRequest& request) {
        (void)request;
        return nullptr;
    }
    // The movie player on `path`, going on with the following entries of `files` (presented
    // directly, not in a navigation stack).
    virtual std::shared_ptr<platform::ui::ViewController> createMoviePlayer(const std::vector<std::string>& files,
                                                                            const std::string& path) {
        (void)files, (void)path;
        return nullptr;
    }
    // The audio and video player with `files` as its play list, starting at `path`.
    virtual std::shared_ptr<platform::ui::ViewController> createMusicPlayer(const std::vector<std::string>& files,
                                                                            const std::string& path) {
        (void)files, (void)path;
        return nullptr;
    }
    // Whether `screen` is the picture viewer (a screen that keeps the thumbnail cache in use).
    virtual bool isPictureViewer(const platform::ui::ViewController& screen) const {
        (void)screen;
        return false;
    }
};

// ---- The registry ----

class BrowserServices {
public:
    BrowserServices() = delete;

    // Never null: an unfilled slot answers with its interface's default object.
    static std::shared_ptr<IBrowserArchiveService> archive();
    static std::shared_ptr<IBrowserEditorService> editor();
    static std::shared_ptr<IBrowserViewerService> viewers();
    static std::shared_ptr<IBrowserMediaService> media();

    // Null puts the default back.
    static void setArchive(std::shared_ptr<IBrowserArchiveService> service);
    static void setEditor(std::shared_ptr<IBrowserEditorService> service);
    static void setViewers(std::shared_ptr<IBrowserViewerService> service);
    static void setMedia(std::shared_ptr<IBrowserMediaService> service);
    // Every slot back to its default (tests).
    static void reset();

    // The notice "<feature> is not available yet." on `screen` (the feature's localized name,
    // e.g. "Archives"); from any thread.
    static void notAvailable(FileManagerController& screen, const std::string& featureKey);
};
