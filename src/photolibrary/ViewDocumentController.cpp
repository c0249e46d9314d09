/*
 * Lets the user pick where an archive's extraction goes: the controller presents a picker with
 * itself as delegate, and the picked folder or album comes back through onSelectedDirectory, which
 * turns it into a destination for this browser or for an inner archive's.
 */
#include "photolibrary/ViewDocumentController.h"

#include "Common/Utils/files/FileUtil.h"
#include "photolibrary/PhotoZeltoManager.h"

std::shared_ptr<platform::ui::ViewController> ViewDocumentController::createFileTranser() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(1);
    // Passed as a weak_ptr, so the delegate link alone doesn't keep this controller alive.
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
    // The choice for an archive inside this one goes with the browser that extracts it.
    if (auto inner = std::dynamic_pointer_cast<ViewDocumentController>(takeInnerArchiveBrowser())) {
        // Called on inner, so this browser's own destination is left alone.
        std::string relative = inner->chooseDestination(folder, isSystem, album);
        const std::string docs = FileUtil::documentDirectory();
        // With docs "/d", "a" gives "/d/a" and an empty result gives "/d", without a trailing
        // slash.
        return showInnerArchive(inner, relative.empty() ? docs : docs + "/" + relative);
    }
    selectDirectory(chooseDestination(folder, isSystem, album), 0);
}

// Runs on a worker thread, so screen calls don't belong here.
std::string ViewDocumentController::moveSoureToDestination(const std::string& path, const std::string& desPath,
                                                           NotPlaced* notPlaced) {
    return redirect(path, desPath, nullptr, notPlaced);
}
