/*
 * Feeds the base picker with the display options kept by CommonUtil: the base calls the three
 * loading hooks while the view loads, and a tap comes back through setCurrentSelected.
 */
#include "app/preferences/PickShowItemsTypeController.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "app/preferences/SystemSettingsController.h"
#include "platform/foundation/NotificationCenter.h"

void PickShowItemsTypeController::getDefaultTypeObj() { setDefaultType(CommonUtil::getShowItemsOptionsValueObj()); }

void PickShowItemsTypeController::loadObjectsAndStrings() {
    setObjectsArray(CommonUtil::getShowItemOptionsObjects());
    setStringsArray(CommonUtil::getShowItemOptionsStrings());
}

void PickShowItemsTypeController::setNavigationTitle() { setTitle(BasicLocalizedString("Display Options")); }

void PickShowItemsTypeController::setCurrentSelected(platform::ui::TableView& table,
                                                     const platform::ui::IndexPath& ip) {
    // The base only moves the checkmark. The save stands before the post so that an observer
    // reading the setting finds the new value.
    PickTypeBaseController::setCurrentSelected(table, ip);
    CommonUtil::saveShowItemsOptionsValue(getItem(ip));
    platform::NotificationCenter::defaultCenter().postNotification(
        SystemSettingsController::kSystemSettingsNotification);
}
