/*
 * Writes an upload body to a private staging folder as it arrives. The caller starts with beginRaw
 * or beginMultipart, passes the body to feed piece by piece and ends with finish. Raw bytes go
 * straight to fileData; multipart bytes go through the reader, which calls back beginFile,
 * fileData and endFile here. Both ways meet in openFile and closeFile, and errors go through fail,
 * after which feed and finish answer false.
 */
#include "wifishare/server/ShareUpload.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Utf.h"

using platform::http::MultipartReader;

namespace {
constexpr const char* kLogClass = "ShareUpload";

// Bytes, not characters: a name of 100 characters that take three bytes each in UTF-8 is 300 bytes
// long and refused.
constexpr size_t kMaxNameBytes = 255;
}  // namespace

ShareUpload::ShareUpload(std::string stagingRoot) : stagingRoot_(std::move(stagingRoot)) {}

// The folder is deleted first, while the job still counts as running.
ShareUpload::~ShareUpload() {
    discard();
    job_.reset();
}

bool ShareUpload::isAcceptableName(const std::string& name) {
    return name.size() <= kMaxNameBytes && platform::SafePath::isSafeName(name) && platform::Utf::isValidUtf8(name);
}

int ShareUpload::statusForErrno(int code) { return code == ENOSPC || code == EDQUOT || code == EFBIG ? 507 : 500; }

// When beginFile refuses a name with 400, the reader stops and feed calls fail again, but the 400
// stays. files_ is emptied because the files it names are deleted.
void ShareUpload::fail(int status, std::string reason) {
    if (failure_ == 0) {
        failure_ = status;
        reason_ = std::move(reason);
        PZ_LOG(kLogClass, "fail", "{}: {}", status, reason_);
    }
    file_.reset();
    files_.clear();
    discard();
}

void ShareUpload::discard() {
    file_.reset();
    if (folder_.empty()) return;
    // With an error_code a failed delete does not throw, which matters in the destructor. folder_
    // is cleared either way, so a second call does nothing.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (ec) PZ_LOG_WARN(kLogClass, __func__, "staging folder left: {}", ec.message());
    folder_.clear();
}

bool ShareUpload::openFile(const std::string& name) {
    if (!isAcceptableName(name)) {
        fail(400, "the file name cannot be used");
        return false;
    }
    if (refusal_) {
        if (auto refused = refusal_(name)) {
            // Stored before fail sets failure_, so the message kept belongs to the same refusal as
            // the status.
            if (failure_ == 0) refusalMessage_ = std::move(refused->message);
            fail(refused->status, refused->status == 403 ? "the place the file would land in is locked"
                                                         : "the place does not take files of this type");
            return false;
        }
    }
    if (folder_.empty()) {
        // Taken before the folder is made, leaving no moment when it stands there without a
        // running job.
        if (!job_) job_.emplace();
        std::string folder = stagingRoot_ + "/" + StringUtil::stringWithUUID();
        if (::mkdir(folder.c_str(), 0700) != 0) {
            fail(statusForErrno(errno), "the staging folder cannot be made");
            return false;
        }
        // Set only once mkdir has succeeded, so discard removes no folder that this request did
        // not make.
        folder_ = std::move(folder);
    }
    // Each file in a folder of its own: two parts of one request may carry the same name.
    const std::string slot = folder_ + "/" + std::to_string(files_.size());
    if (::mkdir(slot.c_str(), 0700) != 0) {
        fail(statusForErrno(errno), "the staging folder cannot be made");
        return false;
    }
    current_ = {slot + "/" + name, name};
    platform::Error error;
    // O_EXCL and O_NOFOLLOW demand a new file, so nothing is written into an existing one or
    // through a link.
    file_ = platform::FileDescriptor::open(current_.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644, &error);
    if (!file_) {
        fail(statusForErrno(static_cast<int>(error.code)), "the staged file cannot be made");
        return false;
    }
    return true;
}

bool ShareUpload::closeFile() {
    if (!file_) return true;
    platform::Error error;
    // A write error the kernel reports late shows at close.
    if (!file_.close(&error)) {
        fail(statusForErrno(static_cast<int>(error.code)), "the staged file could not be written");
        return false;
    }
    // Listed only after a close without error, so a half-written file is not handed over. The
    // growing count also names the next slot: folder 0, then 1.
    files_.push_back(std::move(current_));
    current_ = {};
    return true;
}

bool ShareUpload::beginRaw(const std::string& name) {
    // The file is made here, before any data, so a raw body of no bytes still gives one empty
    // file.
    raw_ = true;
    return openFile(name);
}

void ShareUpload::beginMultipart(const std::string& boundary) {
    reader_ = std::make_unique<MultipartReader>(boundary, this);
}

bool ShareUpload::feed(const uint8_t* data, size_t size) {
    if (failed()) return false;
    if (raw_) return fileData(data, size);
    if (!reader_) {
        fail(400, "the body is neither a raw upload nor multipart");
        return false;
    }
    if (!reader_->feed(data, size)) {
        switch (reader_->result()) {
            case MultipartReader::Result::Malformed:
                fail(400, "the multipart body is malformed");
                break;
            case MultipartReader::Result::TooLarge:
                fail(413, "the form values are too large");
                break;
            default:
                fail(500, "the upload was refused");
                break;  // a refusal has failed already
        }
        return false;
    }
    return true;
}

bool ShareUpload::finish() {
    if (failed()) return false;
    if (raw_) return closeFile();
    if (!reader_) return true;  // an empty body: nothing to stage
    if (reader_->finish() != MultipartReader::Result::Ok) {
        // A body cut before its closing delimiter: nothing of it may land.
        fail(400, "the multipart body is incomplete");
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> ShareUpload::fields() const {
    return reader_ ? reader_->fields() : std::vector<std::pair<std::string, std::string>>{};
}

bool ShareUpload::beginFile(const platform::http::MultipartPart& part) { return openFile(*part.filename); }

bool ShareUpload::fileData(const uint8_t* data, size_t size) {
    if (failed() || !file_) return false;
    platform::Error error;
    if (!file_.writeAll(data, size, &error)) {
        fail(statusForErrno(static_cast<int>(error.code)), "the staged file could not be written");
        return false;
    }
    return true;
}

// The reader ends each file part here; a raw upload has no such call and is closed in finish.
bool ShareUpload::endFile() { return closeFile(); }
