// Charset detection with ICU followed by strict trial decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>

#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "TestContainer.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The literals are UTF-8, the form that encode takes and that the readings give back, so each one
// serves as the source of the bytes and as the expected text. They run to several sentences
// because a word or two would give statistical charset detection too little to go on.
const std::string kJapanese =
    "これは日本語のテキストです。今日はとても良い天気ですね。私たちは公園に行きました。東京の桜はとても美しいです。";
const std::string kSimplified =
    "这是一个简体中文的测试文本。我们今天去公园散步，天气非常好。中华人民共和国的首都是北京。我们学习汉语已经三年了。";
// A character that Big5 lacks would break this fixture: encode gives no bytes at all for a text it
// cannot represent, it does not substitute. The same goes for the other fixtures and the charsets
// they are encoded in.
const std::string kTraditional =
    "這是一個繁體中文的測試文本。我們今天去公園散步，天氣非常好。臺灣的首都是臺北。我們學習中文已經三年了。";
const std::string kKorean =
    "이것은 한국어 테스트 텍스트입니다. 오늘 날씨가 아주 좋습니다. 우리는 공원에 갔습니다. 서울은 한국의 수도입니다.";
const std::string kRussian =
    "Это тестовый текст на русском языке. Сегодня очень хорошая погода. Мы пошли в парк. Москва является столицей "
    "России.";
// The accented letters all lie between U+00C0 and U+00FF, where ISO-8859-1 and windows-1252 use
// the same bytes, which is why the tests accept either name for this text. A euro sign or a curly
// quote would have no ISO-8859-1 form.
const std::string kFrench =
    "Ça a été très agréable. Les élèves étudient à l'école près de la forêt. Où êtes-vous allés hier? Über die Brücke "
    "gehen die Mädchen.";

// A misspelt charset is not caught here: an unknown name maps to UTF-8, so the encoding succeeds
// with UTF-8 bytes. A text without a form in the charset is caught; EXPECT records the failure and
// the caller goes on with empty bytes.
Bytes encoded(const std::string& text, const char* charset) {
    auto bytes = EncodingUtil::encode(text, EncodingUtil::convertStringToNSStringEncoding(std::string(charset)));
    EXPECT_TRUE(bytes.has_value()) << charset;
    return bytes.value_or(Bytes{});
}

Bytes withPrefix(Bytes prefix, const Bytes& rest) {
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
}

// A right first guess is not enough to pass: four separate readings of the same bytes must also
// give back the original text, and the ones that report a charset must name an accepted one.
TEST(DetectorCharacterDetection, FindsTheCharsetOfEachFixtureAndDecodesItBack) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::set<std::string> topMatches;  // what the detector may name first
        std::string text;
    };
    // GBK bytes are expected under the name GB18030, its superset, because common Chinese
    // characters have the same two bytes in both. The French text in UTF-16LE needs no mark: its
    // characters are all below U+0100, so every second byte is zero, a pattern that gives the byte
    // order away.
    const Case cases[] = {
        {"UTF-8", encoded(kSimplified, "UTF-8"), {"UTF-8"}, kSimplified},
        {"UTF-8 with BOM", withPrefix({0xEF, 0xBB, 0xBF}, encoded(kKorean, "UTF-8")), {"UTF-8"}, kKorean},
        {"UTF-16LE with BOM", withPrefix({0xFF, 0xFE}, encoded(kJapanese, "UTF-16LE")), {"UTF-16LE"}, kJapanese},
        {"UTF-16BE with BOM", withPrefix({0xFE, 0xFF}, encoded(kRussian, "UTF-16BE")), {"UTF-16BE"}, kRussian},
        {"UTF-16LE without BOM", encoded(kFrench, "UTF-16LE"), {"UTF-16LE"}, kFrench},
        {"Shift_JIS", encoded(kJapanese, "Shift_JIS"), {"Shift_JIS"}, kJapanese},
        {"EUC-JP", encoded(kJapanese, "EUC-JP"), {"EUC-JP"}, kJapanese},
        {"GBK", encoded(kSimplified, "GBK"), {"GB18030"}, kSimplified},
        {"GB18030", encoded(kSimplified, "GB18030"), {"GB18030"}, kSimplified},
        {"Big5", encoded(kTraditional, "Big5"), {"Big5"}, kTraditional},
        {"EUC-KR", encoded(kKorean, "EUC-KR"), {"EUC-KR"}, kKorean},
        {"windows-1251", encoded(kRussian, "windows-1251"), {"windows-1251"}, kRussian},
        {"KOI8-R", encoded(kRussian, "KOI8-R"), {"KOI8-R"}, kRussian},
        {"ISO-8859-1", encoded(kFrench, "ISO-8859-1"), {"ISO-8859-1", "windows-1252"}, kFrench},
    };
    for (const auto& c : cases) {
        auto candidates = DetectorCharacter::detectorDataEncoding(c.bytes);
        // front() below needs a list that is there and not empty. ASSERT leaves the whole test, so
        // the cases after a failing one are not run.
        ASSERT_TRUE(candidates && !candidates->empty()) << c.what;
        EXPECT_TRUE(c.topMatches.count(candidates->front())) << c.what << ": " << candidates->front();

        std::string used;
        EXPECT_EQ(DetectorCharacter::detectorWithData(c.bytes, used), c.text) << c.what;
        EXPECT_TRUE(c.topMatches.count(used)) << c.what << ": " << used;
        EXPECT_EQ(DetectorCharacter::detectorForData(c.bytes), c.text) << c.what;
        EXPECT_EQ(EncodingUtil::detectWithData(c.bytes), c.text) << c.what;
        // The editor's reading gives the same text as UTF-16 units, decided by the same candidate.
        std::string textUsed;
        EXPECT_EQ(DetectorCharacter::detectorTextWithData(c.bytes, textUsed), platform::Utf::toUtf16Lenient(c.text))
            << c.what;
        EXPECT_EQ(textUsed, used) << c.what;
    }
}

// What every reading of a text makes of it: a UTF-8 text with a damaged byte (whatever its
// length, which lets any bytes pass as UTF-16) is UTF-8 with U+FFFD for the byte; UTF-16 without
// a byte-order mark is taken where the bytes look like it, and the other charsets as before.
TEST(DetectorCharacterDetection, TextsAreReadInTheirCharsetAndADamagedUTF8TextStaysUTF8) {
    // The sizes work out as 50 × 27 bytes of Japanese, 7 for the damaged line and 20 × 8 for
    // "Grüße ", 1517 in all. That is odd, so even gets the extra "x" and odd is mixed itself; the
    // two conditions keep this right if the text is edited. 0xFF can occur nowhere in valid UTF-8.
    std::string mixed;
    for (int i = 0; i < 50; ++i) mixed += "日本語のテキスト。";
    mixed += "\nbad \xFF\n";
    for (int i = 0; i < 20; ++i) mixed += "Grüße ";
    const std::string even = mixed.size() % 2 ? mixed + "x" : mixed;
    const std::string odd = mixed.size() % 2 ? mixed : mixed + "x";
    auto bytesOf = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Japanese in UTF-16 has few zero bytes to show its byte order: hiragana has the high byte
    // 0x30 and kanji start at 0x4E. The line feeds add a 0x000A unit after each repetition.
    auto lines = [](const std::string& line) {
        std::string text;
        for (int i = 0; i < 8; ++i) text += line + "\n";
        return text;
    };
    const std::string japaneseLines = lines(kJapanese), russianLines = lines(kRussian);
    // Plain ASCII has the same bytes in UTF-8, ISO-8859-1 and windows-1252, so that case leaves
    // the name open and fixes only the text. For the damaged texts the expected string is already
    // repaired, and replaced is true for those two cases alone.
    const struct {
        const char* what;
        Bytes bytes;
        std::set<std::string> encodings;  // what the reading may say it used
        std::string text;                 // what it reads, as UTF-8
        bool replaced;
    } cases[] = {
        {"UTF-8", bytesOf(kJapanese), {"UTF-8"}, kJapanese, false},
        {"UTF-8, a bad byte, even length", bytesOf(even), {"UTF-8"}, platform::Utf::sanitizeUtf8(even), true},
        {"UTF-8, a bad byte, odd length", bytesOf(odd), {"UTF-8"}, platform::Utf::sanitizeUtf8(odd), true},
        {"UTF-16LE with BOM",
         withPrefix({0xFF, 0xFE}, encoded(japaneseLines, "UTF-16LE")),
         {"UTF-16LE"},
         japaneseLines,
         false},
        {"UTF-16BE with BOM",
         withPrefix({0xFE, 0xFF}, encoded(russianLines, "UTF-16BE")),
         {"UTF-16BE"},
         russianLines,
         false},
        {"UTF-16LE without BOM", encoded(japaneseLines, "UTF-16LE"), {"UTF-16LE"}, japaneseLines, false},
        {"UTF-16BE without BOM", encoded(russianLines, "UTF-16BE"), {"UTF-16BE"}, russianLines, false},
        {"Shift_JIS", encoded(kJapanese, "Shift_JIS"), {"Shift_JIS"}, kJapanese, false},
        {"windows-1251", encoded(kRussian, "windows-1251"), {"windows-1251"}, kRussian, false},
        {"Latin-1", encoded(kFrench, "ISO-8859-1"), {"ISO-8859-1", "windows-1252"}, kFrench, false},
        {"ASCII",
         bytesOf("Plain words, nothing more.\n"),
         {"UTF-8", "ISO-8859-1", "windows-1252"},
         "Plain words, nothing more.\n",
         false},
    };
    TestContainer container;
    const auto path = (container.home() / "text.txt").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block closes the stream, and so flushes it, before the path is read.
            // Truncation matters because the cases differ in length: a short one would otherwise
            // keep the tail of a longer one before it.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        const std::u16string units = platform::Utf::toUtf16Lenient(c.text);
        std::string used;
        // The flag starts as the opposite of what is expected, so a reading that never writes it
        // fails in both directions.
        bool replaced = !c.replaced;
        EXPECT_EQ(DetectorCharacter::detectorTextWithData(c.bytes, used, &replaced), units);
        EXPECT_TRUE(c.encodings.count(used)) << used;
        EXPECT_EQ(replaced, c.replaced);
        // Without clearing, a reading that leaves the name alone would pass on the answer of the
        // call before it. The empty string is in none of the accepted sets.
        used.clear();
        replaced = !c.replaced;
        EXPECT_EQ(DetectorCharacter::detectorTextWithFilePath(path, used, &replaced), units);
        EXPECT_TRUE(c.encodings.count(used)) << used;
        EXPECT_EQ(replaced, c.replaced);
        used.clear();
        EXPECT_EQ(DetectorCharacter::detectorWithData(c.bytes, used), c.text);
        EXPECT_TRUE(c.encodings.count(used)) << used;
        used.clear();
        EXPECT_EQ(DetectorCharacter::detectorWithFilePath(path, used), c.text);
        EXPECT_TRUE(c.encodings.count(used)) << used;
        EXPECT_EQ(DetectorCharacter::detectorForData(c.bytes), c.text);
    }
}

// No bytes is a successful reading with nothing in it. detectorWithData returns an optional, so
// comparing with a string demands a value; an absent one is kept for readings that were stopped or
// failed.
TEST(DetectorCharacterDetection, EmptyDataIsEmptyText) {
    const Bytes empty;
    EXPECT_EQ(DetectorCharacter::detectorForData(empty), std::string());
    std::string used;
    EXPECT_EQ(DetectorCharacter::detectorWithData(empty, used), std::string());
    EXPECT_EQ(DetectorCharacter::detectorTextWithData(empty, used), std::u16string());
}

TEST(DetectorCharacterDetection, OnlyTheFirst8192BytesAreExamined) {
    // ASCII first, Shift_JIS far behind: the candidates come from the ASCII head alone.
    Bytes data(10000, 'a');
    auto tail = encoded(kJapanese, "Shift_JIS");
    // The Japanese bytes begin at offset 10000, behind the 8192 that are examined. Its first byte,
    // 0x82, cannot start a character in UTF-8, so a strict UTF-8 decoding of the whole data fails
    // there.
    data.insert(data.end(), tail.begin(), tail.end());
    auto head = DetectorCharacter::detectorDataEncoding(data);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head, DetectorCharacter::detectorBytesEncoding(data.data(), 8192));
    // Given every byte, the detector does see the Japanese text.
    EXPECT_EQ(DetectorCharacter::detectorForData(data), std::string(10000, 'a') + kJapanese);
}

TEST(DetectorCharacterDetection, CancelledThreadStopsBeforeDecoding) {
    auto data = encoded(kJapanese, "Shift_JIS");
    std::promise<void> cancelled;
    std::promise<std::optional<std::string>> result;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto thread = jobs.start([&] {
        // The job waits until the cancellation has been made. Without this it could finish
        // decoding first and deliver the text, and the test would pass or fail by timing.
        cancelled.get_future().wait();
        std::string used;
        result.set_value(DetectorCharacter::detectorWithData(data, used));
    });
    // Cancel first, then release the job: the other order would let it wake up and decode while
    // not yet cancelled.
    thread->cancel();
    cancelled.set_value();
    EXPECT_EQ(result.get_future().get(), std::nullopt);
    // The result arrives while the job may still be inside its last statement, so the test waits
    // for the job itself to end before its locals go.
    thread->waitUntilFinished();
}

TEST(DetectorCharacterCStrings, NameBytesAreReadUpToTheFirstNulWithinTheirLength) {
    // The copy has exactly the bytes given and no zero behind them. A reading that looks for a
    // terminator past the stated length leaves the allocation, which an address sanitizer reports.
    auto exact = [](const Bytes& b) {
        auto p = std::make_unique<char[]>(b.size());
        std::memcpy(p.get(), b.data(), b.size());
        return p;
    };
    const auto utf8 = encoded("日本語のファイル名.txt", "UTF-8");
    auto name = exact(utf8);
    EXPECT_EQ(DetectorCharacter::detectorForCChar(name.get(), utf8.size()), "日本語のファイル名.txt");
    EXPECT_EQ(DetectorCharacter::detectorForCharArray(name.get(), utf8.size()), "日本語のファイル名.txt");
    // Six bytes are two characters of three bytes each, so the length ends the name even though
    // more of it follows in the buffer.
    EXPECT_EQ(DetectorCharacter::detectorForCChar(name.get(), 6), "日本");

    Bytes terminated = encoded("readme.txt", "UTF-8");
    terminated.push_back(0);
    // The length passed below is 14: ten for the name, one for the zero and these three. They are
    // not valid UTF-8, so a reading that went on past the zero would not give the plain name.
    terminated.insert(terminated.end(), {0xFF, 0xFE, 0x93});
    auto withNul = exact(terminated);
    EXPECT_EQ(DetectorCharacter::detectorForCChar(withNul.get(), terminated.size()), "readme.txt");
    EXPECT_EQ(DetectorCharacter::detectorForCChar(nullptr, 5), std::string());
}

TEST(DetectorCharacterFiles, FilesAreReadWhole) {
    TestContainer container;
    // An ofstream creates the file but not its folder, so Documents has to exist in the container
    // already.
    const auto path = (container.home() / "Documents" / "ko.txt").string();
    {
        auto bytes = encoded(kKorean, "EUC-KR");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto candidates = DetectorCharacter::detectorFileEncoding(path);
    ASSERT_TRUE(candidates && !candidates->empty());
    EXPECT_EQ(candidates->front(), "EUC-KR");
    EXPECT_EQ(DetectorCharacter::detectorFile(path), kKorean);
    std::string used;
    EXPECT_EQ(DetectorCharacter::detectorWithFilePath(path, used), kKorean);
    EXPECT_EQ(used, "EUC-KR");
    used.clear();
    EXPECT_EQ(DetectorCharacter::detectorTextWithFilePath(path, used), platform::Utf::toUtf16Lenient(kKorean));
    EXPECT_EQ(used, "EUC-KR");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "\xEF\xBB\xBF" << kKorean;
    }
    // used still holds "EUC-KR" from the previous reading, so the expected "UTF-8" can only come
    // from this call.
    EXPECT_EQ(DetectorCharacter::detectorWithFilePath(path, used), kKorean) << "the byte-order mark is not text";
    EXPECT_EQ(used, "UTF-8");
    // Opening with truncation and closing at once leaves a file of zero bytes. It must read as a
    // text that is present and empty, unlike the missing file below, which gives no value.
    std::ofstream(path, std::ios::trunc).close();
    EXPECT_EQ(DetectorCharacter::detectorTextWithFilePath(path, used), std::u16string())
        << "an empty file is an empty text";

    const auto missing = (container.home() / "missing.txt").string();
    EXPECT_EQ(DetectorCharacter::detectorFileEncoding(missing), std::nullopt);
    EXPECT_EQ(DetectorCharacter::detectorFile(missing), std::nullopt);
    EXPECT_EQ(DetectorCharacter::detectorWithFilePath(missing, used), std::nullopt);
    EXPECT_EQ(DetectorCharacter::detectorTextWithFilePath(missing, used), std::nullopt);
    // On POSIX systems a folder can often be opened like a file and only the read fails, so this
    // reaches a different failure than the missing path.
    EXPECT_EQ(DetectorCharacter::detectorFile(container.home().string()), std::nullopt) << "a folder";
}

// A large file is read in pieces of 256 KiB and, when its head says UTF-8, checked piece by piece as
// it arrives: sequences cut by a piece's end, a bad byte at or far past the head, a byte-order mark
// or a cut sequence at the very end must give what the same bytes give in memory.
TEST(DetectorCharacterFiles, LargeFilesReadInPiecesGiveWhatTheirBytesGive) {
    TestContainer container;
    const auto path = (container.home() / "large.txt").string();
    constexpr size_t kPiece = 64 * 1024;  // what the browser's reading takes at once
    // "日本語 " repeated: three-byte characters that fall across every piece boundary one way or
    // another, with ASCII between them.
    auto text = [](size_t size) {
        // The repeated unit is 14 bytes, nine for the three characters and five for " abc ".
        // Cutting at a given size can split a character, and the last step drops such a remainder:
        // 5000 is 357 units and 2 bytes, so text(5000) ends up with 4998.
        std::string s;
        while (s.size() < size) s += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc ";
        s.resize(size);
        return std::string(s, 0, platform::Utf::wholeUtf8Prefix(s));
    };
    // Replaces a byte and does not insert one, so the offsets and the total length stay the same.
    // The position must lie inside the string.
    auto withByte = [](std::string s, size_t at, char byte) {
        s[at] = byte;
        return s;
    };
    const std::string body = text(3 * kPiece + 1000);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"valid, sequences across pieces", body},
        {"valid, with a byte-order mark", "\xEF\xBB\xBF" + body},
        {"a bad byte in the third piece", withByte(body, 2 * kPiece + 17, '\xFF')},
        {"a bad byte at a piece's first byte", withByte(body, kPiece, '\x80')},
        {"a bad byte just inside the head", withByte(body, 8000, '\xC0')},
        {"a sequence cut at the end", body + "\xE6\x97"},
        {"a lone lead byte at a piece's last byte", withByte(body, kPiece - 1, '\xE6')},
        {"exactly one piece", text(kPiece)},
        {"shorter than the head", text(5000)},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        const Bytes data(c.bytes.begin(), c.bytes.end());
        // The marker shows whether a call wrote the name at all. If no charset fits, both readings
        // must leave it alone or both must set the same name.
        std::string usedInMemory = "-", usedFromFile = "-";
        // The in-memory reading supplies the expected value, so this loop proves agreement and not
        // correctness. The checks after the loop pin the actual text for three of the inputs.
        const auto expected = DetectorCharacter::detectorWithData(data, usedInMemory);
        EXPECT_EQ(DetectorCharacter::detectorWithFilePath(path, usedFromFile), expected) << c.what;
        EXPECT_EQ(usedFromFile, usedInMemory) << c.what;

        std::string textInMemory = "-", textFromFile = "-";
        const auto units = DetectorCharacter::detectorTextWithData(data, textInMemory);
        EXPECT_EQ(DetectorCharacter::detectorTextWithFilePath(path, textFromFile), units) << c.what;
        EXPECT_EQ(textFromFile, textInMemory) << c.what;
    }
    // The valid ones are UTF-8 texts without the mark; a bad byte in one is read as U+FFFD.
    std::string used;
    EXPECT_EQ(DetectorCharacter::detectorWithData(Bytes(body.begin(), body.end()), used), body);
    EXPECT_EQ(used, "UTF-8");
    const std::string marked = "\xEF\xBB\xBF" + body;
    EXPECT_EQ(DetectorCharacter::detectorWithData(Bytes(marked.begin(), marked.end()), used), body);
    // Offset 131089 is 7 bytes into a unit, the middle byte of 語, so its lead byte loses its
    // continuation as well. The clearing after this is needed because used already says "UTF-8".
    const std::string bad = withByte(body, 2 * kPiece + 17, '\xFF');
    used.clear();
    const auto other = DetectorCharacter::detectorWithData(Bytes(bad.begin(), bad.end()), used);
    EXPECT_EQ(used, "UTF-8");
    EXPECT_EQ(other, platform::Utf::sanitizeUtf8(bad));
}

}  // namespace
