/*
 * Lets the user walk down the folders, ignoring taps on files, and reports the open folder when
 * Done is pressed.
 */
#include "browser/pickers/PickDirectoryController.h"

void PickDirectoryController::viewDidLoad() {
    PickFileBaseDirectory::viewDidLoad();
    createDone();
}

void PickDirectoryController::createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) {
    FileManagerController::createToolbarItems(toolbar);
    // Follows the base call because it takes the order item from toolDictionary, which that call
    // fills.
    makePickerItems(false);
    ViewController::setToolbarItems(pickerItems_);
}

void PickDirectoryController::tableSelect(const std::string& path, const platform::ui::IndexPath&) {
    if (isDirectory(path)) pushSelfController(path);
}

void PickDirectoryController::saveCategory() {
    if (auto d = delegate()) d->selectDirectory(pickedRelativeFolder(), tag());
    cancelAct();
}
