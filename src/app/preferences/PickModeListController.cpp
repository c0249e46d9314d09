/*
 * Lists the integers a subclass supplies and marks the row of the stored one. viewDidLoad copies
 * the values, finds that row and, if the subclass names a notification, observes it. A tap only
 * stores the value here; the mark moves when the notification comes back through playModeChange,
 * or when the subclass moves it itself.
 */
#include "app/preferences/PickModeListController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"

namespace ui = platform::ui;

void PickModeListController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    // Has to come before computeSelectedIndex, which searches this copy.
    playModeArrays_ = values();
    computeSelectedIndex();
    if (auto name = changeNotification(); !name.empty()) {
        auto weak = platform::weakSelf(this);
        observe(name, [weak](const platform::Notification& n) {
            // The table is touched on the main thread only, whichever thread posts. The weak
            // reference is locked when the block runs, so a controller released by then is
            // skipped.
            platform::performOnMain(
                [weak, n] {
                    if (auto self = weak.lock()) self->playModeChange(n);
                },
                true);
        });
    }
}

void PickModeListController::viewDidUnload() {
    stopObserving();
    playModeArrays_.clear();
    AppTableViewController::viewDidUnload();
}

void PickModeListController::computeSelectedIndex() {
    auto it = std::find(playModeArrays_.begin(), playModeArrays_.end(), currentValue());
    // With the values 0 to 3, a stored 2 gives row 2; a stored 9 gives row 0 or, if the subclass
    // declines that, -1, which matches no row.
    if (it != playModeArrays_.end()) iSel_ = int64_t(it - playModeArrays_.begin());
    else iSel_ = isFirstRowWhenNotFound() ? 0 : -1;
}

void PickModeListController::playModeChange(const platform::Notification&) {
    computeSelectedIndex();
    if (tableView()) tableView()->reloadData();
}

std::shared_ptr<ui::TableViewCell> PickModeListController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    }
    // The range is tested on the signed row before the cast to size_t, which would turn -1 into a
    // huge index.
    const bool known = ip.row >= 0 && ip.row < int64_t(playModeArrays_.size());
    cell->textLabel()->setText(known ? textForValue(playModeArrays_[size_t(ip.row)]) : std::string());
    cell->setAccessoryType(ip.row == iSel_ ? ui::AccessoryType::Checkmark : ui::AccessoryType::None);
    return cell;
}

void PickModeListController::setCurrentSelected(ui::TableView&, const ui::IndexPath& ip) {
    // A row outside the list stores nothing, so no notification follows either.
    if (ip.row < 0 || ip.row >= int64_t(playModeArrays_.size())) return;
    storeValue(playModeArrays_[size_t(ip.row)]);
}

void PickModeListController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    setCurrentSelected(table, ip);
}
