/*
 * Keeps passwords in the user defaults as cipher text and checks typed ones against them. The
 * local and Wi-Fi variants just pick a key; every password save ends in storePasswords, which
 * enciphers all the changes first and then commits them together. Reading deciphers the stored
 * text and yields "" both for no password and for an unreadable one, so the check also asks
 * isPasswordSet to tell the two apart. The auto-login flag is a separate entry, committed in the
 * same way but not enciphered.
 */
#include "Common/Utils/settings/LoginPasswordUtil.h"

#include <utility>
#include <vector>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kLogClass = "LoginPasswordUtil";

std::string storedValue(const std::string& key) {
    return platform::UserDefaults::standard().stringForKey(key).value_or(std::string());
}

}  // namespace

bool LoginPasswordUtil::saveLocalPassword(const std::string& password, platform::Error* error) {
    return savePassword(password, kLocalPasswordKey, error);
}

bool LoginPasswordUtil::saveWifiPassword(const std::string& password, platform::Error* error) {
    return savePassword(password, kWifiPasswordKey, error);
}

bool LoginPasswordUtil::savePassword(const std::string& password, const std::string& key, platform::Error* error) {
    return storePasswords({{key, password}}, error);
}

// A password that is not given adds no change and so stays stored, while one given as an empty
// text does add a change, which removes the stored one.
bool LoginPasswordUtil::savePasswords(const std::optional<std::string>& wifiPassword,
                                      const std::optional<std::string>& localPassword, platform::Error* error) {
    std::vector<std::pair<std::string, std::string>> changes;
    if (wifiPassword) changes.emplace_back(kWifiPasswordKey, *wifiPassword);
    if (localPassword) changes.emplace_back(kLocalPasswordKey, *localPassword);
    return storePasswords(changes, error);
}

bool LoginPasswordUtil::storePasswords(const std::vector<std::pair<std::string, std::string>>& changes,
                                       platform::Error* error) {
    // Every password is enciphered before anything is set, so that a cipher failure changes nothing.
    std::vector<std::string> ciphers;
    for (const auto& [key, password] : changes) {
        // An empty password skips the cipher and leaves an empty entry, which marks a removal
        // below. An empty result for a nonempty password is a failure, and returning on it keeps
        // that failure from being taken for a removal.
        std::string cipher = password.empty() ? std::string() : PasswordCipherUtil::encrypt(password);
        if (!password.empty() && cipher.empty()) {
            PZ_LOG_ERROR(kLogClass, __func__, "cannot encipher the password of {}", key);
            std::string why = PasswordCipherUtil::describeKeyState(PasswordCipherUtil::keyState());
            return platform::setError(
                error, platform::Error::withDescription(kErrorDomain, kCannotEncipher,
                                                        why.empty() ? "the password cannot be enciphered" : why));
        }
        ciphers.push_back(std::move(cipher));
    }
    // ciphers holds one entry for each change in the same order, so index i pairs a key with its
    // cipher text. An empty entry becomes nullopt, which tells commit to remove the key.
    std::vector<platform::UserDefaults::Change> stored;
    for (size_t i = 0; i < changes.size(); ++i)
        stored.emplace_back(changes[i].first,
                            ciphers[i].empty() ? std::nullopt : std::optional<platform::Value>(ciphers[i]));
    // On a failed write the old passwords are back: neither a later write nor a reader in this run
    // sees a password that was reported unsaved.
    return platform::UserDefaults::standard().commit(stored, error);
}

// Returns without writing when the key is absent; otherwise the removal is written out at once.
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
    // The log names the key and leaves out the stored text. The caller gets the same "" as for a
    // missing password.
    if (plain.empty()) PZ_LOG_WARN(kLogClass, __func__, "stored password {} does not decipher", key);
    return plain;
}

bool LoginPasswordUtil::isLocalPasswordSet() { return isPasswordSet(kLocalPasswordKey); }

bool LoginPasswordUtil::isWifiPasswordSet() { return isPasswordSet(kWifiPasswordKey); }

// Errs on the side of "set": a stored number or other non-text value counts as a password, so a
// damaged entry keeps the lock on. An absent key, a null and an empty text count as none.
bool LoginPasswordUtil::isPasswordSet(const std::string& key) {
    auto value = platform::UserDefaults::standard().objectForKey(key);
    if (!value || value->isNull()) return false;
    return !value->isString() || !value->asString()->empty();
}

// The checks run from the most specific cause to the most general: wrong type, then the state of
// the cipher key, and last the stored text itself, which is blamed once the key is known to be
// present.
std::string LoginPasswordUtil::unreadableReason(const std::string& key) {
    auto value = platform::UserDefaults::standard().objectForKey(key);
    if (!isPasswordSet(key) || !value) return {};
    if (!value->isString()) return "the stored value of " + key + " is not a text";
    if (!getPassword(key).empty()) return {};
    if (auto state = PasswordCipherUtil::keyState(); state != PasswordCipherUtil::KeyState::Present)
        return PasswordCipherUtil::describeKeyState(state);
    return "the stored value of " + key +
           " does not decipher with the cipher key (damaged, or enciphered under "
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
    // Reached with an empty plain text when no password is stored, and then any input passes;
    // otherwise the input is compared with the deciphered text.
    return PasswordCipherUtil::isSamePassword(password, plain);
}

// False is stored as the absence of the key, which getAutoLogin reads as false.
bool LoginPasswordUtil::saveAutoLogin(bool autoLogin, platform::Error* error) {
    // The store logs a failed write.
    return platform::UserDefaults::standard().commit(
        {{kAutoLoginKey, autoLogin ? std::optional<platform::Value>(true) : std::nullopt}}, error);
}

bool LoginPasswordUtil::getAutoLogin() {
    auto value = platform::UserDefaults::standard().objectForKey(kAutoLoginKey);
    // The type is tested before the value, so a stored text such as "1" does not switch the lock
    // off, although a lenient flag reading would accept it.
    return value && value->isNumber() && value->boolValue();
}
