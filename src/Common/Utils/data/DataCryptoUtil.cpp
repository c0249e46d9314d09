/*
 * Enciphers and deciphers byte buffers through one shared routine, with text forms layered on top.
 * Text is enciphered and then written as Base64; the way back reads the Base64, deciphers, and
 * decodes UTF-8. A failure at a lower step comes up as an empty optional, so callers must test the
 * result before using it.
 */
#include "Common/Utils/data/DataCryptoUtil.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/Base64.h"

namespace {

constexpr size_t kKeyLength = 32;
constexpr size_t kBlockLength = 16;

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Wipes the key bytes when they go out of scope.
struct KeyGuard {
    // A reference, so the real key buffer is wiped and not a copy; the buffer must outlive the
    // guard.
    DataCryptoUtil::Bytes& bytes;
    ~KeyGuard() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::optional<DataCryptoUtil::Bytes> crypt(const DataCryptoUtil::Bytes& data, const std::string& key, bool encrypt) {
    auto keyBytes = DataCryptoUtil::keyBytes(key);
    if (!keyBytes) return std::nullopt;
    // Declared after keyBytes and therefore destroyed before it, so the wipe happens on each
    // return below while the buffer still exists.
    KeyGuard guard{*keyBytes};
    if (!encrypt && (data.empty() || data.size() % kBlockLength != 0)) return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const unsigned char iv[kBlockLength] = {};
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyBytes->data(), iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 1) != 1) return std::nullopt;
    // OpenSSL takes and reports lengths as int; leaving one block of room keeps the padded output
    // within that range too.
    if (data.size() > static_cast<size_t>(INT32_MAX) - kBlockLength) return std::nullopt;

    // Padding adds 1 to 16 bytes, so one extra block is enough: 5 bytes become 16, and 16 become
    // 32.
    DataCryptoUtil::Bytes out(data.size() + kBlockLength);
    int written = 0, last = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        // A failed final step can leave deciphered blocks in the buffer, so they are wiped before
        // it is freed.
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    // For 20 bytes enciphered, the update writes 16 and the final step 16, giving 32. Deciphering
    // those 32 writes 16 and then 4.
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
    return out;
}

}  // namespace

std::optional<DataCryptoUtil::Bytes> DataCryptoUtil::keyBytes(const std::string& key) {
    if (key.empty()) return std::nullopt;
    Bytes bytes(kKeyLength, 0);
    std::memcpy(bytes.data(), key.data(), std::min(key.size(), kKeyLength));
    return bytes;
}

std::optional<DataCryptoUtil::Bytes> DataCryptoUtil::AES256EncryptWithKey(const Bytes& data, const std::string& key) {
    return crypt(data, key, true);
}

std::optional<DataCryptoUtil::Bytes> DataCryptoUtil::AES256DecryptWithKey(const Bytes& data, const std::string& key) {
    return crypt(data, key, false);
}

std::optional<std::string> DataCryptoUtil::AES256EncryptStringWithKey(const std::string& text, const std::string& key) {
    auto cipher = AES256EncryptWithKey(Bytes(text.begin(), text.end()), key);
    if (!cipher) return std::nullopt;
    return base64Encoding(*cipher);
}

std::optional<std::string> DataCryptoUtil::AES256DecryptStringWithKey(const std::string& text, const std::string& key) {
    // Unreadable Base64 arrives as no bytes, which crypt refuses when deciphering, so it ends as a
    // failure and not as an empty text.
    auto plain = AES256DecryptWithKey(dataWithBase64EncodedString(text), key);
    if (!plain) return std::nullopt;
    auto decoded = EncodingUtil::decode(*plain, EncodingUtil::kUTF8Encoding);
    OPENSSL_cleanse(plain->data(), plain->size());
    return decoded;
}

DataCryptoUtil::Bytes DataCryptoUtil::dataWithBase64EncodedString(const std::optional<std::string>& text) {
    if (!text) return {};
    // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and pass
    // this test.
    for (unsigned char c : *text)
        if (c >= 0x80) return {};
    return platform::Base64::decodeLenient(*text);
}

std::string DataCryptoUtil::base64EncodingWithLineLength(const Bytes& data, uint64_t lineLength) {
    return platform::Base64::encode(data, {.length = static_cast<size_t>(lineLength), .lineBreak = "\n"});
}

bool DataCryptoUtil::hasPrefixBytes(const Bytes& data, const void* prefix, size_t length) {
    if (!prefix || length == 0 || data.size() < length) return false;
    return std::memcmp(data.data(), prefix, length) == 0;
}

bool DataCryptoUtil::hasSuffixBytes(const Bytes& data, const void* suffix, size_t length) {
    // The size test must come before the subtraction below, which would wrap around for data
    // shorter than the suffix.
    if (!suffix || length == 0 || data.size() < length) return false;
    return std::memcmp(data.data() + data.size() - length, suffix, length) == 0;
}
