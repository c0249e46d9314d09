// WebGetItem.h — downloads one resource with GET, into memory or streamed into a local file, and
// resumes a cut download from a byte offset: the request then asks for "Range: bytes=N-", and the
// bytes are appended only when the server answers 206 with a Content-Range that starts at N;
// any other answer truncates the file and the download starts again from the first byte.
// start blocks the calling thread until the download ends or the thread is cancelled.
#pragma once
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/foundation/Mutex.h"
#include "viewers/WebBase.h"

class WebGetItem : public WebBase {
public:
    static constexpr double kTimeoutSeconds = 160;

    using WebBase::WebBase;
    ~WebGetItem() override;

    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string p) { filePath_ = std::move(p); }
    std::string httpMethod() const override { return "GET"; }
    // Whether the last download appended to what the file held.
    bool resumed() const { return resumed_; }

    void start() override;
    void startWithURL(const platform::URL& url) override;
    void stop(const std::optional<std::string>& status) override;

protected:
    bool didReceiveResponse(int64_t statusCode, const std::map<std::string, std::string>& headers) override;
    void didReceiveData(const char* bytes, size_t length) override;

private:
    bool openFile(bool append);
    void closeFile();

    std::string filePath_;
    platform::Mutex fileMutex_;  // the file is written by the transfer and closed by stop from any thread
    std::FILE* fileStream_ PZ_GUARDED_BY(fileMutex_) = nullptr;
    bool resumed_ = false;
    bool restart_ = false;  // the answer did not continue the file: start again from 0
    std::atomic<bool> writeFailed_{false};
};
