/*
 * Keeps the local and the wifi password enciphered in the user defaults, next to an auto-login
 * flag. The public pairs differ only in the key they hand to the shared save, read, test and
 * compare methods. An empty result from getPassword() can mean nothing stored or nothing readable,
 * and isPasswordSet() tells the two apart by looking at the raw value.
 */
#include "app/lock/LoginPasswordUtil.h"

#include "Common/Utils/files/FileManagerUtil.h"
#include "Common/Utils/data/PasswordCipherUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

std::string storedValue(const std::string& key) {
    return platform::UserDefaults::standard().stringForKey(key).value_or(std::string());
}

}  // namespace

bool LoginPasswordUtil::saveLocalPassword(const std::string& password) { return savePassword(password, kLocalPasswordKey); }

bool LoginPasswordUtil::saveWifiPassword(const std::string& password) { return savePassword(password, kWifiPasswordKey); }

bool LoginPasswordUtil::savePassword(const std::string& password, const std::string& key) {
    // Saving an empty password means having none: the key is removed, and that counts as success.
    if (password.empty()) {
        removePassword(key);
        return true;
    }
    std::string cipher = PasswordCipherUtil::encrypt(password);
    // Returns before the store is touched, so a password saved earlier stays in force.
    if (cipher.empty()) {
        PZ_LOG_ERROR("LoginPasswordUtil", __func__, "cannot encipher the password of {}", key);
        return false;
    }
    platform::UserDefaults::standard().setString(cipher, key);
    platform::UserDefaults::resetStandardUserDefaults();
    return true;
}

void LoginPasswordUtil::removePassword(const std::string& key) {
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.objectForKey(key)) return;
    defaults.removeObjectForKey(key);
    platform::UserDefaults::resetStandardUserDefaults();
}

std::string LoginPasswordUtil::getLocalPassword() { return getPassword(kLocalPasswordKey); }

std::string LoginPasswordUtil::getWifiPassword() { return getPassword(kWifiPasswordKey); }

std::string LoginPasswordUtil::getPassword(const std::string& key) {
    std::string stored = storedValue(key);
    if (stored.empty()) return {};
    std::string plain = PasswordCipherUtil::decrypt(stored);
    // Only a value that is there but does not decipher is logged; a missing one returned quietly
    // above.
    if (plain.empty()) PZ_LOG_WARN("LoginPasswordUtil", __func__, "stored password {} does not decipher", key);
    return plain;
}

bool LoginPasswordUtil::isLocalPasswordSet() { return isPasswordSet(kLocalPasswordKey); }

bool LoginPasswordUtil::isWifiPasswordSet() { return isPasswordSet(kWifiPasswordKey); }

bool LoginPasswordUtil::isPasswordSet(const std::string& key) {
    auto value = platform::UserDefaults::standard().objectForKey(key);
    if (!value || value->isNull()) return false;
    // A value that is not text counts as set, though it cannot be a valid cipher: a stored number
    // gives true, an empty text false. A damaged entry thus does not pass for having no password.
    return !value->isString() || !value->asString()->empty();
}

std::string LoginPasswordUtil::unreadableReason(const std::string& key) {
    auto value = platform::UserDefaults::standard().objectForKey(key);
    // Empty means there is nothing to explain: no password is set, or, further down, it reads
    // well.
    if (!isPasswordSet(key) || !value) return {};
    if (!value->isString()) return "the stored value of " + key + " is not a text";
    if (!getPassword(key).empty()) return {};
    // The key is looked at before the value is blamed, since without it no stored password could
    // be read.
    if (auto state = PasswordCipherUtil::keyState(); state != PasswordCipherUtil::KeyState::Present)
        return PasswordCipherUtil::describeKeyState(state);
    return "the stored value of " + key + " does not decipher with the cipher key (damaged, or enciphered under "
           "another key)";
}

bool LoginPasswordUtil::isSameLocalPassword(const std::string& password) {
    return isSamePassword(password, kLocalPasswordKey);
}

bool LoginPasswordUtil::isSameWifiPassword(const std::string& password) {
    return isSamePassword(password, kWifiPasswordKey);
}

bool LoginPasswordUtil::isSamePassword(const std::string& password, const std::string& key) {
    std::string plain = getPassword(key);
    // A password is stored but cannot be read back: nothing may pass, or the lock would be open.
    if (plain.empty() && isPasswordSet(key)) return false;
    // Reached with a readable password, or with nothing stored, when the comparison is against an
    // empty text.
    return FileManagerUtil::isSamePassword(password, plain);
}

void LoginPasswordUtil::saveAutoLogin(bool autoLogin) {
    auto& defaults = platform::UserDefaults::standard();
    if (autoLogin) {
        defaults.setBool(true, kAutoLoginKey);
    } else {
        // Off is kept as the absence of the key, so false is not written, and with no key there is
        // nothing to do.
        if (!defaults.objectForKey(kAutoLoginKey)) return;
        defaults.removeObjectForKey(kAutoLoginKey);
    }
    platform::UserDefaults::resetStandardUserDefaults();
}

bool LoginPasswordUtil::getAutoLogin() {
    auto value = platform::UserDefaults::standard().objectForKey(kAutoLoginKey);
    // A missing value, or one that is not a number, reads as off.
    return value && value->isNumber() && value->boolValue();
}
