// Charset names and values, strict trial decoding, remembered encodings and reading text files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

#include "Common/Utils/text/EncodingUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Taking int lets the tests write values such as 0xFF without a narrowing error, which a braced
// list of char would raise. The cast keeps the low eight bits, so a value above 255 would be cut
// silently.
Bytes bytesOf(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A text without a form in the charset is recorded as a failure and gives empty bytes, and the
// test goes on. An unknown charset name goes unnoticed, because it maps to UTF-8 and the encoding
// succeeds.
Bytes encodedAs(const std::string& text, const char* charset) {
    auto bytes = EncodingUtil::encode(text, EncodingUtil::convertStringToNSStringEncoding(std::string(charset)));
    EXPECT_TRUE(bytes.has_value()) << charset;
    return bytes.value_or(Bytes{});
}

// Opening for output empties an existing file, so a test can write the same path again with
// shorter content. The stream closes on return, and the caller can read the file at once. The
// folder must exist.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The value 4 is UTF-8, and it is also the answer for a missing, empty or unknown name. A caller
// therefore cannot tell from the value alone whether a name was recognised.
TEST(EncodingUtilNames, NamesMapToValuesAndBack) {
    EXPECT_EQ(EncodingUtil::convertStringToNSStringEncoding(std::nullopt), 4u);
    for (const char* unknown : {"", "Automatic", "no-such-charset"})
        EXPECT_EQ(EncodingUtil::convertStringToNSStringEncoding(std::string(unknown)), 4u) << unknown;
    EXPECT_EQ(EncodingUtil::convertStringToNSStringEncoding(std::string("utf8")), 4u);

    // Aliases and letter case reach the same encoding; different charsets stay apart.
    auto sjis = EncodingUtil::convertStringToNSStringEncoding(std::string("Shift_JIS"));
    // This rules out the fallback first. If "Shift_JIS" were unknown, it and its aliases would all
    // map to 4, and the equalities below would hold for the wrong reason.
    EXPECT_NE(sjis, 4u);
    EXPECT_EQ(EncodingUtil::convertStringToNSStringEncoding(std::string("shift_jis")), sjis);
    EXPECT_EQ(EncodingUtil::convertStringToNSStringEncoding(std::string("SJIS")), sjis);
    EXPECT_NE(EncodingUtil::convertStringToNSStringEncoding(std::string("EUC-JP")), sjis);

    // The way back gives the standard spelling, not the one that was put in: "latin1" becomes a
    // value and returns as "ISO-8859-1". Code that compares names should compare them after this
    // trip.
    const std::pair<const char*, const char*> roundTrips[] = {
        {"UTF-8", "UTF-8"},   {"shift_jis", "Shift_JIS"}, {"latin1", "ISO-8859-1"}, {"cp1251", "windows-1251"},
        {"EUC-KR", "EUC-KR"}, {"GB18030", "GB18030"},     {"UTF-16LE", "UTF-16LE"},
    };
    for (auto [name, standard] : roundTrips)
        EXPECT_EQ(
            EncodingUtil::encodingForStringEncoding(EncodingUtil::convertStringToNSStringEncoding(std::string(name))),
            std::optional<std::string>(standard))
            << name;
    // The two directions differ on bad input: an unknown name falls back to UTF-8, but a value
    // without a charset gives no name.
    EXPECT_EQ(EncodingUtil::encodingForStringEncoding(EncodingUtil::kInvalidEncoding), std::nullopt);
    EXPECT_EQ(EncodingUtil::encodingForStringEncoding(0), std::nullopt);
}

TEST(EncodingUtilNames, WindowsLocaleIdentifiers) {
    // There are three kinds of answer: a charset name, no value for 1066, and "UTF-8" for 9999.
    // The names are the table's own spellings, such as "cp932" and "BIG5", not the standard ones.
    const std::pair<uint32_t, std::optional<std::string>> cases[] = {
        {1041, "cp932"}, {1066, std::nullopt}, {9999, "UTF-8"}, {1033, "ISO-8859-1"},
        {2052, "GBK"},   {1049, "cp1251"},     {1028, "BIG5"},  {20490, "ISO-8859-1"},
    };
    for (const auto& [lcid, charset] : cases) EXPECT_EQ(EncodingUtil::getCharsetFromLCID(lcid), charset) << lcid;
    // The missing charset of 1066 passes through the name mapping and comes out as 4. For 1041 the
    // table's "cp932" must reach the same value as "Shift_JIS".
    EXPECT_EQ(EncodingUtil::getEncodingFromLCID(1066), 4u);
    EXPECT_EQ(EncodingUtil::getEncodingFromLCID(1041),
              EncodingUtil::convertStringToNSStringEncoding(std::string("Shift_JIS")));
}

TEST(EncodingUtilNames, DescriptionOfANameTheTablesLack) {
    TestContainer container;
    // The form is the display name with the charset in brackets. A name that has no display name
    // stands in for it, so it appears twice.
    EXPECT_EQ(EncodingUtil::getDefaultEncodingDescription("x-unlisted"), "x-unlisted(x-unlisted)");
    EXPECT_EQ(EncodingUtil::getDefaultEncodingDescription("Shift_JIS"), "Japanese (Shift JIS)(Shift_JIS)");
}

TEST(EncodingUtilDecoding, KnownBytesDecodeAndEncode) {
    // In the "UTF-16" case the mark FF FE selects little-endian, so 41 00 reads as A and E9 00 as
    // é. The UTF-16BE case is a surrogate pair: D83D gives 0x3D << 10 and DE00 gives 0x200, and
    // with 0x10000 added that is U+1F600.
    const std::tuple<const char*, Bytes, const char*> cases[] = {
        {"Shift_JIS", bytesOf({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}), "日本語"},
        {"GBK", bytesOf({0xD6, 0xD0, 0xCE, 0xC4}), "中文"},
        {"Big5", bytesOf({0xA4, 0xA4, 0xA4, 0xE5}), "中文"},
        {"EUC-KR", bytesOf({0xC7, 0xD1, 0xB1, 0xB9, 0xBE, 0xEE}), "한국어"},
        {"windows-1251", bytesOf({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), "Привет"},
        {"ISO-8859-1", bytesOf({0x63, 0x61, 0x66, 0xE9}), "café"},
        {"UTF-16", bytesOf({0xFF, 0xFE, 0x41, 0x00, 0xE9, 0x00}), "Aé"},
        {"UTF-16BE", bytesOf({0xD8, 0x3D, 0xDE, 0x00}), "\U0001F600"},
        {"UTF-8", bytesOf({0xEF, 0xBB, 0xBF, 0x61}), "a"},  // the byte-order mark is not text
        {"UTF-8", Bytes{}, ""},
    };
    for (const auto& [charset, bytes, text] : cases) {
        auto encoding = EncodingUtil::convertStringToNSStringEncoding(std::string(charset));
        // The expected text is wrapped in an optional so that the empty input has to decode to an
        // empty string; no value would mean a refusal.
        EXPECT_EQ(EncodingUtil::decode(bytes, encoding), std::optional<std::string>(text)) << charset;
        // decodeTaking may use up the string it is given, so it gets its own copy and the case's
        // bytes stay whole.
        std::string taken(bytes.begin(), bytes.end());
        EXPECT_EQ(EncodingUtil::decodeTaking(taken, encoding), std::optional<std::string>(text)) << charset;
    }
    EXPECT_EQ(encodedAs("日本語", "Shift_JIS"), bytesOf({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}));
    EXPECT_EQ(EncodingUtil::encode("日本語", EncodingUtil::convertStringToNSStringEncoding(std::string("ISO-8859-1"))),
              std::nullopt)
        << "a character without a form there fails instead of becoming '?'";
}

TEST(EncodingUtilDecoding, InvalidBytesFailInsteadOfBeingReplaced) {
    // Two of the UTF-8 cases are well formed bit patterns with forbidden values: ED A0 80 works
    // out as 0xD000 + 0x800 = U+D800, and F4 90 80 80 as 0x100000 + 0x10000 = U+110000. A decoder
    // that only checks lead and continuation bytes would let them through.
    const std::pair<const char*, Bytes> cases[] = {
        {"UTF-8", bytesOf({0x61, 0xC3, 0x28})},           // bad continuation
        {"UTF-8", bytesOf({0xE6, 0x97})},                 // cut sequence
        {"UTF-8", bytesOf({0xC0, 0xAF})},                 // overlong "/"
        {"UTF-8", bytesOf({0xED, 0xA0, 0x80})},           // surrogate
        {"UTF-8", bytesOf({0xF4, 0x90, 0x80, 0x80})},     // above U+10FFFF
        {"UTF-16LE", bytesOf({0x41, 0x00, 0x42})},        // odd length
        {"UTF-16LE", bytesOf({0x00, 0xD8, 0x41, 0x00})},  // lone high surrogate
        {"Shift_JIS", bytesOf({0x61, 0x82})},             // lead byte at the end
        {"GBK", bytesOf({0x81, 0x20})},                   // bad trail byte
        {"EUC-KR", bytesOf({0xC7, 0x41})},
        {"Big5", bytesOf({0xA4, 0x20})},
        {"US-ASCII", bytesOf({0x41, 0x80})},
        {"EUC-JP", bytesOf({0x41, 0xA4})},  // lead byte at the end
    };
    for (const auto& [charset, bytes] : cases) {
        auto encoding = EncodingUtil::convertStringToNSStringEncoding(std::string(charset));
        EXPECT_EQ(EncodingUtil::decode(bytes, encoding), std::nullopt) << charset;
        // A refusal leaves the bytes for the next candidate, the byte-order mark included.
        for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
            // The three mark bytes mean something only in UTF-8. In front of another charset they
            // would be ordinary data and turn the case into a different one.
            if (!bom.empty() && std::string(charset) != "UTF-8") continue;
            const std::string original = bom + std::string(bytes.begin(), bytes.end());
            std::string taken = original;
            EXPECT_EQ(EncodingUtil::decodeTaking(taken, encoding), std::nullopt) << charset;
            EXPECT_EQ(taken, original) << charset;
        }
    }
    // The bytes are plain ASCII, so the refusal comes from the encoding value alone; the invalid
    // value does not fall back to UTF-8 as an unknown name does.
    EXPECT_EQ(EncodingUtil::decode(bytesOf("abc"), EncodingUtil::kInvalidEncoding), std::nullopt);
}

TEST(EncodingUtilDecoding, TrialDecodingTakesTheFirstCandidateThatDecodes) {
    // The order carries the result. ISO-8859-1 gives every byte a character and so never refuses;
    // placed earlier, it would win over Shift_JIS and produce wrong text without any error.
    const std::vector<std::string> candidates = {"UTF-8", "Shift_JIS", "ISO-8859-1"};
    struct Case {
        Bytes bytes;
        std::optional<std::string> charset;
        std::optional<std::string> text;
    };
    // Take 63 61 66 E9: UTF-8 refuses because E9 opens a three-byte character that never comes,
    // Shift_JIS refuses because E9 needs a trail byte, and ISO-8859-1 is left. For 93 FA 96 7B,
    // UTF-8 already fails on 93, a continuation byte with nothing before it.
    const Case cases[] = {
        {bytesOf("plain"), "UTF-8", "plain"},
        {bytesOf({0x93, 0xFA, 0x96, 0x7B}), "Shift_JIS", "日本"},
        {bytesOf({0x63, 0x61, 0x66, 0xE9}), "ISO-8859-1", "café"},  // é is a cut lead byte in Shift_JIS
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodingUtil::detectWithCharsetsRetrunCharset(candidates, c.bytes), c.charset);
        EXPECT_EQ(EncodingUtil::detectWithCharsets(candidates, c.bytes), c.text);
        std::string used = "unchanged";
        EXPECT_EQ(EncodingUtil::detectWithData(c.bytes, used, candidates), c.text);
        EXPECT_EQ(used, *c.charset);
    }
    std::string used = "unchanged";
    // When no candidate fits, the caller's name must stay as it was, so the return value has to be
    // checked before the name is used.
    EXPECT_EQ(EncodingUtil::detectWithData(bytesOf({0xFF, 0xFE, 0x41}), used, {"UTF-8", "US-ASCII"}), std::nullopt);
    EXPECT_EQ(used, "unchanged");
    EXPECT_EQ(EncodingUtil::detectWithCharsetsRetrunCharset({}, bytesOf("a")), std::nullopt);
    // An unknown candidate name is tried as UTF-8.
    EXPECT_EQ(EncodingUtil::detectWithCharsetsRetrunCharset({"Korean-ish"}, bytesOf("a")), "Korean-ish");
}

TEST(EncodingUtilDecoding, CStringsStopAtTheFirstNulAndNeverReadPastTheirLength) {
    // Exactly sized heap copies, so that a read past the end is caught by the sanitizer.
    auto exact = [](const Bytes& b) {
        auto p = std::make_unique<char[]>(b.size());
        std::memcpy(p.get(), b.data(), b.size());
        return p;
    };
    // Neither charset sees a terminator here: the four bytes fill the allocation completely, so
    // the length is the only end there is.
    const Bytes sjis = {0x93, 0xFA, 0x96, 0x7B};
    auto name = exact(sjis);
    EXPECT_EQ(EncodingUtil::detectWithCharsetsAndChar({"UTF-8", "Shift_JIS"}, name.get(), sjis.size()), "日本");
    EXPECT_EQ(EncodingUtil::detectWithCharsets({"UTF-8", "Shift_JIS"}, name.get(), sjis.size()), "日本");
    // Two bytes make one character in Shift_JIS. The length is counted in bytes, so an odd one
    // would cut a character here.
    EXPECT_EQ(EncodingUtil::detectWithCharsetsAndChar({"UTF-8", "Shift_JIS"}, name.get(), 2), "日");

    // FF and FE are invalid in UTF-8, the only candidate. If the bytes after the zero were read,
    // the decoding would fail and not give "ab".
    const Bytes withNul = {'a', 'b', 0, 0xFF, 0xFE};
    auto terminated = exact(withNul);
    EXPECT_EQ(EncodingUtil::detectWithCharsetsAndChar({"UTF-8"}, terminated.get(), withNul.size()), "ab");
    EXPECT_EQ(EncodingUtil::detectWithCharsetsAndChar({"UTF-8"}, nullptr, 10), "");
}

TEST(EncodingUtilRemembered, EncodingsAreRememberedPerFile) {
    TestContainer container;
    const std::string a = (container.home() / "a.txt").string(), b = (container.home() / "b.txt").string();
    EXPECT_EQ(EncodingUtil::getFileEncoding(a), std::nullopt);
    // Here the invalid value means that nothing was chosen. The plain name mapping would give 4
    // and make an unset file look like a UTF-8 choice.
    EXPECT_EQ(EncodingUtil::getCurrentFileEncoding(a), EncodingUtil::kInvalidEncoding);

    EncodingUtil::saveFileEncoding(a, "Shift_JIS");
    // "Automatic" is stored and returned as a name, but as an encoding it counts as no choice. An
    // empty name is treated the same way below, so callers have to test for the invalid value
    // before decoding.
    EncodingUtil::saveFileEncoding(b, "Automatic");
    EXPECT_EQ(EncodingUtil::getFileEncoding(a), "Shift_JIS");
    EXPECT_EQ(EncodingUtil::getCurrentFileEncoding(a),
              EncodingUtil::convertStringToNSStringEncoding(std::string("Shift_JIS")));
    EXPECT_EQ(EncodingUtil::getFileEncoding(b), "Automatic");
    EXPECT_EQ(EncodingUtil::getCurrentFileEncoding(b), EncodingUtil::kInvalidEncoding);
    EncodingUtil::saveFileEncoding(b, "");
    EXPECT_EQ(EncodingUtil::getCurrentFileEncoding(b), EncodingUtil::kInvalidEncoding);

    // Stored in the settings file, so the choice survives a restart.
    ASSERT_TRUE(platform::Container::open(container.home()));
    EXPECT_EQ(EncodingUtil::getFileEncoding(a), "Shift_JIS");

    // Only the entries of files that are gone are purged.
    writeFile(a, bytesOf("x"));
    EXPECT_TRUE(EncodingUtil::removeFileEncoding());
    EXPECT_EQ(EncodingUtil::getFileEncoding(a), "Shift_JIS");
    EXPECT_EQ(EncodingUtil::getFileEncoding(b), std::nullopt);
    // The result tells whether anything was removed: the first purge dropped b, the second finds
    // nothing left to drop.
    EXPECT_FALSE(EncodingUtil::removeFileEncoding());
    // With a path, the call removes that entry even though the file exists, unlike the purge
    // without arguments.
    EncodingUtil::removeFileEncoding(a);
    EXPECT_EQ(EncodingUtil::getFileEncoding(a), std::nullopt);
}

// Each save has to read the stored dictionary, add an entry and write it back as one step. If two
// threads could interleave there, one would overwrite the other's entry and the final count would
// fall short.
TEST(EncodingUtilRemembered, ConcurrentChoicesAreAllKept) {
    TestContainer container;
    std::vector<std::thread> threads;
    // The paths never collide, because a thread uses 25 numbers out of its own hundred: thread 3
    // writes /f300 to /f324. That makes 8 × 25 = 200 separate entries.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) EncodingUtil::saveFileEncoding("/f" + std::to_string(t * 100 + i), "GBK");
        });
    // All threads must have ended before the dictionary is counted, or entries still on their way
    // would look lost.
    for (auto& th : threads) th.join();
    auto history = platform::UserDefaults::standard().dictionaryForKey("SYSTEM_ENCODING_HISTORY");
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(history->size(), 200u);
}

TEST(EncodingUtilRemembered, FileContentUsesTheRememberedEncodingElseDetection) {
    TestContainer container;
    const std::string text = "これは日本語のテキストです。今日はとても良い天気ですね。私たちは公園に行きました。";
    const auto path = (container.home() / "Documents" / "ja.txt").string();
    writeFile(path, encodedAs(text, "Shift_JIS"));

    EXPECT_EQ(EncodingUtil::getFileContent(path), text) << "never remembered: detected";
    EncodingUtil::saveFileEncoding(path, "Automatic");
    EXPECT_EQ(EncodingUtil::getFileContent(path), text);
    EncodingUtil::saveFileEncoding(path, "Shift_JIS");
    EXPECT_EQ(EncodingUtil::getFileContent(path), text);
    // A remembered encoding that does not fit the bytes falls back to detection.
    EncodingUtil::saveFileEncoding(path, "UTF-8");
    // The Shift_JIS bytes are not valid UTF-8, so strict decoding with the remembered encoding
    // refuses them and detection takes over. This works only because decoding fails on bad bytes
    // and does not replace them.
    EXPECT_EQ(EncodingUtil::getFileContent(path), text);
    // A remembered single-byte encoding reads the same bytes in its own way: the choice wins.
    const Bytes latin = {0x63, 0x61, 0x66, 0xE9};
    writeFile(path, latin);
    EncodingUtil::saveFileEncoding(path, "windows-1251");
    // Byte E9 is й in windows-1251 and é in ISO-8859-1. A single-byte choice like this decodes
    // without an error, so nothing signals that it may be the wrong one and detection is not
    // asked.
    EXPECT_EQ(EncodingUtil::getFileContent(path), "cafй");

    // A missing file reads as an empty text here, not as no value. No value is what a stopped job
    // gets, as the test of long files below shows.
    EXPECT_EQ(EncodingUtil::getFileContent((container.home() / "missing.txt").string()), std::string());
    EXPECT_EQ(EncodingUtil::getFileContent(container.home().string()), std::string()) << "a folder reads as empty";
    writeFile(path, Bytes{});
    // The entry left by the windows-1251 step is dropped so that the empty file goes through
    // detection and not through a remembered encoding.
    EncodingUtil::removeFileEncoding(path);
    EXPECT_EQ(EncodingUtil::getFileContent(path), std::string());
}

// A long text read on a job that was told to stop: the file's reading stops after the read, and a
// decoding gives up part-way; on a job that goes on, the same calls answer the whole text.
TEST(EncodingUtilFileText, AJobToldToStopReadsAndDecodesNoFurther) {
    TestContainer container;
    const auto path = (container.home() / "Documents" / "long.txt").string();
    // The phrase is 23 bytes in UTF-8 and 19 in windows-1252, so passing 4 MiB takes 182362
    // repetitions and the file holds 3464878 bytes. A reading or decoding that stops early has
    // plenty left to skip.
    std::string text;
    while (text.size() < (size_t(4) << 20)) text += "Café crème brûlée, ";
    const Bytes latin = encodedAs(text, "windows-1252");
    writeFile(path, latin);
    // Remembering the encoding makes getFileContent decode directly, so the test does not depend
    // on what detection makes of the text.
    EncodingUtil::saveFileEncoding(path, "windows-1252");
    const uint64_t encoding = EncodingUtil::convertStringToNSStringEncoding(std::string("windows-1252"));
    struct Read {
        std::optional<std::string> content, decoded;
    };
    // Runs both calls on a new job and hands back what they gave. The job writes into a local
    // through a reference, so the wait has to come before the return.
    const auto readOnAJob = [&](bool toldToStop) {
        Read read;
        platform::JobOwner jobs("reader");
        const auto job = jobs.start([&] {
            // The job cancels itself before its first read, so there is no race between the
            // cancellation and the work. Neither call is handed a stop argument; they learn of it
            // from the thread they run on.
            if (toldToStop) platform::Thread::current()->cancel();
            read.content = EncodingUtil::getFileContent(path);
            read.decoded = EncodingUtil::decode(latin.data(), latin.size(), encoding);
        });
        // The limit turns a job that hangs into a failed expectation rather than a wait without
        // end.
        EXPECT_TRUE(job->waitUntilFinished(30));
        return read;
    };
    // Compared whole, shown by their sizes: a failure would print megabytes.
    const Read going = readOnAJob(false);
    EXPECT_TRUE(going.content == text) << (going.content ? going.content->size() : 0);
    EXPECT_TRUE(going.decoded == text) << (going.decoded ? going.decoded->size() : 0);
    const Read stopped = readOnAJob(true);
    // The message is evaluated only when the expectation fails, and then the optional holds a
    // value, so asking for its size is valid there.
    EXPECT_FALSE(stopped.content) << "the file was read on: " << stopped.content->size();
    EXPECT_FALSE(stopped.decoded) << "the decoding went on to the end: " << stopped.decoded->size();
}

// Whole files read straight into UTF-16 units agree with the strict decoding of the same bytes,
// also where a character is cut by the reading's chunks, and fail on the same bad bytes.
TEST(EncodingUtilFileText, WholeFilesReadInChunksDecodeLikeTheBytes) {
    TestContainer container;
    const auto path = (container.home() / "Documents" / "t.txt").string();
    // A refusal stays a refusal through the conversion. The bad inputs are therefore compared as
    // no value on both sides and need no separate branch.
    auto asUnits = [](const std::optional<std::string>& utf8) -> std::optional<std::u16string> {
        if (!utf8) return std::nullopt;
        return platform::Utf::toUtf16Lenient(*utf8);
    };
    // Several hundred KiB, so that the file spans chunks, with an odd start so that multi-byte
    // characters and surrogate pairs straddle the chunk edges.
    std::string big = "x";
    while (big.size() < 700 * 1024) big += "日本語 café \U0001F600 тест;";
    // In the case with 32767 letters the emoji takes units 32767 and 32768, counted from zero, so
    // its high half is the last unit of the first 32768 and its low half begins the next piece.
    // Splitting the pair there would give two lone surrogates.
    const std::tuple<const char*, Bytes> cases[] = {
        {"UTF-8", bytesOf(big)},
        {"UTF-8", bytesOf("\xEF\xBB\xBF" + big)},
        {"UTF-16LE", encodedAs(big, "UTF-16LE")},
        {"UTF-16BE", encodedAs("\xEF\xBB\xBF" + big, "UTF-16BE")},
        {"Shift_JIS",
         encodedAs(std::string(7, 'y') + "日本語のテキスト。" + std::string(300 * 1024, 'z') + "今日は", "Shift_JIS")},
        {"GBK", encodedAs(std::string(3, 'y') + std::string(400 * 1024, 'w') + "中文的文字", "GBK")},
        {"ISO-8859-1", encodedAs(std::string(300 * 1024, 'a') + "café", "ISO-8859-1")},
        // A surrogate pair across the 32768 units a piece of a decoding into UTF-8 holds.
        {"UTF-16LE", encodedAs(std::string(32767, 's') + "\U0001F600 end", "UTF-16LE")},
        {"UTF-8", Bytes{}},
        // Bad bytes at the very end of a file longer than a chunk.
        {"UTF-8",
         [&] {
             // E6 97 are the first two bytes of 日. Everything before them is valid, so the fault
             // shows only once the reading knows that no more bytes will come.
             auto b = bytesOf(big);
             b.push_back(0xE6);
             b.push_back(0x97);
             return b;
         }()},
        {"UTF-8",
         [&] {
             auto b = bytesOf(big);
             b.insert(b.begin() + 300000, 0xFF);
             return b;
         }()},
        {"UTF-16LE",
         [&] {
             // The two bytes appended are D800 in little-endian order, a high surrogate with no
             // partner. The length stays even, so a check for odd lengths alone would miss it.
             auto b = encodedAs(big, "UTF-16LE");
             b.push_back(0x00);
             b.push_back(0xD8);
             return b;
         }()},
        {"Shift_JIS",
         [&] {
             // 0x82 is a lead byte in Shift_JIS and has no trail byte here, after 307200 letters
             // that decode without trouble.
             auto b = bytesOf(std::string(300 * 1024, 'q'));
             b.push_back(0x82);
             return b;
         }()},
    };
    for (const auto& [charset, bytes] : cases) {
        const auto encoding = EncodingUtil::convertStringToNSStringEncoding(std::string(charset));
        writeFile(path, bytes);
        // The expected value comes from decoding the same bytes in memory, so good and bad cases
        // share one path: both must give equal units or both must give nothing.
        const auto expected = asUnits(EncodingUtil::decode(bytes, encoding));
        const auto label = std::string(charset) + " of " + std::to_string(bytes.size()) + " bytes";
        EXPECT_EQ(EncodingUtil::readFileText(path, encoding), expected) << label;
        EXPECT_EQ(EncodingUtil::decodeText(bytes.data(), bytes.size(), encoding), expected) << label;
    }
    // The 4 is UTF-8. A path that cannot be read gives no value here, while getFileContent gives
    // an empty text for the same paths.
    EXPECT_EQ(EncodingUtil::readFileText((container.home() / "missing.txt").string(), 4), std::nullopt);
    EXPECT_EQ(EncodingUtil::readFileText(container.home().string(), 4), std::nullopt) << "a folder is no text";
    writeFile(path, bytesOf(big));
    // The file is valid UTF-8 and decodes in the cases above, so no value can only come from the
    // callback, which asks to stop every time it is called.
    EXPECT_EQ(EncodingUtil::readFileText(path, 4, [] { return true; }), std::nullopt) << "cancelled";
}

TEST(EncodingUtilGuess, LanguageDecidesThePrimaryCharsetAndTheFallbacks) {
    TestContainer container;
    struct Case {
        const char* language;
        const char* zone;
        std::string primary;
        std::vector<std::string> back;
    };
    // The bytes are plain ASCII and fit any of these charsets, so language and time zone alone
    // decide. With "en", Asia/Shanghai adds GBK and Big5 in front of the fallbacks that
    // Europe/Paris gets. The order of the list matters, as it is compared element by element.
    const Case cases[] = {
        {"ja", "UTC", "Shift_JIS", {"UTF-8", "EUC-JP", "ISO-2022-JP"}},
        {"zh-hans", "UTC", "UTF-8", {"GBK", "GB18030", "Macintosh", "Windows-1252", "UTF-16LE"}},
        {"en", "Asia/Shanghai", "UTF-8", {"GBK", "Big5", "Macintosh", "Windows-1252", "UTF-16LE"}},
        {"en", "Europe/Paris", "UTF-8", {"Macintosh", "Windows-1252", "UTF-16LE"}},
    };
    for (const auto& c : cases) {
        // These settings belong to the whole process and stay until they are set again, so each
        // case sets both. One left out would be carried over from the case before.
        platform::Device::setPreferredLanguages({c.language});
        platform::Device::setTimeZoneName(c.zone);
        std::vector<std::string> back;
        EXPECT_EQ(EncodingUtil::autoDetectEncoding(bytesOf("abc"), &back), c.primary) << c.language;
        EXPECT_EQ(back, c.back) << c.language;
    }
    EXPECT_EQ(EncodingUtil::autoDetectEncoding(bytesOf({0xEF, 0xBB, 0xBF, 0x61})), "UTF-8");

    // The loop ended with "en", for which UTF-8 is the primary charset. Setting "ja" brings
    // Shift_JIS forward, and the four bytes below read as two characters in it.
    platform::Device::setPreferredLanguages({"ja"});
    std::string used;
    EXPECT_EQ(EncodingUtil::autoDetectReturnString(bytesOf({0x93, 0xFA, 0x96, 0x7B}), &used), "日本");
    EXPECT_EQ(used, "Shift_JIS");
    // No data gives no text, which keeps it apart from data that is present but empty.
    EXPECT_EQ(EncodingUtil::autoDetectReturnString(std::nullopt), std::nullopt);
}

TEST(EncodingUtilLists, ListsHoldStandardNamesWithDisplayNames) {
    TestContainer container;
    auto items = EncodingUtil::allAvailableStringEncodings();
    ASSERT_GT(items.size(), 30u);
    bool sawUTF8 = false;
    for (const auto& item : items) {
        EXPECT_FALSE(item.localizedName().empty()) << item.name();
        // Each listed name must be the standard spelling that its value maps back to. An alias in
        // the list would fail here, since the way back gives only the standard name.
        EXPECT_EQ(EncodingUtil::encodingForStringEncoding(item.encoding()), item.name());
        // Both parts must hold for one and the same item: an entry with the value 4 under another
        // name, or the name with another value, does not count.
        sawUTF8 |= item.encoding() == 4 && item.name() == "UTF-8";
    }
    EXPECT_TRUE(sawUTF8);
    auto ordered = EncodingUtil::allAvailableStringEncodingsOrdered();
    // Sorting must not lose or add entries. ASSERT is used so that the neighbour check below does
    // not run on a list that is already known to be wrong.
    ASSERT_EQ(ordered.size(), items.size());
    // Comparing neighbours is enough to show the whole order, given a consistent comparison.
    // Starting at 1 keeps i - 1 in range, and equal display names are allowed next to each other.
    for (size_t i = 1; i < ordered.size(); ++i) EXPECT_LE(ordered[i - 1].localizedCompare(ordered[i]), 0);

    auto automatic = EncodingItem::automatic();
    EXPECT_TRUE(automatic.isAutomatic());
    // The automatic item carries the same value as UTF-8, so the value cannot tell them apart;
    // code has to ask isAutomatic before it uses the encoding.
    EXPECT_EQ(automatic.encoding(), 4u);
    EXPECT_EQ(automatic.localizedName(), "Automatic");
    EXPECT_FALSE(EncodingItem::encoding(4, "UTF-8").isAutomatic());
    EXPECT_NE(automatic.description().find("Automatic:Automatic"), std::string::npos);
}

}  // namespace
