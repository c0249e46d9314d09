#include "Common/Utils/text/DetectorCharacter.h"

#include <fcntl.h>
#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/uscript.h>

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

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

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

}  // namespace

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
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::vector<uint8_t> head(kDetectLength);
    size_t n = std::fread(head.data(), 1, head.size(), file.get());
    return detect(head.data(), n, false);
}

std::optional<std::vector<uint8_t>> DetectorCharacter::readFileBytes(const std::string& path) {
    auto fd = platform::FileDescriptor::open(path, O_RDONLY);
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
    return EncodingUtil::detectWithCharsets(orUTF8(detectorBytesEncoding(data.data(), data.size())), data);
}

std::optional<std::string> DetectorCharacter::detectorWithData(const std::vector<uint8_t>& data,
                                                               std::string& outEncoding) {
    auto candidates = detectorDataEncoding(data);
    if (!candidates) return std::nullopt;
    for (const auto& name : *candidates) {
        // A cancelled job stops before the next whole-data decoding.
        if (platform::Thread::current()->isCancelled()) return std::nullopt;
        if (auto text = EncodingUtil::decode(data, EncodingUtil::convertStringToNSStringEncoding(name))) {
            outEncoding = name;
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DetectorCharacter::detectorWithFilePath(const std::string& path, std::string& outEncoding) {
    // The same as detectorWithData, but the bytes are read into the string that becomes the text
    // when they are UTF-8 (the common case), so a large file is held once and copied never. The
    // candidates are known as soon as the head is in; when the first is UTF-8, each piece is
    // checked as it arrives, still in the cache, rather than in a second pass over the whole file.
    auto fd = platform::FileDescriptor::open(path, O_RDONLY);
    if (!fd) return std::nullopt;
    std::optional<std::vector<std::string>> candidates;
    bool decided = false, checking = false, wellFormed = true;
    size_t checked = 0;  // bytes of the text checked as UTF-8 so far, a byte-order mark counted
    size_t mark = 0;
    auto decide = [&](std::string_view head) {
        decided = true;
        candidates =
            detectorBytesEncoding(reinterpret_cast<const uint8_t*>(head.data()), std::min(head.size(), kDetectLength));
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
    for (size_t i = 0; i < candidates->size(); ++i) {
        const auto& name = (*candidates)[i];
        if (platform::Thread::current()->isCancelled()) return std::nullopt;
        if (i == 0 && checking) {
            if (!wellFormed) continue;
            // Valid UTF-8: the bytes are the text, less the byte-order mark.
            std::string text = std::move(bytes);
            bytes.clear();
            text.erase(0, mark);
            outEncoding = name;
            return text;
        }
        if (auto text = EncodingUtil::decodeTaking(bytes, EncodingUtil::convertStringToNSStringEncoding(name))) {
            outEncoding = name;
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::u16string> DetectorCharacter::detectorTextWithData(const std::vector<uint8_t>& data,
                                                                      std::string& outEncoding) {
    auto candidates = detectorDataEncoding(data);
    if (!candidates) return std::nullopt;
    for (const auto& name : *candidates) {
        if (platform::Thread::current()->isCancelled()) return std::nullopt;
        if (auto text = EncodingUtil::decodeText(data.data(), data.size(),
                                                 EncodingUtil::convertStringToNSStringEncoding(name))) {
            outEncoding = name;
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::u16string> DetectorCharacter::detectorTextWithFilePath(const std::string& path,
                                                                          std::string& outEncoding) {
    // The head decides the candidates; each is then tried on the whole file, read in chunks.
    platform::FileDescriptor fd = platform::FileDescriptor::open(path, O_RDONLY);
    if (!fd) return std::nullopt;
    std::vector<uint8_t> head(kDetectLength);
    const ssize_t n = fd.readFully(head.data(), head.size());
    if (n < 0) return std::nullopt;
    auto candidates = detect(head.data(), static_cast<size_t>(n), true);
    if (!candidates) return std::nullopt;
    auto thread = platform::Thread::current();
    auto cancelled = [&thread] { return thread->isCancelled(); };
    for (const auto& name : *candidates) {
        if (cancelled()) return std::nullopt;
        if (auto text =
                EncodingUtil::readFileText(fd.get(), EncodingUtil::convertStringToNSStringEncoding(name), cancelled)) {
            outEncoding = name;
            return text;
        }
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
