#include "app/lock/TouchIDSettings.h"

#include "platform/foundation/UserDefaults.h"

bool TouchIDSettings::isTouchIDAuthentication() {
    auto value = platform::UserDefaults::standard().objectForKey(kAuthenticationKey);
    return !value || value->boolValue();
}

void TouchIDSettings::saveTouchIDAuthentication(bool on) {
    platform::UserDefaults::standard().setBool(on, kAuthenticationKey);
    platform::UserDefaults::resetStandardUserDefaults();
}
