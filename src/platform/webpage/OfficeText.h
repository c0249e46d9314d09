// OfficeText.h — the text of office documents and RTF, as a web view shows them here: Word,
// Excel and PowerPoint files of the XML formats (docx, xlsx, pptx) are read from their zip parts
// with minizip and libxml2, RTF by a small reader of its control words; the binary formats of the
// older versions (doc, dot, xls, ppt) cannot be read and get a notice saying so.
//
// A document of a few kilobytes can expand to gigabytes: its parts are inflated within one budget
// of kMaxDocumentBytes for the whole document, checked against the size each part declares before
// it is inflated and against what it really gives while it is. The text made is counted too, in a
// budget of the same size, as it is made: a workbook's shared string is made again for each cell
// that names it, so a sheet of a few kilobytes can name a megabyte thousands of times. A document
// past either shows kTooLargeNotice instead of its text. Each part is read node by node, never held as a tree, and
// parts are found by a table of the zip's names made once, so a presentation of thousands of
// slides is read in one pass. Run on a job, the reading stops at its next part or a few thousand
// nodes later once the job is cancelled (Thread::isCancelled). Thread-safe.
#pragma once
#include <cstdint>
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
    // The notice for a document whose parts expand past kMaxDocumentBytes.
    static constexpr const char* kTooLargeNotice = "This document is too large to be shown here.";
    // The XML a document's text is read from, all its parts together, is inflated up to this many
    // bytes, and the text made of it may take as many: the text of a book of thousands of pages
    // takes a few megabytes.
    static constexpr uint64_t kMaxDocumentBytes = 32ull << 20;

    // None when the file is no office document or RTF (by `path`'s extension, else by `mimeType`).
    // XML formats are read from `path` (the zip is opened there); RTF from `data`.
    static std::optional<OfficeContent> extract(std::string_view data, const std::string& path,
                                                const std::string& mimeType);
    // Whether the document is read from the zip at `path` alone (docx, xlsx, pptx), so that its
    // bytes need not be read beforehand.
    static bool readsFromPath(const std::string& path, const std::string& mimeType);
    // The text of an RTF document, in UTF-8.
    static std::string rtfText(std::string_view rtf);
};

}  // namespace platform::ui
