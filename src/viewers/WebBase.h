// WebBase.h — a small base for HTTP requests over libcurl: host and path, basic authentication,
// the response body, a status text at the end, and the system log of each request and response.
// WebGetItem is its subclass that downloads one resource with GET.
//
// Safety: TLS certificates and host names are always verified; credentials are sent only over
// https (a plain http address gets none, since they would cross the network in the clear); the
// log has methods, addresses, statuses and header names, never a body or a credential.
//
// One request at a time per object; start blocks the calling thread until the request ends or the
// thread is cancelled (Thread::cancel); stop and cancel may come from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"

// Told about the end of a request (by WebGetItem); both operations are optional.
class WebDavDelegate {
public:
    virtual ~WebDavDelegate() = default;
    virtual void onFinishedList(bool isFinished) { (void)isFinished; }
    virtual void onFinishedFailed(const std::string& status, bool isFinished) { (void)status, (void)isFinished; }
};

// A credential kept while the application runs, for one protection space.
struct WebProtectionSpace {
    std::string host;
    int64_t port = 0;
    std::string protocol;
    std::string realm;
    auto operator<=>(const WebProtectionSpace&) const = default;
};

struct WebCredential {
    std::string user;
    std::string password;
};

class WebBase {
public:
    static constexpr const char* kSuccess = "Success";
    static constexpr const char* kRealm = "vornikLib";
    static constexpr uint64_t kUTF8Encoding = 4;

    WebBase(std::string host, std::string path);
    virtual ~WebBase();
    WebBase(const WebBase&) = delete;
    WebBase& operator=(const WebBase&) = delete;

    // ---- Properties ----
    const std::string& host() const { return host_; }
    void setHost(std::string h) { host_ = std::move(h); }
    const std::string& path() const { return path_; }
    void setPath(std::string p) { path_ = std::move(p); }
    const std::string& username() const { return username_; }
    void setUsername(std::string u) { username_ = std::move(u); }
    void setPassword(std::string p) { password_ = std::move(p); }
    // None while running (or before); "Success" or an error text at the end.
    std::optional<std::string> status() const;
    const std::vector<uint8_t>& receivedData() const { return receivedData_; }
    void setDelegate(std::weak_ptr<WebDavDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<WebDavDelegate> delegate() const { return delegate_.lock(); }
    uint64_t startOffset() const { return startOffset_; }
    void setStartOffset(uint64_t offset) { startOffset_ = offset; }
    uint64_t encoding() const { return encoding_; }
    void setEncoding(uint64_t e) { encoding_ = e; }
    virtual bool isFinished() const { return true; }
    // YES when the status is empty or "Success".
    bool isSuccess() const;

    // ---- Operations ----
    virtual void start() {}
    virtual void startWithURL(const platform::URL& url) { (void)url; }
    void startWithURLString(const std::string& text);
    // A request is running and the calling thread is not cancelled.
    bool isExecuting() const;
    // host + "/" + the path without leading and trailing "/" + "/" ("host/" for an empty path).
    std::string fullpath() const { return fullpath(path_); }
    std::string fullpath(const std::string& path) const;
    // host and path joined as path components.
    std::string fullpathNoScheme() const;
    // Percent-escaped for an address.
    std::string encodeString(const std::string& text) const;
    std::optional<platform::URL> encodeURL(const std::string& text) const;
    std::optional<platform::URL> fullURL() const { return encodeURL(fullpath()); }
    std::optional<platform::URL> fullURLWithPath(const std::string& path) const { return encodeURL(fullpath(path)); }
    virtual std::string httpMethod() const { return {}; }
    // Stores the credential for this host when a password is set.
    void basicAuthorization();
    void cancel();
    void stop() { stop(std::nullopt); }
    virtual void stop(const std::optional<std::string>& status);
    // The received bytes, decoded with `encoding`.
    const std::vector<uint8_t>& documentBodyData() const { return receivedData_; }
    std::string documentBody() const;
    virtual void waitThread() {}
    virtual void signalThread() {}

    // ---- The shared credential store ----
    static void reset();
    static std::optional<WebCredential> credentialFor(const WebProtectionSpace& space);
    // The protection space of `host` as basicAuthorization stores it.
    static WebProtectionSpace protectionSpaceOf(const std::string& host);
    // The platform's text for an HTTP status code ("not found").
    static std::string localizedStringForStatusCode(int64_t code);

protected:
    struct Request {
        platform::URL url;
        std::string method = "GET";
        std::map<std::string, std::string> headers;
        double timeout = 60;
    };
    // Runs the request on the calling thread: response, data and end reports arrive through the
    // hooks below. Answers false when it could not run (status set).
    bool initConnection(const Request& request);
    // The response's head; answer false to abandon the transfer (its end is then not reported).
    virtual bool didReceiveResponse(int64_t statusCode, const std::map<std::string, std::string>& headers);
    virtual void didReceiveData(const char* bytes, size_t length);
    virtual void didFailWithError(const std::string& description);
    virtual void connectionDidFinishLoading();
    std::vector<uint8_t>& mutableReceivedData() { return receivedData_; }
    void setStatus(std::optional<std::string> s);

private:
    std::string host_;
    std::string path_;
    std::string username_;
    std::string password_;
    mutable platform::Mutex mutex_;  // the object's lock: status and the connection flag
    std::optional<std::string> status_ PZ_GUARDED_BY(mutex_);
    std::vector<uint8_t> receivedData_;
    std::atomic<bool> connection_{false};
    std::atomic<bool> cancelled_{false};
    std::weak_ptr<WebDavDelegate> delegate_;
    uint64_t startOffset_ = 0;
    uint64_t encoding_ = kUTF8Encoding;
};
