/*
 * Reads and writes one flag in the standard user defaults: a missing value reads as on, a stored
 * one by its boolValue.
 */
#include "app/lock/TouchIDSettings.h"

#include "platform/foundation/UserDefaults.h"

bool TouchIDSettings::isTouchIDAuthentication() {
    auto value = platform::UserDefaults::standard().objectForKey(kAuthenticationKey);
    return !value || value->boolValue();
}

bool TouchIDSettings::saveTouchIDAuthentication(bool on, platform::Error* error) {
    // The store logs a failed write.
    return platform::UserDefaults::standard().commit({{kAuthenticationKey, platform::Value(on)}}, error);
}
