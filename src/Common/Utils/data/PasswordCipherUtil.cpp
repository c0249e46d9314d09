#include "Common/Utils/data/PasswordCipherUtil.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Common/Utils/data/DataCryptoUtil.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {
constexpr const char* kLogClass = "PasswordCipherUtil";

constexpr size_t kKeyTextLength = 36;

using KeyState = PasswordCipherUtil::KeyState;

// Reads the key file: a regular file of ours holding the key (and at most one line break).
// Group or other access is taken away: the key is the secret that guards every password.
KeyState readKey(const std::filesystem::path& path, std::string& key) {
    platform::Error error;
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(path.string(), O_NOFOLLOW, &error);
    if (!fd) {
        if (error.code == ENOENT) return KeyState::Missing;
        // A link in place of the key is not followed, and a pipe, a device or a folder there is
        // never waited on: none of them is our key file.
        if (error.code == ELOOP || error.code == EINVAL || error.code == EISDIR) return KeyState::Damaged;
        PZ_LOG_ERROR(kLogClass, "readKey", "cannot open the key file {}: {}", path.string(),
                     error.localizedDescription());
        return KeyState::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return KeyState::Unreadable;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        PZ_LOG_ERROR(kLogClass, "readKey", "key file is not a regular file of this user: {}", path.string());
        return KeyState::Damaged;
    }
    if ((st.st_mode & 077) != 0) {
        PZ_LOG_WARN(kLogClass, "readKey", "key file was readable by others; made owner-only");
        if (::fchmod(fd.get(), 0600) != 0) return KeyState::Unreadable;
    }
    char buffer[kKeyTextLength + 2];
    const ssize_t got = fd.readFully(buffer, sizeof buffer);
    if (got < 0) return KeyState::Unreadable;
    std::string text(buffer, static_cast<size_t>(got));
    std::memset(buffer, 0, sizeof buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!PasswordCipherUtil::isValidKey(text)) {
        // Never replaced: a new key would make every stored password unreadable for good.
        PZ_LOG_ERROR(kLogClass, "readKey", "key file is damaged: {}", path.string());
        return KeyState::Damaged;
    }
    key = std::move(text);
    return KeyState::Present;
}

std::optional<std::string> newKey() {
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) return std::nullopt;
    static const char hex[] = "0123456789ABCDEF";
    std::string key;
    for (size_t i = 0; i < sizeof random; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) key += '-';
        key += hex[random[i] >> 4];
        key += hex[random[i] & 0x0F];
    }
    return key;
}

// Writes a new key beside the final name and links it into place, so that a reader sees either no
// key file or a complete one, and of two first uses at once only one key wins.
std::optional<std::string> createKey(const std::filesystem::path& path) {
    auto key = newKey();
    if (!key) return std::nullopt;
    platform::AtomicFile file(path, 0600);
    platform::Error error;
    if (file.open(&error) && ::fchmod(file.descriptor().get(), 0600) == 0 && file.write(*key + "\n", &error) &&
        file.commitIfAbsent(&error))
        return key;
    if (error.code != EEXIST) return std::nullopt;
    std::string winner;  // another first use got there before us
    return readKey(path, winner) == KeyState::Present ? std::optional<std::string>(winner) : std::nullopt;
}

}  // namespace

std::filesystem::path PasswordCipherUtil::keyFilePath() { return platform::Container::preferences() / "cipher.key"; }

bool PasswordCipherUtil::isValidKey(const std::string& key) {
    if (key.size() != kKeyTextLength) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

PasswordCipherUtil::KeyState PasswordCipherUtil::keyState() {
    if (!platform::Container::isOpen()) return KeyState::Unreadable;
    std::string key;
    return readKey(keyFilePath(), key);
}

std::string PasswordCipherUtil::describeKeyState(KeyState state) {
    const std::string file = "the cipher key file " + keyFilePath().string();
    switch (state) {
        case KeyState::Present:
            return {};
        case KeyState::Missing:
            return file + " is missing";
        case KeyState::Damaged:
            return file + " is damaged (not a key, or not a regular file of this user)";
        case KeyState::Unreadable:
            return file + " cannot be read";
    }
    return {};
}

size_t PasswordCipherUtil::storedEncipheredValueCount() {
    // The settings that hold enciphered values: the two passwords of the lock and of Wi-Fi sharing
    // (texts) and the table of item passwords (a dictionary of texts).
    static const char* const kTextKeys[] = {kLocalPasswordKey, kWifiPasswordKey};
    auto& defaults = platform::UserDefaults::standard();
    size_t count = 0;
    for (const char* key : kTextKeys)
        if (auto v = defaults.objectForKey(key); v && v->isString() && !v->asString()->empty()) ++count;
    if (auto table = defaults.dictionaryForKey(kItemPasswordTableKey))
        for (const auto& [item, value] : *table)
            if (value.isString() && !value.asString()->empty()) ++count;
    return count;
}

std::optional<std::string> PasswordCipherUtil::existingCipherKey() {
    if (!platform::Container::isOpen()) return std::nullopt;
    std::string key;
    if (readKey(keyFilePath(), key) != KeyState::Present) return std::nullopt;
    return key;
}

std::optional<std::string> PasswordCipherUtil::cipherKey() {
    if (!platform::Container::isOpen()) return std::nullopt;
    const auto path = keyFilePath();
    std::string key;
    switch (readKey(path, key)) {
        case KeyState::Present:
            return key;
        case KeyState::Damaged:
        case KeyState::Unreadable:
            return std::nullopt;
        case KeyState::Missing:
            break;
    }
    // Values enciphered under a key that has gone stay unreadable whatever is made now: say so,
    // rather than let a new key hide it.
    if (size_t stored = storedEncipheredValueCount(); stored > 0)
        PZ_LOG_ERROR(kLogClass, __func__,
                     "{} is missing while {} enciphered values are stored: they can no longer be read; a new key "
                     "is made for the values stored from now on",
                     path.string(), stored);
    auto created = createKey(path);
    if (!created) PZ_LOG_ERROR(kLogClass, __func__, "cannot make the key file {}", path.string());
    return created;
}

std::string PasswordCipherUtil::encrypt(const std::string& text) {
    if (text.empty()) return {};
    auto key = cipherKey();
    if (!key) return {};
    return encrypt(text, *key);
}

std::string PasswordCipherUtil::decrypt(const std::string& text) {
    if (text.empty()) return {};
    // Nothing enciphered can be read without the key that enciphered it: a key made now would
    // not help, so none is made here.
    auto key = existingCipherKey();
    if (!key) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            PZ_LOG_ERROR(kLogClass, __func__, "stored enciphered values cannot be read: {}",
                         describeKeyState(keyState()));
        return {};
    }
    return decrypt(text, *key);
}

std::string PasswordCipherUtil::encrypt(const std::string& text, const std::string& key) {
    if (text.empty()) return {};
    return DataCryptoUtil::AES256EncryptStringWithKey(text, key).value_or(std::string());
}

std::string PasswordCipherUtil::decrypt(const std::string& text, const std::string& key) {
    if (text.empty()) return {};
    return DataCryptoUtil::AES256DecryptStringWithKey(text, key).value_or(std::string());
}

namespace {

// Equality of two texts without a timing that depends on where they differ or how long they are.
bool constantTimeEquals(const std::string& a, const std::string& b) {
    unsigned char da[SHA256_DIGEST_LENGTH], db[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da);
    SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db);
    return CRYPTO_memcmp(da, db, sizeof da) == 0 && a.size() == b.size();
}

}  // namespace

bool PasswordCipherUtil::isSamePassword(const std::string& text, const std::string& password) {
    if (password.empty()) return true;
    // Both tests always run, so the time taken does not tell which form matched.
    bool plain = constantTimeEquals(text, password);
    bool enciphered = constantTimeEquals(encrypt(text), password);
    return plain || enciphered;
}
