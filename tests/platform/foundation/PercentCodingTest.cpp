// Percent escapes: the component, path and URL forms, partly escaped text, other charsets, and
// decoding that keeps or refuses malformed escapes.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/PercentCoding.h"

using platform::PercentCoding;

TEST(PercentCoding, EncodesEachFormAndCharset) {
    using A = PercentCoding::Allowed;
    // allowed tells which bytes pass unchanged; keepEscapes tells whether a well-formed escape
    // already in the text stays or has its percent sign escaped again.
    struct Case {
        std::string text;
        A allowed;
        bool keepEscapes;
        std::string encoded;
    };
    // Without keepEscapes "%20" becomes "%2520". With it "%20" stays, while "%zz" and a lone "%"
    // are no escapes and turn into "%25zz" and "%25". The counted string keeps its NUL byte, which
    // a plain literal would end at.
    const Case cases[] = {
        {"a b/c?d=e&f", PercentCoding::kUnreserved, false, "a%20b%2Fc%3Fd%3De%26f"},
        {"-._~AZaz09", PercentCoding::kUnreserved, false, "-._~AZaz09"},
        {"caf\xC3\xA9", PercentCoding::kUnreserved, false, "caf%C3%A9"},
        {std::string("a\0b", 3), PercentCoding::kUnreserved, false, "a%00b"},
        {"/My Files/a+b;c@d:e", PercentCoding::kPath, false, "/My%20Files/a+b;c@d:e"},
        {"/a?b#c%", PercentCoding::kPath, false, "/a%3Fb%23c%25"},
        {"http://h/a b?q=%20#x", PercentCoding::kURL, false, "http://h/a%20b?q=%2520#x"},
        {"http://h/a b?q=%20%zz%", PercentCoding::kURL, true, "http://h/a%20b?q=%20%25zz%25"},
        {"a.b-c", A::alphanumericAnd("-_~"), false, "a%2Eb-c"},
        {"a b;c", A::allExcept(";"), false, "a b%3Bc"},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentCoding::encode(c.text, c.allowed, c.keepEscapes), c.encoded) << c.text;
    EXPECT_EQ(PercentCoding::encodeComponent("a/b c"), "a%2Fb%20c");
    EXPECT_EQ(PercentCoding::encodePath("/a b/c"), "/a%20b/c");

    // The UTF-8 text is converted first and its new bytes are escaped: the two bytes C3 A9 become
    // the single E9 in ISO-8859-1. The space, which is not unreserved, becomes "%20".
    const std::tuple<std::string, std::string, bool, std::optional<std::string>> charsets[] = {
        {"\xC3\xA9 x", "ISO-8859-1", false, "%E9%20x"},
        {"\xE3\x81\x82", "Shift_JIS", false, "%82%A0"},
        {"\xE2\x82\xAC", "ISO-8859-1", false, std::nullopt},  // no euro sign there
        {"\xE2\x82\xAC", "ISO-8859-1", true, "%1A"},          // unless substituted
        {"x", "no-such-charset", false, std::nullopt},
        {"\xFF", "UTF-8", false, std::nullopt},  // not UTF-8 to begin with
    };
    for (const auto& [text, charset, substitute, encoded] : charsets)
        EXPECT_EQ(PercentCoding::encodeInCharset(text, charset, PercentCoding::kUnreserved, substitute), encoded)
            << charset;
}

TEST(PercentCoding, DecodesLenientlyOrStrictly) {
    struct Case {
        std::string text;
        std::string lenient;
        // No value where the lenient form would keep a malformed escape, or where the decoded
        // bytes hold a NUL or are not UTF-8.
        std::optional<std::string> component;  // strict, no NUL, UTF-8
    };
    const Case cases[] = {
        {"a%20b", "a b", "a b"},
        {"%41%6a%6A", "Ajj", "Ajj"},
        {"caf%C3%A9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a+b", "a+b", "a+b"},
        {"100%", "100%", std::nullopt},
        {"%zz%4", "%zz%4", std::nullopt},
        {"%2e%2e%2f", "../", "../"},  // only a string: SafePath judges it as a path
        {"a%00b", std::string("a\0b", 3), std::nullopt},
        {"%FF", "\xFF", std::nullopt},
        {"", "", ""},
    };
    // Both decoders get the same text, so each row shows where they part: "100%" stays as written
    // in one and is refused by the other.
    for (const auto& c : cases) {
        EXPECT_EQ(PercentCoding::decodeLenient(c.text), c.lenient) << c.text;
        EXPECT_EQ(PercentCoding::decodeComponent(c.text), c.component) << c.text;
    }
    // With the flag a written plus means a space, but the plus that comes out of "%2B" must stay
    // one. Replacing pluses after decoding would lose it and give "a b ".
    EXPECT_EQ(PercentCoding::decodeComponent("a+b%2B", true), "a b+");
    // Strict decoding refuses the whole text for one bad escape; the good part before it is not
    // returned.
    EXPECT_EQ(PercentCoding::decode("a%zz", {.strict = true}), std::nullopt);
}
