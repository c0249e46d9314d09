// PhotoZeltoLocalDocument.h — the local documents: the archives lying directly in the Documents
// folder, listed (no folders, no name search) with the browser core's actions on them. An archive
// extracted from here goes into the albums rather than the Documents root: a folder becomes a new
// album, a single file goes into ".Default Album", and a device library album chosen with "Extract
// As..." receives the pictures and videos (the extracted copies are removed). "Extract As..."
// chooses the destination in the album picker; "View File" browses the archive in
// ViewDocumentController.
//
// Main thread, except moveSoureToDestination, which the extraction job calls on its worker.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "browser/FileManagerController.h"
#include "photolibrary/FileTransferDelete.h"
#include "platform/photos/values/Asset.h"

// The album redirect of an extraction, shared by the local-documents list and the album archive
// browser: where an extracted item goes, and the library import when a library album was chosen.
class AlbumExtraction {
public:
    // Whether the photo library was chosen as destination, and its album (none for "All
    // Photos", the library itself); neither when a folder was chosen.
    bool isToLibrary() const { return toLibrary_; }
    const std::optional<platform::photos::AssetCollection>& assetsgroup() const { return assetsgroup_; }
    void setAssetsgroup(std::optional<platform::photos::AssetCollection> album) {
        toLibrary_ = album.has_value();
        assetsgroup_ = std::move(album);
    }
    // The text of files left in the archive ("%@" their names, then "%@" the types albums take).
    static constexpr const char* kNotExtractedKey = "ExtractTypeRefused";
    // Places the extracted `path` for the planned `desPath` (a free name in the destination
    // folder) and answers where it went: into the library album (the copy then removed), a new
    // album for a folder or ".Default Album" for a file when the destination is the Documents root,
    // else the planned place (the next free name when that was taken meanwhile). `receiving` is
    // the folder that received the item ("" when none on disk). Files other than pictures and
    // videos are not placed (they are removed from the extracted copy, and `notPlaced` names them
    // for the alert after the extraction): no album would show them. Worker.
    std::string redirect(const std::string& path, const std::string& desPath, std::string* receiving,
                         NotPlaced* notPlaced);
    // The Documents-relative folder an extraction into `folder` starts with ("" for the root), and
    // the library choice that goes with it.
    std::string chooseDestination(const std::string& folder, bool isSystem,
                                  const std::optional<platform::photos::AssetCollection>& album);

private:
    bool toLibrary_ = false;
    std::optional<platform::photos::AssetCollection> assetsgroup_;
};

class PhotoZeltoLocalDocument : public FileManagerController, public FileTransferDelete, public AlbumExtraction {
public:
    static std::shared_ptr<PhotoZeltoLocalDocument> instance() { return std::make_shared<PhotoZeltoLocalDocument>(); }

    // ---- Extraction into albums ----
    std::shared_ptr<FileManagerController> createArchiveController() override;
    // The album picker choosing where "Extract As..." goes.
    std::shared_ptr<platform::ui::ViewController> createFileTranser();
    void openPickerController() override;
    TransferRole transferRole() const override { return TransferRole::Documents; }
    void onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                             const std::optional<platform::photos::AssetCollection>& album) override;
    std::string moveSoureToDestination(const std::string& path, const std::string& desPath,
                                       NotPlaced* notPlaced) override;

    // ---- Core hooks ----
    bool isSupportSearch() override { return false; }
    void handleLongPress(platform::ui::LongPressGestureRecognizer&) override {}
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    std::string className() const override { return "PhotoZeltoLocalDocument"; }
    // The local documents have a password of their own, kept under their pseudo path, which
    // guards the list under the lock like a locked album: the list shows that pseudo path.
    std::string shownItemPath() const override;
    // The list is opened with the local documents' password (the album list's row asks it): it
    // lists and opens what that lock guards.
    AccessGate::Opened openedLocks() const override;

private:
    std::string pickingArchive_;  // the archive whose "Extract As..." opened the picker
};
