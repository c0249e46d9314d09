/*
 * Shows the slide intervals as rows and writes the tapped one through ImageSlideUtil. The checked
 * row is not taken from the tap: after a save the stored interval is read back and looked up in
 * the list, and the table is reloaded from that. Loading the view must fill the list before the
 * lookup.
 */
#include "app/preferences/PickSlideShowEachTime.h"

#include <algorithm>

#include "Common/Utils/resources/BundleUtil.h"
#include "app/preferences/ImageSlideUtil.h"
#include "app/preferences/SystemSettingsController.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

namespace ui = platform::ui;

void PickSlideShowEachTime::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Play Each Slide For"));
    platform::assertMainThread();
    // The list comes first: with it still empty the lookup below would end at -1 and no row would
    // be checked.
    playModeArrays_ = intervals();
    computeSelectedIndex();
}

void PickSlideShowEachTime::viewDidUnload() {
    playModeArrays_.clear();
    AppTableViewController::viewDidUnload();
}

// Turns the stored seconds into a row. A stored 12 is found at row 10, because the list runs from
// 1 to 10 and then goes on with 12; a stored 11 is not in it and gives -1, which equals no row.
void PickSlideShowEachTime::computeSelectedIndex() {
    auto it = std::find(playModeArrays_.begin(), playModeArrays_.end(), ImageSlideUtil::getSlideInterval());
    iSel_ = it == playModeArrays_.end() ? -1 : int64_t(it - playModeArrays_.begin());
}

std::shared_ptr<ui::TableViewCell> PickSlideShowEachTime::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
    if (ip.row < 0 || ip.row >= int64_t(playModeArrays_.size())) return cell;
    const int64_t seconds = playModeArrays_[size_t(ip.row)];
    cell->textLabel()->setText(std::to_string(seconds) + " " +
                               FileBundleLocalizedString(seconds == 1 ? "Second" : "Seconds"));
    const bool chosen = ip.row == iSel_;
    cell->setAccessoryType(chosen ? ui::AccessoryType::Checkmark : ui::AccessoryType::None);
    // Both outcomes set the mark and the colour, since a reused cell still carries those of its
    // former row.
    cell->setBackgroundColor(chosen ? platform::Color::lightGrayColor() : platform::Color::whiteColor());
    return cell;
}

void PickSlideShowEachTime::setCurrentSelected(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= int64_t(playModeArrays_.size())) return;
    ImageSlideUtil::saveSlideInterval(playModeArrays_[size_t(ip.row)]);
    platform::NotificationCenter::defaultCenter().postNotification(
        SystemSettingsController::kSystemSettingsNotification);
    playModeChange();
}

void PickSlideShowEachTime::playModeChange() {
    computeSelectedIndex();
    if (tableView()) tableView()->reloadData();
}

void PickSlideShowEachTime::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    setCurrentSelected(table, ip);
}
