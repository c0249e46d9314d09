/*
 * Downloads one resource into a file, or into memory when no file path is set, and can continue a
 * partial file from startOffset. start builds the address and startWithURL runs up to two attempts
 * through initConnection. didReceiveResponse decides whether the answer continues the file,
 * replaces it or calls for a restart, and didReceiveData writes the bytes. Every reported end
 * passes through stop, which closes the file before telling the delegate; a refused resume skips
 * stop, so the delegate hears nothing of that attempt.
 */
#include "viewers/WebGetItem.h"

#include <unistd.h>

#include <cstdlib>

#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace {
constexpr const char* kLogClass = "WebGetItem";

// The first byte of a Content-Range value "bytes 100-199/200"; none when it is not one.
std::optional<uint64_t> rangeStart(const std::string& value) {
    if (value.rfind("bytes ", 0) != 0) return std::nullopt;
    char* end = nullptr;
    const unsigned long long start = std::strtoull(value.c_str() + 6, &end, 10);
    if (!end || *end != '-' || end == value.c_str() + 6) return std::nullopt;
    return uint64_t(start);
}
}  // namespace

WebGetItem::~WebGetItem() { closeFile(); }

bool WebGetItem::openFile(bool append) {
    platform::MutexLock lock(fileMutex_);
    if (fileStream_) std::fclose(fileStream_);
    fileStream_ = std::fopen(filePath_.c_str(), append ? "ab" : "wb");
    return fileStream_ != nullptr;
}

void WebGetItem::closeFile() {
    platform::MutexLock lock(fileMutex_);
    if (fileStream_) std::fclose(fileStream_);
    fileStream_ = nullptr;
}

void WebGetItem::start() {
    // Removes the closing "/" that fullpath adds, so the address names a file and not a folder.
    const std::string trimmed = PathText::trimmedSlashes(fullpath());
    auto url = encodeURL(trimmed);
    if (!url) {
        stop(std::string("unsupported URL"));
        return;
    }
    if (!filePath_.empty() && !openFile(startOffset() != 0)) {
        stop(std::string("The file cannot be written: ") + filePath_);
        return;
    }
    startWithURL(*url);
}

void WebGetItem::startWithURL(const platform::URL& url) {
    bool open = false;
    {
        // start has already opened the stream, but a direct call has not. The lock ends before
        // openFile, which takes it itself.
        platform::MutexLock lock(fileMutex_);
        open = fileStream_ != nullptr;
    }
    if (!filePath_.empty() && !open && !openFile(startOffset() != 0)) {
        stop(std::string("The file cannot be written: ") + filePath_);
        return;
    }
    resumed_ = false;
    writeFailed_ = false;
    // Two rounds are enough: the second runs with offset 0, for which didReceiveResponse never
    // asks for a restart.
    for (int attempt = 0; attempt < 2; ++attempt) {
        restart_ = false;
        Request request{url, "GET", {}, kTimeoutSeconds};
        if (startOffset() != 0) request.headers["Range"] = "bytes=" + std::to_string(startOffset()) + "-";
        basicAuthorization();
        initConnection(request);
        if (!restart_) return;
        // The answer did not continue the file: it starts again from the first byte.
        PZ_LOG(kLogClass, __func__, "the server did not resume at {}: downloading again", startOffset());
        setStartOffset(0);
        if (!filePath_.empty() && !openFile(false)) {
            stop(std::string("The file cannot be written: ") + filePath_);
            return;
        }
    }
}

bool WebGetItem::didReceiveResponse(int64_t statusCode, const std::map<std::string, std::string>& headers) {
    WebBase::didReceiveResponse(statusCode, headers);
    if (statusCode > 399 || startOffset() == 0) return true;
    if (statusCode == 206) {
        auto it = headers.find("content-range");
        // With offset 100, "bytes 100-199/200" resumes, while "bytes 0-199/200" or a missing
        // header starts over.
        if (it != headers.end() && rangeStart(it->second) == startOffset()) {
            resumed_ = true;
            return true;
        }
        restart_ = true;
        return false;
    }
    // A whole answer (200): the file holds it from its first byte.
    platform::MutexLock lock(fileMutex_);
    if (fileStream_) {
        // Buffered bytes must be out before the cut, or they would be written after it.
        std::fflush(fileStream_);
        if (::ftruncate(fileno(fileStream_), 0) != 0) writeFailed_ = true;
        std::fseek(fileStream_, 0, SEEK_SET);
    }
    return !writeFailed_;
}

void WebGetItem::didReceiveData(const char* bytes, size_t length) {
    bool failed = false;
    {
        platform::MutexLock lock(fileMutex_);
        if (!fileStream_) {
            // With a path set but the stream closed, as after stop, late bytes are dropped.
            if (filePath_.empty()) WebBase::didReceiveData(bytes, length);
            return;
        }
        if (status()) return;  // an error answer's body is no part of the file
        failed = std::fwrite(bytes, 1, length, fileStream_) != length;
    }
    // Handled outside the lock because stop calls closeFile, which takes fileMutex_ again.
    if (failed) {
        writeFailed_ = true;
        stop(std::string("The file cannot be written: ") + filePath_);
    }
}

void WebGetItem::stop(const std::optional<std::string>& status) {
    WebBase::stop(status);
    closeFile();
    if (!status) return;
    auto d = delegate();
    if (!d) return;
    if (*status == kSuccess) d->onFinishedList(isFinished());
    else d->onFinishedFailed(*status, isFinished());
}
