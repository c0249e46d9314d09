// UPDFDocument.h — an opened PDF file for the viewer: its document, page count and, when it did
// not open, why (damaged, locked or too large). Never asks for a password: only documents that
// open with the given one (the empty one in this application) are shown.
//
// Thread-safe: the page views' tile drawing reads it from drawing threads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pdf/PdfDocument.h"

class UPDFDocument {
public:
    // Files of this size or larger are not opened (300 MiB).
    static constexpr uint64_t kMaxFileSize = platform::PdfDocument::kLargestFileOpened;

    enum class Failure { None, Damaged, Locked, TooLarge };

    // `path` must not be empty (a programming error).
    UPDFDocument(const std::string& path, const std::string& password);
    static std::shared_ptr<UPDFDocument> create(const std::string& path, const std::string& password = {}) {
        return std::make_shared<UPDFDocument>(path, password);
    }

    // The opened document; null when it did not open.
    std::shared_ptr<platform::PdfDocument> getPDFDoc() const { return doc_; }
    int64_t pageCount() const { return doc_ ? doc_->pageCount() : 0; }
    Failure failure() const { return failure_; }
    const std::string& fileURL() const { return path_; }

private:
    std::string path_;
    std::string password_;
    std::shared_ptr<platform::PdfDocument> doc_;
    Failure failure_ = Failure::None;
};
