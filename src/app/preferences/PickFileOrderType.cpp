/*
 * Supplies the order values and texts to the base list. It posts the very notification it names in
 * changeNotification, so its own observer moves the checkmark.
 */
#include "app/preferences/PickFileOrderType.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"

void PickFileOrderType::viewDidLoad() {
    PickModeListController::viewDidLoad();
    setTitle(FileBundleLocalizedString("DefaultFileOrderType"));
}

int64_t PickFileOrderType::currentValue() const { return CommonUtil::getFileDisplayType(); }

std::string PickFileOrderType::textForValue(int64_t value) const {
    return FileBundleLocalizedString(CommonUtil::getFileDisplayTypeString(int(value)));
}

void PickFileOrderType::storeValue(int64_t value) {
    SettingsStore::setIntegerText(CommonUtil::kFileTypeOrderKey, value);
    // Posted after storing, because the observer reads currentValue() again to find the row to
    // mark.
    platform::NotificationCenter::defaultCenter().postNotification(kFileOrderTypeChangeNotification);
}
