/*
 * Runs a single-choice list whose content comes from virtual hooks. Loading calls the hooks and
 * then finds the row of the current value; a tap goes through the virtual setCurrentSelected,
 * where a derived picker can add its store, and then pops the screen.
 */
#include "app/preferences/PickTypeBaseController.h"

#include <algorithm>

#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

void PickTypeBaseController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    getDefaultTypeObj();
    loadObjectsAndStrings();
    setNavigationTitle();
    // Comes last because it needs both the default value and the objects set by the hooks above.
    computeSelectedIndex();
}

void PickTypeBaseController::computeSelectedIndex() {
    if (!defaultType_) return;
    auto it = std::find(objectsArray_.begin(), objectsArray_.end(), *defaultType_);
    // With objects A, B, C and the default C the row is 2; a default that is not among them checks
    // row 0.
    iSel_ = it == objectsArray_.end() ? 0 : uint64_t(it - objectsArray_.begin());
}

platform::Value PickTypeBaseController::getItem(const ui::IndexPath& ip) const {
    // A row outside the list yields an empty Value instead of reading past the end.
    if (ip.row < 0 || ip.row >= int64_t(objectsArray_.size())) return {};
    return objectsArray_[size_t(ip.row)];
}

std::shared_ptr<ui::TableViewCell> PickTypeBaseController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    }
    // Rows are counted by objectsArray_, so a shorter stringsArray_ leaves the surplus rows with
    // blank text.
    const bool known = ip.row >= 0 && ip.row < int64_t(stringsArray_.size());
    cell->textLabel()->setText(known ? stringsArray_[size_t(ip.row)] : std::string());
    cell->setAccessoryType(uint64_t(ip.row) == iSel_ ? ui::AccessoryType::Checkmark : ui::AccessoryType::None);
    return cell;
}

void PickTypeBaseController::setCurrentSelected(ui::TableView& table, const ui::IndexPath& ip) {
    for (auto& cell : table.visibleCells()) cell->setAccessoryType(ui::AccessoryType::None);
    if (auto cell = table.cellForRowAtIndexPath(ip)) cell->setAccessoryType(ui::AccessoryType::Checkmark);
    iSel_ = uint64_t(ip.row);
}

void PickTypeBaseController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    setCurrentSelected(table, ip);
    if (auto nav = navigationController()) nav->popViewController(true);
}
