// AES-256-CBC with a zero IV and PKCS#7 padding, and the Base64 writing and reading it uses.
#include <gtest/gtest.h>

#include "Common/Utils/data/DataCryptoUtil.h"

namespace {

using Bytes = DataCryptoUtil::Bytes;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::string kKey = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

TEST(DataCryptoUtilCipher, MatchesVectorsComputedWithOpensslEnc) {
    // openssl enc -aes-256-cbc -K <hex of "3F2504E0-4F89-11D3-9A0C-0305E82C"> -iv 0 -base64 -A
    const std::pair<const char*, const char*> vectors[] = {
        {"secret", "ztaXFEU5tXADdI8bh/EeKg=="},
        {"123456789012345", "yiAU+ygDIxrs2EjC0lpjBQ=="},
        {"1234567890123456", "5xN8J1X4b3uga9nyT0bJ/4AXYhOdF0LydwSKnE5a9oQ="},
        {"pässwörd日本", "KUpSu6gTxCoWh04PPO1k4JLl8b7X5H2x6K5JjU9vHcE="},
    };
    for (auto [plain, cipher] : vectors) {
        EXPECT_EQ(DataCryptoUtil::AES256EncryptStringWithKey(plain, kKey), std::optional<std::string>(cipher));
        EXPECT_EQ(DataCryptoUtil::AES256DecryptStringWithKey(cipher, kKey), std::optional<std::string>(plain));
    }
    // Only the first 32 bytes of the key text count.
    EXPECT_EQ(DataCryptoUtil::AES256EncryptStringWithKey("secret", "3F2504E0-4F89-11D3-9A0C-0305E82CFFFF"),
              std::optional<std::string>("ztaXFEU5tXADdI8bh/EeKg=="));
}

TEST(DataCryptoUtilCipher, SizesFollowThePadding) {
    const std::pair<size_t, size_t> sizes[] = {{1, 24}, {15, 24}, {16, 44}, {31, 44}, {32, 64}, {100, 152}};
    for (auto [plainBytes, base64Chars] : sizes) {
        auto cipher = DataCryptoUtil::AES256EncryptStringWithKey(std::string(plainBytes, 'x'), kKey);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(cipher->size(), base64Chars) << plainBytes;
        EXPECT_EQ(DataCryptoUtil::AES256DecryptStringWithKey(*cipher, kKey), std::string(plainBytes, 'x'));
    }
    EXPECT_EQ(DataCryptoUtil::AES256EncryptStringWithKey(std::string(15, 'x'), kKey)->substr(22), "==");
    EXPECT_EQ(DataCryptoUtil::AES256EncryptStringWithKey(std::string(16, 'x'), kKey)->substr(43), "=");
}

TEST(DataCryptoUtilCipher, DamagedInputAndUnusableKeysFail) {
    const std::string good = "ztaXFEU5tXADdI8bh/EeKg==";
    const char* damaged[] = {
        "",                              // nothing
        "not base64 at all!",            // reads as 10 bytes: not whole blocks
        "ztaXFEU5tXADdI8bh/Ee",          // cut: 15 bytes
        "ztaXFEU5tXADdI8bh/EeKgAA",      // 17 bytes
        "AAAAAAAAAAAAAAAAAAAAAA==",      // whole block, bad padding (for this key)
        "ztaXFEU5tXADdI8bh/EeKg==ztaX",  // reading stops at "=": still fine
    };
    for (const char* text : damaged) {
        auto plain = DataCryptoUtil::AES256DecryptStringWithKey(text, kKey);
        if (std::string(text).rfind(good, 0) == 0) EXPECT_EQ(plain, "secret") << text;
        else EXPECT_EQ(plain, std::nullopt) << text;
    }
    EXPECT_EQ(DataCryptoUtil::AES256DecryptStringWithKey(good, "another key"), std::nullopt);
    // An empty key would be the all-zero key: refused both ways.
    EXPECT_EQ(DataCryptoUtil::AES256EncryptStringWithKey("secret", ""), std::nullopt);
    EXPECT_EQ(DataCryptoUtil::AES256DecryptStringWithKey(good, ""), std::nullopt);
    // Deciphered bytes that are not UTF-8 are not a text.
    auto binary = DataCryptoUtil::AES256EncryptWithKey(Bytes{0xFF, 0xFE, 0x00}, kKey);
    ASSERT_TRUE(binary.has_value());
    EXPECT_EQ(DataCryptoUtil::AES256DecryptStringWithKey(DataCryptoUtil::base64Encoding(*binary), kKey), std::nullopt);
    EXPECT_EQ(DataCryptoUtil::AES256DecryptWithKey(*binary, kKey), (Bytes{0xFF, 0xFE, 0x00}));
}

TEST(DataCryptoUtilBase64, WritesWithOptionalLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
    };
    for (auto [plain, text] : cases) EXPECT_EQ(DataCryptoUtil::base64Encoding(bytesOf(plain)), text);
    EXPECT_EQ(DataCryptoUtil::base64Encoding(Bytes{0xFB, 0xFF}), "+/8=");
    EXPECT_EQ(DataCryptoUtil::base64EncodingWithLineLength(bytesOf("abcdef"), 4), "YWJj\nZGVm\n");
    EXPECT_EQ(DataCryptoUtil::base64EncodingWithLineLength(bytesOf("abcdefg"), 8), "YWJjZGVm\nZw==");
}

TEST(DataCryptoUtilBase64, ReadsTolerantlyAndStopsAtTheFirstPad) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"YWJj\n", "abc"},                    // line break skipped
        {" Y W\tJj ", "abc"},                 // blanks skipped
        {"YWI=YWJj", "ab"},                   // the first "=" ends the reading
        {"YQ", "a"},                          // two values left: one byte
        {"YWI", "ab"},                        // three values left: two bytes
        {"=YWJj", ""},        {"YWJjä", ""},  // not pure ASCII: no bytes at all
        {std::nullopt, ""},   {"+/8=", "\xFB\xFF"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(DataCryptoUtil::dataWithBase64EncodedString(text), bytesOf(plain)) << text.value_or("(none)");
    // A single leftover value gives one more byte from its six bits.
    EXPECT_EQ(DataCryptoUtil::dataWithBase64EncodedString(std::string("YWJjB")), (Bytes{'a', 'b', 'c', 0x04}));
}

TEST(DataCryptoUtilBytes, PrefixAndSuffix) {
    const Bytes data = bytesOf("PK\x03\x04 body end");
    EXPECT_TRUE(DataCryptoUtil::hasPrefixBytes(data, "PK\x03\x04", 4));
    EXPECT_FALSE(DataCryptoUtil::hasPrefixBytes(data, "PK\x05", 3));
    EXPECT_TRUE(DataCryptoUtil::hasSuffixBytes(data, "end", 3));
    EXPECT_FALSE(DataCryptoUtil::hasSuffixBytes(data, "body", 4));
    EXPECT_FALSE(DataCryptoUtil::hasPrefixBytes(data, "P", 0));
    EXPECT_FALSE(DataCryptoUtil::hasPrefixBytes(data, nullptr, 1));
    EXPECT_FALSE(DataCryptoUtil::hasSuffixBytes(bytesOf("ab"), "xab", 3));
}

}  // namespace
