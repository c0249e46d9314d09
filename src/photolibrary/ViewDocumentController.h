// ViewDocumentController.h — an archive of the local documents browsed without extracting it (the
// archive browser), whose extractions go into the albums like those of the local-documents list:
// "Extract As..." chooses an album, a folder or a device library album in the album picker.
//
// Main thread, except moveSoureToDestination (the extraction job's worker).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "archive/screens/ViewArchiveController.h"
#include "photolibrary/FileTransferDelete.h"
#include "photolibrary/PhotoZeltoLocalDocument.h"

class ViewDocumentController : public ViewArchiveController, public FileTransferDelete, public AlbumExtraction {
public:
    static std::shared_ptr<ViewDocumentController> instance() { return std::make_shared<ViewDocumentController>(); }

    std::shared_ptr<platform::ui::ViewController> createFileTranser();
    void openPickerController() override;
    TransferRole transferRole() const override { return TransferRole::Documents; }
    void onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                             const std::optional<platform::photos::AssetCollection>& album) override;
    std::string moveSoureToDestination(const std::string& path, const std::string& desPath,
                                       NotPlaced* notPlaced) override;
    // Folders of the archive open as screens of this class.
    std::shared_ptr<ViewArchiveController> createFolderController() override { return instance(); }
    std::string className() const override { return "ViewDocumentController"; }
};
