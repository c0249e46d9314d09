#include "platform/webpage/OfficeText.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/FileDescriptor.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace platform::ui {

namespace {

// A zip part larger than this is not read (a document's text never comes near it).
constexpr uint64_t kMaxPartBytes = 64ull << 20;

std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Ascii::lowered(path.substr(dot + 1));
}

class Zip {
public:
    // minizip opens the file by its path itself, and would wait there for a pipe's writer.
    explicit Zip(const std::string& path)
        : zip_(FileDescriptor::opensAsFile(path) ? unzOpen64(path.c_str()) : nullptr) {}
    ~Zip() {
        if (zip_) unzClose(zip_);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    explicit operator bool() const { return zip_ != nullptr; }

    std::optional<std::string> read(const std::string& name) {
        if (unzLocateFile(zip_, name.c_str(), 0) != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
        if (info.uncompressed_size > kMaxPartBytes) return std::nullopt;
        if (unzOpenCurrentFile(zip_) != UNZ_OK) return std::nullopt;
        std::string out;
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(zip_, buf, sizeof buf)) > 0) {
            out.append(buf, size_t(n));
            if (out.size() > kMaxPartBytes) break;
        }
        unzCloseCurrentFile(zip_);
        if (n < 0 || out.size() > kMaxPartBytes) return std::nullopt;
        return out;
    }

private:
    unzFile zip_;
};

using XmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

XmlDoc parseXml(const std::string& xml) {
    return XmlDoc(xmlReadMemory(xml.data(), int(std::min<size_t>(xml.size(), INT_MAX)), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  xmlFreeDoc);
}

std::string local(const xmlNode* n) { return n->name ? reinterpret_cast<const char*>(n->name) : ""; }

std::string content(const xmlNode* n) {
    std::unique_ptr<xmlChar, void (*)(void*)> c(xmlNodeGetContent(n), xmlFree);
    return c ? reinterpret_cast<const char*>(c.get()) : "";
}

// Word and PowerPoint: runs of <t>, paragraphs <p>, <tab/> and <br/>.
void wordText(const xmlNode* node, std::string& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = local(node);
        if (name == "t") {
            out += content(node);
            continue;
        }
        if (name == "tab") out += '\t';
        if (name == "br" || name == "cr") out += '\n';
        wordText(node->children, out);
        if (name == "p" && !out.empty() && out.back() != '\n') out += '\n';
    }
}

// The text without the spaces and line breaks its writing left at its end.
std::string trimEnd(std::string_view s) { return std::string(Blanks::trimmedEnd(s, " \n")); }

std::optional<std::string> docxText(Zip& zip) {
    auto part = zip.read("word/document.xml");
    if (!part) return std::nullopt;
    XmlDoc doc = parseXml(*part);
    if (!doc) return std::nullopt;
    std::string out;
    wordText(xmlDocGetRootElement(doc.get()), out);
    return trimEnd(out);
}

std::optional<std::string> pptxText(Zip& zip) {
    std::string out;
    bool any = false;
    for (int i = 1;; ++i) {
        auto part = zip.read("ppt/slides/slide" + std::to_string(i) + ".xml");
        if (!part) break;
        any = true;
        XmlDoc doc = parseXml(*part);
        if (!doc) continue;
        std::string slide;
        wordText(xmlDocGetRootElement(doc.get()), slide);
        slide = trimEnd(slide);
        if (!out.empty()) out += "\n\n";
        out += slide;
    }
    if (!any) return std::nullopt;
    return out;
}

void collect(const xmlNode* node, const char* name, std::vector<const xmlNode*>& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (local(node) == name) out.push_back(node);
        else collect(node->children, name, out);
    }
}

const xmlNode* child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && local(c) == name) return c;
    return nullptr;
}

std::string attr(const xmlNode* node, const char* name) {
    std::unique_ptr<xmlChar, void (*)(void*)> v(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)), xmlFree);
    return v ? reinterpret_cast<const char*>(v.get()) : "";
}

// Excel: each sheet's rows as lines, cells separated by tabs; shared strings looked up.
std::optional<std::string> xlsxText(Zip& zip) {
    std::vector<std::string> shared;
    if (auto part = zip.read("xl/sharedStrings.xml")) {
        if (XmlDoc doc = parseXml(*part)) {
            std::vector<const xmlNode*> items;
            collect(xmlDocGetRootElement(doc.get()), "si", items);
            for (const xmlNode* si : items) {
                std::vector<const xmlNode*> runs;
                collect(si->children, "t", runs);
                std::string s;
                for (const xmlNode* t : runs) s += content(t);
                shared.push_back(s);
            }
        }
    }
    std::string out;
    bool any = false;
    for (int i = 1;; ++i) {
        auto part = zip.read("xl/worksheets/sheet" + std::to_string(i) + ".xml");
        if (!part) break;
        any = true;
        XmlDoc doc = parseXml(*part);
        if (!doc) continue;
        std::vector<const xmlNode*> rows;
        collect(xmlDocGetRootElement(doc.get()), "row", rows);
        if (!out.empty()) out += "\n\n";
        std::string sheet;
        for (const xmlNode* row : rows) {
            std::string line;
            bool first = true;
            for (const xmlNode* c = row->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE || local(c) != "c") continue;
                std::string value;
                const std::string type = attr(c, "t");
                if (type == "inlineStr") {
                    std::vector<const xmlNode*> runs;
                    collect(c->children, "t", runs);
                    for (const xmlNode* t : runs) value += content(t);
                } else if (const xmlNode* v = child(c, "v")) {
                    value = content(v);
                    if (type == "s") {
                        char* end = nullptr;
                        const unsigned long index = std::strtoul(value.c_str(), &end, 10);
                        value = end && *end == '\0' && index < shared.size() ? shared[index] : "";
                    }
                }
                if (!first) line += '\t';
                first = false;
                line += value;
            }
            sheet += line;
            sheet += '\n';
        }
        out += trimEnd(sheet);
    }
    if (!any) return std::nullopt;
    return out;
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
            stack.push_back(stack.back());
            ++i;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1) stack.pop_back();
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
    std::string ext = extensionOf(path);
    if (!isOffice(ext)) ext = extensionForMime(Ascii::lowered(mimeType));
    if (ext.empty()) return std::nullopt;
    if (ext == "rtf") return OfficeContent{rtfText(data), true};
    if (ext == "docx" || ext == "xlsx" || ext == "pptx") {
        if (!path.empty()) {
            Zip zip(path);
            if (zip) {
                auto text = ext == "docx" ? docxText(zip) : ext == "xlsx" ? xlsxText(zip) : pptxText(zip);
                if (text) return OfficeContent{*text, true};
            }
        }
    }
    return OfficeContent{kNotice, false};
}

}  // namespace platform::ui
