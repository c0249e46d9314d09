/*
 * Turns a saved web page archive into a folder of plain files and returns the path of the page to
 * open. The text is cut recursively at its multipart boundaries into leaf parts, whose headers
 * give the type, name, address and transfer encoding. The bodies are then decoded, the parts are
 * placed, links between them are rewritten to relative paths, and the files are written out. These
 * steps depend on their order: decoding needs the headers, link search needs the decoded text and
 * its scanned elements, and relative links need the final places. The boundary and its stack, the
 * start id, the alternative flag and the chosen root page are shared by the recursive calls while
 * the text is being cut.
 */
#include "viewers/engine/MhtFormatParser.h"

#include <algorithm>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "browser/engine/FindTextInString.h"
#include "editor/highlight/CodeElement.h"
#include "editor/markup/HtmlFormatParser.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"
#include "viewers/engine/MhtLocation.h"

namespace {
constexpr const char* kLogClass = "MhtFormatParser";

// A header line's parts lose the ASCII blanks at their ends.
std::string trimmed(std::string_view s) { return std::string(platform::Blanks::trimmed(s, platform::Blanks::kAscii)); }

// Returns at least one piece, even for empty input, and keeps empty pieces: "a::b" at ':' gives
// "a", "" and "b". splitHeader relies on this when it takes the front piece without a check.
std::vector<std::string> splitAt(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

// Copies the stretches between matches in one pass, so a match formed by joining two stretches is
// left alone. The empty check is needed because an empty pattern matches at every position and the
// loop would not advance.
void removeAll(std::string& text, const std::string& what) {
    if (what.empty()) return;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, start)) {
        out.append(text, start, at - start);
        start = at + what.size();
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// One "<" and one ">" off each end, each only when the text is longer than one character.
std::string withoutAngleBrackets(std::string value) {
    if (value.size() > 1 && value.front() == '<') value.erase(0, 1);
    if (value.size() > 1 && value.back() == '>') value.pop_back();
    return value;
}

// Swaps what follows the last dot, or appends when there is no dot or the name starts with its
// last dot: "a.tar.gz" becomes "a.tar.html", ".page" becomes ".page.html".
std::string replaceExtension(const std::string& name, const std::string& extension) {
    const size_t dot = name.rfind('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    return stem + "." + extension;
}

// Agrees with replaceExtension on what counts as an extension: "A.HTM" gives "htm", while "page"
// and ".css" give "".
std::string lowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return platform::Ascii::lowered(name.substr(dot + 1));
}

std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::shared_ptr<MhtFormatParser> MhtFormatParser::instanceWithFileURL(const platform::URL& fileURL) {
    auto p = std::make_shared<MhtFormatParser>();
    p->fileURL_ = fileURL;
    return p;
}

std::shared_ptr<MhtFormatParser> MhtFormatParser::instanceWithData(std::vector<uint8_t> data) {
    auto p = std::make_shared<MhtFormatParser>();
    p->data_ = std::move(data);
    return p;
}

std::string MhtFormatParser::mhtTempDirectory() { return FileUtil::getUITempDirectory() + "/Mht"; }

// The folder name is chosen once per parser, so repeated calls give the same path, but the folder
// is created again if it has gone. An error in creating it is not reported here; it shows later,
// when saveToFile cannot write a part.
const std::string& MhtFormatParser::tempRootFolder() {
    if (tempRootFolder_.empty()) tempRootFolder_ = mhtTempDirectory() + "/" + StringUtil::stringWithUUID();
    std::error_code ec;
    std::filesystem::create_directories(tempRootFolder_, ec);
    return tempRootFolder_;
}

// Asks the thread that is running the call, so parser() has to run on the thread that would be
// cancelled.
bool MhtFormatParser::isCancelled() const { return platform::Thread::current()->isCancelled(); }

// Gives the full path of the root page, or "" on cancellation, unreadable or empty input, no
// usable part, or a failed write. Since parts are saved one after another, some files may already
// be on disk when "" is returned.
std::string MhtFormatParser::parser() {
    std::string encoding;
    std::optional<std::string> text;
    if (fileURL_) {
        if (auto path = fileURL_->filePath()) text = DetectorCharacter::detectorWithFilePath(*path, encoding);
    } else {
        text = DetectorCharacter::detectorWithData(data_, encoding);
        // The raw bytes are released as soon as the text exists, so a parser made from data has
        // nothing left for a second run.
        data_.clear();
    }
    if (isCancelled() || !text || text->empty()) return "";
    text_ = std::move(*text);
    // Kept for decodeQuotedPrintable, which has to turn the decoded text back into the bytes it
    // had in the file.
    encodingName_ = encoding;
    if (!findReturnCode(text_)) return "";

    files_.clear();
    rootFile_.reset();
    boundary_.clear();
    boundaryStack_.clear();
    parserText(text_);
    // parserText works on views into this string, so it can be released only after the whole
    // recursion is over; by then the parts hold their own copies.
    text_.clear();
    text_.shrink_to_fit();
    if (files_.empty()) return "";
    // No part was declared as text/html, so the first part stands in as the root.
    if (!rootFile_) rootFile_ = files_.front();

    // May remove the root itself, which is why the root is looked up again below.
    deleteEmptyFile();
    if (isCancelled() || files_.empty()) return "";
    if (std::find(files_.begin(), files_.end(), rootFile_) == files_.end()) {
        // The chosen page had no body: show the first page left, else the first part.
        auto page = std::find_if(files_.begin(), files_.end(), [](const auto& f) { return f->isHtmlFormat(); });
        rootFile_ = page != files_.end() ? *page : files_.front();
    }
    // Has to be set before placeFiles, because computeFolderPath leaves the root in this folder
    // and places the other parts with the root at hand.
    rootFile_->setFolderPath("/");

    decodeContent();
    if (isCancelled()) return "";
    const std::string folder = tempRootFolder();
    // Every part gets its text and its highlighter before any is placed, since collectLinks
    // searches the pages' scanned elements.
    for (const auto& f : files_) {
        if (isCancelled()) return "";
        f->setBasePath(folder);
        f->loadFormatParser();
    }
    if (isCancelled()) return "";
    placeFiles();
    for (const auto& f : files_) {
        if (isCancelled()) return "";
        // What stands at a place that could not be written is not this page's (a link put there,
        // say): nothing is shown rather than that.
        if (!f->saveToFile()) {
            PZ_LOG_WARN(kLogClass, __func__, "a part could not be written: nothing is shown");
            return "";
        }
    }
    return rootFile_->fullPath();
}

// The first line end found is taken as the one used throughout: "\r\n", a lone "\r" or "\n".
// Doubled, it is the empty line that ends a header block. Text without any line end has no header
// to read and gives false.
bool MhtFormatParser::findReturnCode(std::string_view text) {
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) return false;
    if (text[at] == '\r') returnCode_ = (at + 1 < text.size() && text[at + 1] == '\n') ? "\r\n" : "\r";
    else returnCode_ = "\n";
    returnCode2_ = returnCode_ + returnCode_;
    return true;
}

// Handles one header block with its body, and calls itself for the parts of a multipart body. Text
// without an empty line is ignored. The views point into the caller's text, which must stay alive
// and unchanged during the call.
void MhtFormatParser::parserText(std::string_view text, int depth) {
    const size_t separator = text.find(returnCode2_);
    if (separator == std::string_view::npos) return;
    const std::string_view header = text.substr(0, separator + returnCode2_.size());
    const std::string_view body = text.substr(separator + returnCode2_.size());
    // parseHeader returns an object for both a leaf and a multipart level, but adds just the leaf
    // to files_, so growth of the list tells them apart.
    const size_t filesBefore = files_.size();
    auto part = parseHeader(splitHeader(header));
    if (!part) return;

    if (files_.size() > filesBefore) {  // a leaf, added by parseHeader
        std::string content(body);
        // Soft line breaks are joined before decoding: "ab=\r\nc" becomes "abc". For base64 the
        // line ends carry no data and are dropped.
        if (part->encoding() == MhtFile::kEncodingQuotedPrintable) removeAll(content, "=" + returnCode_);
        else if (part->encoding() == MhtFile::kEncodingBase64) removeAll(content, returnCode_);
        // A part with the generic binary type is treated as a page when its body starts like
        // markup and contains "<html". "=EF=BB=BF<" is a UTF-8 byte order mark in quoted-printable
        // form, followed by "<". The root was already considered in parseHeader, so such a part
        // can become the root only through the fallbacks in parser().
        if (part->filetype() == "application/octet-stream" && content.size() > 1 &&
            (content[0] == '<' || content[1] == '<' || content.starts_with("=EF=BB=BF<")) &&
            platform::Ascii::lowered(body).find("<html") != std::string::npos) {
            part->setFiletype("text/html");
            const std::string ext = lowerExtension(part->fileName());
            if (ext != "html" && ext != "htm") part->setFileName(replaceExtension(part->fileName(), "html"));
        }
        part->setContent(std::move(content));
        return;
    }

    // A multipart level: parseHeader made its boundary the current one.
    if (platform::Ascii::lowered(part->filetype()) == "multipart/alternative") alternative_ = true;
    if (depth < kMaxNesting) {
        // The line end is part of the delimiter, so the closing "--b--" is not taken for the start
        // of another part. With boundary "b" and "\r\n", the body
        // "--b\r\nP1\r\n--b\r\nP2\r\n--b--" matches at 0 and 9. The first part is the 4 units from
        // 5, and the last runs from 14 up to the closing delimiter at 18. Text before the first
        // delimiter is skipped.
        const std::string delimiter = "--" + boundary_ + returnCode_;
        const std::string closing = "--" + boundary_ + "--";
        size_t partStart = std::string_view::npos;  // after the previous delimiter; none before the first
        size_t from = 0;
        while (true) {
            const size_t at = body.find(delimiter, from);
            if (at == std::string_view::npos) {
                if (partStart != std::string_view::npos) {
                    // The last part ends at the closing delimiter, or at the end of the text when
                    // the closing delimiter is missing.
                    const size_t close = body.find(closing, partStart);
                    const std::string_view last = body.substr(
                        partStart, close == std::string_view::npos ? std::string_view::npos : close - partStart);
                    if (!last.empty()) parserText(last, depth + 1);
                }
                break;
            }
            if (partStart != std::string_view::npos && at > partStart)
                parserText(body.substr(partStart, at - partStart), depth + 1);
            partStart = at + delimiter.size();
            from = partStart;
        }
    } else {
        PZ_LOG_WARN(kLogClass, __func__, "multipart nested deeper than {} levels dropped", kMaxNesting);
    }
    // Cleared at the end of the level, so that an alternative without a page does not make a
    // later, unrelated page the root.
    alternative_ = false;
    // Undoes what parseHeader did for this level, also when its parts were dropped for depth. With
    // "outer" on the stack and "inner" current, "outer" becomes current again and the enclosing
    // level goes on; at the outermost level the boundary is emptied.
    if (boundaryStack_.empty()) {
        boundary_.clear();
    } else {
        boundary_ = boundaryStack_.back();
        boundaryStack_.pop_back();
    }
}

// Maps lower-cased header names to their decoded values. When a name occurs twice, the later value
// replaces the earlier one.
std::map<std::string, std::string> MhtFormatParser::splitHeader(std::string_view header) const {
    std::map<std::string, std::string> out;
    std::string lastName;
    // Lines end in "\n", or in "\r" alone in files written with old Mac line ends.
    std::string lines(header);
    // "\r\n" becomes two line ends and so yields an extra empty line, which the loop below skips.
    std::replace(lines.begin(), lines.end(), '\r', '\n');
    for (const auto& rawLine : splitAt(lines, '\n')) {
        const auto pieces = splitAt(trimmed(rawLine), ':');
        const std::string first = trimmed(pieces.front());
        if (first.empty()) continue;
        if (pieces.size() == 1) {
            // A line without a colon continues the header before it. It is appended without a
            // blank, which still parses because parameters are separated by ";":
            // "multipart/related;" and "boundary=b" join to "multipart/related;boundary=b".
            if (!lastName.empty()) out[lastName] += decodeEW(first);
            continue;
        }
        std::string value = pieces[1];
        for (size_t i = 2; i < pieces.size(); ++i) value += ":" + pieces[i];
        lastName = platform::Ascii::lowered(first);
        out[lastName] = decodeEW(trimmed(value));
    }
    return out;
}

// Reads one header block and updates the shared state. A multipart type makes its boundary current
// and returns an object that is not in files_; another type becomes a leaf appended to files_.
// Null means a multipart level, or a block without a usable type, that names no boundary and so
// cannot be cut.
std::shared_ptr<MhtFile> MhtFormatParser::parseHeader(const std::map<std::string, std::string>& header) {
    auto file = MhtFile::instance();
    auto get = [&](const char* name) -> std::string {
        auto it = header.find(name);
        return it == header.end() ? std::string() : it->second;
    };
    const auto type = header.find("content-type");
    // A block without a content type is read as a page.
    const auto params = parseValue(type == header.end() ? std::string("text/html") : type->second, true);
    auto param = [&](const char* name) -> std::string {
        auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    };
    file->setFiletype(param("_"));
    if (params.contains("charset")) file->setCharset(param("charset"));
    const std::string newBoundary = param("boundary");
    if (params.contains("start")) start_ = withoutAngleBrackets(param("start"));

    if (platform::Ascii::lowered(file->filetype()).starts_with("multipart/") || file->filetype().empty()) {
        if (newBoundary.empty()) return nullptr;
        // The enclosing boundary is saved for parserText to restore. At the outermost level there
        // is none, and nothing is pushed.
        if (!boundary_.empty()) boundaryStack_.push_back(boundary_);
        boundary_ = newBoundary;
        return file;
    }

    if (const auto disposition = header.find("content-disposition"); disposition != header.end()) {
        if (platform::Ascii::lowered(disposition->second) != "inline") {
            const auto dp = parseValue(disposition->second, false);
            if (auto it = dp.find("filename"); it != dp.end()) file->setDisposition(it->second);
        }
    }
    std::string location = get("content-location");
    // Gives a page without an address a name to be saved under.
    if (location.empty() && file->filetype() == "text/html") location = "link.html";
    file->setLocation(location);
    const std::string contentId = withoutAngleBrackets(get("content-id"));
    // The prefix is stored with the id because pages refer to such parts as "cid:id", and
    // findLocation compares whole attribute values.
    if (header.contains("content-id")) file->setCid("cid:" + contentId);
    const std::string transfer = platform::Ascii::lowered(get("content-transfer-encoding"));
    file->setEncoding(transfer == "quoted-printable" ? MhtFile::kEncodingQuotedPrintable
                      : transfer == "base64"         ? MhtFile::kEncodingBase64
                      : transfer == "7bit"           ? MhtFile::kEncoding7Bit
                                                     : MhtFile::kEncodingOther);

    // The first page becomes the root, but a later one replaces it when it is the first page met
    // inside a multipart/alternative level, or when its id is the one given by the "start"
    // parameter. Clearing the flag keeps further pages of the same alternative from taking over.
    if (file->filetype() == "text/html" &&
        (!rootFile_ || alternative_ || (!contentId.empty() && contentId == start_))) {
        rootFile_ = file;
        alternative_ = false;
    }

    std::string name;
    if (platform::URL::URLWithString(location)) {
        name = MhtLocation::parse(location).lastPathComponent();
    } else {
        std::string path = location;
        if (platform::Ascii::lowered(path.substr(0, 7)) == "file://") path.erase(0, 7);
        while (!path.empty() && path.back() == '/') path.pop_back();
        const size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    const bool page = file->isHtmlFormat();
    if (name.empty()) name = page ? "Untitle.html" : "Untitle";
    const std::string ext = lowerExtension(name);
    // The saved name must carry an extension that fits the type, since a server script's name says
    // nothing about its output: a page from "view.php" is saved as "view.html", a style sheet from
    // "css.php" as "css.css".
    if (page && ext != "html" && ext != "htm") name = replaceExtension(name, "html");
    else if (file->isCssFormat() && ext != "css") name = replaceExtension(name, "css");
    file->setFileName(name);
    files_.push_back(file);
    return file;
}

// Cuts a header value at blanks and ";" into parameters with lower-cased names, the bare value
// going under "_". 'text/html; charset="utf-8"' gives "_" = "text/html" and "charset" = "utf-8".
// With mimeType set, a bare token counts only if it contains "/"; without it a word such as
// "attachment" is accepted too.
std::map<std::string, std::string> MhtFormatParser::parseValue(const std::string& value, bool mimeType) const {
    std::map<std::string, std::string> raw;
    size_t i = 0;
    while (i < value.size()) {
        const size_t b = value.find_first_not_of(" \t;", i);
        if (b == std::string::npos) break;
        size_t e = value.find_first_of(" \t;", b);
        if (e == std::string::npos) e = value.size();
        const std::string token = value.substr(b, e - b);
        i = e;
        // Splits at the first "=", so a boundary that contains "=" itself stays whole.
        const size_t eq = token.find('=');
        if (eq != std::string::npos) {
            std::string v = token.substr(eq + 1);
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
                v = v.substr(1, v.size() - 2);
            raw[platform::Ascii::lowered(token.substr(0, eq))] = v;
        } else if (token.find('/') != std::string::npos || !mimeType) {
            raw["_"] = token;
        }
    }

    // RFC 2231: "name*" is one encoded value; "name*0", "name*1*", ... are pieces of one value.
    std::map<std::string, std::string> out = raw;
    // Walks the raw map while changing the copy, so erasing and adding names does not disturb the
    // iteration.
    for (const auto& [name, v] : raw) {
        const size_t star = name.find('*');
        if (star == std::string::npos || star == 0) continue;
        const std::string base = name.substr(0, star);
        const std::string suffix = name.substr(star);
        if (suffix == "*") {
            out.erase(name);
            out[base] = decodeRFC2231(v).value_or("");
        } else if (suffix == "*0" || suffix == "*0*") {
            std::string bytes, charset;
            bool encoded = false;
            // Collects the pieces in number order until one is missing. "filename*0*=utf-8''a%20"
            // and "filename*1=b" give the charset "utf-8" and the bytes "a b" under "filename".
            // The bytes are joined before the charset is applied, so a character split between two
            // pieces still decodes.
            for (size_t n = 0; n <= raw.size(); ++n) {
                const std::string asWritten = base + "*" + std::to_string(n);
                if (auto it = raw.find(asWritten); it != raw.end()) {
                    bytes += it->second;
                    out.erase(asWritten);
                    continue;
                }
                auto it = raw.find(asWritten + "*");
                if (it == raw.end()) break;
                std::string piece = it->second;
                // The charset and language prefix stands in piece 0 alone; quotes in later pieces
                // are ordinary text.
                if (n == 0) {
                    const size_t q1 = piece.find('\'');
                    const size_t q2 = q1 == std::string::npos ? q1 : piece.find('\'', q1 + 1);
                    if (q2 != std::string::npos) {
                        charset = piece.substr(0, q1);
                        piece = piece.substr(q2 + 1);
                    }
                }
                const auto decoded = unescape(piece);
                bytes.append(decoded.begin(), decoded.end());
                encoded = true;
                out.erase(it->first);
            }
            if (encoded && !charset.empty()) {
                bool ok = false;
                std::string text = charsetText(bytesOf(bytes), charset, &ok);
                out[base] = ok ? text : std::string();
            } else {
                out[base] = platform::Utf::sanitizeUtf8(bytes);
            }
        }
    }
    return out;
}

// Returns "" with ok false when the charset is unknown or the bytes do not decode in it. The flag
// lets a caller tell this from a text that is really empty.
std::string MhtFormatParser::charsetText(const std::vector<uint8_t>& bytes, const std::string& charset,
                                         bool* ok) const {
    *ok = false;
    if (!EncodingUtil::isKnownCharset(charset)) return "";
    auto text = EncodingUtil::decode(bytes, EncodingUtil::convertStringToNSStringEncoding(charset));
    if (!text) return "";
    *ok = true;
    return *text;
}

// Decodes a value that starts with an encoded word; text without that form is returned unchanged.
// "=?utf-8?Q?a_b?=" has its separators at 7 and 9 and its end at 13, giving charset "utf-8", form
// "q" and data "a_b", which reads "a b".
std::string MhtFormatParser::decodeEW(const std::string& text) const {
    if (!text.starts_with("=?")) return text;
    const size_t q1 = text.find('?', 2);
    if (q1 == std::string::npos) return text;
    const size_t q2 = text.find('?', q1 + 1);
    if (q2 == std::string::npos) return text;
    // The search starts after the third "?", so data beginning with "=", as in "?Q?=41?=", is not
    // mistaken for the end mark.
    const size_t end = text.find("?=", q2 + 1);
    if (end == std::string::npos) return text;
    const std::string charset = text.substr(2, q1 - 2);
    const std::string form = platform::Ascii::lowered(text.substr(q1 + 1, q2 - q1 - 1));
    std::string encoded = text.substr(q2 + 1, end - q2 - 1);
    std::vector<uint8_t> bytes;
    if (form == "q") {
        // Underscores stand for blanks and must be replaced before decoding: "a=5Fb_c" gives "a_b
        // c", with the escaped underscore kept.
        std::replace(encoded.begin(), encoded.end(), '_', ' ');
        bytes = decodeQuotedPrintable(encoded);
    } else if (form == "b") {
        bytes = atob(encoded);
    } else {
        bytes = bytesOf(encoded);
    }
    bool ok = false;
    return charsetText(bytes, charset, &ok);
}

// Splits charset'language'data: "utf-8'en'a%20b" has its quotes at 5 and 8 and gives "a b". A
// value without a charset or the second quote is returned as written. Nothing is returned when the
// charset cannot decode the bytes.
std::optional<std::string> MhtFormatParser::decodeRFC2231(const std::string& text) const {
    const size_t q1 = text.find('\'');
    if (q1 == std::string::npos || q1 == 0) return text;
    const size_t q2 = text.find('\'', q1 + 1);
    if (q2 == std::string::npos) return text;
    bool ok = false;
    std::string out = charsetText(unescape(text.substr(q2 + 1)), text.substr(0, q1), &ok);
    if (!ok) return std::nullopt;
    return out;
}

// Gives bytes, not text, because the charset is applied afterwards by charsetText.
std::vector<uint8_t> MhtFormatParser::unescape(const std::string& text) {
    return bytesOf(platform::PercentCoding::decodeLenient(text));
}

// Turns "=XX" into one byte, so "=41" becomes 0x41; an "=" not followed by two hex digits is kept
// as it stands.
std::vector<uint8_t> MhtFormatParser::decodeQuotedPrintable(const std::string& text) const {
    std::string bytes = text;
    const uint64_t encoding = EncodingUtil::convertStringToNSStringEncoding(encodingName_);
    // The file's text was converted when it was read. Characters standing unescaped in the body
    // are turned back into the file's charset, so that they match the bytes given by the "=XX"
    // escapes. If that conversion fails, the bytes stay as they are.
    if (!isAscii(text) && encoding != EncodingUtil::kUTF8Encoding) {
        if (auto inCharset = EncodingUtil::encode(text, encoding)) bytes.assign(inCharset->begin(), inCharset->end());
    }
    std::vector<uint8_t> out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '=' && i + 2 < bytes.size() && platform::PercentCoding::isHexDigit(bytes[i + 1]) &&
            platform::PercentCoding::isHexDigit(bytes[i + 2])) {
            out.push_back(static_cast<uint8_t>(platform::PercentCoding::hexValue(bytes[i + 1]) * 16 +
                                               platform::PercentCoding::hexValue(bytes[i + 2])));
            i += 2;
        } else {
            out.push_back(static_cast<uint8_t>(bytes[i]));
        }
    }
    return out;
}

std::vector<uint8_t> MhtFormatParser::atob(const std::string& text) { return platform::Base64::decodeLenient(text); }

void MhtFormatParser::deleteEmptyFile() {
    std::erase_if(files_, [](const auto& f) { return f->content().empty(); });
}

// Fills binContent from the encoded body. For quoted-printable and base64 the header's charset is
// kept, as loadFormatParser still needs it to read the bytes.
void MhtFormatParser::decodeContent() {
    for (const auto& f : files_) {
        if (isCancelled()) return;
        switch (f->encoding()) {
            case MhtFile::kEncodingQuotedPrintable:
                f->setBinContent(decodeQuotedPrintable(f->content()));
                break;
            case MhtFile::kEncodingBase64:
                f->setBinContent(atob(f->content()));
                break;
            default:
                // Such a body was already converted along with the whole file, so the charset
                // named in its header no longer describes these bytes.
                f->setCharset("UTF-8");
                f->setBinContent(bytesOf(f->content()));
                break;
        }
    }
}

// The root goes first so that it claims its place before another part with the same name; a page
// as root is always called index.html. Links are gathered only after the loop has placed every
// part, since a link depends on both its ends.
void MhtFormatParser::placeFiles() {
    if (auto it = std::find(files_.begin(), files_.end(), rootFile_); it != files_.begin() && it != files_.end()) {
        files_.erase(it);
        files_.insert(files_.begin(), rootFile_);
    }
    if (rootFile_->isHtmlFormat()) rootFile_->setFileName("index.html");
    std::set<std::string> used;
    for (const auto& f : files_) f->computeFolderPath(*rootFile_, used);
    FindObjects rewrites;
    collectLinks(rewrites);
    orderedFindObjects(rewrites);
    replaceFileFindObjects(rewrites);
}

// Only gathers the rewrites; the texts stay unchanged, so ranges found by separate searches all
// refer to the same text.
void MhtFormatParser::collectLinks(FindObjects& rewrites) const {
    std::vector<std::shared_ptr<MhtFile>> pages, others, sheets, pictures;
    for (const auto& f : files_) {
        if (f->isHtmlFormat()) {
            pages.push_back(f);
            continue;
        }
        others.push_back(f);
        if (f->isCssFormat()) sheets.push_back(f);
        else if (f->isImageFormat()) pictures.push_back(f);
    }
    // A page's <base> would send every rewritten relative link back to the web.
    for (const auto& page : pages) {
        auto html = std::dynamic_pointer_cast<HtmlFormatParser>(page->formatParser());
        if (!html) continue;
        if (auto base = html->findFirstElementByName(u"base")) addFindObjects({base->fullRange()}, page, u"", rewrites);
    }
    // Style sheets have no scanned elements here, so a picture's address is searched for as plain
    // text. The link is relative to the sheet's own folder, not to the page's. An empty address is
    // skipped, as it names nothing to find.
    for (const auto& sheet : sheets) {
        const std::string text = platform::Utf::toUtf8Lenient(sheet->binContentString());
        for (const auto& picture : pictures) {
            if (picture->location().empty()) continue;
            auto options = FindTextOptions::instanceWithString(picture->location());
            auto ranges = FindTextInString::findText(text, *options, nullptr, [] { return false; });
            if (!ranges || ranges->empty()) continue;
            addFindObjects(
                *ranges, sheet,
                platform::Utf::toUtf16Lenient(MhtFile::relativeLink(picture->placeInOutput(), sheet->folderPath())),
                rewrites);
        }
    }
    auto link = [&](const std::shared_ptr<MhtFile>& from, const std::shared_ptr<MhtFile>& to) {
        auto ranges = findLocation(*to, *from);
        if (ranges.empty()) return;
        addFindObjects(ranges, from,
                       platform::Utf::toUtf16Lenient(MhtFile::relativeLink(to->placeInOutput(), from->folderPath())),
                       rewrites);
    };
    // Among pages, links are rewritten from an earlier page to a later one: three pages give 1 to
    // 2, 0 to 2 and 0 to 1. Links from pages to other parts follow for every pair.
    for (size_t j = pages.size(); j-- > 1;)
        for (size_t l = j; l-- > 0;) link(pages[l], pages[j]);
    for (size_t l = pages.size(); l-- > 0;)
        for (size_t j = others.size(); j-- > 0;) link(pages[l], others[j]);
}

std::vector<platform::Range> MhtFormatParser::findLocation(const MhtFile& file, const MhtFile& item) const {
    std::vector<platform::Range> ranges;
    for (const char16_t* attribute : {u"href", u"src"}) {
        // A page may name a part by its Content-ID or by the address it was saved from.
        for (const std::string* name : {&file.cid(), &file.location()}) {
            if (name->empty()) continue;
            auto found = item.findAttriNameAndValue(attribute, platform::Utf::toUtf16Lenient(*name));
            ranges.insert(ranges.end(), found.begin(), found.end());
        }
    }
    return ranges;
}

void MhtFormatParser::addFindObjects(const std::vector<platform::Range>& ranges, const std::shared_ptr<MhtFile>& file,
                                     const std::u16string& replaceString, FindObjects& findRangeObjects) {
    auto& list = findRangeObjects[file];
    for (const auto& r : ranges) list.push_back(MhtFindObject::instanceWithRangeObject(r, replaceString, file));
}

// Last range first, so that replacing one does not shift those still to come: after a change at
// 40, the range at 10 is still right. The sort is stable, so of two rewrites with the same start
// the one gathered first is applied.
void MhtFormatParser::orderedFindObjects(FindObjects& findRangeObjects) {
    for (auto& [file, list] : findRangeObjects)
        std::stable_sort(list.begin(), list.end(), [](const MhtFindObject& a, const MhtFindObject& b) {
            return a.range.location > b.range.location;
        });
}

void MhtFormatParser::replaceFileFindObjects(FindObjects& findRangeObjects) {
    for (auto& [file, list] : findRangeObjects) {
        std::u16string text = file->binContentString();
        // Start of the text already replaced. If 10 to 15 is listed twice, the first rewrite
        // lowers the limit to 10 and the second, ending at 15, is skipped instead of cutting into
        // the new link.
        uint64_t limit = text.size();
        for (const auto& object : list) {
            // Ranges come last-first; one that reaches into text already replaced is stale.
            if (!object.range.found() || object.range.end() > limit) continue;
            text.replace(object.range.location, object.range.length, object.replaceObject);
            limit = object.range.location;
        }
        file->setBinContentString(std::move(text));
    }
}
