/*
 * Makes URLs out of loose text, judges whether a URL is well formed, translates between file
 * extensions and MIME types, and derives file names from URLs. Escaping comes before parsing in
 * isValidURLString, while the network queries try the raw text first and then two ways of escaping
 * it. The lookup maps are built from the fixed tables on first use and stay unchanged, so calls
 * may share them. File names are cut from unescaped text and fall back to one fixed name; both
 * network queries go through one helper that waits for the response.
 */
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Ascii.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/URLSession.h"

namespace {
constexpr const char* kLogClass = "URLUtil";

// What stringPercentEscape keeps: every character that may stand in a URL, and "%".
constexpr auto kKeptInURL = platform::PercentCoding::kURL.with("%");

// Takes unsigned char because std::isalnum is undefined for the negative values that bytes of
// UTF-8 text can have as plain char. "%" is accepted because isValidURLString escapes first, so a
// non-ASCII host arrives here as a row of percent escapes.
bool isHostChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '%'; }

// "//[userinfo@]host[:port]" followed by nothing or "/", "?", "#".
bool validAuthority(const std::string& rest) {
    if (rest.compare(0, 2, "//") != 0) return false;
    size_t end = rest.find_first_of("/?#", 2);
    std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    // The last "@" ends the user information, so an earlier "@" inside a password is not taken for
    // the start of the host.
    size_t at = authority.rfind('@');
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    std::string host = hostPort, port;
    // Brackets hold an IPv6 address, whose own colons would otherwise be read as the start of a
    // port, so this case must come before the plain search for ":". In "[::1]:8080" close is 4 and
    // the port is "8080".
    if (!hostPort.empty() && hostPort[0] == '[') {
        size_t close = hostPort.find(']');
        if (close == std::string::npos || close == 1) return false;
        for (size_t i = 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(hostPort[i])) && hostPort[i] != ':' && hostPort[i] != '.')
                return false;
        std::string after = hostPort.substr(close + 1);
        if (!after.empty() && after[0] != ':') return false;
        port = after.empty() ? "" : after.substr(1);
        host = "[]";
    } else {
        // The first colon splits host from port, so an IPv6 address without brackets fails:
        // "fe80::1" leaves ":1" as the port, which is not all digits, and "::1" leaves an empty
        // host.
        size_t colon = hostPort.find(':');
        if (colon != std::string::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty() || host.front() == '.' || host.front() == '-') return false;
        for (unsigned char c : host)
            if (!isHostChar(c)) return false;
    }
    // Five digits are enough for the highest port, 65535. A URL without a port leaves the text
    // empty, which passes here and in the digit loop.
    if (port.size() > 5) return false;
    for (unsigned char c : port)
        if (!std::isdigit(c)) return false;
    return true;
}

// The classic table of types, in its order. Where it listed one extension twice, the standard
// type is kept; a few common formats carry today's registered type.
const std::pair<const char*, const char*> kClassicTypes[] = {
    {"tif", "image/tiff"},
    {"001", "application/x-001"},
    {"301", "application/x-301"},
    {"323", "text/h323"},
    {"906", "application/x-906"},
    {"907", "drawing/907"},
    {"a11", "application/x-a11"},
    {"acp", "audio/x-mei-aac"},
    {"ai", "application/postscript"},
    {"aif", "audio/aiff"},
    {"aifc", "audio/aiff"},
    {"aiff", "audio/aiff"},
    {"anv", "application/x-anv"},
    {"asa", "text/asa"},
    {"asf", "video/x-ms-asf"},
    {"asp", "text/asp"},
    {"asx", "video/x-ms-asf"},
    {"au", "audio/basic"},
    {"avi", "video/x-msvideo"},
    {"awf", "application/vnd.adobe.workflow"},
    {"biz", "text/xml"},
    {"bmp", "image/bmp"},
    {"bot", "application/x-bot"},
    {"c4t", "application/x-c4t"},
    {"c90", "application/x-c90"},
    {"cal", "application/x-cals"},
    {"cat", "application/vnd.ms-pki.seccat"},
    {"cdf", "application/x-netcdf"},
    {"cdr", "application/x-cdr"},
    {"cel", "application/x-cel"},
    {"cer", "application/x-x509-ca-cert"},
    {"cg4", "application/x-g4"},
    {"cgm", "application/x-cgm"},
    {"cit", "application/x-cit"},
    {"class", "java/*"},
    {"cml", "text/xml"},
    {"cmp", "application/x-cmp"},
    {"cmx", "application/x-cmx"},
    {"cot", "application/x-cot"},
    {"crl", "application/pkix-crl"},
    {"crt", "application/x-x509-ca-cert"},
    {"csi", "application/x-csi"},
    {"css", "text/css"},
    {"cut", "application/x-cut"},
    {"dbf", "application/x-dbf"},
    {"dbm", "application/x-dbm"},
    {"dbx", "application/x-dbx"},
    {"dcd", "text/xml"},
    {"dcx", "application/x-dcx"},
    {"der", "application/x-x509-ca-cert"},
    {"dgn", "application/x-dgn"},
    {"dib", "application/x-dib"},
    {"dll", "application/x-msdownload"},
    {"doc", "application/msword"},
    {"dot", "application/msword"},
    {"drw", "application/x-drw"},
    {"dtd", "text/xml"},
    {"dwf", "model/vnd.dwf"},
    {"dwg", "application/x-dwg"},
    {"dxb", "application/x-dxb"},
    {"dxf", "application/x-dxf"},
    {"edn", "application/vnd.adobe.edn"},
    {"emf", "application/x-emf"},
    {"eml", "message/rfc822"},
    {"ent", "text/xml"},
    {"epi", "application/x-epi"},
    {"eps", "application/postscript"},
    {"etd", "application/x-ebx"},
    {"exe", "application/x-msdownload"},
    {"fax", "image/fax"},
    {"fdf", "application/vnd.fdf"},
    {"fif", "application/fractals"},
    {"fo", "text/xml"},
    {"frm", "application/x-frm"},
    {"g4", "application/x-g4"},
    {"gbr", "application/x-gbr"},
    {"gif", "image/gif"},
    {"gl2", "application/x-gl2"},
    {"gp4", "application/x-gp4"},
    {"hgl", "application/x-hgl"},
    {"hmr", "application/x-hmr"},
    {"hpg", "application/x-hpgl"},
    {"hpl", "application/x-hpl"},
    {"hqx", "application/mac-binhex40"},
    {"hrf", "application/x-hrf"},
    {"hta", "application/hta"},
    {"htc", "text/x-component"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"htt", "text/webviewhtml"},
    {"htx", "text/html"},
    {"icb", "application/x-icb"},
    {"ico", "image/vnd.microsoft.icon"},
    {"iff", "application/x-iff"},
    {"ig4", "application/x-g4"},
    {"igs", "application/x-igs"},
    {"iii", "application/x-iphone"},
    {"img", "application/x-img"},
    {"ins", "application/x-internet-signup"},
    {"isp", "application/x-internet-signup"},
    {"IVF", "video/x-ivf"},
    {"java", "java/*"},
    {"jfif", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"jsp", "text/html"},
    {"la1", "audio/x-liquid-file"},
    {"lar", "application/x-laplayer-reg"},
    {"latex", "application/x-latex"},
    {"lavs", "audio/x-liquid-secure"},
    {"lbm", "application/x-lbm"},
    {"lmsff", "audio/x-la-lms"},
    {"ls", "application/x-javascript"},
    {"ltr", "application/x-ltr"},
    {"m1v", "video/x-mpeg"},
    {"m2v", "video/x-mpeg"},
    {"m3u", "audio/x-mpegurl"},
    {"m4e", "video/mpeg4"},
    {"mac", "application/x-mac"},
    {"man", "application/x-troff-man"},
    {"math", "text/xml"},
    {"mdb", "application/msaccess"},
    {"mfp", "application/x-shockwave-flash"},
    {"mht", "message/rfc822"},
    {"mhtml", "message/rfc822"},
    {"mi", "application/x-mi"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"mil", "application/x-mil"},
    {"mml", "text/xml"},
    {"mnd", "audio/x-musicnet-download"},
    {"mns", "audio/x-musicnet-stream"},
    {"mocha", "application/x-javascript"},
    {"movie", "video/x-sgi-movie"},
    {"mp1", "audio/mpeg"},
    {"mp2", "audio/mpeg"},
    {"mp2v", "video/mpeg"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpa", "video/x-mpg"},
    {"mpd", "application/vnd.ms-project"},
    {"mpe", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpga", "audio/rn-mpeg"},
    {"mpp", "application/vnd.ms-project"},
    {"mps", "video/x-mpeg"},
    {"mpt", "application/vnd.ms-project"},
    {"mpv", "video/mpg"},
    {"mpv2", "video/mpeg"},
    {"mpw", "application/vnd.ms-project"},
    {"mpx", "application/vnd.ms-project"},
    {"mtx", "text/xml"},
    {"mxp", "application/x-mmxp"},
    {"net", "image/pnetvue"},
    {"nrf", "application/x-nrf"},
    {"nws", "message/rfc822"},
    {"odc", "text/x-ms-odc"},
    {"out", "application/x-out"},
    {"p10", "application/pkcs10"},
    {"p12", "application/x-pkcs12"},
    {"p7b", "application/x-pkcs7-certificates"},
    {"p7c", "application/pkcs7-mime"},
    {"p7m", "application/pkcs7-mime"},
    {"p7r", "application/x-pkcs7-certreqresp"},
    {"p7s", "application/pkcs7-signature"},
    {"pc5", "application/x-pc5"},
    {"pci", "application/x-pci"},
    {"pcl", "application/x-pcl"},
    {"pcx", "application/x-pcx"},
    {"pdf", "application/pdf"},
    {"pdx", "application/vnd.adobe.pdx"},
    {"pfx", "application/x-pkcs12"},
    {"pgl", "application/x-pgl"},
    {"pic", "application/x-pic"},
    {"pko", "application/vnd.ms-pki.pko"},
    {"pl", "application/x-perl"},
    {"plg", "text/html"},
    {"pls", "audio/scpls"},
    {"plt", "application/x-plt"},
    {"png", "image/png"},
    {"pot", "application/vnd.ms-powerpoint"},
    {"ppa", "application/vnd.ms-powerpoint"},
    {"ppm", "application/x-ppm"},
    {"pps", "application/vnd.ms-powerpoint"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pr", "application/x-pr"},
    {"prf", "application/pics-rules"},
    {"prn", "application/x-prn"},
    {"prt", "application/x-prt"},
    {"ps", "application/postscript"},
    {"ptn", "application/x-ptn"},
    {"pwz", "application/vnd.ms-powerpoint"},
    {"r3t", "text/vnd.rn-realtext3d"},
    {"ra", "audio/vnd.rn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"ras", "application/x-ras"},
    {"rat", "application/rat-file"},
    {"rdf", "text/xml"},
    {"rec", "application/vnd.rn-recording"},
    {"red", "application/x-red"},
    {"rgb", "application/x-rgb"},
    {"rjs", "application/vnd.rn-realsystem-rjs"},
    {"rjt", "application/vnd.rn-realsystem-rjt"},
    {"rlc", "application/x-rlc"},
    {"rle", "application/x-rle"},
    {"rm", "application/vnd.rn-realmedia"},
    {"rmf", "application/vnd.adobe.rmf"},
    {"rmi", "audio/midi"},
    {"rmj", "application/vnd.rn-realsystem-rmj"},
    {"rmm", "audio/x-pn-realaudio"},
    {"rmp", "application/vnd.rn-rn_music_package"},
    {"rms", "application/vnd.rn-realmedia-secure"},
    {"rmvb", "application/vnd.rn-realmedia-vbr"},
    {"rmx", "application/vnd.rn-realsystem-rmx"},
    {"rnx", "application/vnd.rn-realplayer"},
    {"rp", "image/vnd.rn-realpix"},
    {"rpm", "audio/x-pn-realaudio-plugin"},
    {"rsml", "application/vnd.rn-rsml"},
    {"rt", "text/vnd.rn-realtext"},
    {"rtf", "application/rtf"},
    {"rv", "video/vnd.rn-realvideo"},
    {"sam", "application/x-sam"},
    {"sat", "application/x-sat"},
    {"sdp", "application/sdp"},
    {"sdw", "application/x-sdw"},
    {"sit", "application/x-stuffit"},
    {"slb", "application/x-slb"},
    {"sld", "application/x-sld"},
    {"slk", "drawing/x-slk"},
    {"smi", "application/smil"},
    {"smil", "application/smil"},
    {"smk", "application/x-smk"},
    {"snd", "audio/basic"},
    {"sol", "text/plain"},
    {"sor", "text/plain"},
    {"spc", "application/x-pkcs7-certificates"},
    {"spl", "application/futuresplash"},
    {"spp", "text/xml"},
    {"ssm", "application/streamingmedia"},
    {"sst", "application/vnd.ms-pki.certstore"},
    {"stl", "application/vnd.ms-pki.stl"},
    {"stm", "text/html"},
    {"sty", "application/x-sty"},
    {"svg", "text/xml"},
    {"swf", "application/x-shockwave-flash"},
    {"tdf", "application/x-tdf"},
    {"tg4", "application/x-tg4"},
    {"tga", "application/x-tga"},
    {"tiff", "image/tiff"},
    {"tld", "text/xml"},
    {"top", "drawing/x-top"},
    {"torrent", "application/x-bittorrent"},
    {"tsd", "text/xml"},
    {"txt", "text/plain"},
    {"uin", "application/x-icq"},
    {"uls", "text/iuls"},
    {"vcf", "text/vcard"},
    {"vda", "application/x-vda"},
    {"vdx", "application/vnd.visio"},
    {"vml", "text/xml"},
    {"vpg", "application/x-vpeg005"},
    {"vsd", "application/vnd.visio"},
    {"vss", "application/vnd.visio"},
    {"vst", "application/vnd.visio"},
    {"vsw", "application/vnd.visio"},
    {"vsx", "application/vnd.visio"},
    {"vtx", "application/vnd.visio"},
    {"vxml", "text/xml"},
    {"wav", "audio/wav"},
    {"wax", "audio/x-ms-wax"},
    {"wb1", "application/x-wb1"},
    {"wb2", "application/x-wb2"},
    {"wb3", "application/x-wb3"},
    {"wbmp", "image/vnd.wap.wbmp"},
    {"wiz", "application/msword"},
    {"wk3", "application/x-wk3"},
    {"wk4", "application/x-wk4"},
    {"wkq", "application/x-wkq"},
    {"wks", "application/x-wks"},
    {"wm", "video/x-ms-wm"},
    {"wma", "audio/x-ms-wma"},
    {"wmd", "application/x-ms-wmd"},
    {"wmf", "application/x-wmf"},
    {"wml", "text/vnd.wap.wml"},
    {"wmv", "video/x-ms-wmv"},
    {"wmx", "video/x-ms-wmx"},
    {"wmz", "application/x-ms-wmz"},
    {"wp6", "application/x-wp6"},
    {"wpd", "application/x-wpd"},
    {"wpg", "application/x-wpg"},
    {"wpl", "application/vnd.ms-wpl"},
    {"wq1", "application/x-wq1"},
    {"wr1", "application/x-wr1"},
    {"wri", "application/x-wri"},
    {"wrk", "application/x-wrk"},
    {"ws", "application/x-ws"},
    {"ws2", "application/x-ws"},
    {"wsc", "text/scriptlet"},
    {"wsdl", "text/xml"},
    {"wvx", "video/x-ms-wvx"},
    {"xdp", "application/vnd.adobe.xdp"},
    {"xdr", "text/xml"},
    {"xfd", "application/vnd.adobe.xfd"},
    {"xfdf", "application/vnd.adobe.xfdf"},
    {"xhtml", "text/html"},
    {"xls", "application/vnd.ms-excel"},
    {"xlw", "application/x-xlw"},
    {"xml", "text/xml"},
    {"xpl", "audio/scpls"},
    {"xq", "text/xml"},
    {"xql", "text/xml"},
    {"xquery", "text/xml"},
    {"xsd", "text/xml"},
    {"xsl", "text/xml"},
    {"xslt", "text/xml"},
    {"xwd", "application/x-xwd"},
    {"x_b", "application/x-x_b"},
    {"sis", "application/vnd.symbian.install"},
    {"sisx", "application/vnd.symbian.install"},
    {"x_t", "application/x-x_t"},
    {"ipa", "application/vnd.iphone"},
    {"apk", "application/vnd.android.package-archive"},
    {"xap", "application/x-silverlight-app"},
};

// Formats this system opens or shares that the classic table predates.
const std::pair<const char*, const char*> kNewerTypes[] = {
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"webp", "image/webp"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"pub", "application/x-mspublisher"},
    {"csv", "text/csv"},
    {"json", "application/json"},
    {"epub", "application/epub+zip"},
    {"md", "text/markdown"},
    {"markdown", "text/markdown"},
    {"log", "text/plain"},
    {"lrc", "text/plain"},
    {"zip", "application/zip"},
    {"cbz", "application/vnd.comicbook+zip"},
    {"jar", "application/java-archive"},
    {"rar", "application/vnd.rar"},
    {"cbr", "application/vnd.comicbook-rar"},
    {"7z", "application/x-7z-compressed"},
    {"gz", "application/gzip"},
    {"tgz", "application/gzip"},
    {"gzip", "application/gzip"},
    {"tar", "application/x-tar"},
    {"bz", "application/x-bzip"},
    {"bz2", "application/x-bzip2"},
    {"tbz", "application/x-bzip2"},
    {"tbz2", "application/x-bzip2"},
    {"dmg", "application/x-apple-diskimage"},
    {"mov", "video/quicktime"},
    {"m4v", "video/x-m4v"},
    {"3gp", "video/3gpp"},
    {"3g2", "video/3gpp2"},
    {"mkv", "video/x-matroska"},
    {"flv", "video/x-flv"},
    {"webm", "video/webm"},
    {"m4a", "audio/mp4"},
    {"m4r", "audio/mp4"},
    {"aac", "audio/aac"},
    {"caf", "audio/x-caf"},
    {"flac", "audio/flac"},
    {"ogg", "audio/ogg"},
};

}  // namespace

// Keeping "%" means that escapes already in the text are not escaped again: "a b%20c" becomes
// "a%20b%20c". A lone "%" is kept too; encodeString is the one that escapes it.
std::string URLUtil::stringPercentEscape(const std::string& text) {
    return platform::PercentCoding::encode(text, kKeptInURL);
}

// The escapes stand for the bytes of the text in the given encoding, not for its UTF-8 bytes, so
// the receiver has to expect that encoding.
std::string URLUtil::stringPercentEscape(const std::string& text, const std::string& encoding) {
    return platform::PercentCoding::encodeInCharset(text, encoding, kKeptInURL).value_or(text);
}

// Uses the URL set without adding "%" and tells the encoder to spare complete escapes, so "50%
// of%20it" becomes "50%25%20of%20it".
std::string URLUtil::encodeString(const std::string& text) {
    return platform::PercentCoding::encode(text, platform::PercentCoding::kURL, /*keepEscapes=*/true);
}

std::optional<platform::URL> URLUtil::urlWithStringPercentEscape(const std::string& text) {
    // The attempts run from the least change to the most: text that already parses is used
    // untouched, so its escapes keep their meaning, and "%" is itself escaped only when keeping it
    // has failed.
    if (auto url = platform::URL::URLWithString(text)) return url;
    if (auto url = platform::URL::URLWithString(stringPercentEscape(text))) return url;
    return platform::URL::URLWithString(encodeString(text));
}

// Because of the escaping, text with spaces can count as valid, so true does not mean that the raw
// text parses as it stands. urlWithStringPercentEscape makes a URL from such text.
bool URLUtil::isValidURLString(const std::string& text) {
    if (text.empty()) return false;
    return isValidURL(platform::URL::URLWithString(stringPercentEscape(text)));
}

// Judges the form only; no host is looked up and no file is opened. A scheme that is not handled
// below gives false even though the URL parsed.
bool URLUtil::isValidURL(const std::optional<platform::URL>& url) {
    if (!url) return false;
    const std::string scheme = url->scheme();
    if (scheme.empty()) return false;
    const std::string& text = url->absoluteString();
    const std::string rest = text.substr(scheme.size() + 1);
    if (scheme == "http" || scheme == "https" || scheme == "ftp") return validAuthority(rest);
    if (scheme == "file") {
        // file:///path or file://localhost/path: an absolute path on this machine.
        if (rest.compare(0, 3, "///") == 0) return true;
        // The prefix "//localhost/" is 12 characters long, and lowering lets "//LocalHost/" match
        // as well. A file URL with another host is refused, and so is "file:/path".
        return platform::Ascii::lowered(rest).compare(0, 12, "//localhost/") == 0;
    }
    if (scheme == "mailto") {
        // A "?" starts the header fields, which may contain "@" or "/" themselves, so they are cut
        // off before the address is checked. Without a "?" the whole rest is kept.
        std::string address = rest.substr(0, rest.find('?'));
        size_t at = address.find('@');
        return at != std::string::npos && at > 0 && at + 1 < address.size() && address.find('/') == std::string::npos;
    }
    return false;
}

// The local static is initialised once even when threads make the first call together, and the
// returned reference stays valid after the call. Lookups in this map are case-sensitive and cover
// the classic table alone, so "ivf" and "docx" are missing here although mimeTypeForExtension
// finds both.
const std::map<std::string, std::string>& URLUtil::extensionsWithContentType() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (auto [ext, type] : kClassicTypes) t.emplace(ext, type);
        return t;
    }();
    return table;
}

// Many extensions share a type, so this is no exact inverse: "jpg" leads to "image/jpeg", which
// leads back to "jfif", the first row with that type. Reordering kClassicTypes changes such
// answers.
const std::map<std::string, std::string>& URLUtil::contentTypeWithExtensions() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (auto [ext, type] : kClassicTypes) t.emplace(type, ext);  // the first extension stays
        return t;
    }();
    return table;
}

// Joins both tables in a map of its own with lower-case keys, so "JPG" finds "jpg" and "ivf" finds
// the "IVF" row. The extension is given without its dot; ".jpg" and an empty text give none.
std::optional<std::string> URLUtil::mimeTypeForExtension(const std::string& extension) {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (auto [ext, type] : kClassicTypes) t.emplace(platform::Ascii::lowered(ext), type);
        // Runs second because emplace does not overwrite, which gives the classic type precedence.
        // These keys are not lowered, so a new row in kNewerTypes must be written in lower case or
        // no lookup will find it.
        for (auto [ext, type] : kNewerTypes) t.emplace(ext, type);
        return t;
    }();
    auto it = table.find(platform::Ascii::lowered(extension));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> URLUtil::mimeTypeOfFile(const std::string& path) {
    // Both tests come before the lookup so that none means there is no readable file, while an
    // unknown extension still yields a type. The content is not read.
    if (!platform::FileStatus::leadsToFile(path) || ::access(path.c_str(), R_OK) != 0) return std::nullopt;
    return mimeTypeForExtension(PathText::fileExtension(path)).value_or("application/octet-stream");
}

// ---- The file name a URL names ----

namespace {

// The last component of the URL's path, percent-unescaped; none when the path has no "/" or the
// component is empty. The query and fragment go first, and unescaping comes before the cut, so
// that an escaped "/" cannot smuggle a folder into the name.
std::optional<std::string> lastUrlComponent(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string decoded = StringUtil::decodeString(path);
    if (decoded.empty()) decoded = path;  // not UTF-8 once unescaped: keep the escapes
    // A backslash separates as well. After unescaping, "a%2Fb.txt" reads "a/b.txt" and yields
    // "b.txt". Both separators are ASCII, so this byte search cannot hit the inside of a UTF-8
    // sequence.
    size_t slash = decoded.find_last_of("/\\");
    if (slash == std::string::npos) return std::nullopt;
    std::string name = decoded.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace

// Callers return this without passing it through isSafeName, so a changed value must still be able
// to stand as a file name.
std::string URLUtil::unTitleName() { return "Untitle"; }

std::string URLUtil::getUrlFileName(const std::string& url) {
    auto name = lastUrlComponent(url);
    // The presence of a name is tested first because *name must not be read without one.
    // isSafeName sees the unescaped text, so characters that were hidden in escapes are judged
    // too.
    return name && platform::SafePath::isSafeName(*name) ? *name : unTitleName();
}

std::string URLUtil::getUrlFileNameNoExtension(const std::string& url) {
    auto name = lastUrlComponent(url);
    if (!name) return unTitleName();
    // Removing the extension and trimming come before the length limit, so characters that are
    // dropped anyway do not use up any of the 50.
    std::string base = NSStringCategory::trimWhiteAndIllegal(PathText::fileNameNoExtension(*name));
    // The limit counts UTF-16 units, so a character outside the basic plane takes two. If the cut
    // would split such a pair, the result has 49 units.
    if (StringUtil::utf16Length(base) > 50) base = StringUtil::substringToIndex(base, 50);
    // Tested on the final text, since the steps above may have changed or emptied it.
    return platform::SafePath::isSafeName(base) ? base : unTitleName();
}

// ---- Asking the network ----

namespace {
// Each call starts a load of its own, so asking for the type and then for the header fields loads
// twice. Text that cannot be made into a URL gives none without any request.
std::optional<platform::URLResponse> responseFor(const std::string& url) {
    auto target = URLUtil::urlWithStringPercentEscape(url);
    if (!target) return std::nullopt;
    std::optional<platform::URLResponse> result;
    // The handler writes into result by reference, which works only because the load ends before
    // this function returns; with an asynchronous load it would write to a variable that is gone.
    // The other two arguments are ignored, so a failure shows only as a missing response.
    platform::URLSession::shared().loadSynchronously(
        *target,
        [&result](auto, std::optional<platform::URLResponse> response, auto) { result = std::move(response); });
    return result;
}
}  // namespace

std::optional<std::string> URLUtil::getUrlMimeType(const std::string& url) {
    auto response = responseFor(url);
    if (!response) return std::nullopt;
    for (const auto& [name, value] : response->headerFields) PZ_LOG(kLogClass, __func__, "{}: {}", name, value);
    // This type comes from the response and not from the tables above, so it can differ from what
    // mimeTypeForExtension gives for the same name.
    return response->mimeType;
}

std::optional<std::map<std::string, std::string>> URLUtil::getUrlAllHeaderFields(const std::string& url) {
    auto response = responseFor(url);
    // None means that no response came; a response without header fields gives an empty map
    // instead.
    if (!response) return std::nullopt;
    return response->headerFields;
}
