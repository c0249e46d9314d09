/*
 * Reads, names and stores the media play mode through CommonUtil, and posts kPlayModeNotification
 * only after the save, so that an observer reading the mode back gets the new one.
 */
#include "app/preferences/PickPlayModeController.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"

int64_t PickPlayModeController::currentValue() const { return CommonUtil::getPlayModeEnum(); }

std::string PickPlayModeController::textForValue(int64_t value) const {
    return FileBundleLocalizedString(CommonUtil::getPlayModeString(int(value)));
}

void PickPlayModeController::storeValue(int64_t value) {
    CommonUtil::savePlayMode(int(value));
    platform::NotificationCenter::defaultCenter().postNotification(kPlayModeNotification);
}
