/*
 * Keeps one list of marked paths, reached through rows(), in step with the check boxes and the
 * right bar button. A row's tap arrives in tableSelect, which opens a folder one level down or
 * toggles a file in selectFile; the select-all methods change the same list for a whole level.
 * After a change these methods redraw the rows concerned and then call isCreateRightButton.
 * saveCategory hands the list over and empties it.
 */
#include "browser/pickers/PickFileOnlyController.h"

#include <algorithm>

#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;

void PickFileOnlyController::viewDidLoad() {
    PickFileBaseDirectory::viewDidLoad();
    // The selection may already hold files marked on another level, so the button is settled on
    // load, before any tap here.
    isCreateRightButton();
}

void PickFileOnlyController::createToolbarItems(const std::shared_ptr<ui::Toolbar>& toolbar) {
    FileManagerController::createToolbarItems(toolbar);
    makePickerItems(true);
    ViewController::setToolbarItems(pickerItems_);
}

void PickFileOnlyController::handleCell(ui::TableViewCell& cell, bool isDir, const std::string& path) {
    PickFileBaseDirectory::handleCell(cell, isDir, path);
    // The mark is tested first, so a marked path shows the checked box even if it is a folder.
    if (isFileSelected(path)) {
        cell.setAccessoryView(checkButton(path));
    } else if (!isDir || isFolderCheckable()) {
        cell.setAccessoryView(uncheckButton(path));
    }
}

void PickFileOnlyController::isCreateRightButton() {
    if (rows().empty()) {
        navigationItem().setRightBarButtonItem(nullptr);
    } else if (!navigationItem().rightBarButtonItem()) {
        createDone();
    }
}

void PickFileOnlyController::tableSelect(const std::string& path, const ui::IndexPath& ip) {
    if (isDirectory(path)) return pushSelfController(path);
    selectFile(path, ip, false);
}

void PickFileOnlyController::selectFile(const std::string& path, const ui::IndexPath&, bool) {
    auto& r = rows();
    auto at = std::find(r.begin(), r.end(), path);
    if (at != r.end()) {
        r.erase(at);
    } else {
        r.push_back(path);
    }
    redrawRow(path);
    isCreateRightButton();
}

std::vector<std::string> PickFileOnlyController::selectableItems() const {
    std::vector<std::string> out;
    // The qualified call is needed: an unqualified one would recurse into this override.
    for (auto& p : PickFileBaseDirectory::selectableItems())
        if (!isDirectory(p)) out.push_back(p);
    return out;
}

void PickFileOnlyController::selectAll() {
    auto& r = rows();
    for (auto& p : selectableItems()) {
        // Keeps each path in the list once; selectFile erases a single occurrence, so a duplicate
        // would survive a tap meant to unmark it.
        if (std::find(r.begin(), r.end(), p) == r.end()) r.push_back(p);
        redrawRow(p);
    }
    isCreateRightButton();
}

void PickFileOnlyController::deSelectAll() {
    auto& r = rows();
    // Removes this level's files only, so marks made on other levels stay.
    for (auto& p : selectableItems()) {
        r.erase(std::remove(r.begin(), r.end(), p), r.end());
        redrawRow(p);
    }
    isCreateRightButton();
}

void PickFileOnlyController::saveCategory() {
    auto& r = rows();
    // A copy, so the opener's callback can touch the shared list without changing what it was
    // handed.
    const std::vector<std::string> picked = r;
    if (auto d = delegate()) d->onPickerFiles(picked, tag());
    r.clear();
    cancelAct();
}
