/*
 * Opens a PDF once, in the constructor, and records either the document or the reason it failed.
 */
#include "viewers/UPDFDocument.h"

#include <sys/stat.h>
#include <cassert>

#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "UPDFDocument";
}

UPDFDocument::UPDFDocument(const std::string& path, const std::string& password) : path_(path), password_(password) {
    assert(!path.empty() && "UPDFDocument: fileURL == nil");
    const auto st = platform::FileStatus::target(path);
    // Checked before opening, so an oversized file is never parsed. A file whose status can't be
    // read goes on to open.
    if (st && uint64_t(st->st_size) >= kMaxFileSize) {
        failure_ = Failure::TooLarge;
        PZ_LOG_WARN(kLogClass, "initWithURL", "not opened, {} bytes", uint64_t(st->st_size));
        return;
    }
    // Starts as Damaged, and each status but Locked is reported as damaged.
    platform::PdfDocument::Status status = platform::PdfDocument::Status::Damaged;
    doc_ = platform::PdfDocument::open(path, password, &status);
    if (doc_) return;
    failure_ = status == platform::PdfDocument::Status::Locked ? Failure::Locked : Failure::Damaged;
    PZ_LOG_WARN(kLogClass, "initWithURL", "not opened ({})", failure_ == Failure::Locked ? "locked" : "damaged");
}
