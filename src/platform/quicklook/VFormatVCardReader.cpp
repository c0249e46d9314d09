// The contact-card reader over libvformat, which decodes the values: quoted-printable text, the
// parts of structured values (names, addresses, organizations) and base64.
//
// libvformat trusts its input: a line that starts with "." ends the process, and a quoted
// parameter holding ":" shifts the value. So every line is screened here before the library sees
// it: the file is cut into lines (folded lines joined, quoted-printable soft breaks followed) and
// into cards, and only a well-formed property line of a property this reader shows reaches the
// library, rebuilt with the parameters it needs, one line at a time. Whatever fails the screen is
// what "could not be read" names.
#include <unicode/ucnv.h>

#include <algorithm>
#include <optional>

extern "C" {
#include <vf_iface.h>
}

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Utf.h"
#include "platform/quicklook/VCardReader.h"

namespace platform::quicklook {

namespace {

// A shown property longer than this is no contact field (a picture in the wrong place).
constexpr size_t kMaxShownLine = 64 * 1024;

// A line of the file after unfolding, with the number of its first physical line.
struct Line {
    size_t number = 0;
    std::string text;
};

struct Param {
    std::string name;                 // upper case; "" for a bare 2.1 type word
    std::vector<std::string> values;  // quotes removed
};

struct Property {
    std::string name;  // upper case, group dropped
    std::vector<Param> params;
    std::string value;  // raw, still escaped or encoded
};

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A short, printable quotation of a line for a message.
std::string quote(const std::string& text) {
    std::string out = Utf::truncateUtf8(Utf::sanitizeUtf8(text), 60);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (out.size() < text.size()) out += "...";
    return "\"" + out + "\"";
}

bool isQuotedPrintable(const std::string& line) {
    const size_t colon = line.find(':');
    const std::string head = Ascii::uppered(line.substr(0, colon == std::string::npos ? line.size() : colon));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The file as logical lines: line breaks of any kind, folding (a line that starts with a blank
// goes on the one before it) and quoted-printable soft breaks (a value ending in "=" goes on).
std::vector<Line> logicalLines(std::string_view bytes) {
    std::vector<Line> out;
    size_t number = 0, at = 0;
    bool softBreak = false;
    while (at < bytes.size()) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        std::string physical(bytes.substr(at, end - at));
        ++number;
        // CRLF, LF or a lone CR ends the line.
        at = end;
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        if (at < bytes.size() && bytes[at] == '\n' && (at == end || bytes[end] == '\r')) ++at;
        if (softBreak && !out.empty()) {
            out.back().text += physical;
        } else if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !out.empty()) {
            out.back().text += physical.substr(1);
        } else if (!physical.empty()) {
            out.push_back({number, std::move(physical)});
        }
        softBreak = false;
        if (!out.empty() && !out.back().text.empty() && out.back().text.back() == '=' &&
            isQuotedPrintable(out.back().text)) {
            out.back().text.pop_back();
            softBreak = true;
        }
    }
    return out;
}

bool isMarker(const std::string& line, const char* word) {
    return Ascii::uppered(Blanks::trimmedEnd(line, Blanks::kHttpWhitespace)) == std::string(word) + ":VCARD";
}

// One content line: [group "."] name *(";" param) ":" value. None when it is not one.
std::optional<Property> parseProperty(const std::string& line) {
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return std::nullopt;
    size_t at = 0;
    auto word = [&] {
        const size_t start = at;
        while (at < line.size() && isNameChar(line[at])) ++at;
        return line.substr(start, at - start);
    };
    Property p;
    p.name = word();
    if (at < line.size() && line[at] == '.') {  // the group, which has a name of its own
        if (p.name.empty()) return std::nullopt;
        ++at;
        p.name = word();
    }
    if (p.name.empty()) return std::nullopt;
    p.name = Ascii::uppered(p.name);
    while (at < line.size() && line[at] == ';') {
        ++at;
        Param param;
        param.name = Ascii::uppered(word());
        if (param.name.empty()) return std::nullopt;
        if (at < line.size() && line[at] == '=') {
            ++at;
            while (true) {
                std::string value;
                if (at < line.size() && line[at] == '"') {
                    const size_t close = line.find('"', at + 1);
                    if (close == std::string::npos) return std::nullopt;
                    value = line.substr(at + 1, close - at - 1);
                    at = close + 1;
                } else {
                    const size_t start = at;
                    while (at < line.size() && line[at] != ';' && line[at] != ':' && line[at] != ',' && line[at] != '"')
                        ++at;
                    value = line.substr(start, at - start);
                }
                param.values.push_back(value);
                if (at < line.size() && line[at] == ',') {
                    ++at;
                    continue;
                }
                break;
            }
        } else {
            // A bare word: a 2.1 type ("TEL;HOME;VOICE"), or the 2.1 encoding and charset words.
            param.values.push_back(param.name);
            param.name.clear();
        }
        p.params.push_back(std::move(param));
    }
    if (at >= line.size() || line[at] != ':') return std::nullopt;
    p.value = line.substr(at + 1);
    return p;
}

// What each shown property is called; the others are read and not shown.
const char* labelOf(const std::string& name) {
    static const std::pair<const char*, const char*> kLabels[] = {
        {"TEL", "phone"},       {"EMAIL", "e-mail"}, {"ADR", "address"},       {"ORG", "organization"},
        {"TITLE", "job title"}, {"ROLE", "role"},    {"BDAY", "birthday"},     {"ANNIVERSARY", "anniversary"},
        {"URL", "web page"},    {"NOTE", "note"},    {"NICKNAME", "nickname"}, {"IMPP", "instant message"},
    };
    for (auto [n, label] : kLabels)
        if (name == n) return label;
    return nullptr;
}

bool isShown(const std::string& name) { return name == "FN" || name == "N" || labelOf(name) != nullptr; }

std::vector<std::string> typesOf(const Property& p) {
    std::vector<std::string> types;
    for (const auto& param : p.params) {
        if (!param.name.empty() && param.name != "TYPE") continue;
        for (const auto& v : param.values) {
            // A 4.0 list may sit in one quoted value: TYPE="voice,home".
            size_t start = 0;
            while (start <= v.size()) {
                size_t comma = v.find(',', start);
                if (comma == std::string::npos) comma = v.size();
                std::string t = Ascii::lowered(v.substr(start, comma - start));
                const bool technical = t.empty() || t == "pref" || t == "internet" || t == "x400" ||
                                       t == "quoted-printable" || t == "base64" || t == "8bit" || t == "7bit" ||
                                       t.starts_with("charset") || t.starts_with("encoding");
                if (!technical && std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
                start = comma + 1;
            }
        }
    }
    return types;
}

std::string paramValue(const Property& p, const char* name) {
    for (const auto& param : p.params)
        if (param.name == name && !param.values.empty()) return param.values.front();
    return {};
}

// The line the library gets: the name and only the parameters that decide how it decodes the
// value, each in a plain form it cannot misread.
std::string libraryLine(const Property& p) {
    std::string out = p.name;
    for (const auto& param : p.params) {
        const bool encoding =
            param.name == "ENCODING" || (param.name.empty() && !param.values.empty() &&
                                         (Ascii::uppered(param.values.front()) == "QUOTED-PRINTABLE" ||
                                          Ascii::uppered(param.values.front()) == "BASE64"));
        if (!encoding || param.values.empty()) continue;
        std::string v = Ascii::uppered(param.values.front());
        if (v == "B") v = "BASE64";
        if (v != "QUOTED-PRINTABLE" && v != "BASE64") continue;
        out += ";ENCODING=" + v;
    }
    return out + ":" + p.value;
}

// The value's parts as libvformat decodes them; none when it does not take the line.
std::optional<std::vector<std::string>> decodeParts(const Property& p) {
    // The library keeps its search position in one global: one caller at a time.
    static Mutex libraryMutex;
    MutexLock lock(libraryMutex);
    std::string text = "BEGIN:VCARD\r\n" + libraryLine(p) + "\r\nEND:VCARD\r\n";
    VF_OBJECT_T* object = nullptr;
    VF_PARSER_T* parser = nullptr;
    if (!vf_parse_init(&parser, &object)) return std::nullopt;
    bool ok = vf_parse_text(parser, text.data(), static_cast<int>(text.size()));
    ok = vf_parse_end(parser) && ok;
    std::optional<std::vector<std::string>> parts;
    VF_PROP_T* prop = nullptr;
    if (ok && object && vf_get_property(&prop, object, VFGP_FIND, nullptr, p.name.c_str(), nullptr)) {
        void* value = nullptr;
        uint32_t size = 0;
        vf_encoding_t encoding = VF_ENC_UNKNOWN;
        if (vf_get_prop_value(prop, &value, &size, &encoding)) {
            parts.emplace();
            if (encoding == VF_ENC_7BIT || encoding == VF_ENC_QUOTEDPRINTABLE) {
                for (uint32_t i = 0; i < size; ++i) {
                    const char* s = vf_get_prop_value_string(prop, i);
                    parts->push_back(s ? s : "");
                }
            } else if ((encoding == VF_ENC_8BIT || encoding == VF_ENC_BASE64) && value) {
                parts->push_back(std::string(static_cast<const char*>(value), size));
            } else {
                parts.reset();
            }
        }
    }
    if (object) vf_delete_object(object, TRUE);
    return parts;
}

std::string toUtf8(const std::string& bytes, const std::string& charset) {
    std::string from = Ascii::lowered(charset);
    if (from.empty() || from == "utf-8" || from == "utf8") {
        if (Utf::isValidUtf8(bytes)) return bytes;
        from = "windows-1252";  // old cards without a charset are mostly Western
    }
    UErrorCode status = U_ZERO_ERROR;
    std::string out(bytes.size() * 4 + 4, '\0');
    const int32_t n = ucnv_convert("UTF-8", from.c_str(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                   static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return Utf::sanitizeUtf8(bytes);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Parts split at ";" that was escaped ("O\;Brien") belong together again.
std::vector<std::string> rejoinEscaped(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    bool glue = false;
    for (const auto& part : parts) {
        if (glue) out.back() += ";" + part;
        else out.push_back(part);
        size_t slashes = 0;
        for (auto it = out.back().rbegin(); it != out.back().rend() && *it == '\\'; ++it) ++slashes;
        glue = slashes % 2 == 1;
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char next = s[++i];
        if (next == 'n' || next == 'N') out += '\n';
        else if (next == ',' || next == ';' || next == '\\' || next == ':') out += next;
        else (out += '\\') += next;
    }
    return out;
}

// A value's text without the blanks at its ends: a decoded value may end in a line break of
// either kind ("\\n", quoted-printable "=0D=0A").
std::string trimmed(std::string_view s) { return std::string(Blanks::trimmed(s, Blanks::kAscii)); }

std::string joinNonEmpty(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const auto& p : parts) {
        const std::string t = trimmed(p);
        if (t.empty()) continue;
        if (!out.empty()) out += separator;
        out += t;
    }
    return out;
}

class VFormatVCardReader : public VCardReader {
public:
    VCardFile read(std::string_view bytes) const override {
        VCardFile file;
        if (bytes.size() > kMaxBytes) {
            file.unread.push_back("Only the first " + std::to_string(kMaxBytes / (1024 * 1024)) +
                                  " MB of the file were read.");
            bytes = bytes.substr(0, kMaxBytes);
        }
        std::optional<VCard> card;
        std::string fn, nameFromN;
        auto finish = [&] {
            card->name = !fn.empty() ? fn : nameFromN;
            file.cards.push_back(std::move(*card));
            card.reset();
            fn.clear();
            nameFromN.clear();
        };
        bool outsideNoted = false;
        for (const auto& line : logicalLines(bytes)) {
            if (isMarker(line.text, "BEGIN")) {
                if (card) {
                    card->unread.push_back("The card ends before its END:VCARD line.");
                    finish();
                }
                card.emplace();
                continue;
            }
            if (!card) {
                // Blank text between cards is no loss; anything else is named once per run.
                if (!outsideNoted && !trimmed(line.text).empty())
                    file.unread.push_back("Line " + std::to_string(line.number) +
                                          " lies outside any card: " + quote(line.text));
                outsideNoted = true;
                continue;
            }
            outsideNoted = false;
            if (isMarker(line.text, "END")) {
                finish();
                continue;
            }
            readLine(line, *card, fn, nameFromN);
        }
        if (card) {
            card->unread.push_back("The card ends before its END:VCARD line.");
            finish();
        }
        return file;
    }

private:
    static void readLine(const Line& line, VCard& card, std::string& fn, std::string& nameFromN) {
        auto unreadable = [&] {
            card.unread.push_back("Line " + std::to_string(line.number) + " could not be read: " + quote(line.text));
        };
        auto property = parseProperty(line.text);
        if (!property) return unreadable();
        if (!isShown(property->name)) return;  // read, and not for the preview (a picture, a key, an X- field)
        if (line.text.size() > kMaxShownLine) return unreadable();
        auto decoded = decodeParts(*property);
        if (!decoded) return unreadable();
        const std::string charset = paramValue(*property, "CHARSET");
        std::vector<std::string> parts;
        for (const auto& p : rejoinEscaped(*decoded)) parts.push_back(unescape(toUtf8(p, charset)));
        const std::string& name = property->name;
        auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
        std::string value;
        if (name == "N") {
            // family; given; additional; prefixes; suffixes, read in the order of speech.
            if (nameFromN.empty()) nameFromN = joinNonEmpty({part(3), part(1), part(2), part(0), part(4)}, " ");
            return;
        }
        if (name == "ADR") value = joinNonEmpty(parts, ", ");
        else if (name == "ORG") value = joinNonEmpty(parts, ", ");
        else value = trimmed(joinNonEmpty(parts, ";"));
        if (name == "FN") {
            if (fn.empty()) fn = value;
            return;
        }
        if (name == "TEL" && Ascii::lowered(value.substr(0, 4)) == "tel:") value.erase(0, 4);
        if (value.empty()) return;
        std::string label = labelOf(name);
        const auto types = typesOf(*property);
        if (!types.empty()) {
            label += " (";
            for (size_t i = 0; i < types.size(); ++i) label += (i ? ", " : "") + types[i];
            label += ")";
        }
        card.fields.push_back({std::move(label), std::move(value)});
    }
};

}  // namespace

std::unique_ptr<VCardReader> VCardReader::create() { return std::make_unique<VFormatVCardReader>(); }

}  // namespace platform::quicklook
