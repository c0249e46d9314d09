// LoginPasswordUtil.h — the two passwords that guard the application: the lock ("local")
// password asked at launch and on return to the foreground, and the Wi-Fi sharing password a
// browser must give. Both are stored enciphered (PasswordCipherUtil); an empty password is never
// stored. Also the auto-login flag that switches the lock off.
//
// A stored value that is not a decipherable text (damaged, enciphered under another key, or not
// a text at all) is a password that no input matches: it must not open the lock or the share.
#pragma once
#include <string>

#include "Common/Utils/data/PasswordCipherUtil.h"

class LoginPasswordUtil {
public:
    LoginPasswordUtil() = delete;

    static constexpr const char* kLocalPasswordKey = PasswordCipherUtil::kLocalPasswordKey;
    static constexpr const char* kWifiPasswordKey = PasswordCipherUtil::kWifiPasswordKey;
    static constexpr const char* kAutoLoginKey = "System_Local_AutoLogin";

    // Store enciphered; an empty text removes the password. False when enciphering failed, and
    // then the previous value stays.
    static bool saveLocalPassword(const std::string& password);
    static bool saveWifiPassword(const std::string& password);
    static bool savePassword(const std::string& password, const std::string& key);
    static void removePassword(const std::string& key);

    // The plain password; "" when none is stored or the stored value does not decipher.
    static std::string getLocalPassword();
    static std::string getWifiPassword();
    static std::string getPassword(const std::string& key);
    // Whether a value is stored at all, deciphering or not, of any type but the empty text: the
    // lock and the share are on.
    static bool isLocalPasswordSet();
    static bool isWifiPasswordSet();
    static bool isPasswordSet(const std::string& key);
    // Why the stored password cannot be read (a value that is not a text, a missing or damaged
    // cipher key, a value that does not decipher); "" when none is stored or it reads.
    static std::string unreadableReason(const std::string& key);

    // Whether `password` passes: anything when no password is stored; nothing when the stored one
    // does not decipher; else the text or its enciphered form, compared in constant time.
    static bool isSameLocalPassword(const std::string& password);
    static bool isSameWifiPassword(const std::string& password);
    static bool isSamePassword(const std::string& password, const std::string& key);

    // The auto-login flag: true stores it, false removes it.
    static void saveAutoLogin(bool autoLogin);
    // The stored flag when it is a number; false otherwise.
    static bool getAutoLogin();
};
