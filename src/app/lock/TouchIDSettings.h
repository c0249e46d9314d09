// TouchIDSettings.h — whether the lock asks Touch ID before the password ("SystemTouchIDAuthentication").
#pragma once
#include "platform/foundation/Error.h"

class TouchIDSettings {
public:
    TouchIDSettings() = delete;
    static constexpr const char* kAuthenticationKey = "SystemTouchIDAuthentication";

    // True while nothing is stored (a fresh installation uses Touch ID where the device has it).
    static bool isTouchIDAuthentication();
    // Stores the switch, written at once; false (and the switch as it was) when the settings cannot
    // be written.
    static bool saveTouchIDAuthentication(bool on, platform::Error* error = nullptr);
};
