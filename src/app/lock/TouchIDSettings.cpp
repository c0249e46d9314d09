#include "app/lock/TouchIDSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace {
const char* const kKey = "SystemTouchIDAuthentication";
}

bool TouchIDSettings::isTouchIDAuthentication() {
    auto value = platform::UserDefaults::standard().objectForKey(kKey);
    return !value || value->boolValue();
}

void TouchIDSettings::saveTouchIDAuthentication(bool on) {
    platform::UserDefaults::standard().setBool(on, kKey);
    platform::UserDefaults::resetStandardUserDefaults();
}
