/*
 * Runs a blocking HTTP request through libcurl and turns its callbacks into overridable hooks.
 * initConnection resets the state, sets up the handle and performs the transfer; onHeader passes
 * on the final response head, onBody the data, and the end arrives as connectionDidFinishLoading
 * or didFailWithError, which both lead to the virtual stop. Cancelling only sets a flag, which the
 * callbacks poll to make libcurl give up. Credentials sit in one store shared by all objects under
 * its own mutex, while each object's status has a separate lock.
 */
#include "viewers/WebBase.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "WebBase";

platform::Mutex gCredentialMutex;
// The store is created on first use. The reference may be used only while the mutex is held, which
// is why credentialFor hands out a copy.
std::map<WebProtectionSpace, WebCredential>& credentials() PZ_REQUIRES(gCredentialMutex) {
    static std::map<WebProtectionSpace, WebCredential> store;
    return store;
}

// Asks about the calling thread, so the answer is meaningful for a transfer only on the thread
// that runs it, as in the libcurl callbacks.
bool threadCancelled() {
    auto thread = platform::Thread::current();
    return thread && thread->isCancelled();
}

// What one transfer collects from libcurl's callbacks.
struct Transfer {
    WebBase* owner;
    std::function<bool(int64_t, const std::map<std::string, std::string>&)> onResponse;
    std::function<void(const char*, size_t)> onData;
    const std::atomic<bool>* cancelled;
    int64_t code = 0;
    std::map<std::string, std::string> headers;
    // Set once the final head has been delivered, so that trailer lines after a chunked body
    // cannot report a second response.
    bool responded = false;
    bool rejected = false;
};

// libcurl calls this once for each header line, without a terminating null. Any return value other
// than the size given aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A status line opens a new head, so headers from a redirect or interim answer are dropped. In
    // "HTTP/1.1 404 Not Found" the number after the first blank gives 404.
    if (line.rfind("HTTP/", 0) == 0) {
        t.headers.clear();
        const size_t sp = line.find(' ');
        t.code = sp == std::string::npos ? 0 : std::atoll(line.c_str() + sp + 1);
        return n;
    }
    if (!line.empty()) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string_view value = std::string_view(line).substr(colon + 1);
            // Names are stored in lower case because HTTP ignores their case and lookups here use
            // "location" and the like. A repeated header keeps its last value.
            t.headers[platform::Ascii::lowered(line.substr(0, colon))] =
                std::string(platform::Blanks::trimmedStart(value, platform::Blanks::kHttpWhitespace));
        }
        return n;
    }
    // The end of one response's head: a redirect or an interim answer is followed by another.
    const bool redirect = t.code >= 300 && t.code < 400 && t.headers.count("location");
    // A 100, or a 302 with a location, waits for the next head; a 304 without a location is final
    // and is reported.
    if (t.code < 200 || redirect || t.responded) return n;
    t.responded = true;
    if (!t.onResponse(t.code, t.headers)) {
        // Returning 0 looks like a write error to libcurl; this mark lets initConnection tell a
        // deliberate refusal from a real failure.
        t.rejected = true;
        return 0;
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.cancelled->load() || threadCancelled()) return 0;
    t.onData(data, size * count);
    return size * count;
}

// A nonzero answer aborts the transfer. libcurl calls this even when no data moves, so a stalled
// request can be cancelled too.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    return t.cancelled->load() || threadCancelled() ? 1 : 0;
}

}  // namespace

WebBase::WebBase(std::string host, std::string path) : host_(std::move(host)), path_(std::move(path)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

WebBase::~WebBase() = default;

std::optional<std::string> WebBase::status() const {
    platform::MutexLock lock(mutex_);
    return status_;
}

void WebBase::setStatus(std::optional<std::string> s) {
    platform::MutexLock lock(mutex_);
    status_ = std::move(s);
}

// A missing status also counts as success, so the answer says something about the outcome only
// after the request has ended.
bool WebBase::isSuccess() const {
    auto s = status();
    return !s || s->empty() || *s == kSuccess;
}

void WebBase::startWithURLString(const std::string& text) {
    // Text that does not parse as a URL is ignored: nothing starts and the status stays as it was.
    if (auto url = platform::URL::URLWithString(text)) startWithURL(*url);
}

bool WebBase::isExecuting() const { return connection_.load() && !threadCancelled(); }

std::string WebBase::fullpath(const std::string& path) const {
    const std::string inner = PathText::trimmedSlashes(path);
    return inner.empty() ? host_ + "/" : host_ + "/" + inner + "/";
}

std::string WebBase::fullpathNoScheme() const {
    const std::string inner = PathText::trimmedSlashes(path_);
    std::string h = host_;
    while (!h.empty() && h.back() == '/') h.pop_back();
    return inner.empty() ? h : h + "/" + inner;
}

std::string WebBase::encodeString(const std::string& text) const {
    // The address characters stay; everything else (blanks, non-ASCII, "%") is escaped in UTF-8.
    return platform::PercentCoding::encode(text, platform::PercentCoding::kURL);
}

std::optional<platform::URL> WebBase::encodeURL(const std::string& text) const {
    return platform::URL::URLWithString(encodeString(text));
}

WebProtectionSpace WebBase::protectionSpaceOf(const std::string& host) {
    WebProtectionSpace space;
    space.host = host;
    space.realm = kRealm;
    space.protocol = host.substr(0, host.find(':'));
    const size_t schemeEnd = host.find("://");
    const std::string authority = schemeEnd == std::string::npos ? host : host.substr(schemeEnd + 3);
    const std::string hostPort = authority.substr(0, authority.find('/'));
    const size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos && colon + 1 < hostPort.size() &&
        std::all_of(hostPort.begin() + long(colon) + 1, hostPort.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
        space.port = std::atoll(hostPort.c_str() + colon + 1);
    } else {
        space.port = host.rfind("https://", 0) == 0 ? 443 : 80;
    }
    return space;
}

void WebBase::basicAuthorization() {
    // Without a password the store is left alone, and a credential saved earlier for the same
    // space stays in use.
    if (password_.empty()) return;
    platform::MutexLock lock(gCredentialMutex);
    credentials()[protectionSpaceOf(host_)] = {username_, password_};
}

void WebBase::reset() {
    platform::MutexLock lock(gCredentialMutex);
    credentials().clear();
}

std::optional<WebCredential> WebBase::credentialFor(const WebProtectionSpace& space) {
    platform::MutexLock lock(gCredentialMutex);
    auto it = credentials().find(space);
    if (it == credentials().end()) return std::nullopt;
    return it->second;
}

// Leaves the status untouched. The transfer ends at the next callback that sees the flag, and
// initConnection then reports no failure.
void WebBase::cancel() {
    cancelled_ = true;
    connection_ = false;
}

void WebBase::stop(const std::optional<std::string>& status) {
    platform::MutexLock lock(mutex_);
    status_ = status;
    // The flag is raised only for a running request; the status is replaced in either case, even
    // by none.
    if (connection_) {
        cancelled_ = true;
        connection_ = false;
    }
}

// Bytes that cannot be decoded give an empty string, the same as an empty body.
std::string WebBase::documentBody() const { return EncodingUtil::decode(receivedData_, encoding_).value_or(""); }

std::string WebBase::localizedStringForStatusCode(int64_t code) {
    static const std::map<int64_t, std::string> texts = {{400, "bad request"},
                                                         {401, "unauthorized"},
                                                         {402, "payment required"},
                                                         {403, "forbidden"},
                                                         {404, "not found"},
                                                         {405, "method not allowed"},
                                                         {406, "unacceptable"},
                                                         {407, "proxy authentication required"},
                                                         {408, "request timed out"},
                                                         {409, "conflict"},
                                                         {410, "no longer exists"},
                                                         {411, "length required"},
                                                         {412, "precondition failed"},
                                                         {413, "request too large"},
                                                         {414, "requested URL too long"},
                                                         {415, "unsupported media type"},
                                                         {416, "requested range not satisfiable"},
                                                         {417, "expectation failed"},
                                                         {500, "internal server error"},
                                                         {501, "unimplemented"},
                                                         {502, "bad gateway"},
                                                         {503, "service unavailable"},
                                                         {504, "gateway timed out"},
                                                         {505, "unsupported version"}};
    auto it = texts.find(code);
    if (it != texts.end()) return it->second;
    // Codes outside the table get a general text: 507 gives "server error", 418 "client error".
    return code >= 500 ? "server error" : "client error";
}

bool WebBase::didReceiveResponse(int64_t statusCode, const std::map<std::string, std::string>& headers) {
    receivedData_.clear();
    std::string names;
    for (const auto& [name, value] : headers) names += (names.empty() ? "" : ", ") + name;
    PZ_LOG_DEBUG(kLogClass, "response", "{} headers: {}", statusCode, names);
    // An HTTP error does not end the transfer. The text waits in the status while the body still
    // arrives, and connectionDidFinishLoading reports it.
    if (statusCode > 399) setStatus(localizedStringForStatusCode(statusCode));
    return true;
}

void WebBase::didReceiveData(const char* bytes, size_t length) {
    receivedData_.insert(receivedData_.end(), bytes, bytes + length);
}

void WebBase::didFailWithError(const std::string& description) { stop(description); }

void WebBase::connectionDidFinishLoading() {
    auto s = status();
    // Keeps an error text set by the response head, so a completed 404 ends as "not found" and not
    // as "Success".
    if (s && !s->empty()) stop(*s);
    else stop(std::string(kSuccess));
}

// Returns true for failed, refused and cancelled transfers as well; false means only that no
// libcurl handle could be created. The outcome is in the status.
bool WebBase::initConnection(const Request& request) {
    receivedData_.clear();
    setStatus(std::nullopt);
    // stop raises this flag even at a normal end, because the connection still counts as running
    // then. Left set, it would abort the next transfer at its first callback.
    cancelled_ = false;
    connection_ = true;
    CURL* curl = curl_easy_init();
    if (!curl) {
        connection_ = false;
        didFailWithError("The network library could not start.");
        return false;
    }
    const std::string address = request.url.absoluteString();
    const bool secure = request.url.scheme() == "https";
    std::string names;
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        list = curl_slist_append(list, (name + ": " + value).c_str());
        names += (names.empty() ? "" : ", ") + name;
    }
    PZ_LOG_DEBUG(kLogClass, "request", "{} {} headers: {}", request.method, address, names);

    // Lives on the stack, which is enough because curl_easy_perform returns only after the last
    // callback.
    Transfer t;
    t.owner = this;
    t.cancelled = &cancelled_;
    t.onResponse = [this](int64_t code, const std::map<std::string, std::string>& headers) {
        return didReceiveResponse(code, headers);
    };
    t.onData = [this](const char* bytes, size_t n) { didReceiveData(bytes, n); };

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Credentials never follow a redirect to plain http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for timeouts, which is needed when requests run on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Connecting gets at most 30 seconds of the total: a timeout of 60 gives 30000 ms here and
    // 60000 ms for the whole transfer, while 10 gives 10000 ms for both.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(request.timeout, 30.0) * 1000));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeout * 1000));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress reports are off by default; without this line onProgress would not be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    std::optional<WebCredential> credential;
    // The object's own name and password win if both are set; otherwise the shared store is asked
    // for the host's space.
    if (!username_.empty() && !password_.empty()) credential = WebCredential{username_, password_};
    else credential = credentialFor(protectionSpaceOf(host_));
    if (credential && secure) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, credential->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, credential->password.c_str());
    } else if (credential) {
        PZ_LOG_WARN(kLogClass, "request", "credentials not sent over plain http to {}", host_);
    }

    const CURLcode result = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // libcurl does not copy the header list, so it may be freed only after the transfer.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    // Must be read before the end is reported, since stop itself may raise the flag.
    const bool wasCancelled = cancelled_.load() || threadCancelled();
    PZ_LOG_DEBUG(kLogClass, "response", "{} {} -> {} ({})", request.method, address, code, curl_easy_strerror(result));
    // Comes before the check of the result, which holds a write error after a refusal and would
    // otherwise be reported as a failure.
    if (t.rejected) {
        connection_ = false;
        return true;
    }
    if (result != CURLE_OK) {
        connection_ = false;
        if (!wasCancelled) didFailWithError(curl_easy_strerror(result));
        return true;
    }
    connectionDidFinishLoading();
    connection_ = false;
    return true;
}
