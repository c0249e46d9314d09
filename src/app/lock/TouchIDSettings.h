// TouchIDSettings.h — whether the lock asks Touch ID before the password ("SystemTouchIDAuthentication").
#pragma once

class TouchIDSettings {
public:
    TouchIDSettings() = delete;
    static constexpr const char* kAuthenticationKey = "SystemTouchIDAuthentication";

    // True while nothing is stored (a fresh installation uses Touch ID where the device has it).
    static bool isTouchIDAuthentication();
    static void saveTouchIDAuthentication(bool on);
};
