#include "app/preferences/PickFileOrderType.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "platform/foundation/UserDefaults.h"

namespace {
const char* const kFileOrderKey = "SYSTEM_FILE_TYPE_ORDER_KEY";
}

void PickFileOrderType::viewDidLoad() {
    PickModeListController::viewDidLoad();
    setTitle(FileBundleLocalizedString("DefaultFileOrderType"));
}

int64_t PickFileOrderType::currentValue() const { return CommonUtil::getFileDisplayType(); }

std::string PickFileOrderType::textForValue(int64_t value) const {
    return FileBundleLocalizedString(CommonUtil::getFileDisplayTypeString(int(value)));
}

void PickFileOrderType::storeValue(int64_t value) {
    platform::UserDefaults::standard().setObject(platform::Value(std::to_string(value)), kFileOrderKey);
    platform::UserDefaults::resetStandardUserDefaults();
    platform::NotificationCenter::defaultCenter().postNotification(kFileOrderTypeChangeNotification);
}
