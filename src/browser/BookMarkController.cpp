/*
 * Shows the stored bookmarks as one flat section and opens the tapped one behind its locks. The
 * browser screen starts the list with its own folder, the keys come from the store, and a tap
 * passes through lockedFoldersOf and openGate before openBookMarkPath runs. A row's key is the
 * bookmark's path itself, so the cell, the deletion and the opening all work from that one string.
 */
#include "browser/BookMarkController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

void FileManagerController::openBookMark() {
    auto list = BookMarkController::instance();
    // Both paths are set before presenting: the locks to ask for are judged against the folder the
    // list was opened from.
    list->setParentpath(parentpath());
    list->setFolderpath(folderpath());
    presentScreen(list, false, true);
}

void BookMarkController::viewDidLoad() {
    FileManagerController::viewDidLoad();
    if (tableView()) tableView()->setTableHeaderView(nullptr);
    createCancel();
    setTitle(FileBundleLocalizedString("Bookmarks"));
    navigationItem().setTitleView(nullptr);
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
}

void BookMarkController::viewWillAppear(bool animated) {
    FileManagerController::viewWillAppear(animated);
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
}

void BookMarkController::loadSectionArray() {
    std::vector<std::string> keys;
    // Without a store the list still gets its one section, with no rows.
    if (auto store = CommonUtil::getBookMark())
        for (const auto& [key, record] : *store) keys.push_back(key);
    setSections({std::move(keys)}, std::nullopt);
}

std::shared_ptr<ui::TableViewCell> BookMarkController::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, kCellIdentifier);
    const std::string key = getItem(ip);
    cell->textLabel()->setText(FileUtil::getFileName(key));
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(key);
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    return cell;
}

void BookMarkController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip) {
    if (style != ui::CellEditingStyle::Delete) return;
    const std::string key = getItem(ip);
    if (key.empty()) return;
    // The store changes before the reload, so rows built from it no longer hold the key.
    CommonUtil::removeBookMarkPath(key);
    reloadData();
}

// Both key forms lead to the same place: "a/b.txt" and "/a/b.txt" each become "/a/b.txt" below the
// Documents folder.
std::vector<std::string> BookMarkController::lockedFoldersOf(const std::string& key) const {
    // The list stands in the folder it was opened from: the locks on the way there were opened to
    // get there; every other one on the bookmark (where it really lies, through any link) asks.
    return unopenedLocks(FileUtil::documentDirectory() + (key.starts_with("/") ? key : "/" + key));
}

void BookMarkController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    const std::string key = getItem(ip);
    if (key.empty()) return;
    // Tied to the prompt: the bookmark whose locks were answered is the one that opens.
    openGate(kBookmarkTag, selectedRows(), lockedFoldersOf(key), [this, key] { openBookMarkPath(key); });
}
