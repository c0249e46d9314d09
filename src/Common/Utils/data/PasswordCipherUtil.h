// PasswordCipherUtil.h — the cipher with which every password is enciphered before it reaches the
// settings: AES-256-CBC (zero IV, PKCS#7) under the installation's key, written as Base64.
// Enciphering is deterministic, so a stored password can be compared with an enciphered input.
//
// The key is not built into the program: it is the installation's key file
// Library/Preferences/cipher.key (owner-only), a random 36-character GUID-form text made the first
// time something is enciphered. A key that cannot be read or made is a failure, never a fallback
// key; deciphering never makes a key. A key file that has gone while enciphered values are stored
// is logged as such: those values can no longer be read.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

class PasswordCipherUtil {
public:
    PasswordCipherUtil() = delete;

    // The settings that hold the two enciphered passwords (owned here, the lowest library that
    // reads them; LoginPasswordUtil stores them).
    static constexpr const char* kLocalPasswordKey = "SYSTEM_LOCAL_LOGIN_PASSWORD";
    static constexpr const char* kWifiPasswordKey = "SYSTEM_WIFI_LOGIN_PASSWORD";
    // The table of item passwords (FileManagerUtil keeps it), and the pseudo item in it that stands
    // for the local-documents row.
    static constexpr const char* kItemPasswordTableKey = "SYSTEM_FILE_PASSWORD";
    static constexpr const char* kLocalDocumentItemName = "PhotoZelto_Local_Document";

    // Enciphered with the installation's key; "" for an empty input and when enciphering fails
    // (no usable key), so a non-empty input with an empty answer is a failure.
    static std::string encrypt(const std::string& text);
    // Deciphered with the installation's key; "" for an empty input and when deciphering fails.
    static std::string decrypt(const std::string& text);
    // The same with a given key text.
    static std::string encrypt(const std::string& text, const std::string& key);
    static std::string decrypt(const std::string& text, const std::string& key);

    // Whether `text` matches the stored plain `password`: an empty one admits anything; else the
    // text itself or its enciphered form must equal it. Compared in constant time.
    static bool isSamePassword(const std::string& text, const std::string& password);

    // What the key file holds: a key, nothing yet, something that is not a key (damaged text, a
    // link, not a regular file of this user), or a file that cannot be read.
    enum class KeyState { Present, Missing, Damaged, Unreadable };
    static KeyState keyState();
    // A sentence saying why the key cannot be used; "" while it is present.
    static std::string describeKeyState(KeyState state);

    // The installation's key text, made on first use; none when it cannot be read or made.
    static std::optional<std::string> cipherKey();
    // The key text when the key file holds one; never makes a key.
    static std::optional<std::string> existingCipherKey();
    // How many enciphered values the settings hold: the lock and Wi-Fi passwords and each item
    // password. They are readable only with the key that enciphered them.
    static size_t storedEncipheredValueCount();
    // Where the key lives: Library/Preferences/cipher.key of the open container.
    static std::filesystem::path keyFilePath();
    // Whether `key` has the GUID form: 8-4-4-4-12 upper-case hexadecimal digits.
    static bool isValidKey(const std::string& key);
};
