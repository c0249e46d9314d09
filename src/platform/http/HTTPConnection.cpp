/*
 * Gives a connection its default behaviour: it accepts GET and HEAD and answers them with files
 * from the document root of its server. Body chunks go through processBodyData into appendBody,
 * which caps what is stored. A null response ends as a 404. Both the cap and the content types
 * fall back to fixed defaults while no server is attached.
 */
#include "platform/http/HTTPConnection.h"

#include <strings.h>

#include "platform/foundation/SafePath.h"
#include "platform/http/HTTPServer.h"
#include "platform/http/ResolvedPath.h"

namespace platform::http {

std::optional<std::string> HTTPRequest::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (::strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

bool HTTPConnection::supportsMethod(const std::string& method, const std::string&) {
    return method == "GET" || method == "HEAD";
}

std::shared_ptr<HTTPResponse> HTTPConnection::responseBeforeBody(const std::string&, const std::string&) {
    return nullptr;
}

void HTTPConnection::prepareForBody(std::optional<uint64_t>) { request_.body.clear(); }

bool HTTPConnection::processBodyData(const uint8_t* data, size_t size) { return appendBody(data, size); }

bool HTTPConnection::appendBody(const uint8_t* data, size_t size) {
    // The cap is inclusive: with a limit of 10 and 8 bytes stored, a chunk of 2 is kept, while a
    // chunk of 3 is refused whole and the 8 bytes stay.
    const size_t limit = server_ ? server_->limits().maxStoredBody : HTTPServerLimits{}.maxStoredBody;
    if (request_.body.size() + size > limit) return false;
    request_.body.insert(request_.body.end(), data, data + size);
    return true;
}

std::shared_ptr<HTTPResponse> HTTPConnection::httpResponseForMethod(const std::string&, const std::string& path) {
    return documentRootResponse(path);
}

std::string HTTPConnection::contentTypeForPath(const std::string& path) const {
    if (server_) return server_->contentTypeForPath(path);
    return "application/octet-stream";
}

std::shared_ptr<HTTPResponse> HTTPConnection::documentRootResponse(const std::string& path) const {
    if (!server_ || server_->documentRoot().empty()) return nullptr;
    const std::string& root = server_->documentRoot();
    auto resolved = resolveUnder(root, path);
    if (!resolved || !resolved->exists) return nullptr;
    if (resolved->isDirectory) {
        for (const auto& name : directoryIndexFileNames()) {
            // An override of directoryIndexFileNames may give other names; one that fails the
            // check is passed over and the next is tried.
            if (!SafePath::isSafeName(name)) continue;
            auto index = resolveUnder(root, resolved->relative + "/" + name);
            if (index && index->isRegularFile) {
                resolved = index;
                break;
            }
        }
    }
    // A folder without an index file is still a directory here, so it is answered as not found
    // rather than listed.
    if (!resolved->isRegularFile) return nullptr;
    auto response = HTTPFileResponse::withDescriptor(openResolvedFile(root, *resolved));
    if (!response) return nullptr;
    // Typed by the file finally chosen, so a request for a folder gets the type of its index file.
    response->setHeader("Content-Type", contentTypeForPath(resolved->path));
    return response;
}

}  // namespace platform::http
