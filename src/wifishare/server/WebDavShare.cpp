/*
 * Serves the Documents folder over HTTP through a connection class that can demand the sharing
 * password and respect folder locks. Creating a holder builds and configures its server without
 * starting it. The listen address decides once, at that point, whether connections are guarded,
 * and the connection factory hands that decision to each connection it makes. A guarded request
 * passes the password check, then path resolution, then the lock check, before the stock file
 * handling answers it.
 */
#include "wifishare/server/WebDavShare.h"

#include <arpa/inet.h>
#include <strings.h>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"
#include "platform/http/ResolvedPath.h"
#include "wifishare/server/UHTTPConnection.h"

using platform::http::HTTPDataResponse;
using platform::http::HTTPResponse;

namespace {
constexpr const char* kLogClass = "WebDavShare";

// Static files of Documents; on the network, behind the sharing password and the folder locks.
class DocumentsFileConnection : public platform::http::HTTPConnection {
public:
    explicit DocumentsFileConnection(bool guarded) : guarded_(guarded) {}

    // The password comes before the path lookup, so a caller who has not given it cannot tell from
    // the answer whether a path exists or is locked.
    std::shared_ptr<HTTPResponse> httpResponseForMethod(const std::string& method, const std::string& path) override {
        if (guarded_) {
            if (auto refusal = checkLogin()) return refusal;
            auto resolved = platform::http::resolveUnder(FileUtil::documentDirectory(), path);
            if (!resolved || !resolved->exists) return nullptr;
            // The lock test takes the resolved path, not the request's own text, so another
            // spelling of the same item meets the same lock.
            if (isLocked(resolved->relative)) return HTTPDataResponse::error(403);
        }
        return HTTPConnection::httpResponseForMethod(method, path);
    }

    // Runs whether or not the connection is guarded. A bare "sandbox" policy turns scripts off and
    // gives the page an opaque origin.
    void prepareResponseHeaders(HTTPResponse& response) override {
        // Uploaded pages must not run script in this server's origin.
        if (auto type = response.header("Content-Type"); type && UHTTPConnection::isActiveContentType(*type))
            response.setHeader("Content-Security-Policy", "sandbox");
    }

private:
    // The sharing password by Basic authentication; null when it was given (or none is set).
    std::shared_ptr<HTTPResponse> checkLogin() {
        const std::string stored = WiFiShareBase::getCurrentPassword("");
        if (stored.empty()) return nullptr;
        const std::string& client = request().clientAddress;
        std::optional<std::string> given;
        if (auto auth = request().header("Authorization"); auth && ::strncasecmp(auth->c_str(), "Basic ", 6) == 0) {
            if (auto decoded = platform::Base64::decode(auth->substr(6))) {
                const std::string pair(decoded->begin(), decoded->end());
                // Splits at the first colon, since a password may hold colons itself: "u:a:b"
                // gives "a:b". Without a colon nothing counts as given, and the request just gets
                // the challenge.
                if (size_t colon = pair.find(':'); colon != std::string::npos) given = pair.substr(colon + 1);
            }
        }
        if (given) {
            // Asked before comparing: during the wait even the right password gets 429, and the
            // attempt is not recorded. Requests without a password skip this and count as no
            // failure.
            if (const double wait = WiFiShareBase::passwordRetryDelay(client, ""); wait > 0) {
                auto r = HTTPDataResponse::error(429);
                r->setHeader("Retry-After", std::to_string(WiFiShareBase::retryAfterSeconds(wait)));
                return r;
            }
            if (FileManagerUtil::isSamePassword(*given, stored)) {
                WiFiShareBase::recordRightPassword(client, "");
                return nullptr;
            }
            WiFiShareBase::recordWrongPassword(client, "");
        }
        auto challenge = HTTPDataResponse::error(401);
        challenge->setHeader("WWW-Authenticate", "Basic realm=\"Documents\", charset=\"UTF-8\"");
        return challenge;
    }

    // Whether a lock guards the item: a locked folder on the way, its own password, the local
    // documents' for an archive of the root, whatever spelling the request used. Nobody here has
    // given any of them.
    static bool isLocked(const std::string& relative) {
        return !AccessGate::mayReach(FileUtil::documentDirectory() + relative);
    }

    const bool guarded_;
};

}  // namespace

bool WebDavShare::isLoopbackAddress(const std::string& address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Construction alone leaves no server, and starting such a holder does nothing; this adds the
// setup step.
std::shared_ptr<WebDavShare> WebDavShare::create(std::string address, uint16_t port) {
    auto share = std::make_shared<WebDavShare>(std::move(address), port);
    share->initHttpServer();
    return share;
}

void WebDavShare::initHttpServer() {
    if (webServer_) return;
    onNetwork_ = !isLoopbackAddress(address_);
    webServer_ = std::make_unique<platform::http::HTTPServer>();
    webServer_->setPort(port_);
    webServer_->setListenAddress(address_);
    webServer_->setDocumentRoot(FileUtil::documentDirectory());
    webServer_->setType("_http._tcp.");
    webServer_->setCheckHostAndOrigin(true);
    webServer_->setContentTypeResolver(
        [](const std::string& path) { return UHTTPConnection::contentTypeOfFile(path); });
    // A copy for the lambda, which then needs no pointer to the holder.
    const bool guarded = onNetwork_;
    webServer_->setConnectionFactory([guarded] { return std::make_shared<DocumentsFileConnection>(guarded); });
}

void WebDavShare::startHttpServer() {
    if (!webServer_ || webServer_->isRunning()) return;
    platform::Error error;
    // A failed start is only logged; the server object stays, so a later call tries again.
    if (!webServer_->start(&error)) PZ_LOG_WARN(kLogClass, __func__, "not serving: {}", error.userInfo.toJSON());
}

void WebDavShare::stopHttpServer() {
    // The server is stopped but kept with its settings, ready for another start.
    if (webServer_ && webServer_->isRunning()) webServer_->stop();
}

uint16_t WebDavShare::port() const { return webServer_ ? webServer_->port() : port_; }
