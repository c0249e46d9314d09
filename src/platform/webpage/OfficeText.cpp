#include "platform/webpage/OfficeText.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Thread.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::ui {

namespace {

std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Ascii::lowered(path.substr(dot + 1));
}

// Whether the job reading the document was told to stop (the page was left or replaced).
bool stopAsked() { return Thread::current()->isCancelled(); }

// How reading a document went.
enum class Outcome { Text, NoText, TooLarge, Stopped };

struct Taken {
    Outcome outcome = Outcome::NoText;
    std::string text;
};

// The parts of a document's zip, found by name in a table made once (minizip's own look-up walks
// the whole directory for every name), and inflated within one budget of bytes for the whole
// document.
class Zip {
public:
    enum class Part { Read, Missing, TooLarge, Stopped, Damaged };

    // minizip opens the file by its path itself, and would wait there for a pipe's writer.
    explicit Zip(const std::string& path)
        : zip_(FileDescriptor::opensAsFile(path) ? unzOpen64(path.c_str()) : nullptr) {
        if (!zip_) return;
        size_t seen = 0;
        std::vector<char> name(65536);
        for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
            if ((++seen % 1024) == 0 && stopAsked()) {
                stopped_ = true;
                return;
            }
            unz_file_info64 info{};
            unz64_file_pos at{};
            if (unzGetCurrentFileInfo64(zip_, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
                    UNZ_OK ||
                unzGetFilePos64(zip_, &at) != UNZ_OK)
                break;
            // The first of two entries of one name is the one read, as minizip's look-up finds it.
            parts_.emplace(std::string(name.data()), at);
        }
    }
    ~Zip() {
        if (zip_) unzClose(zip_);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    explicit operator bool() const { return zip_ != nullptr; }
    bool stopped() const { return stopped_; }
    bool has(const std::string& name) const { return parts_.count(name) != 0; }

    // The part `name`, inflated into `out` while the document's budget lasts: a part that says it
    // is larger than what is left is not inflated at all, one that turns out larger is cut off.
    Part read(const std::string& name, std::string& out) {
        out.clear();
        if (stopped_ || stopAsked()) return Part::Stopped;
        auto it = parts_.find(name);
        if (it == parts_.end()) return Part::Missing;
        unz_file_info64 info{};
        if (unzGoToFilePos64(zip_, &it->second) != UNZ_OK ||
            unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Part::Damaged;
        if (info.uncompressed_size > left_) return Part::TooLarge;
        if (unzOpenCurrentFile(zip_) != UNZ_OK) return Part::Damaged;
        out.reserve(size_t(info.uncompressed_size));
        std::vector<char> buffer(65536);
        Part part = Part::Read;
        for (;;) {
            const int n = unzReadCurrentFile(zip_, buffer.data(), unsigned(buffer.size()));
            if (n < 0) part = Part::Damaged;
            if (n <= 0) break;
            out.append(buffer.data(), size_t(n));
            if (out.size() > left_) {
                part = Part::TooLarge;
                break;
            }
            if (stopAsked()) {
                part = Part::Stopped;
                break;
            }
        }
        unzCloseCurrentFile(zip_);
        if (part != Part::Read) {
            out.clear();
            return part;
        }
        left_ -= out.size();
        return part;
    }

private:
    unzFile zip_;
    std::unordered_map<std::string, unz64_file_pos> parts_;
    uint64_t left_ = OfficeText::kMaxDocumentBytes;
    bool stopped_ = false;
};

// What a part that could not be read makes of the whole document; none when reading goes on.
std::optional<Outcome> outcomeOf(Zip::Part part) {
    switch (part) {
        case Zip::Part::TooLarge:
            return Outcome::TooLarge;
        case Zip::Part::Stopped:
            return Outcome::Stopped;
        default:
            return std::nullopt;
    }
}

// Text counted as it is made, within kMaxDocumentBytes: a workbook's shared string is made again
// for every cell that names it, so a few kilobytes of XML can make gigabytes of text. The text of
// a whole document is counted in one budget; the pieces taken from one part as they are read (a
// cell's value, the shared strings), which the part's own bytes bound, in another.
class TextBudget {
public:
    // Appends `piece` to `out` and counts it; once the text would pass the bound nothing more is
    // appended, and over() says so.
    void append(std::string& out, std::string_view piece) {
        if (over_ || piece.size() > left_) {
            over_ = true;
            return;
        }
        left_ -= piece.size();
        out += piece;
    }
    void append(std::string& out, char c) { append(out, std::string_view(&c, 1)); }
    bool over() const { return over_; }

private:
    uint64_t left_ = OfficeText::kMaxDocumentBytes;
    bool over_ = false;
};

// One XML part read node by node, never held as a tree: what it takes stays near the part's own
// bytes, however many elements they hold.
class XmlStream {
public:
    explicit XmlStream(const std::string& xml)
        : reader_(xmlReaderForMemory(xml.data(), int(std::min<size_t>(xml.size(), INT_MAX)), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    ~XmlStream() {
        if (reader_) xmlFreeTextReader(reader_);
    }
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // The next node; false at the end, at an error the part cannot be read past, or when the
    // reading job is told to stop.
    bool next() {
        if (!reader_ || stopped_) return false;
        if ((++steps_ % 4096) == 0 && stopAsked()) {
            stopped_ = true;
            return false;
        }
        return xmlTextReaderRead(reader_) == 1;
    }
    bool stopped() const { return stopped_; }
    bool isStart() const { return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT; }
    // The end of an element; an empty element (<a/>) is its own end too.
    bool isEnd() const {
        return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT ||
               (isStart() && xmlTextReaderIsEmptyElement(reader_) == 1);
    }
    bool isText() const {
        const int type = xmlTextReaderNodeType(reader_);
        return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
    }
    int depth() const { return xmlTextReaderDepth(reader_); }
    // The element's name without its prefix.
    std::string_view name() const {
        const xmlChar* n = xmlTextReaderConstLocalName(reader_);
        return n ? reinterpret_cast<const char*>(n) : "";
    }
    std::string_view value() const {
        const xmlChar* v = xmlTextReaderConstValue(reader_);
        return v ? reinterpret_cast<const char*>(v) : "";
    }
    std::string attribute(const char* name) const {
        std::unique_ptr<xmlChar, void (*)(void*)> v(
            xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name)), xmlFree);
        return v ? reinterpret_cast<const char*>(v.get()) : "";
    }

private:
    xmlTextReaderPtr reader_;
    size_t steps_ = 0;
    bool stopped_ = false;
};

// The text of every element of a name, all its text inside included, while the stream is inside
// one (a <t> of a paragraph, a <v> of a cell).
class Capture {
public:
    bool active() const { return depth_ >= 0; }
    // At the start of the element to capture.
    void begin(const XmlStream& xml) {
        if (!xml.isEnd()) depth_ = xml.depth();
    }
    // Takes the node while active: its text into `out`, counted in `budget`, and the element's end.
    void take(const XmlStream& xml, std::string& out, TextBudget& budget) {
        if (xml.isText()) budget.append(out, xml.value());
        else if (xml.isEnd() && !xml.isStart() && xml.depth() == depth_) depth_ = -1;
    }

private:
    int depth_ = -1;
};

// Word and PowerPoint: runs of <t>, paragraphs <p>, <tab/> and <br/>, appended to `out` until the
// document's text passes its bound.
void wordText(XmlStream& xml, std::string& out, TextBudget& made) {
    Capture run;
    while (!made.over() && xml.next()) {
        if (run.active()) {
            run.take(xml, out, made);
            continue;
        }
        if (xml.isStart()) {
            const std::string_view name = xml.name();
            if (name == "t") {
                run.begin(xml);
                continue;
            }
            if (name == "tab") made.append(out, '\t');
            if (name == "br" || name == "cr") made.append(out, '\n');
        }
        if (xml.isEnd() && xml.name() == "p" && !out.empty() && out.back() != '\n') made.append(out, '\n');
    }
}

// The text without the spaces and line breaks its writing left at its end.
std::string trimEnd(std::string_view s) { return std::string(Blanks::trimmedEnd(s, " \n")); }

// The spaces and line breaks its writing left at the end of the text made since `from`, removed.
void trimEndFrom(std::string& out, size_t from) {
    while (out.size() > from && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
}

// What reading a part's text came to: the reading job stopped, the text passed its bound, or none.
std::optional<Outcome> endOf(const XmlStream& xml, const TextBudget& made) {
    if (xml.stopped()) return Outcome::Stopped;
    if (made.over()) return Outcome::TooLarge;
    return std::nullopt;
}

Taken docxText(Zip& zip) {
    std::string part;
    if (auto stop = outcomeOf(zip.read("word/document.xml", part))) return {*stop, {}};
    if (part.empty()) return {};
    XmlStream xml(part);
    TextBudget made;
    std::string out;
    wordText(xml, out, made);
    if (auto stop = endOf(xml, made)) return {*stop, {}};
    trimEndFrom(out, 0);
    return {Outcome::Text, out};
}

Taken pptxText(Zip& zip) {
    std::string out, part;
    TextBudget made;
    bool any = false;
    for (int i = 1;; ++i) {
        const std::string name = "ppt/slides/slide" + std::to_string(i) + ".xml";
        if (!zip.has(name)) break;
        any = true;
        if (auto stop = outcomeOf(zip.read(name, part))) return {*stop, {}};
        if (!out.empty()) made.append(out, "\n\n");
        const size_t slide = out.size();
        XmlStream xml(part);
        wordText(xml, out, made);
        if (auto stop = endOf(xml, made)) return {*stop, {}};
        trimEndFrom(out, slide);
    }
    if (!any) return {};
    return {Outcome::Text, out};
}

// The shared strings of a workbook, one text with where each ends: a table of millions of empty
// strings takes a few bytes each, as its XML does.
struct SharedStrings {
    std::string text;
    std::vector<uint32_t> ends;
    // The string at `index`; none past the table.
    std::optional<std::string_view> at(size_t index) const {
        if (index >= ends.size()) return std::nullopt;
        const size_t from = index == 0 ? 0 : ends[index - 1];
        return std::string_view(text).substr(from, ends[index] - from);
    }
};

// The shared strings of a workbook: each <si>, its <t> runs joined.
std::optional<Outcome> sharedStrings(Zip& zip, SharedStrings& shared) {
    std::string part;
    if (auto stop = outcomeOf(zip.read("xl/sharedStrings.xml", part))) return stop;
    XmlStream xml(part);
    TextBudget read;  // the strings' text is the part's own
    int item = -1;    // the depth of the open <si>
    Capture run;
    auto endItem = [&] {
        shared.ends.push_back(uint32_t(shared.text.size()));
        item = -1;
    };
    while (xml.next()) {
        if (run.active()) {
            run.take(xml, shared.text, read);
            continue;
        }
        if (item < 0) {
            if (xml.isStart() && xml.name() == "si") {
                item = xml.depth();
                if (xml.isEnd()) endItem();
            }
            continue;
        }
        if (xml.isStart() && xml.name() == "t") run.begin(xml);
        else if (xml.isEnd() && !xml.isStart() && xml.depth() == item) endItem();
    }
    if (xml.stopped()) return Outcome::Stopped;
    // An <si> left open at the part's end is no string, as one never closed never was.
    if (item >= 0) shared.text.resize(shared.ends.empty() ? 0 : shared.ends.back());
    return std::nullopt;
}

// One sheet: its rows as lines, cells separated by tabs, shared strings looked up; appended to
// `out` until the document's text passes its bound.
void sheetText(XmlStream& xml, const SharedStrings& shared, std::string& out, TextBudget& made) {
    int row = -1, cell = -1;  // the depths of the open <row> and <c>
    std::string line, type, value;
    bool first = true, hasValue = false;
    TextBudget read;  // a cell's own value is the part's own text
    Capture capture;
    auto endCell = [&] {
        std::string_view text = value;
        if (type == "s" && hasValue) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(value.c_str(), &end, 10);
            const auto string = end && *end == '\0' ? shared.at(index) : std::nullopt;
            text = string.value_or(std::string_view());
        }
        if (!first) made.append(line, '\t');
        first = false;
        made.append(line, text);
        cell = -1;
    };
    auto endRow = [&] {
        // The row's text was counted as its cells were made.
        out += line;
        made.append(out, '\n');
        row = -1;
    };
    while (!made.over() && xml.next()) {
        if (capture.active()) {
            capture.take(xml, value, read);
            continue;
        }
        const bool start = xml.isStart();
        if (row < 0) {
            if (start && xml.name() == "row") {
                row = xml.depth();
                line.clear();
                first = true;
                if (xml.isEnd()) endRow();
            }
            continue;
        }
        if (cell < 0) {
            if (start && xml.name() == "c" && xml.depth() == row + 1) {
                cell = xml.depth();
                type = xml.attribute("t");
                value.clear();
                hasValue = false;
                if (xml.isEnd()) endCell();
            } else if (xml.isEnd() && !start && xml.depth() == row) {
                endRow();
            }
            continue;
        }
        if (start) {
            if (type == "inlineStr") {
                if (xml.name() == "t") capture.begin(xml);
            } else if (xml.name() == "v" && xml.depth() == cell + 1 && !hasValue) {
                hasValue = true;
                capture.begin(xml);
            }
        } else if (xml.isEnd() && xml.depth() == cell) {
            endCell();
        }
    }
}

// Excel: each sheet's rows as lines, cells separated by tabs; shared strings looked up.
Taken xlsxText(Zip& zip) {
    SharedStrings shared;
    if (auto stop = sharedStrings(zip, shared)) return {*stop, {}};
    std::string out, part;
    TextBudget made;
    bool any = false;
    for (int i = 1;; ++i) {
        const std::string name = "xl/worksheets/sheet" + std::to_string(i) + ".xml";
        if (!zip.has(name)) break;
        any = true;
        if (auto stop = outcomeOf(zip.read(name, part))) return {*stop, {}};
        if (!out.empty()) made.append(out, "\n\n");
        const size_t sheet = out.size();
        XmlStream xml(part);
        sheetText(xml, shared, out, made);
        if (auto stop = endOf(xml, made)) return {*stop, {}};
        trimEndFrom(out, sheet);
    }
    if (!any) return {};
    return {Outcome::Text, out};
}

// The Windows code page 1252 characters of 0x80-0x9F; the rest of the page is Latin-1.
char32_t cp1252(unsigned char c) {
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

void appendCodePoint(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool isOffice(const std::string& ext) {
    return ext == "docx" || ext == "xlsx" || ext == "pptx" || ext == "doc" || ext == "dot" || ext == "xls" ||
           ext == "ppt" || ext == "rtf";
}

std::string extensionForMime(const std::string& mime) {
    static const std::map<std::string, std::string> types = {
        {"text/rtf", "rtf"},
        {"application/rtf", "rtf"},
        {"application/msword", "doc"},
        {"application/vnd.ms-excel", "xls"},
        {"application/vnd.ms-powerpoint", "ppt"},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"}};
    auto it = types.find(mime);
    return it == types.end() ? std::string() : it->second;
}

}  // namespace

std::string OfficeText::rtfText(std::string_view rtf) {
    std::string out;
    struct Group {
        bool skip = false;
        int uc = 1;  // characters of fallback after \uN
    };
    std::vector<Group> stack{{}};
    // Groups nested deeper than kMaxGroups are counted, not kept: they share the deepest kept
    // group's state, so a file of millions of "{" takes a few kilobytes to read.
    constexpr size_t kMaxGroups = 1024;
    size_t deeper = 0;
    // Destinations whose contents are not text.
    static const char* const kSkipped[] = {
        "fonttbl",      "colortbl",  "stylesheet",        "info",    "pict",      "header",    "footer",
        "headerl",      "headerr",   "footerl",           "footerr", "object",    "themedata", "datastore",
        "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl",  "filetbl",
        "revtbl"};
    int pendingSkip = 0;  // fallback characters still to skip after \uN
    size_t i = 0;
    auto emit = [&](char32_t cp) {
        if (stack.back().skip) return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        appendCodePoint(out, cp);
    };
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            if (stack.size() < kMaxGroups) stack.push_back(stack.back());
            else ++deeper;
            ++i;
            continue;
        }
        if (c == '}') {
            if (deeper > 0) --deeper;
            else if (stack.size() > 1) stack.pop_back();
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            emit(static_cast<unsigned char>(c));
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= rtf.size()) break;
        const char s = rtf[i];
        if (s == '\\' || s == '{' || s == '}') {
            emit(static_cast<unsigned char>(s));
            ++i;
            continue;
        }
        if (s == '*') {
            stack.back().skip = true;
            ++i;
            continue;
        }
        if (s == '\'') {
            if (i + 2 < rtf.size() && std::isxdigit(static_cast<unsigned char>(rtf[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rtf[i + 2]))) {
                const unsigned char byte =
                    static_cast<unsigned char>(std::stoi(std::string(rtf.substr(i + 1, 2)), nullptr, 16));
                emit(cp1252(byte));
                i += 3;
            } else {
                ++i;  // a cut-short escape: its digits are no text
                for (int k = 0; k < 2 && i < rtf.size() && std::isxdigit(static_cast<unsigned char>(rtf[i])); ++k) ++i;
            }
            continue;
        }
        if (s == '~') {
            emit(0xA0);
            ++i;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            ++i;  // \-, \_ and the other symbols
            continue;
        }
        size_t start = i;
        while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
        const std::string word(rtf.substr(start, i - start));
        bool hasParam = false;
        long param = 0;
        size_t numStart = i;
        if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
            ++i;
            while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])) && i - numStart < 10) ++i;
            param = std::strtol(std::string(rtf.substr(numStart, i - numStart)).c_str(), nullptr, 10);
            hasParam = true;
        }
        if (i < rtf.size() && rtf[i] == ' ') ++i;
        if (std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped)) {
            stack.back().skip = true;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            emit('\n');
        } else if (word == "tab" || word == "cell") {
            emit('\t');
        } else if (word == "uc" && hasParam) {
            stack.back().uc = int(std::max(0L, param));
        } else if (word == "u" && hasParam) {
            emit(char32_t(param < 0 ? param + 65536 : param));
            pendingSkip = stack.back().uc;
        } else if (word == "emdash") {
            emit(0x2014);
        } else if (word == "endash") {
            emit(0x2013);
        } else if (word == "bullet") {
            emit(0x2022);
        } else if (word == "lquote") {
            emit(0x2018);
        } else if (word == "rquote") {
            emit(0x2019);
        } else if (word == "ldblquote") {
            emit(0x201C);
        } else if (word == "rdblquote") {
            emit(0x201D);
        }
    }
    return trimEnd(out);
}

std::optional<OfficeContent> OfficeText::extract(std::string_view data, const std::string& path,
                                                 const std::string& mimeType) {
    // Made ready once, before parsers run on several threads at a time.
    static const bool parsersReady = (xmlInitParser(), true);
    (void)parsersReady;
    std::string ext = extensionOf(path);
    if (!isOffice(ext)) ext = extensionForMime(Ascii::lowered(mimeType));
    if (ext.empty()) return std::nullopt;
    if (ext == "rtf") return OfficeContent{rtfText(data), true};
    if (ext == "docx" || ext == "xlsx" || ext == "pptx") {
        if (!path.empty()) {
            Zip zip(path);
            if (zip && !zip.stopped()) {
                const Taken taken = ext == "docx" ? docxText(zip) : ext == "xlsx" ? xlsxText(zip) : pptxText(zip);
                if (taken.outcome == Outcome::Text) return OfficeContent{taken.text, true};
                if (taken.outcome == Outcome::TooLarge) return OfficeContent{kTooLargeNotice, false};
            }
        }
    }
    return OfficeContent{kNotice, false};
}

bool OfficeText::readsFromPath(const std::string& path, const std::string& mimeType) {
    std::string ext = extensionOf(path);
    if (!isOffice(ext)) ext = extensionForMime(Ascii::lowered(mimeType));
    return ext == "docx" || ext == "xlsx" || ext == "pptx";
}

}  // namespace platform::ui
