// OfficeText.h — the text of office documents and RTF, as a web view shows them here: Word,
// Excel and PowerPoint files of the XML formats (docx, xlsx, pptx) are read from their zip parts
// with minizip and libxml2, RTF by a small reader of its control words; the binary formats of the
// older versions (doc, dot, xls, ppt) cannot be read and get a notice saying so. Thread-safe.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

struct OfficeContent {
    std::string text;      // the document's text, or the notice
    bool readable = true;  // false when `text` is the notice
};

class OfficeText {
public:
    OfficeText() = delete;
    // The notice for a document whose text cannot be shown.
    static constexpr const char* kNotice = "The text of this document cannot be shown here.";

    // None when the file is no office document or RTF (by `path`'s extension, else by `mimeType`).
    // XML formats are read from `path` (the zip is opened there); RTF from `data`.
    static std::optional<OfficeContent> extract(std::string_view data, const std::string& path,
                                                const std::string& mimeType);
    // The text of an RTF document, in UTF-8.
    static std::string rtfText(std::string_view rtf);
};

}  // namespace platform::ui
