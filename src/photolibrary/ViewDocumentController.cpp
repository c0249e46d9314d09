#include "photolibrary/ViewDocumentController.h"

#include "photolibrary/PhotoZeltoManager.h"

std::shared_ptr<platform::ui::ViewController> ViewDocumentController::createFileTranser() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(1);
    picker->setTransferDelegate(
        std::weak_ptr<FileTransferDelete>(std::static_pointer_cast<ViewDocumentController>(selfController())));
    picker->setIsPickDirectory(true);
    return picker;
}

void ViewDocumentController::openPickerController() {
    setAssetsgroup(std::nullopt);
    presentScreen(createFileTranser(), false, true);
}

void ViewDocumentController::onSelectedDirectory(const std::string& folder, int, bool isSystem,
                                                 const std::optional<platform::photos::AssetCollection>& album) {
    selectDirectory(chooseDestination(folder, isSystem, album), 0);
}

std::string ViewDocumentController::moveSoureToDestination(const std::string& path, const std::string& desPath) {
    return redirect(path, desPath, nullptr);
}
