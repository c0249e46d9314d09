/*
 * Shows two lists of choices and writes the tapped one straight to ImageSlideUtil. viewDidLoad
 * fills the lists of values, and the cells compare each value with the stored setting to place the
 * checkmark, so the store and not the screen decides what is marked. A tap saves first, then
 * reloads the table, then posts the notification on which SystemSettingsController rebuilds its
 * own rows.
 */
#include "app/preferences/SlideTypeSetting.h"

#include <algorithm>

#include "Common/Utils/resources/BundleUtil.h"
#include "app/preferences/ImageSlideUtil.h"
#include "app/preferences/SystemSettingsController.h"
#include "platform/foundation/NotificationCenter.h"

namespace ui = platform::ui;

void SlideTypeSetting::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Slideshow") + " " + FileBundleLocalizedString("Type"));
    playModeArrays_ = {0, 1, 2, 3, 4, 5, 6, 7};
    sectionsArrays_ = {0, 1, 2, 3};
    computeSelectedIndex();
}

void SlideTypeSetting::viewDidUnload() {
    playModeArrays_.clear();
    sectionsArrays_.clear();
    AppTableViewController::viewDidUnload();
}

void SlideTypeSetting::computeSelectedIndex() {
    // The position in the list and not the value is kept: a stored 5 gives 5 here, while a stored
    // 9 is not found and gives 0.
    auto it = std::find(playModeArrays_.begin(), playModeArrays_.end(), ImageSlideUtil::getSlideTypeInt());
    iSel_ = it == playModeArrays_.end() ? 0 : uint64_t(it - playModeArrays_.begin());
}

int64_t SlideTypeSetting::numberOfRowsInSection(ui::TableView&, int64_t section) {
    return int64_t(section == 0 ? playModeArrays_.size() : sectionsArrays_.size());
}

std::shared_ptr<ui::TableViewCell> SlideTypeSetting::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& ip) {
    // Both sections share one identifier, so a reused cell may come from the other list; text and
    // accessory are therefore set anew below.
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    }
    const auto& values = ip.section == 0 ? playModeArrays_ : sectionsArrays_;
    // Guards the index below, also when viewDidUnload has emptied the lists.
    if (ip.row < 0 || ip.row >= int64_t(values.size())) return cell;
    const int64_t value = values[size_t(ip.row)];
    const bool transition = ip.section == 0;
    cell->textLabel()->setText(transition ? ImageSlideUtil::getSlideTypeString(value)
                                          : ImageSlideUtil::getSlideDirectionTypeString(value));
    const int64_t stored = transition ? ImageSlideUtil::getSlideTypeInt() : ImageSlideUtil::getSlideDirectionTypeInt();
    // None is set explicitly to remove a checkmark left on a reused cell.
    cell->setAccessoryType(value == stored ? ui::AccessoryType::Checkmark : ui::AccessoryType::None);
    return cell;
}

void SlideTypeSetting::setCurrentSelected(ui::TableView& table, const ui::IndexPath& ip) {
    // The values equal their row numbers.
    if (ip.section == 0) ImageSlideUtil::saveSlideType(ip.row);
    else ImageSlideUtil::saveSlideDirectionType(ip.row);
    // Must follow the save, since it reads the stored transition back; the reload then moves the
    // checkmark.
    computeSelectedIndex();
    table.reloadData();
    platform::NotificationCenter::defaultCenter().postNotification(
        SystemSettingsController::kSystemSettingsNotification);
}

void SlideTypeSetting::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    setCurrentSelected(table, ip);
}
