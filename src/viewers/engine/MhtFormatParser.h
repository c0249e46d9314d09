// MhtFormatParser.h — decodes an MHT (MHTML) file, a web page saved as one MIME multipart
// document, into an ordinary folder of files: the root page as "index.html" at the top, every
// other part in a folder derived from the address it was saved from, and the links of the pages
// and style sheets rewritten to the relative paths of the written files.
//
// Outside input shapes every path here, so:
// - every part is written inside the output folder only (see MhtFile: absolute or climbing
//   addresses are reduced to safe relative places, and writing never follows a link);
// - multipart levels nest at most kMaxNesting deep (deeper levels are dropped);
// - a level without its closing delimiter ends at the end of its text, its last part kept.
//
// One decoder decodes one file once, on the thread that calls parser(); that thread's cancel
// request is honoured between steps and between parts (the answer is then empty and the output
// folder may be partial). The page highlighters come from the thread-safe highlighter registry.
// Not thread-safe otherwise: one decoder belongs to one thread.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"
#include "viewers/engine/MhtFile.h"

class MhtFormatParser {
public:
    // How deep multipart levels may nest inside each other.
    static constexpr int kMaxNesting = 8;
    using FindObjects = std::map<std::shared_ptr<MhtFile>, std::vector<MhtFindObject>>;

    static std::shared_ptr<MhtFormatParser> instanceWithFileURL(const platform::URL& fileURL);
    static std::shared_ptr<MhtFormatParser> instanceWithData(std::vector<uint8_t> data);

    // Decodes and writes everything; the absolute path of the root page's file, or "" when there is
    // nothing to show, a part could not be written, or the thread was asked to cancel.
    std::string parser();

    // "Mht" in the job staging folder, where each decoding gets a folder of its own.
    static std::string mhtTempDirectory();
    // The output folder: a fresh folder named by a UUID in mhtTempDirectory unless one was set;
    // created the first time it is asked for.
    const std::string& tempRootFolder();
    // Writes into `folder` (made when missing) instead; set before parser().
    void setTempRootFolder(std::string folder) { tempRootFolder_ = std::move(folder); }

    // ---- What was read ----
    const std::string& encodingName() const { return encodingName_; }
    const std::string& returnCode() const { return returnCode_; }
    const std::string& returnCode2() const { return returnCode2_; }
    const std::vector<std::shared_ptr<MhtFile>>& files() const { return files_; }
    const std::shared_ptr<MhtFile>& rootFile() const { return rootFile_; }
    const std::string& start() const { return start_; }

    // ---- Steps (in the order parser() uses them) ----
    // The first line end of `text`: "\r\n", "\r" or "\n"; false when there is none.
    bool findReturnCode(std::string_view text);
    // Reads the parts of `text` (a header block, an empty line and a body), recursively.
    void parserText(std::string_view text, int depth = 0);
    // Header lines to lower-cased names and values (continuation lines appended, encoded words
    // decoded).
    std::map<std::string, std::string> splitHeader(std::string_view header) const;
    // A new part from the headers (added to files when it is a leaf); none when it is dropped.
    // A multipart level makes its boundary the current one.
    std::shared_ptr<MhtFile> parseHeader(const std::map<std::string, std::string>& header);
    // The parameters of a header value: "name=value" tokens (names lower-cased, one pair of quotes
    // removed, RFC 2231 forms decoded) and the bare value under "_".
    std::map<std::string, std::string> parseValue(const std::string& value, bool mimeType) const;
    // One RFC 2047 encoded word ("=?charset?Q|B?text?="); other text unchanged; "" when the
    // charset is unknown or the bytes do not convert.
    std::string decodeEW(const std::string& text) const;
    // An RFC 2231 value ("charset'language'%XX..."); none when the charset cannot convert it;
    // other text unchanged.
    std::optional<std::string> decodeRFC2231(const std::string& text) const;
    // "%XX" escapes to bytes; everything else copied.
    static std::vector<uint8_t> unescape(const std::string& text);
    // "=XX" escapes to bytes, the text taken in the file's charset.
    std::vector<uint8_t> decodeQuotedPrintable(const std::string& text) const;
    // Base64 (standard alphabet, "=" padding); characters outside the alphabet are passed over.
    static std::vector<uint8_t> atob(const std::string& text);
    void deleteEmptyFile();
    void decodeContent();
    // The ranges in `item`'s text of href and src values naming `file` (its cid or its address).
    std::vector<platform::Range> findLocation(const MhtFile& file, const MhtFile& item) const;
    static void addFindObjects(const std::vector<platform::Range>& ranges, const std::shared_ptr<MhtFile>& file,
                               const std::u16string& replaceString, FindObjects& findRangeObjects);
    // Each part's rewrites, the last in its text first.
    static void orderedFindObjects(FindObjects& findRangeObjects);
    // Applies each part's ordered rewrites; a rewrite overlapping one applied already is skipped.
    static void replaceFileFindObjects(FindObjects& findRangeObjects);

private:
    bool isCancelled() const;
    // Steps 8 to 11: root first, places, and the link rewrites.
    void placeFiles();
    void collectLinks(FindObjects& rewrites) const;
    std::string charsetText(const std::vector<uint8_t>& bytes, const std::string& charset, bool* ok) const;

    std::optional<platform::URL> fileURL_;
    std::vector<uint8_t> data_;
    std::string text_;
    std::string encodingName_;
    std::string returnCode_;
    std::string returnCode2_;
    std::vector<std::shared_ptr<MhtFile>> files_;
    std::shared_ptr<MhtFile> rootFile_;
    std::string boundary_;
    std::vector<std::string> boundaryStack_;
    bool alternative_ = false;
    std::string start_;
    std::string tempRootFolder_;
};
