#include "platform/foundation/URLSession.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/foundation/Blanks.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "URLSession";
}  // namespace

namespace platform {
namespace {

size_t onBody(char* ptr, size_t size, size_t count, void* user) {
    auto* data = static_cast<Value::Data*>(user);
    data->insert(data->end(), ptr, ptr + size * count);
    return size * count;
}

size_t onHeader(char* ptr, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    std::string line(ptr, size * count);
    if (line.rfind("HTTP/", 0) == 0) headers->clear();  // a new response after a redirect
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        // The value without the blanks around it and the line's CRLF.
        (*headers)[line.substr(0, colon)] =
            std::string(Blanks::trimmed(std::string_view(line).substr(colon + 1), Blanks::kAscii));
    }
    return size * count;
}

// A cancelled job (its owner ends it, or the program ends) stops its transfer at once instead of
// running into its timeout.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Thread::current()->isCancelled() ? 1 : 0;
}

// The loads started by dataTask, ended with the program.
JobOwner& loads() {
    static JobOwner* owner = new JobOwner("URLSession");
    return *owner;
}

}  // namespace

URLSession& URLSession::shared() {
    static URLSession* session = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return new URLSession;
    }();
    return *session;
}

void URLSession::dataTask(const URL& url, Completion completion) {
    // The task works on a copy of the settings: the session may be gone before the load ends.
    loads().start(
        [session = *this, url, completion = std::move(completion)] { session.loadSynchronously(url, completion); },
        "URLSession");
}

void URLSession::loadSynchronously(const URL& url, const Completion& completion) const {
    shared();  // global initialisation
    const std::string scheme = url.scheme();
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        if (completion) completion(std::nullopt, std::nullopt, Error{"URLSession", -1002, {}});  // unsupported URL
        return;
    }
    // curl opens a file by its path, and no time limit of its ends a wait for a pipe's writer there.
    if (scheme == "file") {
        const auto path = url.filePath();
        if (!path || !FileDescriptor::opensAsFile(*path)) {
            if (completion) completion(std::nullopt, std::nullopt, Error{"URLSession", -1100, {}});  // file not found
            return;
        }
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (completion) completion(std::nullopt, std::nullopt, Error{"URLSession", -1, {}});
        return;
    }
    Value::Data body;
    std::map<std::string, std::string> headers;
    curl_easy_setopt(curl, CURLOPT_URL, url.absoluteString().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(timeout_, 10.0) * 1000));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ * 1000));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    curl_slist* requestHeaders = nullptr;
    for (const auto& [name, value] : headers_) {
        // A line break would start a header (or a request) of the caller's choosing.
        if (name.empty() || (name + value).find_first_of("\r\n") != std::string::npos ||
            name.find(':') != std::string::npos)
            continue;
        requestHeaders = curl_slist_append(requestHeaders, (name + ": " + value).c_str());
    }
    if (requestHeaders) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, requestHeaders);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(requestHeaders);
    URLResponse response;
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        response.statusCode = status;
        if (type) {
            std::string t = type;
            response.mimeType = t.substr(0, t.find(';'));
        }
        response.headerFields = std::move(headers);
    }
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        PZ_LOG_DEBUG(kLogClass, __func__, "scheme={} error={}", scheme, curl_easy_strerror(rc));
        if (completion) completion(std::nullopt, std::nullopt, Error{"URLSession", static_cast<int64_t>(rc), {}});
        return;
    }
    if (completion) completion(std::move(body), std::move(response), std::nullopt);
}

}  // namespace platform
