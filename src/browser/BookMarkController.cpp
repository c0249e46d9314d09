#include "browser/BookMarkController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

void FileManagerController::openBookMark() {
    auto list = BookMarkController::instance();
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
    CommonUtil::removeBookMarkPath(key);
    reloadData();
}

std::vector<std::string> BookMarkController::lockedFoldersOf(const std::string& key) const {
    std::string openedFrom = fullRelativePath();
    if (!openedFrom.empty() && openedFrom.front() != '/') openedFrom.insert(openedFrom.begin(), '/');
    const std::string docs = FileUtil::documentDirectory();
    std::vector<std::string> locked;
    for (size_t at = 1; at <= key.size(); ++at) {
        if (at < key.size() && key[at] != '/') continue;
        const std::string prefix = key.substr(0, at);
        // The user is already inside this one: it was opened to get here.
        if (openedFrom == prefix || openedFrom.starts_with(prefix + "/")) continue;
        if (!FileManagerUtil::getFilePassword(docs + prefix).value_or("").empty()) locked.push_back(docs + prefix);
    }
    return locked;
}

void BookMarkController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    const std::string key = getItem(ip);
    if (key.empty()) return;
    // Tied to the prompt: the bookmark whose locks were answered is the one that opens.
    openGate(kBookmarkTag, selectedRows(), lockedFoldersOf(key), [this, key] { openBookMarkPath(key); });
}
