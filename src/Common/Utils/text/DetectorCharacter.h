// DetectorCharacter.h — character-set detection of bytes, files and C strings with the ICU
// charset detector, followed by trial decoding of its candidates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Utf.h"

class DetectorCharacter {
public:
    DetectorCharacter() = delete;

    // Detection looks at no more than this many leading bytes, except where said otherwise.
    static constexpr size_t kDetectLength = 8192;

    // The charsets the detector finds in the bytes, most likely first (every match, no
    // threshold); none when it finds nothing.
    static std::optional<std::vector<std::string>> detectorBytesEncoding(const uint8_t* bytes, size_t length);
    // The detector's most likely charset for the bytes with its confidence (0 to 100); none when it
    // finds nothing.
    struct Match {
        std::string name;
        int confidence = 0;
    };
    static std::optional<Match> bestMatch(const uint8_t* bytes, size_t length);
    // The candidates for reading the bytes as a text: the detector's, with UTF-16 without a
    // byte-order mark first where the bytes look like UTF-16 in that order (zero bytes on the high
    // side of the units), and left out where they do not (for almost any even number of bytes the
    // detector offers it, and they decode in it without an error to tell).
    static std::optional<std::vector<std::string>> textEncodings(const uint8_t* bytes, size_t length);
    // Candidates of the first 8192 bytes.
    static std::optional<std::vector<std::string>> detectorDataEncoding(const std::vector<uint8_t>& data);
    // Candidates of the first 8192 bytes of the file; none when it cannot be opened.
    static std::optional<std::vector<std::string>> detectorFileEncoding(const std::string& path);
    // The whole file, read through its descriptor; none when it cannot be opened or read (a folder).
    static std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path);

    // The whole file as text, the candidates of its first 8192 bytes (or UTF-8) tried in order.
    static std::optional<std::string> detectorFile(const std::string& path);
    // The data as text, the candidates of all its bytes (or UTF-8) tried in order.
    static std::optional<std::string> detectorForData(const std::vector<uint8_t>& data);
    // The same for bytes no longer needed: a valid UTF-8 text is moved into the answer, not copied.
    static std::optional<std::string> detectorForDataTaking(std::string& bytes);
    // Bytes no longer needed as text: a UTF-8 text (isUTF8Text) as UTF-8, else the first of
    // `candidates` that decodes them whole; `outEncoding` is set to what read them. A valid UTF-8
    // text is moved into the answer, not copied.
    static std::optional<std::string> textTaking(std::string& bytes, const std::vector<std::string>& candidates,
                                                 std::string& outEncoding);
    // The data as text, the candidates of its first 8192 bytes tried in order, `outEncoding` set to
    // the one that decoded. No UTF-8 fallback. Answers none as soon as the calling thread is
    // cancelled.
    static std::optional<std::string> detectorWithData(const std::vector<uint8_t>& data, std::string& outEncoding);
    static std::optional<std::string> detectorWithFilePath(const std::string& path, std::string& outEncoding);
    // The same as UTF-16 units, the text a text view shows: the candidates of the first 8192 bytes
    // decode the whole data in order (no UTF-8 fallback), none when none decodes or as soon as the
    // calling thread is cancelled. `replaced`, when given, tells whether bytes of a damaged UTF-8
    // text were read as U+FFFD.
    static std::optional<std::u16string> detectorTextWithData(const std::vector<uint8_t>& data,
                                                              std::string& outEncoding, bool* replaced = nullptr);
    static std::optional<std::u16string> detectorTextWithFilePath(const std::string& path, std::string& outEncoding,
                                                                  bool* replaced = nullptr);
    // Whether what a lenient UTF-8 reading met is a UTF-8 text: some well-formed sequence of more
    // than one byte, and more than ten of them for each ill-formed part (the rule of the detector's
    // own UTF-8 recognizer for a text with a few damaged bytes). Every text reading above takes
    // such bytes as UTF-8, the ill-formed parts as U+FFFD, whatever else their head resembles; and
    // UTF-16 without a byte-order mark only for bytes that look like UTF-16 (textEncodings).
    static bool isUTF8Text(const platform::Utf::Census& census);
    // `bytes` as UTF-8, each ill-formed part as U+FFFD.
    static std::u16string readLenientUTF8(std::string_view bytes);
    // The whole open file read the same way, from its start, in chunks, counting into `census`;
    // none when it cannot be read or `cancelled` answers true, and with `onlyText` as soon as the
    // bytes are plainly no UTF-8 text (far more ill-formed parts than a damaged text has). A
    // leading byte-order mark is not part of the text.
    static std::optional<std::u16string> readFileLenientUTF8(int fd, platform::Utf::Census& census,
                                                             const std::function<bool()>& cancelled, bool onlyText);
    // How oddly the names (raw bytes, each without its terminating NUL) read in `encoding`: a point
    // for each character above ASCII that is neither a letter, a digit nor a space (box drawing,
    // block elements, fractions, signs), and one for each two neighbouring Latin, Greek or Cyrillic
    // letters, either above ASCII, that no word holds side by side: two scripts, or a capital right
    // after a small letter. None when a name does not decode in it.
    static std::optional<int64_t> nameOddities(const std::vector<std::string>& names, uint64_t encoding);
    // The DOS code page of names written without a charset of their own (zip entry names): the one
    // of IBM437, IBM850, IBM852 and IBM866 whose reading of the names is the least odd. IBM437, the
    // zip format's own default, is kept wherever it reads as well as another. `oddities` receives
    // the count of the page answered.
    static std::string dosCodePageOf(const std::vector<std::string>& names, int64_t* oddities = nullptr);
    // Name bytes (not necessarily terminated): detection and decoding of the bytes up to the first
    // NUL, never past `length`.
    static std::optional<std::string> detectorForCChar(const char* bytes, size_t length);
    static std::optional<std::string> detectorForCharArray(const char* bytes, size_t length);
};
