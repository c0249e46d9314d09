// LoginPasswordUtil.h — the two passwords that guard the application: the lock ("local")
// password asked at launch and on return to the foreground, and the Wi-Fi sharing password a
// browser must give. Both are stored enciphered (PasswordCipherUtil); an empty password is never
// stored. Also the auto-login flag that switches the lock off.
//
// A stored value that is not a decipherable text (damaged, enciphered under another key, or not
// a text at all) is a password that no input matches: it must not open the lock or the share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "platform/foundation/Error.h"

class LoginPasswordUtil {
public:
    LoginPasswordUtil() = delete;

    static constexpr const char* kLocalPasswordKey = PasswordCipherUtil::kLocalPasswordKey;
    static constexpr const char* kWifiPasswordKey = PasswordCipherUtil::kWifiPasswordKey;
    static constexpr const char* kAutoLoginKey = "System_Local_AutoLogin";

    // Store enciphered and write the settings out; an empty text removes the password. False when
    // enciphering failed or the settings could not be written, and then the previous value stays,
    // in memory and on disk.
    [[nodiscard]] static bool saveLocalPassword(const std::string& password, platform::Error* error = nullptr);
    [[nodiscard]] static bool saveWifiPassword(const std::string& password, platform::Error* error = nullptr);
    [[nodiscard]] static bool savePassword(const std::string& password, const std::string& key,
                                           platform::Error* error = nullptr);
    // Both passwords at once, each left as it is when none is given: either every given one is
    // stored (enciphered, written out in one write) or, when one cannot be enciphered or the write
    // fails, nothing changes; never the Wi-Fi password without the lock password.
    [[nodiscard]] static bool savePasswords(const std::optional<std::string>& wifiPassword,
                                            const std::optional<std::string>& localPassword,
                                            platform::Error* error = nullptr);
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

    // The auto-login flag: true stores it, false removes it, written at once; false (and the flag
    // as it was) when the settings cannot be written.
    [[nodiscard]] static bool saveAutoLogin(bool autoLogin, platform::Error* error = nullptr);
    // The stored flag when it is a number; false otherwise.
    static bool getAutoLogin();

    // The domain of a password that cannot be enciphered (code kCannotEncipher); a settings write
    // that fails reports the file's own error.
    static constexpr const char* kErrorDomain = "LoginPasswordUtil";
    static constexpr int64_t kCannotEncipher = 1;

private:
    [[nodiscard]] static bool storePasswords(const std::vector<std::pair<std::string, std::string>>& changes,
                                             platform::Error* error);
};
