/*
 * Marks files and folders in one shared selection. Check boxes, and taps on files or marked
 * folders, end in selectFile, which first removes the items a newly marked folder covers and then
 * leaves the marking to the parent class.
 */
#include "browser/pickers/PickFileAndDirectoryController.h"

#include <algorithm>

#include "Common/Utils/text/NSStringCategory.h"

namespace ui = platform::ui;

void PickFileAndDirectoryController::tableSelect(const std::string& path, const ui::IndexPath& ip) {
    if (!isDirectory(path)) return selectFile(path, ip, false);
    if (isFileSelected(path)) return selectFile(path, ip, true);  // a marked folder is unmarked
    pushSelfController(path);
}

void PickFileAndDirectoryController::checkButtonTouch(const std::string& path, const ui::IndexPath& ip) {
    selectFile(path, ip, isDirectory(path));
}

void PickFileAndDirectoryController::selectFile(const std::string& path, const ui::IndexPath& ip, bool isDir) {
    auto& r = rows();
    const bool adding = std::find(r.begin(), r.end(), path) == r.end();
    // Marking "/a" drops "/a/x" but keeps "/b". Going from the end keeps the indexes still to be
    // visited valid after an erase.
    if (adding && isDir) {
        // A marked folder stands for everything inside it.
        for (size_t i = r.size(); i-- > 0;)
            if (NSStringCategory::isParentDirectory(path, r[i])) r.erase(r.begin() + int64_t(i));
    }
    PickFileOnlyController::selectFile(path, ip, isDir);
}

std::vector<std::string> PickFileAndDirectoryController::selectableItems() const {
    return PickFileBaseDirectory::selectableItems();
}

void PickFileAndDirectoryController::saveCategory() {
    // A copy, because cancelAct empties the very list rows() refers to.
    const std::vector<std::string> picked = rows();
    if (auto d = delegate()) d->onPickerFiles(picked, tag());
    cancelAct();
}

void PickFileAndDirectoryController::cancelAct() {
    rows().clear();
    PickFileBaseDirectory::cancelAct();
}
