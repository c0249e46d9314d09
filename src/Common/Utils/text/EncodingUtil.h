// EncodingUtil.h — text encodings: the encoding remembered for each file, charset names and the
// encoding values that stand for them, strict trial decoding over candidate charsets, and reading
// a text file in its remembered or detected encoding.
//
// Conversions go through ICU. A trial decoding fails on the first byte sequence that is invalid in
// the charset tried; it never substitutes, so the first candidate that decodes is a real match.
// Texts come back as UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/text/EncodingItem.h"

class EncodingUtil {
public:
    EncodingUtil() = delete;
    static constexpr const char* kEncodingHistoryKey = "SYSTEM_ENCODING_HISTORY";

    // Encoding values: UTF-8 is 4; kInvalidEncoding stands for "nothing remembered". Every other
    // charset the converter knows has a value of its own for the life of the process.
    static constexpr uint64_t kUTF8Encoding = 4;
    static constexpr uint64_t kInvalidEncoding = 0xFFFFFFFFu;

    // --- Remembered encodings ("SYSTEM_ENCODING_HISTORY": absolute path -> charset name) ---
    static void saveFileEncoding(const std::string& path, const std::string& encoding);
    // The remembered name ("Automatic" included), or none.
    static std::optional<std::string> getFileEncoding(const std::string& path);
    // kInvalidEncoding when nothing, "" or "Automatic" is remembered; else the name's value.
    static uint64_t getCurrentFileEncoding(const std::string& path);
    static void removeFileEncoding(const std::string& path);
    // Drops the entries of files that no longer exist; true when any was dropped.
    static bool removeFileEncoding();

    // The whole file as text: empty when it cannot be read; in its remembered encoding when that
    // decodes it; otherwise detected (none when no candidate decodes). On a job cancelled meanwhile
    // it stops at its next step (after the read, between candidates, within a decoding) with none.
    static std::optional<std::string> getFileContent(const std::string& path);

    // --- Names and values ---
    // The value of a charset name (aliases and letter case as the converter accepts them); UTF-8
    // for none, "" and names the converter does not know.
    static uint64_t convertStringToNSStringEncoding(const std::optional<std::string>& name);
    // The preferred MIME name of the encoding (else its IANA name); none for unknown values.
    static std::optional<std::string> encodingForStringEncoding(uint64_t encoding);
    // Whether the converter knows `name`.
    static bool isKnownCharset(const std::string& name);
    // Windows locale identifiers to charset names: "UTF-8" for unlisted ones, none for the few
    // locales without a legacy charset.
    static std::optional<std::string> getCharsetFromLCID(uint32_t lcid);
    static uint64_t getEncodingFromLCID(uint32_t lcid);
    // "Display name(charset)", the display name taken through the WebEncodings and
    // WebEncodingsName tables; a name they lack shows as itself.
    static std::string getDefaultEncodingDescription(const std::string& name);

    // --- Decoding ---
    // The bytes as UTF-8 text in `encoding`, failing on any invalid sequence; none then. A leading
    // byte-order mark is not part of the text. A long text on a job cancelled meanwhile is decoded
    // no further: none too.
    static std::optional<std::string> decode(const uint8_t* bytes, size_t length, uint64_t encoding);
    static std::optional<std::string> decode(const std::vector<uint8_t>& data, uint64_t encoding) {
        return decode(data.data(), data.size(), encoding);
    }
    // The same for bytes that are no longer needed: UTF-8 text is the bytes themselves, so a valid
    // UTF-8 `bytes` is moved into the answer instead of copied; otherwise `bytes` is left as it was.
    static std::optional<std::string> decodeTaking(std::string& bytes, uint64_t encoding);
    // The same as UTF-16 units (what text views keep), without passing through UTF-8: the editor
    // reads whole files this way. None on any invalid sequence or unpaired surrogate.
    static std::optional<std::u16string> decodeText(const uint8_t* bytes, size_t length, uint64_t encoding);
    // The whole file as UTF-16 units in `encoding`, read in chunks through a small buffer (the file
    // is never held whole as bytes); none when it cannot be read, on any invalid sequence, or when
    // `cancelled` answers true between chunks. A leading byte-order mark is not part of the text.
    static std::optional<std::u16string> readFileText(const std::string& path, uint64_t encoding,
                                                      const std::function<bool()>& cancelled = {});
    // The same from an open file, read from its start.
    static std::optional<std::u16string> readFileText(int fd, uint64_t encoding,
                                                      const std::function<bool()>& cancelled = {});
    // UTF-8 text encoded in `encoding`; none when a character has no form there.
    static std::optional<std::vector<uint8_t>> encode(const std::string& text, uint64_t encoding);

    // --- Trial decoding over candidate names, in order; the first that decodes wins ---
    static std::optional<std::string> detectWithCharsets(const std::vector<std::string>& names,
                                                         const std::vector<uint8_t>& data);
    static std::optional<std::string> detectWithCharsetsRetrunCharset(const std::vector<std::string>& names,
                                                                      const std::vector<uint8_t>& data);
    static std::optional<std::string> detectWithData(const std::vector<uint8_t>& data, std::string& outEncoding,
                                                     const std::vector<std::string>& charsets);
    // The same with the candidates detected in the data.
    static std::optional<std::string> detectWithData(const std::vector<uint8_t>& data);
    static std::optional<std::string> detectWithData(const std::vector<uint8_t>& data, std::string& outEncoding);
    // C strings that need not be terminated: the bytes up to the first NUL, never past `length`.
    static std::optional<std::string> detectWithCharsets(const std::vector<std::string>& names, const char* chars,
                                                         size_t length);
    static std::optional<std::string> detectWithCharsetsAndChar(const std::vector<std::string>& names, const char* ch,
                                                                size_t length);
    // Logs every name that decodes the data; answers none (a diagnostic).
    static std::optional<std::string> getCorrectCharset(const std::vector<std::string>& names,
                                                        const std::vector<uint8_t>& data);

    // --- Encoding lists ---
    // One item per encoding the converter knows that has a standard name, in the converter's order.
    static std::vector<EncodingItem> allAvailableStringEncodings();
    // The same ordered by display name.
    static std::vector<EncodingItem> allAvailableStringEncodingsOrdered();

    // --- Guess from the device language ---
    // The primary charset for the data (UTF-8 for a UTF-8 byte-order mark) and, into `backEncodings`
    // when given, the fallbacks to try after it.
    static std::string autoDetectEncoding(const std::vector<uint8_t>& data, std::vector<std::string>* backEncodings);
    static std::string autoDetectEncoding(const std::vector<uint8_t>& data) {
        return autoDetectEncoding(data, nullptr);
    }
    static std::optional<std::string> autoDetectReturnString(const std::optional<std::vector<uint8_t>>& data,
                                                             std::string* outEncoding = nullptr);
};
