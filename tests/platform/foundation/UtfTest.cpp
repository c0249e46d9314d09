// UTF-8 and UTF-16: strict conversions refuse ill-formed input, lenient ones put one U+FFFD for
// each maximal ill-formed part, the same as ICU does.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Utf.h"

using platform::Utf;

TEST(Utf, Utf8ValidationAndLenientReadingOfIllFormedBytes) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string bytes;
        bool valid;
        std::string sanitized;
        size_t utf16Length;
    };
    const Case cases[] = {
        {"", true, "", 0},
        {"plain ascii text, long enough for the fast path", true, "plain ascii text, long enough for the fast path",
         47},
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9", 3},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", 2},  // outside the BMP: a surrogate pair
        {"\xEF\xBB\xBF", true, "\xEF\xBB\xBF", 1},          // a byte-order mark is a character
        {"a\xFF"
         "b",
         false, "a" + R + "b", 3},                      // never a lead byte
        {"\xC0\xAF", false, R + R, 2},                  // overlong "/"
        {"\xE0\x80\xAF", false, R + R + R, 3},          // overlong, three bytes
        {"\xED\xA0\x80", false, R + R + R, 3},          // an encoded surrogate
        {"\xF4\x90\x80\x80", false, R + R + R + R, 4},  // above U+10FFFF
        {"\xE2\x82", false, R, 1},                      // cut at the end: one part
        {"\xF0\x9F\x98"
         "x",
         false, R + "x", 2},            // cut in the middle
        {"\x80\x80", false, R + R, 2},  // lone continuation bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf::isValidUtf8(c.bytes), c.valid) << c.sanitized;
        EXPECT_EQ(Utf::sanitizeUtf8(c.bytes), c.sanitized) << c.sanitized;
        EXPECT_EQ(Utf::utf16Length(c.bytes), c.utf16Length) << c.sanitized;
        EXPECT_EQ(Utf::toUtf16(c.bytes).has_value(), c.valid) << c.sanitized;
        EXPECT_EQ(Utf::toUtf8Lenient(Utf::toUtf16Lenient(c.bytes)), c.sanitized) << c.sanitized;
    }
}

TEST(Utf, CharactersAreCountedAndFoundAsTheLenientReadingReadsThem) {
    struct Case {
        std::string bytes;
        std::vector<size_t> starts;  // the byte of each character, then the size
    };
    const Case cases[] = {
        {"", {0}},
        {"ab", {0, 1, 2}},
        {"\xC3\xA9t\xC3\xA9", {0, 2, 3, 5}},
        {"\xF0\x9F\x98\x80!", {0, 4, 5}},  // outside the BMP: one character
        {"a\xFF"
         "b",
         {0, 1, 2, 3}},                  // an ill-formed byte is one character, as it reads
        {"\xE2\x82", {0, 2}},            // cut at the end: one part
        {"\xE0\x80\xAF", {0, 1, 2, 3}},  // overlong: each byte a part
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf::characterCount(c.bytes), c.starts.size() - 1) << c.bytes;
        for (size_t i = 0; i < c.starts.size(); ++i) EXPECT_EQ(Utf::byteOfCharacter(c.bytes, i), c.starts[i]) << i;
        EXPECT_EQ(Utf::byteOfCharacter(c.bytes, c.starts.size() + 5), c.bytes.size()) << "past the last";
    }
}

TEST(Utf, Utf16ConversionsStrictAndLenient) {
    struct Case {
        std::u16string units;
        std::optional<std::string> strict;
        std::string lenient;
    };
    const Case cases[] = {
        {u"", "", ""},
        {u"caf\u00E9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), std::nullopt, "\xEF\xBF\xBD"},  // lone lead
        {std::u16string{char16_t(0xDC00), u'a'}, std::nullopt,
         "\xEF\xBF\xBD"
         "a"},  // lone trail
        {std::u16string{char16_t(0xD83D), u'a'}, std::nullopt,
         "\xEF\xBF\xBD"
         "a"},  // lead without trail
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf::toUtf8(c.units), c.strict) << c.lenient;
        EXPECT_EQ(Utf::toUtf8Lenient(c.units), c.lenient) << c.lenient;
        EXPECT_EQ(Utf::isValidUtf16(c.units), c.strict.has_value()) << c.lenient;
        if (c.strict) {
            EXPECT_EQ(Utf::toUtf16(*c.strict), c.units) << c.lenient;
        }
    }
}

// Whole texts go through the strict conversion to UTF-8 eight ASCII units at a time: it agrees with
// the walk of the lenient one wherever the non-ASCII units fall, and refuses an unpaired surrogate
// wherever it stands.
TEST(Utf, Utf16ToUtf8AgreesWithTheWalkWhereverTheOtherUnitsFall) {
    const std::u16string pieces[] = {u"a", u"\u00E9", u"\u4E2D", u"\U0001F600", u"a run of ASCII"};
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += pieces[(i * 7) % 5];
    for (size_t at = 0; at <= 40; ++at) {
        const std::u16string shifted = std::u16string(at, u'x') + text, ended = text + std::u16string(at, u'x');
        EXPECT_EQ(Utf::toUtf8(shifted), Utf::toUtf8Lenient(shifted)) << at;
        EXPECT_EQ(Utf::toUtf8(ended), Utf::toUtf8Lenient(ended)) << at;
        for (char16_t lone : {char16_t(0xD800), char16_t(0xDC00)}) {
            std::u16string damaged = text;
            damaged.insert(at, 1, lone);
            EXPECT_FALSE(Utf::toUtf8(damaged)) << at << " " << int(lone);
        }
    }
}

TEST(Utf, TruncationNeverCutsASequence) {
    const std::tuple<std::string, size_t, std::string> cases[] = {
        {"abc", 5, "abc"},           {"abc", 2, "ab"}, {"a\xC3\xA9", 2, "a"}, {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"\xF0\x9F\x98\x80", 3, ""}, {"", 0, ""},
    };
    for (const auto& [text, max, cut] : cases) EXPECT_EQ(Utf::truncateUtf8(text, max), cut) << max;
}

TEST(Utf, Latin1ConvertsEveryByteToTheCharacterOfItsValue) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Caf\xE9 Zo\xEB", "Caf\u00e9 Zo\u00eb"},
        {std::string("\x00\x7F\x80\xFF", 4), std::string("\x00\x7F\xC2\x80\xC3\xBF", 6)},
        // Bytes that would read as UTF-8 too are still one character each.
        {"\xC3\xA9", "\u00c3\u00a9"},
    };
    for (const auto& [latin1, utf8] : cases) EXPECT_EQ(Utf::fromLatin1(latin1), utf8) << utf8;
}

namespace {
// Well-formedness by the one-character decoder, the definition the fast checks must agree with.
bool wellFormedByDecoder(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const auto d = Utf::decodeUtf8(bytes, i);
        if (!d.valid) return false;
        i += d.length;
    }
    return true;
}
}  // namespace

TEST(Utf, WholeTextChecksAgreeWithTheDecoderWhereverASequenceFalls) {
    // Every lead byte, followed by the bytes at the edges of the continuation ranges (and cut short),
    // placed around the sixteen-byte ASCII steps and the 32-byte blocks and at the end of the text,
    // after ASCII and after multi-byte text: the fast paths of the whole-text checks must say what
    // the decoder says.
    const std::string contexts[] = {std::string(80, 'a'),
                                    "\xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9\xD0\xB6" + std::string(70, 'b')};
    const unsigned edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF0, 0xFF};
    const size_t offsets[] = {0, 1, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 60, 61, 62, 63, 64};
    size_t checked = 0, valid = 0;
    for (const auto& context : contexts) {
        for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
            for (const unsigned second : edges) {
                for (const unsigned third : edges) {
                    if (lead < 0xE0 && third != edges[0]) break;  // a two-byte sequence ends before it
                    const std::string sequence{char(lead), char(second), char(third), char(0x80)};
                    for (size_t length = 1; length <= sequence.size(); ++length) {
                        for (const size_t at : offsets) {
                            for (const bool atEnd : {false, true}) {
                                std::string text = context.substr(0, at) + sequence.substr(0, length);
                                if (!atEnd) text += context;
                                const bool expected = wellFormedByDecoder(text);
                                ASSERT_EQ(Utf::isValidUtf8(text), expected)
                                    << std::hex << lead << " " << second << " " << third << " length " << length
                                    << " at " << at << (atEnd ? " at the end" : "");
                                std::u16string units = u"x";
                                ASSERT_EQ(Utf::appendUtf16Strict(units, text), expected) << std::hex << lead;
                                EXPECT_EQ(units, expected ? u"x" + Utf::toUtf16Lenient(text) : u"x");
                                ++checked;
                                valid += expected;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(valid, 1000u);
    EXPECT_GT(checked, valid * 2);
}

TEST(Utf, WholeTextChecksAgreeWithTheDecoderOnMixedTextWithDamage) {
    // Texts of characters of every length, some damaged (a byte changed, dropped or added), long
    // enough that sequences fall across the checks' blocks one after another: the checks must say
    // what the decoder says. A fixed seed: the same texts on every run.
    const char* characters[] = {"a",
                                "\xC3\xA9",
                                "\xDF\xBF",
                                "\xC2\x80",
                                "\xE6\x97\xA5",
                                "\xE0\xA0\x80",
                                "\xED\x9F\xBF",
                                "\xEE\x80\x80",
                                "\xEF\xBF\xBF",
                                "\xF0\x90\x80\x80",
                                "\xF0\x9F\x98\x80",
                                "\xF3\xBF\xBF\xBF",
                                "\xF4\x8F\xBF\xBF"};
    std::mt19937 random(20261214);
    size_t valid = 0;
    constexpr size_t kTexts = 20000;
    for (size_t n = 0; n < kTexts; ++n) {
        std::string text;
        const size_t length = random() % 200;
        while (text.size() < length) text += characters[random() % std::size(characters)];
        for (unsigned damage = random() % 3; damage > 0 && !text.empty(); --damage) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                default:
                    text.insert(at, 1, static_cast<char>(0x80 + random() % 0x80));
                    break;
            }
        }
        const bool expected = wellFormedByDecoder(text);
        ASSERT_EQ(Utf::isValidUtf8(text), expected) << testing::PrintToString(text);
        std::u16string units;
        ASSERT_EQ(Utf::appendUtf16Strict(units, text), expected) << testing::PrintToString(text);
        valid += expected;
    }
    EXPECT_GT(valid, kTexts / 4);
    EXPECT_LT(valid, kTexts * 3 / 4);
}

TEST(Utf, LongRunsOfThreeByteCharactersConvertLikeTheDecoderWhateverBreaksThem) {
    // Chinese long enough to be converted eight characters at a time, alone and with the leads whose
    // second byte is limited (E0, ED) inside, after ASCII of several lengths, then broken at each of
    // its bytes in turn by each kind of damage: the conversion must say what the decoder says.
    const std::string run = "这是一个简体中文的段落用来测试字符集检测的速度";
    const std::string runs[] = {run, run.substr(0, 12) + "\xE0\xA0\x80" + run.substr(12),
                                run.substr(0, 27) + "\xED\x9F\xBF" + run.substr(27)};
    const std::string prefixes[] = {"", "a", "ab", "abc", std::string(17, 'x')};
    const char damages[] = {'a', '\x80', '\xBF', '\xC3', '\xE0', '\xED', '\xF0', '\xFF'};
    size_t checked = 0, valid = 0;
    auto check = [&](const std::string& text) {
        const bool expected = wellFormedByDecoder(text);
        std::u16string units = u"x";
        ASSERT_EQ(Utf::appendUtf16Strict(units, text), expected) << testing::PrintToString(text);
        EXPECT_EQ(units, expected ? u"x" + Utf::toUtf16Lenient(text) : u"x") << testing::PrintToString(text);
        EXPECT_EQ(Utf::isValidUtf8(text), expected) << testing::PrintToString(text);
        ++checked;
        valid += expected;
    };
    for (const auto& prefix : prefixes) {
        for (const auto& body : runs) {
            const std::string whole = prefix + body + "z";
            check(whole);
            for (size_t at = prefix.size(); at < whole.size(); ++at) {
                for (const char damage : damages) {
                    std::string text = whole;
                    text[at] = damage;
                    check(text);
                }
                std::string shorter = whole;
                shorter.erase(at, 1);
                check(shorter);
            }
        }
    }
    EXPECT_GT(valid, 100u);
    EXPECT_GT(checked, valid * 5);
}
