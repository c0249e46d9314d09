/*
 * Offers the two export formats and keeps the choice through ImageSlideUtil. A tap marks the row,
 * stores its value, posts the notification and then pops the screen. The class names no change
 * notification, so the base class observes nothing and the checkmark has to be moved here by hand.
 */
#include "app/preferences/PickExportPictureFormat.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "app/preferences/ImageSlideUtil.h"
#include "app/preferences/SystemSettingsController.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

void PickExportPictureFormat::viewDidLoad() {
    PickModeListController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Export Picture Format"));
}

int64_t PickExportPictureFormat::currentValue() const { return ImageSlideUtil::getExportPicureFormat(); }

std::string PickExportPictureFormat::textForValue(int64_t value) const {
    return ImageSlideUtil::getExportPicureFormatString(value);
}

void PickExportPictureFormat::storeValue(int64_t value) {
    ImageSlideUtil::saveExportPictureFormat(value);
    platform::NotificationCenter::defaultCenter().postNotification(
        SystemSettingsController::kSystemSettingsNotification);
}

void PickExportPictureFormat::setCurrentSelected(ui::TableView& table, const ui::IndexPath& ip) {
    // Clearing the visible cells is enough: a cell that is set up later takes its mark from the
    // selected index, which is updated below.
    for (auto& cell : table.visibleCells()) cell->setAccessoryType(ui::AccessoryType::None);
    if (auto cell = table.cellForRowAtIndexPath(ip)) cell->setAccessoryType(ui::AccessoryType::Checkmark);
    setSelectedIndex(ip.row);
    // The base class checks the row's range and calls storeValue.
    PickModeListController::setCurrentSelected(table, ip);
}

void PickExportPictureFormat::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    setCurrentSelected(table, ip);
    if (auto nav = navigationController()) nav->popViewController(true);
}
