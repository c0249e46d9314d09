// Base64: writing on one line and in lines, strict reading that refuses anything malformed, and
// lenient reading that skips what is not Base64.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Base64.h"

using platform::Base64;

namespace {
Base64::Bytes bytesOf(const std::string& s) { return Base64::Bytes(s.begin(), s.end()); }
}  // namespace

TEST(Base64, EncodesAndDecodesEveryPaddingAndLineLayout) {
    struct Case {
        std::string plain;
        Base64::Lines lines;
        std::string text;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"f", {}, "Zg=="},
        {"fo", {}, "Zm8="},
        {"foo", {}, "Zm9v"},
        {"foobar", {}, "Zm9vYmFy"},
        {"\xFB\xFF", {}, "+/8="},
        {"abcdef", {4, "\n", false}, "YWJj\nZGVm\n"},            // a full last line is ended too
        {"abcdefg", {8, "\n", false}, "YWJjZGVm\nZw=="},         // a short one is not
        {"abcdefg", {8, "\r\n", true}, "YWJjZGVm\r\nZw==\r\n"},  // unless asked (mail)
        {"abcdef", {6, "\n", false}, "YWJjZGVm\n"},              // lines hold whole groups
        {"", {76, "\r\n", true}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(c.plain, c.lines), c.text) << c.plain;
        if (c.lines.length == 0) {
            EXPECT_EQ(Base64::decode(c.text), bytesOf(c.plain)) << c.text;
        }
        EXPECT_EQ(Base64::decodeLenient(c.text), bytesOf(c.plain)) << c.text;
    }
    Base64::Bytes all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
    for (size_t n = 0; n <= all.size(); n += 17) {
        Base64::Bytes prefix(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Base64::decode(Base64::encode(prefix)), prefix) << n;
    }
}

TEST(Base64, StrictReadingRefusesWhatLenientReadingSkips) {
    const std::pair<const char*, std::string> cases[] = {
        {"Zg", "f"},               // no padding: one byte from two values
        {"Zm9v\nYmFy", "foobar"},  // line break skipped
        {"Zm 9v", "foo"},          // blank skipped
        {"Zg==Zm9v", "f"},         // the first "=" ends the reading
        {"=Zm9v", ""},
        {"Zm9v!", "foo"},
        {"YWJjB", std::string("abc\x04", 4)},  // one value left: its 6 bits shifted up
    };
    for (auto [text, lenient] : cases) {
        EXPECT_FALSE(Base64::decode(text).has_value()) << text;
        EXPECT_EQ(Base64::decodeLenient(text), bytesOf(lenient)) << text;
    }
    for (const char* bad : {"Z===", "Zg=a", "Zm9", "Zg==Zg=="}) EXPECT_FALSE(Base64::decode(bad).has_value()) << bad;
}

TEST(Base64, RoundTripsTheRFCVectorsAndRejectsBadInput) {
    // RFC 4648 vectors cover lengths 0..5 and both padding forms.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
    };
    for (auto [plain, encoded] : vectors) {
        Base64::Bytes data(plain, plain + std::char_traits<char>::length(plain));
        EXPECT_EQ(Base64::encode(data), encoded);
        EXPECT_EQ(Base64::decode(encoded), data) << encoded;
    }
    // Bytes with the high bit set, and the two last letters of the alphabet.
    const Base64::Bytes bytes{0xFB, 0xFF, 0x00, 0x80, 0x7F};
    for (size_t n = 0; n <= bytes.size(); ++n) {
        Base64::Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(Base64::decode(Base64::encode(prefix)), prefix) << n;
    }
    EXPECT_EQ(Base64::encode(Base64::Bytes{0xFB, 0xFF}), "+/8=");

    for (const char* bad : {"Zg=", "Z", "Z===", "====", "Zg==Zg==", "Z=g=", "Zg=a", "Zm9v\n", "Zm 9", "Zm9*",
                            "Zm9v-_==", "\xC3\xA9\xC3\xA9"})
        EXPECT_FALSE(Base64::decode(bad).has_value()) << bad;
}
