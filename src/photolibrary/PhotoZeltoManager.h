// PhotoZeltoManager.h — the root of the first tab. For now it is the document browser on the root
// of Documents (the local albums are its hidden folders); the album list with the device's photo
// albums, the local documents and the thumbnails comes with the photo library. Files other
// applications hand over land here (Open-in).
#pragma once
#include <memory>
#include <string>

#include "app/shell/IFileExplorer.h"
#include "browser/FileManagerController.h"

class PhotoZeltoManager : public FileManagerController, public IOpenInHandler {
public:
    static constexpr const char* kDefaultAlbumName = ".Default Album";

    static std::shared_ptr<PhotoZeltoManager> instance() { return std::make_shared<PhotoZeltoManager>(); }

    // Moves the handed-over file out of Documents/Inbox under a name not taken: an archive into
    // the root of Documents (shown there), anything else into ".Default Album" (whose listing
    // then shows); removes the Inbox when nothing is left in it.
    void handleOpenURL(const std::string& path) override;

    // Folders open as plain browser screens until the album grid comes.
    std::shared_ptr<FileManagerController> createFileManager() override { return FileManagerController::instance(); }
    std::string className() const override { return "PhotoZeltoManager"; }
};
