#include "Common/Utils/text/DetectorCharacter.h"

#include <fcntl.h>
#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"

namespace {

struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The detector's matches for the bytes, most confident first. `checkNames` skips a match whose
// name query fails instead of taking whatever it answered.
std::optional<std::vector<std::string>> detect(const uint8_t* bytes, size_t length, bool checkNames) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status) || !detector) return std::nullopt;
    // The detector takes a signed 32-bit length; it never needs more than that to decide.
    auto n = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
    static const char empty = 0;
    ucsdet_setText(detector.get(), bytes && n > 0 ? reinterpret_cast<const char*>(bytes) : &empty, n, &status);
    if (U_FAILURE(status)) return std::nullopt;
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || !matches || count < 1) return std::nullopt;
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode nameStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &nameStatus);
        if (checkNames && U_FAILURE(nameStatus)) continue;
        if (name) names.emplace_back(name);
    }
    return names;
}

// A letter as names hold them: the micro sign and the ordinal indicators count as letters to
// Unicode but stand where a DOS code page is misread.
bool isNameLetter(char32_t c) { return u_isalpha(UChar32(c)) && c != U'\u00B5' && c != U'\u00AA' && c != U'\u00BA'; }

// The scripts whose letters never meet inside a word; other letters (Han, kana, Hangul) mix freely.
bool isAlphabetScript(UScriptCode script) {
    return script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC;
}

int64_t oddities(std::string_view text) {
    int64_t odd = 0;
    char32_t previous = 0;
    bool previousLetter = false;
    for (size_t i = 0; i < text.size();) {
        const auto decoded = platform::Utf::decodeUtf8(text, i);
        i += decoded.length;
        const auto c = UChar32(decoded.valid ? decoded.codePoint : U'\uFFFD');
        const bool letter = isNameLetter(char32_t(c));
        // "№" is at home in names of the code pages that have it.
        if (c >= 0x80 && !letter && !u_isdigit(c) && !u_isUWhiteSpace(c) && c != 0x2116) ++odd;
        if (letter && previousLetter && (c >= 0x80 || previous >= 0x80)) {
            UErrorCode status = U_ZERO_ERROR;
            const UScriptCode a = uscript_getScript(UChar32(previous), &status);
            const UScriptCode b = uscript_getScript(c, &status);
            if (U_SUCCESS(status) && isAlphabetScript(a) && isAlphabetScript(b) &&
                (a != b || (u_islower(UChar32(previous)) && u_isupper(c))))
                ++odd;
        }
        previous = char32_t(c);
        previousLetter = letter;
    }
    return odd;
}

std::vector<std::string> orUTF8(std::optional<std::vector<std::string>> names) {
    if (!names || names->empty()) return {"UTF-8"};
    return std::move(*names);
}

bool isUTF8Name(const std::string& name) {
    return EncodingUtil::convertStringToNSStringEncoding(name) == EncodingUtil::kUTF8Encoding;
}

// Whether the bytes look like UTF-16 in each byte order without a byte-order mark. A text in an
// 8-bit or multi-byte charset, UTF-8 among them, has no zero bytes at all; UTF-16 has them on the
// high side of its units, for every character of the first 256 (line ends, blanks, digits, Latin
// letters), and seldom on the low side (a few ideographs). At least one unit in 256 of the head
// must have it, more than a stray zero byte in an 8-bit text gives, fewer than the line ends of a
// text in an ideographic script.
struct UTF16Look {
    bool bigEndian = false;
    bool littleEndian = false;
};
UTF16Look looksLikeUTF16(const uint8_t* bytes, size_t length) {
    const size_t units = std::min(length, DetectorCharacter::kDetectLength) / 2;
    size_t evenZeros = 0, oddZeros = 0;  // the high bytes of big-endian units, of little-endian ones
    for (size_t i = 0; i < units; ++i) {
        evenZeros += bytes[2 * i] == 0;
        oddZeros += bytes[2 * i + 1] == 0;
    }
    auto looks = [units](size_t high, size_t low) { return high > low && high * 256 >= units; };
    return {looks(evenZeros, oddZeros), looks(oddZeros, evenZeros)};
}

// A census of UTF-8 bytes that stops once they are plainly no UTF-8 text: more ill-formed parts
// than a damaged text has, and too few well-formed sequences to outweigh them.
constexpr size_t kIllFormedAtMost = 64;
bool plainlyNotUTF8(const platform::Utf::Census& census) {
    return census.illFormed > kIllFormedAtMost && !DetectorCharacter::isUTF8Text(census);
}

// The census of bytes held whole, stopping early as plainlyNotUTF8 says: a text in another charset
// is told by its first piece or two.
platform::Utf::Census censusOf(std::string_view bytes) {
    constexpr size_t kPiece = 1024;
    platform::Utf::Census census;
    for (size_t at = 0; at < bytes.size() && !plainlyNotUTF8(census);) {
        std::string_view piece = bytes.substr(at, kPiece);
        if (at + piece.size() < bytes.size()) piece = piece.substr(0, platform::Utf::wholeUtf8Prefix(piece));
        if (piece.empty()) piece = bytes.substr(at, kPiece);  // an ill-formed tail longer than a piece
        platform::Utf::censusUtf8(piece, census);
        at += piece.size();
    }
    return census;
}

// Decodes bytes held whole: as UTF-8 when they are a UTF-8 text (DetectorCharacter::isUTF8Text;
// its ill-formed parts as U+FFFD), else with the first candidate that decodes them all. `decode`
// is the strict decoding in an encoding, `lenient` the reading of UTF-8 with replacement.
template <class Text, class Decode, class Lenient>
std::optional<Text> decodeHeld(std::string_view bytes, const std::vector<std::string>& candidates,
                               std::string& outEncoding, bool* replaced, Decode decode, Lenient lenient) {
    bool judged = false;
    // Whatever else the head resembles, a well-formed or barely damaged UTF-8 text with characters
    // beyond ASCII is UTF-8.
    auto asUTF8 = [&]() -> std::optional<Text> {
        judged = true;
        const platform::Utf::Census census = censusOf(bytes);
        if (!DetectorCharacter::isUTF8Text(census)) return std::nullopt;
        outEncoding = "UTF-8";
        if (replaced) *replaced = census.illFormed > 0;
        return census.illFormed ? lenient() : decode(EncodingUtil::kUTF8Encoding);
    };
    if (candidates.empty() || !isUTF8Name(candidates.front()))
        if (auto text = asUTF8()) return text;
    for (const auto& name : candidates) {
        // A cancelled job stops before the next whole-data decoding.
        if (platform::Thread::current()->isCancelled()) return std::nullopt;
        const uint64_t encoding = EncodingUtil::convertStringToNSStringEncoding(name);
        if (auto text = decode(encoding)) {
            outEncoding = name;
            if (replaced) *replaced = false;
            return text;
        }
        if (encoding == EncodingUtil::kUTF8Encoding && !judged)
            if (auto text = asUTF8()) return text;
    }
    return std::nullopt;
}

// The leading bytes of UTF-8 text that are its byte-order mark.
size_t utf8MarkLength(std::string_view bytes) { return bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0; }

// Bytes held whole as UTF-8 text, as decodeHeld says.
std::optional<std::string> heldText(std::string_view bytes, const std::vector<std::string>& candidates,
                                    std::string& outEncoding) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return decodeHeld<std::string>(
        bytes, candidates, outEncoding, nullptr,
        [&](uint64_t encoding) { return EncodingUtil::decode(data, bytes.size(), encoding); },
        [&] { return platform::Utf::sanitizeUtf8(bytes.substr(utf8MarkLength(bytes))); });
}

std::string_view viewOf(const std::vector<uint8_t>& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace

bool DetectorCharacter::isUTF8Text(const platform::Utf::Census& census) {
    return census.multiByte > 0 && census.multiByte > 10 * census.illFormed;
}

std::optional<DetectorCharacter::Match> DetectorCharacter::bestMatch(const uint8_t* bytes, size_t length) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status) || !detector) return std::nullopt;
    auto n = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
    static const char empty = 0;
    ucsdet_setText(detector.get(), bytes && n > 0 ? reinterpret_cast<const char*>(bytes) : &empty, n, &status);
    const UCharsetMatch* match = U_SUCCESS(status) ? ucsdet_detect(detector.get(), &status) : nullptr;
    if (U_FAILURE(status) || !match) return std::nullopt;
    const char* name = ucsdet_getName(match, &status);
    const int32_t confidence = ucsdet_getConfidence(match, &status);
    if (U_FAILURE(status) || !name) return std::nullopt;
    return Match{name, int(confidence)};
}

std::optional<std::vector<std::string>> DetectorCharacter::detectorBytesEncoding(const uint8_t* bytes, size_t length) {
    return detect(bytes, length, true);
}

std::optional<std::vector<std::string>> DetectorCharacter::detectorDataEncoding(const std::vector<uint8_t>& data) {
    return detectorBytesEncoding(data.data(), std::min(data.size(), kDetectLength));
}

std::optional<std::vector<std::string>> DetectorCharacter::detectorFileEncoding(const std::string& path) {
    auto fd = platform::FileDescriptor::openFile(path);
    if (!fd) return std::nullopt;
    std::vector<uint8_t> head(kDetectLength);
    // A read that fails leaves nothing to look at, as a file without bytes.
    const ssize_t n = fd.readFully(head.data(), head.size());
    return detect(head.data(), n > 0 ? static_cast<size_t>(n) : 0, false);
}

std::optional<std::vector<uint8_t>> DetectorCharacter::readFileBytes(const std::string& path) {
    auto fd = platform::FileDescriptor::openFile(path);
    if (!fd) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!fd.readUpTo(bytes, SIZE_MAX)) return std::nullopt;
    return bytes;
}

std::optional<std::string> DetectorCharacter::detectorFile(const std::string& path) {
    auto data = readFileBytes(path);
    if (!data) return std::nullopt;
    return EncodingUtil::detectWithCharsets(orUTF8(detectorDataEncoding(*data)), *data);
}

std::optional<std::string> DetectorCharacter::detectorForData(const std::vector<uint8_t>& data) {
    std::string used;
    return heldText(viewOf(data), orUTF8(textEncodings(data.data(), data.size())), used);
}

std::optional<std::string> DetectorCharacter::detectorForDataTaking(std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string used;
    return textTaking(bytes, orUTF8(textEncodings(data, bytes.size())), used);
}

std::optional<std::string> DetectorCharacter::detectorWithData(const std::vector<uint8_t>& data,
                                                               std::string& outEncoding) {
    auto candidates = textEncodings(data.data(), std::min(data.size(), kDetectLength));
    if (!candidates) return std::nullopt;
    return heldText(viewOf(data), *candidates, outEncoding);
}

std::optional<std::vector<std::string>> DetectorCharacter::textEncodings(const uint8_t* bytes, size_t length) {
    auto names = detect(bytes, length, true);
    if (!names) return names;
    // The detector offers UTF-16 without a byte-order mark for almost any even number of bytes,
    // at a low confidence, and they decode in it without an error to tell: UTF-8 or an 8-bit text
    // would come out as other characters. Bytes that look like UTF-16, on the other hand, decode
    // without an error in an 8-bit charset it ranks higher, their zero bytes as control characters.
    std::vector<std::string> looking;
    std::optional<UTF16Look> look;
    std::erase_if(*names, [&](const std::string& name) {
        const bool bigEndian = name == "UTF-16BE";
        if (!bigEndian && name != "UTF-16LE") return false;
        const bool marked =
            length >= 2 && bytes[0] == (bigEndian ? 0xFE : 0xFF) && bytes[1] == (bigEndian ? 0xFF : 0xFE);
        if (marked) return false;
        if (!look) look = looksLikeUTF16(bytes, length);
        if (bigEndian ? look->bigEndian : look->littleEndian) looking.push_back(name);
        return true;
    });
    names->insert(names->begin(), looking.begin(), looking.end());
    return names;
}

std::optional<std::string> DetectorCharacter::textTaking(std::string& bytes, const std::vector<std::string>& candidates,
                                                         std::string& outEncoding) {
    // The view stays valid: a decoding that fails leaves the bytes as they were, one that takes
    // them is answered at once.
    const std::string_view view(bytes);
    return decodeHeld<std::string>(
        view, candidates, outEncoding, nullptr,
        [&](uint64_t encoding) { return EncodingUtil::decodeTaking(bytes, encoding); },
        [&] { return platform::Utf::sanitizeUtf8(view.substr(utf8MarkLength(view))); });
}

std::optional<std::string> DetectorCharacter::detectorWithFilePath(const std::string& path, std::string& outEncoding) {
    // The same as detectorWithData, but the bytes are read into the string that becomes the text
    // when they are UTF-8 (the common case), so a large file is held once and copied never. The
    // candidates are known as soon as the head is in; when the first is UTF-8, each piece is
    // checked as it arrives, still in the cache, rather than in a second pass over the whole file.
    auto fd = platform::FileDescriptor::openFile(path);
    if (!fd) return std::nullopt;
    std::optional<std::vector<std::string>> candidates;
    bool decided = false, checking = false, wellFormed = true;
    size_t checked = 0;  // bytes of the text checked as UTF-8 so far, a byte-order mark counted
    size_t mark = 0;
    auto decide = [&](std::string_view head) {
        decided = true;
        candidates = textEncodings(reinterpret_cast<const uint8_t*>(head.data()), std::min(head.size(), kDetectLength));
        checking = candidates && !candidates->empty() &&
                   EncodingUtil::convertStringToNSStringEncoding(candidates->front()) == EncodingUtil::kUTF8Encoding;
        checked = mark = head.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    };
    // Checks up to the end, or up to a sequence the next piece may complete.
    auto check = [&](std::string_view bytes, bool all) {
        if (!checking || !wellFormed) return;
        const size_t upTo = all ? bytes.size() : platform::Utf::wholeUtf8Prefix(bytes);
        if (upTo <= checked) return;
        wellFormed = platform::Utf::isValidUtf8(bytes.substr(checked, upTo - checked));
        checked = upTo;
    };
    std::string bytes;
    const bool read = fd.readUpTo(bytes, SIZE_MAX, [&](std::string_view soFar) {
        if (!decided && soFar.size() >= kDetectLength) decide(soFar);
        check(soFar, false);
    });
    if (!read) return std::nullopt;
    if (!decided) decide(bytes);
    check(bytes, true);
    if (!candidates) return std::nullopt;
    if (platform::Thread::current()->isCancelled()) return std::nullopt;
    if (checking && wellFormed) {
        // Valid UTF-8: the bytes are the text, less the byte-order mark.
        std::string text = std::move(bytes);
        bytes.clear();
        text.erase(0, mark);
        outEncoding = candidates->front();
        return text;
    }
    return textTaking(bytes, *candidates, outEncoding);
}

std::optional<std::u16string> DetectorCharacter::detectorTextWithData(const std::vector<uint8_t>& data,
                                                                      std::string& outEncoding, bool* replaced) {
    auto candidates = textEncodings(data.data(), std::min(data.size(), kDetectLength));
    if (!candidates) return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return decodeHeld<std::u16string>(
        bytes, *candidates, outEncoding, replaced,
        [&](uint64_t encoding) { return EncodingUtil::decodeText(data.data(), data.size(), encoding); },
        [&] { return readLenientUTF8(bytes.substr(utf8MarkLength(bytes))); });
}

std::u16string DetectorCharacter::readLenientUTF8(std::string_view bytes) {
    std::u16string text;
    platform::Utf::Census census;
    platform::Utf::appendUtf16Lenient(text, bytes, census);
    return text;
}

std::optional<std::u16string> DetectorCharacter::detectorTextWithFilePath(const std::string& path,
                                                                          std::string& outEncoding, bool* replaced) {
    // The head decides the candidates; each is then tried on the whole file, read in chunks.
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(path);
    if (!fd) return std::nullopt;
    std::vector<uint8_t> head(kDetectLength);
    const ssize_t n = fd.readFully(head.data(), head.size());
    if (n < 0) return std::nullopt;
    auto candidates = textEncodings(head.data(), static_cast<size_t>(n));
    if (!candidates) return std::nullopt;
    auto thread = platform::Thread::current();
    auto cancelled = [&thread] { return thread->isCancelled(); };
    bool judged = false;
    // As decodeHeld: a UTF-8 text (a few damaged bytes or none) is UTF-8, whatever else its head
    // resembles; told by one reading of the file, given up as soon as it is plainly none.
    auto asUTF8 = [&]() -> std::optional<std::u16string> {
        judged = true;
        // Most texts in another charset are told by the head, without reading on.
        if (plainlyNotUTF8(censusOf({reinterpret_cast<const char*>(head.data()), static_cast<size_t>(n)})))
            return std::nullopt;
        platform::Utf::Census census;
        auto text = readFileLenientUTF8(fd.get(), census, cancelled, true);
        if (!text || !isUTF8Text(census)) return std::nullopt;
        outEncoding = "UTF-8";
        if (replaced) *replaced = census.illFormed > 0;
        return text;
    };
    if (candidates->empty() || !isUTF8Name(candidates->front()))
        if (auto text = asUTF8()) return text;
    for (const auto& name : *candidates) {
        if (cancelled()) return std::nullopt;
        const uint64_t encoding = EncodingUtil::convertStringToNSStringEncoding(name);
        if (auto text = EncodingUtil::readFileText(fd.get(), encoding, cancelled)) {
            outEncoding = name;
            if (replaced) *replaced = false;
            return text;
        }
        if (encoding == EncodingUtil::kUTF8Encoding && !judged)
            if (auto text = asUTF8()) return text;
    }
    return std::nullopt;
}

std::optional<int64_t> DetectorCharacter::nameOddities(const std::vector<std::string>& names, uint64_t encoding) {
    int64_t odd = 0;
    for (const std::string& name : names) {
        auto text = EncodingUtil::decode(reinterpret_cast<const uint8_t*>(name.data()), name.size(), encoding);
        if (!text) return std::nullopt;
        odd += oddities(*text);
    }
    return odd;
}

std::string DetectorCharacter::dosCodePageOf(const std::vector<std::string>& names, int64_t* oddities) {
    // In order of preference: a later page is taken only when it reads strictly better.
    static constexpr const char* kPages[] = {"IBM437", "IBM850", "IBM852", "IBM866"};
    std::string best = kPages[0];
    int64_t least = INT64_MAX;
    for (const char* page : kPages) {
        const auto odd = nameOddities(names, EncodingUtil::convertStringToNSStringEncoding(std::string(page)));
        if (odd && *odd < least) {
            best = page;
            least = *odd;
        }
    }
    if (oddities) *oddities = least;
    return best;
}

std::optional<std::u16string> DetectorCharacter::readFileLenientUTF8(int fd, platform::Utf::Census& census,
                                                                     const std::function<bool()>& cancelled,
                                                                     bool onlyText) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    constexpr size_t kChunk = 32 * 1024;
    std::string buffer;
    std::u16string text;
    bool first = true;
    for (;;) {
        if (cancelled && cancelled()) return std::nullopt;
        const size_t carried = buffer.size();
        buffer.resize(carried + kChunk);
        ssize_t r;
        do r = ::read(fd, buffer.data() + carried, kChunk);
        while (r < 0 && errno == EINTR);
        if (r < 0) return std::nullopt;
        buffer.resize(carried + static_cast<size_t>(r));
        const bool end = r == 0;
        std::string_view bytes(buffer);
        if (first) bytes.remove_prefix(utf8MarkLength(bytes));
        first = false;
        // A sequence cut at the end of the chunk is read with the next one.
        const size_t whole = end ? bytes.size() : platform::Utf::wholeUtf8Prefix(bytes);
        platform::Utf::appendUtf16Lenient(text, bytes.substr(0, whole), census);
        if (onlyText && plainlyNotUTF8(census)) return std::nullopt;
        buffer.erase(0, buffer.size() - (bytes.size() - whole));
        if (end) break;
    }
    return text;
}

std::optional<std::string> DetectorCharacter::detectorForCChar(const char* bytes, size_t length) {
    size_t n = bytes ? length : 0;
    if (const void* nul = n ? std::memchr(bytes, '\0', n) : nullptr)
        n = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    auto names = orUTF8(detectorBytesEncoding(reinterpret_cast<const uint8_t*>(bytes), n));
    return EncodingUtil::detectWithCharsetsAndChar(names, bytes, n);
}

std::optional<std::string> DetectorCharacter::detectorForCharArray(const char* bytes, size_t length) {
    size_t n = bytes ? length : 0;
    if (const void* nul = n ? std::memchr(bytes, '\0', n) : nullptr)
        n = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    auto names = orUTF8(detectorBytesEncoding(reinterpret_cast<const uint8_t*>(bytes), n));
    return EncodingUtil::detectWithCharsets(names, bytes, n);
}
