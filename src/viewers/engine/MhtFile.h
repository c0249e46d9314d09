// MhtFile.h — one leaf part of an MHT file: its headers as the decoder read them, its body
// (transfer-encoded, then decoded), its text with the links rewritten, and the place it is
// written to below the decoder's output folder. MhtFindObject is one pending link rewrite in a
// part's text.
//
// Places are always inside the output folder: a folder or file name taken from an address that
// is absolute, climbs with "..", or is not a usable name is reduced to a safe relative form
// before anything is joined or written.
//
// Not thread-safe: a part belongs to the one decoder (and thread) that made it.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"

class CodeFormatParser;

class MhtFile {
public:
    // Transfer encodings.
    static constexpr int64_t kEncodingOther = 0;
    static constexpr int64_t kEncodingQuotedPrintable = 1;
    static constexpr int64_t kEncodingBase64 = 2;
    static constexpr int64_t kEncoding7Bit = 3;

    static std::shared_ptr<MhtFile> instance() { return std::make_shared<MhtFile>(); }

    // ---- Headers ----
    const std::string& charset() const { return charset_; }
    void setCharset(std::string c) { charset_ = std::move(c); }
    const std::string& filetype() const { return filetype_; }
    void setFiletype(std::string t) { filetype_ = std::move(t); }
    // "cid:" and the Content-ID without its angle brackets; "" when the part has none.
    const std::string& cid() const { return cid_; }
    void setCid(std::string c) { cid_ = std::move(c); }
    const std::string& location() const { return location_; }
    void setLocation(std::string l) { location_ = std::move(l); }
    const std::string& disposition() const { return disposition_; }
    void setDisposition(std::string d) { disposition_ = std::move(d); }
    int64_t encoding() const { return encoding_; }
    void setEncoding(int64_t e) { encoding_ = e; }

    // ---- Body ----
    // As read from the file (still transfer-encoded); dropped once the part has its text.
    const std::string& content() const { return content_; }
    void setContent(std::string c) { content_ = std::move(c); }
    const std::vector<uint8_t>& binContent() const { return binContent_; }
    void setBinContent(std::vector<uint8_t> b) { binContent_ = std::move(b); }
    // The decoded body as text (not for a base64 part that is no page); links are rewritten in it.
    const std::u16string& binContentString() const { return binContentString_; }
    void setBinContentString(std::u16string s) { binContentString_ = std::move(s); }
    // For a page: the HTML highlighter that scanned binContentString.
    const std::shared_ptr<CodeFormatParser>& formatParser() const { return formatParser_; }

    // ---- Place ----
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string n) { fileName_ = std::move(n); }
    // Relative to the output folder, without a leading "/"; "/" for the root page.
    const std::string& folderPath() const { return folderPath_; }
    void setFolderPath(std::string p) { folderPath_ = std::move(p); }
    // The output folder (absolute).
    const std::string& basePath() const { return basePath_; }
    void setBasePath(std::string p) { basePath_ = std::move(p); }
    // folderPath joined with fileName ("/index.html" for the root page).
    std::string fullRelativePath() const;
    // The same relative to the output folder, without a leading "/" ("index.html", "img/p.png").
    std::string placeInOutput() const;
    // basePath joined with the place.
    std::string fullPath() const;

    // ---- Kinds (letter case ignored) ----
    bool isHtmlFormat() const;
    bool isCssFormat() const;
    bool isImageFormat() const;
    // A base64 part that is not a page: written as its bytes, never read as text.
    bool isBinaryPart() const { return encoding_ == kEncodingBase64 && !isHtmlFormat(); }

    // ---- Steps of the decoder ----
    // The text of the part (genBinContentString), and for a page its scanned highlighter; the
    // encoded body is dropped.
    void loadFormatParser();
    // binContent decoded in charset; when that fails, in the charset detected from the bytes
    // (charset then takes its name); failing that, as UTF-8 with replacement characters.
    void genBinContentString();
    // Gives the part its folder and a file name not yet in `files` (lower-cased places, to which
    // its own is added). The root keeps its name and the folder "/".
    void computeFolderPath(const MhtFile& root, std::set<std::string>& files);
    // `path` without its leading "/" and "." characters.
    static std::string trimRelativePath(const std::string& path);
    // The first of "filename.extension", "filename 2.extension", ... whose place in `folder` is
    // not in `files` (compared lower-cased).
    static std::string getCreateFileName(const std::string& folder, const std::string& filename,
                                         const std::string& extension, const std::set<std::string>& files);
    // The ranges of the value of every `attriName` attribute of this page's elements that equals
    // `attriValue` (letter case ignored, quotes and entities handled by the element).
    std::vector<platform::Range> findAttriNameAndValue(const std::u16string& attriName,
                                                       const std::u16string& attriValue) const;
    // Creates the folder below the output folder (never through a link) and writes the file over
    // any earlier one; false when the place cannot be made or written.
    bool saveToFile() const;

    // ---- Places from addresses ----
    // A folder path made safe to join below the output folder: relative, with empty, "." and ".."
    // components dropped and ":" replaced by "_".
    static std::string safeFolder(const std::string& folder);
    // A file name safe to join: NUL and "/" become "_", and "", "." and ".." become `fallback`.
    static std::string safeFileName(const std::string& name, const std::string& fallback);
    // The text of a link from a page or style sheet in `fromFolder` to the place `toPlace` (both
    // relative to the output folder), escaped for use in a URL.
    static std::string relativeLink(const std::string& toPlace, const std::string& fromFolder);

private:
    std::string charset_ = "UTF-8";
    std::string filetype_;
    std::string cid_;
    std::string location_;
    std::string disposition_;
    std::string content_;
    std::vector<uint8_t> binContent_;
    int64_t encoding_ = kEncodingOther;
    std::string fileName_;
    std::string folderPath_;
    std::string basePath_;
    std::u16string binContentString_;
    std::shared_ptr<CodeFormatParser> formatParser_;
};

// One rewrite of a link in a part's text: `range` (UTF-16 units of the owner's binContentString)
// becomes `replaceObject`.
struct MhtFindObject {
    platform::Range range;
    std::u16string replaceObject;
    std::shared_ptr<MhtFile> file;

    static MhtFindObject instanceWithRangeObject(platform::Range range, std::u16string replaceObject,
                                                 std::shared_ptr<MhtFile> file) {
        return {range, std::move(replaceObject), std::move(file)};
    }
};
