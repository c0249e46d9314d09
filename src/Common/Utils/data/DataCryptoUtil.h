// DataCryptoUtil.h — the byte-buffer and text operations the password cipher rests on: AES-256-CBC
// with an all-zero IV and PKCS#7 padding (OpenSSL), and Base64 writing and reading. Thread-safe (no state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DataCryptoUtil {
public:
    DataCryptoUtil() = delete;
    using Bytes = std::vector<uint8_t>;

    // The 32 AES key bytes of a key text: its first 32 UTF-8 bytes, zero-filled when shorter.
    // None for an empty key, which would otherwise be an all-zero key.
    static std::optional<Bytes> keyBytes(const std::string& key);

    // AES-256-CBC, zero IV, PKCS#7 padding; none when any step fails (for deciphering: a length
    // that is not a whole number of blocks, bad padding, or an unusable key).
    static std::optional<Bytes> AES256EncryptWithKey(const Bytes& data, const std::string& key);
    static std::optional<Bytes> AES256DecryptWithKey(const Bytes& data, const std::string& key);

    // Text forms: the UTF-8 bytes enciphered and written as one line of Base64; and back, where
    // deciphered bytes that are not UTF-8 also fail.
    static std::optional<std::string> AES256EncryptStringWithKey(const std::string& text, const std::string& key);
    static std::optional<std::string> AES256DecryptStringWithKey(const std::string& text, const std::string& key);

    // Base64 reading: pure ASCII text only (anything else reads as no bytes); characters outside
    // the alphabet are skipped, and the first "=" ends the reading. None reads as no bytes.
    static Bytes dataWithBase64EncodedString(const std::optional<std::string>& text);
    // Base64 with "=" padding on one line.
    static std::string base64Encoding(const Bytes& data) { return base64EncodingWithLineLength(data, 0); }
    // The same with "\n" after every `lineLength` characters (0: one line).
    static std::string base64EncodingWithLineLength(const Bytes& data, uint64_t lineLength);

    // Whether `data` is at least `length` bytes long and begins (ends) with those bytes; false for
    // no bytes or a length of 0.
    static bool hasPrefixBytes(const Bytes& data, const void* prefix, size_t length);
    static bool hasSuffixBytes(const Bytes& data, const void* suffix, size_t length);
};
