/*
 * Turns one part of a saved web page into a file below an output folder. loadFormatParser()
 * decodes a text part to UTF-16 and parses it when it is HTML; findAttriNameAndValue() then
 * locates attribute values in that text. computeFolderPath() picks the folder and a free file
 * name, and saveToFile() writes the part there, encoded back to its charset. The parts share one
 * set of lowercased places, through which name clashes are found, so each must be given the same
 * set and have its place computed before it is saved.
 */
#include "viewers/engine/MhtFile.h"

#include <fcntl.h>

#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "editor/highlight/CodeElement.h"
#include "editor/highlight/CodeFormatFactory.h"
#include "editor/highlight/CodeFormatParser.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Utf.h"
#include "viewers/engine/MhtLocation.h"

namespace {
constexpr const char* kLogClass = "MhtFile";

std::string extensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    // A leading dot belongs to the name: ".profile" has no extension, and stemOf() returns it
    // whole. "a.tar.gz" splits into "a.tar" and "gz".
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot + 1);
}

std::string stemOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string joinPlace(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}
}  // namespace

std::string MhtFile::fullRelativePath() const {
    if (folderPath_ == "/") return "/" + fileName_;
    return joinPlace(folderPath_, fileName_);
}

// The root's folder is "/", so its full path starts with a slash that is removed here:
// "/page.html" becomes "page.html". This relative form, lowercased, is what the shared set of
// places holds.
std::string MhtFile::placeInOutput() const {
    std::string place = fullRelativePath();
    while (!place.empty() && place.front() == '/') place.erase(0, 1);
    return place;
}

std::string MhtFile::fullPath() const { return basePath_ + "/" + placeInOutput(); }

bool MhtFile::isHtmlFormat() const { return platform::Ascii::equalsIgnoringCase(filetype_, "text/html"); }

bool MhtFile::isCssFormat() const {
    return platform::Ascii::equalsIgnoringCase(filetype_, "text/css") ||
           platform::Ascii::equalsIgnoringCase(filetype_, "application/x-css");
}

bool MhtFile::isImageFormat() const { return platform::Ascii::lowered(filetype_).starts_with("image/"); }

void MhtFile::loadFormatParser() {
    // The text has to exist before the parser runs, since the parser is given a copy of it. Later
    // changes to binContentString_ do not reach that copy, so the element positions match the text
    // only as it was decoded here.
    if (!isBinaryPart()) genBinContentString();
    if (isHtmlFormat()) {
        formatParser_ = CodeFormatFactory::codeFormatParserWithExtension("html");
        auto text = std::make_shared<const std::u16string>(binContentString_);
        formatParser_->parserValueWithTextStorage(text, 0, int64_t(text->size()));
    }
    content_.clear();
    // clear() alone keeps the capacity; shrink_to_fit() asks for the memory to be given back.
    content_.shrink_to_fit();
}

// Tries the declared charset first, then detection, then a lenient reading as UTF-8. Whenever the
// declared one fails, charset_ is replaced by the one really used, because saveToFile() encodes
// the text with it.
void MhtFile::genBinContentString() {
    const uint64_t encoding = EncodingUtil::convertStringToNSStringEncoding(charset_);
    if (auto text = EncodingUtil::decodeText(binContent_.data(), binContent_.size(), encoding)) {
        binContentString_ = std::move(*text);
        return;
    }
    std::string detected;
    if (auto text = EncodingUtil::detectWithData(binContent_, detected)) {
        binContentString_ = platform::Utf::toUtf16Lenient(*text);
        charset_ = detected;
        return;
    }
    // Nothing decodes it cleanly: keep what can be read rather than an empty page.
    binContentString_ = platform::Utf::toUtf16Lenient(
        std::string_view(reinterpret_cast<const char*>(binContent_.data()), binContent_.size()));
    charset_ = "UTF-8";
}

std::string MhtFile::trimRelativePath(const std::string& path) {
    size_t i = 0;
    while (i < path.size() && (path[i] == '/' || path[i] == '.')) ++i;
    return path.substr(i);
}

// Rebuilds the folder from its usable components. A ".." is dropped rather than applied, so it
// can't cancel the component before it: "/a/../b:c//d" becomes "a/b_c/d". The result never starts
// with a slash and may be empty, which means the output folder itself.
std::string MhtFile::safeFolder(const std::string& folder) {
    std::string out;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        // The last component has no slash after it, so the end of the string stands in; `start`
        // then passes the size and ends the loop.
        if (slash == std::string::npos) slash = folder.size();
        std::string part = folder.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == "." || part == "..") continue;
        for (char& c : part)
            if (c == ':' || c == '\0') c = '_';
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

// Makes one path component: "a/b.png" becomes "a_b.png". Names that are empty or stand for a
// folder are replaced by `fallback`, which is returned unchecked.
std::string MhtFile::safeFileName(const std::string& name, const std::string& fallback) {
    std::string out = name;
    for (char& c : out)
        if (c == '/' || c == '\0') c = '_';
    if (out.empty() || out == "." || out == "..") return fallback;
    return out;
}

std::string MhtFile::relativeLink(const std::string& toPlace, const std::string& fromFolder) {
    // The root's "/" stands for the top of the output folder, which is the empty string in the
    // relative form that `toPlace` uses.
    const std::string from = fromFolder == "/" ? std::string() : fromFolder;
    return platform::PercentCoding::encode(NSStringCategory::stringWithPathRelativeTo(toPlace, from),
                                           platform::PercentCoding::kPath, true);
}

std::string MhtFile::getCreateFileName(const std::string& folder, const std::string& filename,
                                       const std::string& extension, const std::set<std::string>& files) {
    const std::string dotExt = extension.empty() ? "" : "." + extension;
    std::string name = filename + dotExt;
    // Numbering starts at 2: with "img/a.png" and "img/a 2.png" taken, the result is "a 3.png".
    // Places are compared in lowercase, so "A.png" and "a.png" also clash, as they would on a file
    // system that ignores case. The chosen name is not added to the set; the caller does that.
    for (uint64_t n = 2; files.contains(platform::Ascii::lowered(joinPlace(folder, name))); ++n)
        name = filename + " " + std::to_string(n) + dotExt;
    return name;
}

void MhtFile::computeFolderPath(const MhtFile& root, std::set<std::string>& files) {
    // The root takes its name without looking for a clash, so it should be computed first; the
    // other parts then give way to it.
    if (this == &root) {
        folderPath_ = "/";
        fileName_ = safeFileName(fileName_, isHtmlFormat() ? "Untitle.html" : "Untitle");
        files.insert(platform::Ascii::lowered(placeInOutput()));
        return;
    }
    const MhtLocation a = MhtLocation::parse(location_).folder();
    const MhtLocation ra = MhtLocation::parse(root.location_).folder();
    std::string folder;
    // When both are file addresses, or neither is, the folder is the part's path relative to the
    // root's. Leading "../" steps are cut off, so a part beside the page's folder ends up below
    // it.
    if (a.isFileURL() == ra.isFileURL()) {
        folder = trimRelativePath(NSStringCategory::stringWithPathRelativeTo(a.path, ra.path));
    } else if (a.isFileURL()) {
        folder = a.path;
    } else {
        std::string host = a.host;
        if (platform::Ascii::lowered(host).starts_with("www.")) host.erase(0, 4);
        const size_t dot = host.rfind('.');
        if (dot != std::string::npos) host.erase(dot);
        folder = host + "/" + a.path;
    }
    // An address may be absolute or climb out ("/etc", "../../x"): the folder is only ever a
    // relative path below the output folder.
    folderPath_ = safeFolder(folder);
    fileName_ = safeFileName(fileName_, isHtmlFormat() ? "Untitle.html" : "Untitle");
    if (files.contains(platform::Ascii::lowered(placeInOutput())))
        fileName_ = getCreateFileName(folderPath_, stemOf(fileName_), extensionOf(fileName_), files);
    // Recorded only now, once the name is final, so that the next part sees the place really
    // taken.
    files.insert(platform::Ascii::lowered(placeInOutput()));
}

// The ranges are positions in the current binContentString_. Replacing one with text of another
// length shifts everything behind it, so the remaining ranges must be adjusted or handled from the
// end. Without a parsed HTML text, or for an empty value, the list is empty.
std::vector<platform::Range> MhtFile::findAttriNameAndValue(const std::u16string& attriName,
                                                            const std::u16string& attriValue) const {
    std::vector<platform::Range> ranges;
    if (!formatParser_ || attriValue.empty()) return ranges;
    for (const auto& element : formatParser_->elementItems()) {
        if (!element || element->type() != CodeElement::kStartTag) continue;
        const platform::Range r = element->findRangeWithAttriNameAndValue(attriName, attriValue, binContentString_);
        if (r.length > 0) ranges.push_back(r);
    }
    return ranges;
}

bool MhtFile::saveToFile() const {
    const std::string folder = folderPath_ == "/" ? std::string() : folderPath_;
    const std::string place = joinPlace(folder, fileName_);
    platform::Error error;
    // The output folder must already exist; only the folders below it are made here, starting from
    // its open descriptor.
    auto root = platform::FileDescriptor::openDirectory(basePath_, &error);
    if (!root.valid()) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", place, error.localizedDescription());
        return false;
    }
    if (!folder.empty() && !platform::SafePath::makeDirectoriesBeneath(root.get(), folder, 0755, &error)) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", place, error.localizedDescription());
        return false;
    }
    // The target is resolved after its folders were made, and the write goes to the resolved path
    // rather than to a plain joining of the names.
    auto target = platform::SafePath::resolveBeneath(basePath_, place, &error);
    if (!target) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", place, error.localizedDescription());
        return false;
    }
    std::string bytes;
    if (isBinaryPart()) {
        bytes.assign(reinterpret_cast<const char*>(binContent_.data()), binContent_.size());
    } else {
        // encode() starts from UTF-8, so the text goes from UTF-16 to UTF-8 and then to the page's
        // charset. For a UTF-8 page the first step is already the final form.
        bytes = platform::Utf::toUtf8Lenient(binContentString_);
        const uint64_t encoding = EncodingUtil::convertStringToNSStringEncoding(charset_);
        if (encoding != EncodingUtil::kUTF8Encoding) {
            // A rewritten link may hold a character the page's charset lacks; the page is then
            // written in UTF-8 rather than not at all.
            if (auto encoded = EncodingUtil::encode(bytes, encoding)) bytes.assign(encoded->begin(), encoded->end());
        }
    }
    if (!platform::AtomicFile::write(*target, bytes, &error)) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", place, error.localizedDescription());
        return false;
    }
    return true;
}
