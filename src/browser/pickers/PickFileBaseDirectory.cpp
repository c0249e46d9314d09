/*
 * Turns the file browser into a picker whose levels are separate screens on one navigation stack.
 * Each level is made by pushSelfController with the same delegate, so an opener that keeps a
 * selection has it shared by them all through rows(). Taps on rows and check boxes pass a password
 * step for locked items before they reach tableSelect or checkButtonTouch, the hooks where a
 * picker class acts. The step is asynchronous: the pending action waits in afterPasswords_ or
 * enterPath_ until checkAlertView gets the answers. makePickerItems has to run after the browser
 * has built its toolbar items.
 */
#include "browser/pickers/PickFileBaseDirectory.h"

#include <algorithm>
#include <utility>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "PickFileBaseDirectory";
}

void PickFileBaseDirectory::viewDidLoad() {
    FileManagerController::viewDidLoad();
    navigationItem().setRightBarButtonItem(nullptr);  // no edit mode in a picker
    if (auto nav = navigationController()) nav->setToolbarHidden(false);
    // An empty folder path means the top level; deeper levels are left with the navigation stack's
    // way back.
    if (folderpath().empty()) createCancel();
}

void PickFileBaseDirectory::viewWillAppear(bool animated) {
    FileManagerController::viewWillAppear(animated);
    isCreateRightButton();
    reloadTableOnly();  // marks changed on a level below show here
}

void PickFileBaseDirectory::createToolbarItems(const std::shared_ptr<ui::Toolbar>& toolbar) {
    // The browser's items are made for their keys (the order button finds its own there); the
    // picker shows only the ones its class puts in pickerItems_.
    FileManagerController::createToolbarItems(toolbar);
    ViewController::setToolbarItems(pickerItems_);
}

void PickFileBaseDirectory::makePickerItems(bool selectAll) {
    // The items end up in pickerItems_, a member of this screen, so capturing it strongly would
    // form a cycle.
    std::weak_ptr<PickFileBaseDirectory> weak = std::static_pointer_cast<PickFileBaseDirectory>(selfController());
    auto newFolder = ControlUtil::createCustomBarButtonItem("NewFolder.png", [weak] {
        if (auto s = weak.lock()) s->addFolder();
    });
    pickerItems_ = {toolDictionary().at(kOrderItem), ControlUtil::createSpaceItem(), newFolder,
                    ControlUtil::createSpaceItem()};
    if (!selectAll) return;
    selectAllItem_ = ControlUtil::createCustomBarButtonItem("SelectAll.png", [weak] {
        if (auto s = weak.lock()) s->allSelectFile();
    });
    // allSelectFile reads the state from the button's tag, so the tag must be set on the button as
    // well as the item.
    selectAllItem_->setTag(kNotAllSelectedTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(selectAllItem_->customView())) b->setTag(kNotAllSelectedTag);
    pickerItems_.push_back(selectAllItem_);
}

void PickFileBaseDirectory::setToolbarItems() {
    if (toolbarItems() != pickerItems_) ViewController::setToolbarItems(pickerItems_);
}

void PickFileBaseDirectory::handleLongPress(ui::LongPressGestureRecognizer&) {
    PZ_LOG(kLogClass, __func__, "no sheet in a picker");
}

void PickFileBaseDirectory::createDone() {
    std::weak_ptr<PickFileBaseDirectory> weak = std::static_pointer_cast<PickFileBaseDirectory>(selfController());
    BarItemUtil::createRightDoneItem(*this, [weak] {
        if (auto s = weak.lock()) s->saveCategory();
    });
}

// Returns a reference, so marks go straight into the opener's list. Without one the screen's own
// scratchRows_ stands in, and callers need no null check.
std::vector<std::string>& PickFileBaseDirectory::rows() {
    if (auto d = delegate())
        if (auto* r = d->selectedRows()) return *r;
    return scratchRows_;
}

bool PickFileBaseDirectory::isFileSelected(const std::string& path) const {
    auto d = delegate();
    auto* r = d ? d->selectedRows() : nullptr;
    return r && std::find(r->begin(), r->end(), path) != r->end();
}

namespace {
// The box remembers the path, not the row, since rows can shift between drawing and tap.
std::shared_ptr<ui::Button> checkBox(PickFileBaseDirectory& screen, const char* image, const std::string& path) {
    std::weak_ptr<PickFileBaseDirectory> weak =
        std::dynamic_pointer_cast<PickFileBaseDirectory>(screen.shared_from_this());
    return ControlUtil::accessoryViewButton(image, [weak, path] {
        if (auto s = weak.lock()) s->checkButtonTapped(path);
    });
}
}  // namespace

std::shared_ptr<ui::Button> PickFileBaseDirectory::checkButton(const std::string& path) {
    return checkBox(*this, "checkbox.png", path);
}

std::shared_ptr<ui::Button> PickFileBaseDirectory::uncheckButton(const std::string& path) {
    return checkBox(*this, "uncheckbox.png", path);
}

void PickFileBaseDirectory::handleCell(ui::TableViewCell& cell, bool isDir, const std::string& path) {
    (void)isDir;
    // A reused cell may still carry another row's accessory, so both kinds are cleared.
    cell.setAccessoryType(ui::AccessoryType::None);
    cell.setAccessoryView(nullptr);
    cell.setSelectionStyle(ui::CellSelectionStyle::Gray);
    (void)path;
}

void PickFileBaseDirectory::redrawRow(const std::string& path) {
    auto t = tableView();
    auto ip = findItemByFilePath(path);
    if (!t || !ip) return;
    if (auto cell = t->cellForRowAtIndexPath(*ip)) handleCell(*cell, isDirectory(path), path);
}

// "/a/b/" becomes "a/b" and "/" becomes "", the form selectDirectory promises its receivers.
std::string PickFileBaseDirectory::pickedRelativeFolder() const {
    std::string rel = fullRelativePath();
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    return rel;
}

void PickFileBaseDirectory::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    const std::string item = getItem(ip);
    if (item.empty()) return;
    table.deselectRowAtIndexPath(ip, true);
    // An empty password counts as no lock. A folder already marked goes straight to tableSelect.
    if (isDirectory(item) && !FileManagerUtil::getFilePassword(item).value_or("").empty() && !isFileSelected(item)) {
        enterPath_ = item;
        openCheckPasswordAlert(kEnterLockedTag, item);
        return;
    }
    // A locked file is handed out by marking it: it asks as a folder does.
    if (!isDirectory(item) && !isFileSelected(item)) {
        askThenRun({item}, [weak = std::weak_ptr<PickFileBaseDirectory>(
                                std::static_pointer_cast<PickFileBaseDirectory>(selfController())),
                            item] {
            auto s = weak.lock();
            if (!s) return;
            // The row is looked up again because the list may have changed while the alert was
            // open; an item that is gone is dropped.
            if (auto at = s->findItemByFilePath(item)) s->tableSelect(item, *at);
        });
        return;
    }
    tableSelect(item, ip);
}

void PickFileBaseDirectory::checkButtonTapped(const std::string& path) {
    auto ip = findItemByFilePath(path);
    if (!ip) return;
    std::weak_ptr<PickFileBaseDirectory> weak = std::static_pointer_cast<PickFileBaseDirectory>(selfController());
    auto run = [weak, path] {
        auto s = weak.lock();
        if (!s) return;
        if (auto at = s->findItemByFilePath(path)) s->checkButtonTouch(path, *at);
    };
    // Unmarking hands nothing out.
    if (isFileSelected(path)) return run();
    askThenRun({path}, run);
}

// Relies on getAllPasswordFilesBySelect to leave the locked items in passwordRows() and return
// their count. With none, the action runs at once, before this returns; otherwise it waits while
// the first item is asked. A single action can wait, so a new call replaces the former one.
void PickFileBaseDirectory::askThenRun(const std::vector<std::string>& items, std::function<void()> then) {
    if (getAllPasswordFilesBySelect(items) == 0) {
        afterPasswords_ = nullptr;
        then();
        return;
    }
    afterPasswords_ = std::move(then);
    openCheckPasswordAlert(kCheckLockedTag, passwordRows().front());
}

void PickFileBaseDirectory::checkAlertView(ui::AlertController& alert, int64_t index) {
    if (alert.tag() == kEnterLockedTag) {
        // Emptied before any branch, so a cancelled or wrong answer leaves no folder behind for a
        // later alert.
        const std::string item = std::exchange(enterPath_, {});
        if (index == 0 || item.empty()) return;
        auto field = passwordTxt(alert);
        if (field && field->isFirstResponder()) field->resignFirstResponder();
        const std::string pwd = field ? field->text() : "";
        if (FileManagerUtil::isSamePasswordFile(item, pwd)) {
            if (auto ip = findItemByFilePath(item)) tableSelect(item, *ip);
        } else {
            MessageUtil::alertMsg("'" + FileUtil::getDocumentRelativePath(item) + "' " +
                                  FileBundleLocalizedString("PasswordIsError"));
        }
        return;
    }
    if (alert.tag() != kCheckLockedTag) return;
    auto field = passwordTxt(alert);
    if (field && field->isFirstResponder()) field->resignFirstResponder();
    // Index 0 is treated as cancel and gives up the whole queue, not just this item.
    if (index == 0 || passwordRows().empty()) {
        passwordRows().clear();
        afterPasswords_ = nullptr;
        return;
    }
    const std::string item = passwordRows().front();
    // One wrong password also drops the waiting action, so it does not run for only part of the
    // items.
    if (!FileManagerUtil::isSamePasswordFile(item, field ? field->text() : "")) {
        MessageUtil::alertMsg("'" + getAlertRelativePath(item) + "' " + FileBundleLocalizedString("PasswordIsError"));
        passwordRows().clear();
        afterPasswords_ = nullptr;
        return;
    }
    // With three locked items this asks three times, one alert after another, and the action runs
    // once after the third.
    passwordRows().erase(passwordRows().begin());
    if (!passwordRows().empty()) {
        openCheckPasswordAlert(kCheckLockedTag, passwordRows().front());
        return;
    }
    // Taken out of the member first, so the action may itself call askThenRun without its new
    // entry being lost.
    if (auto then = std::exchange(afterPasswords_, nullptr)) then();
}

std::vector<std::string> PickFileBaseDirectory::selectableItems() const {
    std::vector<std::string> out;
    // Sections are joined in order: {a, b} and {c} give a, b, c.
    for (auto& section : sectionsArray()) out.insert(out.end(), section.begin(), section.end());
    return out;
}

void PickFileBaseDirectory::allSelectFile() {
    auto item = selectAllItem_;
    auto button = item ? std::dynamic_pointer_cast<ui::Button>(item->customView()) : nullptr;
    if (!button) return;
    auto setButton = [item, button](bool allSelected) {
        button->setTag(allSelected ? kAllSelectedTag : kNotAllSelectedTag);
        button->setImage(ControlUtil::bundleImage(allSelected ? "DeselectAll.png" : "SelectAll.png"));
        item->setTag(button->tag());
    };
    // The tag, not the selection, decides the direction. Clearing asks for no password.
    if (button->tag() == kAllSelectedTag) {
        setButton(false);
        deSelectAll();
        return;
    }
    // Marking hands the items out: the locked ones among those not yet marked ask first, as a tap
    // on their check box does.
    std::vector<std::string> toMark;
    for (auto& p : selectableItems())
        if (!isFileSelected(p)) toMark.push_back(p);
    std::weak_ptr<PickFileBaseDirectory> weak = std::static_pointer_cast<PickFileBaseDirectory>(selfController());
    // The button changes together with the marking, so a cancelled or failed password leaves it at
    // SelectAll.
    askThenRun(toMark, [weak, setButton] {
        auto s = weak.lock();
        if (!s) return;
        setButton(true);
        s->selectAll();
    });
}

// createPicker lets the picker class decide the next level's type. Everything is set before the
// push, because loading the view reads the folder; setFolder gets it relative to Documents, "a/b"
// rather than the full path.
void PickFileBaseDirectory::pushSelfController(const std::string& folderPath) {
    auto next = createPicker();
    next->setTag(tag_);
    next->setFileterType(fileterType());
    next->setDelegate(delegate_);
    next->setSingleOrMultiple(singleOrMultiple_);
    next->setGivenLocks(givenLocks());
    next->setFolder(FileUtil::getDocumentRelativePath(folderPath));
    if (auto nav = navigationController()) nav->pushViewController(next, true);
}

// Screens the browser code creates through this hook become pickers too.
std::shared_ptr<FileManagerController> PickFileBaseDirectory::createFileManager() { return createPicker(); }
