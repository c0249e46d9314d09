// PhotoFileManagerController.h — the browser core adapted to the album layer; the base of the album
// list and the album screens.
//
// - Copies, moves and deletions carry the items' cached thumbnails and screen previews and their
//   stored passwords (those of everything below a folder included) along.
// - A root album pasted into another folder loses its leading "." (it becomes a plain sub-folder).
// - A zip of a selection may mix albums, the local-documents entry (every archive of the Documents
//   root), device photo albums, the whole device library ("All Photos"), library assets and plain
//   files; it is written into the Documents root under a free name. It is put there only when it
//   is complete: a failure or a cancel leaves nothing behind, and items that could not be added
//   are named.
// - Password prompts and checks know the local-documents entry.
//
// Items of a selection are texts: a path, the local-documents entry, the text of "All Photos", or
// the item text of a library album or asset (libraryAlbumItem, libraryAssetItem).
//
// Main thread only, except zipFiles and the class-level zip and size operations, which run on a
// worker thread.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/FileManagerController.h"
#include "photolibrary/FileTransferDelete.h"
#include "photolibrary/server/AlbumItems.h"
#include "platform/photos/values/Asset.h"

class IActionProgress;

class PhotoFileManagerController : public FileManagerController, public FileTransferDelete {
public:
    using Album = platform::photos::AssetCollection;
    using Asset = platform::photos::Asset;

    // The item texts and their constants, the zip of a selection and the sizes are AlbumItems' (it
    // shows nothing: the photo flavour of the web interface uses it too); the screens ask them here.
    static constexpr const char* kLocalDocumentKey = AlbumItems::kLocalDocumentKey;
    static constexpr const char* kLibraryAlbumPrefix = AlbumItems::kLibraryAlbumPrefix;
    static constexpr const char* kLibraryAssetPrefix = AlbumItems::kLibraryAssetPrefix;
    static constexpr const char* kDefaultZipName = AlbumItems::kDefaultZipName;
    using ZipResult = AlbumItems::ZipResult;
    using ZipPlacement = AlbumItems::ZipPlacement;

    static std::shared_ptr<PhotoFileManagerController> instance();

    // ---- Items ----
    static std::string libraryAlbumItem(const Album& album) { return AlbumItems::libraryAlbumItem(album); }
    static std::string libraryAssetItem(const Asset& asset) { return AlbumItems::libraryAssetItem(asset); }
    static bool isLibraryAlbumItem(const std::string& item) { return AlbumItems::isLibraryAlbumItem(item); }
    static bool isLibraryAssetItem(const std::string& item) { return AlbumItems::isLibraryAssetItem(item); }
    static std::optional<Album> libraryAlbumFromItem(const std::string& item) {
        return AlbumItems::libraryAlbumFromItem(item);
    }
    static std::optional<Asset> libraryAssetFromItem(const std::string& item) {
        return AlbumItems::libraryAssetFromItem(item);
    }
    static std::string allPhotosItem() { return AlbumItems::allPhotosItem(); }
    static bool isAllPhotosItem(const std::string& item) { return AlbumItems::isAllPhotosItem(item); }
    static bool isLocalDocumentItem(const std::string& item) { return AlbumItems::isLocalDocumentItem(item); }
    static bool isLibraryItem(const std::string& item) { return AlbumItems::isLibraryItem(item); }

    // ---- Class-level zip and sizes ----
    static std::string getZipFileNameNoExtension(const std::string& item) {
        return AlbumItems::getZipFileNameNoExtension(item);
    }
    static ZipResult zipMethod(const std::string& currentFolder, const std::string& zipPath,
                               const std::vector<std::string>& items, IActionProgress* delegate) {
        return AlbumItems::zipMethod(currentFolder, zipPath, items, delegate);
    }
    static ZipPlacement zipIntoDocuments(const std::string& currentFolder, const std::vector<std::string>& items,
                                         const std::string& name, IActionProgress* delegate) {
        return AlbumItems::zipIntoDocuments(currentFolder, items, name, delegate);
    }
    // The outcome of a zip on `screen` (main thread): "UserCancelAction" after a cancel, the alert
    // that the zip could not be made, with why, when nothing was placed, the "ZipItemsLeftOut"
    // alert naming what is missing, else the "ZipSucceefully" notice.
    static void reportZip(BaseUIViewController& screen, const ZipPlacement& zip);
    static std::vector<std::string> getArchives() { return AlbumItems::getArchives(); }
    static uint64_t getArchivesSize() { return AlbumItems::getArchivesSize(); }
    static uint64_t getFilesSize(const std::vector<std::string>& items) { return AlbumItems::getFilesSize(items); }

    // ---- Core hooks ----
    // The core's removal, then the item's cached pictures (a folder's: everything inside too).
    void removePath(const std::string& path, bool isRemovePWD) override;
    using FileManagerController::removePath;
    // Copies and moves carry the cached pictures along with the item (the rows and tiles show
    // them); when the copy or move fails the cache is put back as it was.
    DocumentItemService::Thumbnails itemThumbnails() const override { return DocumentItemService::Thumbnails::Follow; }
    // An item of the Documents root pasted into another folder loses one leading ".".
    std::string getCopyOrCutFilename(const std::string& path, const std::string& desFolder) override;
    // The local-documents entry prompts with its title; albums without their leading ".".
    std::string getAlertRelativePath(const std::string& path) const override;
    // A wrong password for an action on the selection names the item as its prompt did (an album
    // without its leading "."); a row or tile opened names it by its place below Documents.
    std::string getPasswordErrorName(int64_t tag, const std::string& path) const override;
    // passwordRows = the locked folders at and below the selected folders (library items skipped,
    // the local-documents entry itself); answers their number.
    size_t getAllPasswordFilesBySelect(const std::vector<std::string>& items) override;
    using FileManagerController::getAllPasswordFilesBySelect;
    // The album zip into the Documents root (worker thread).
    void zipFiles(FileManagerJob& job, const std::vector<std::string>& items,
                  const std::optional<ZipRequest>& request) override;
    // Folders open as album screens.
    std::shared_ptr<FileManagerController> createFileManager() override;
    // Library assets picked for import are written into this folder with their thumbnails and
    // screen-size previews: an album receiving them through a picker is not on screen to make them.
    std::vector<std::string> exportAssetsFromLibrary(const std::vector<platform::photos::Asset>& assets,
                                                     const std::string& folder) override;
    // At the end of an import: "PhotoImportFinishedNotification" goes out (asynchronously) and a
    // screen inside a picker closes the picker.
    void importPhotosEndDismissModeViewController() override;

    // ---- The album picker ----
    // The opener of the picker this screen runs in; none outside a picker (a screen with one is a
    // picker screen). Never changes once set.
    std::shared_ptr<FileTransferDelete> transferDelegate() const { return transferDelegate_.lock(); }
    void setTransferDelegate(std::weak_ptr<FileTransferDelete> opener) {
        transferDelegate_ = std::move(opener);
        hasTransferDelegate_ = !transferDelegate_.expired();
    }
    bool isPickerScreen() const { return hasTransferDelegate_; }
    // Destination mode (YES): the user chooses where the opener's items go; source mode (NO): the
    // user chooses items to bring into the opener.
    bool isPickDirectory() const override { return isPickDirectory_; }
    void setIsPickDirectory(bool on) { isPickDirectory_ = on; }
    // Hands transferType, transferDelegate and isPickDirectory down to a screen opened inside the
    // picker.
    void handDownPickerValues(PhotoFileManagerController& next) const;
    // A local folder is never a library album.
    virtual bool currentIsSystem() const { return false; }

    // ---- As an opener (FileTransferDelete) ----
    TransferRole transferRole() const override { return TransferRole::Browser; }
    // The core's answer: a folder pastes the clipboard here, the library (an album of it, or
    // "All Photos") exports.
    void onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                             const std::optional<platform::photos::AssetCollection>& album) override;
    std::string className() const override { return "PhotoFileManagerController"; }

private:
    std::weak_ptr<FileTransferDelete> transferDelegate_;
    bool hasTransferDelegate_ = false;
    bool isPickDirectory_ = false;
};
