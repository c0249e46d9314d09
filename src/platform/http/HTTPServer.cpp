#include "platform/http/HTTPServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/http/HTTPDeferredCompletion.h"
#include "platform/http/HTTPQuery.h"
#include "platform/http/NetworkInterfaces.h"
#include "platform/http/ServiceAnnouncer.h"

namespace {
constexpr const char* kLogClass = "HTTPServer";
}  // namespace

namespace platform::http {

namespace {

// A body of several parts up to this size is sent joined (see queue).
constexpr size_t kJoinedBodyLimit = 1024 * 1024;

// What the server keeps for one request, from the moment its target has been read.
struct RequestState {
    std::string uri;
    bool started = false;
    bool bodyPrepared = false;
    int bodyFailure = 0;
    // Its answer was made while the server stopped: the stop waits until it has gone out.
    bool awaitedByStop = false;
    // The deferred answer its connection is set aside for (HTTPDeferredResponse.h), from the hook
    // that made it until the answer is queued; `setAside` while the server counts it as such.
    std::shared_ptr<HTTPDeferredResponse::Completion> deferred;
    bool setAside = false;
};

// What the server keeps for one client connection.
struct ConnectionHolder {
    std::shared_ptr<HTTPConnection> connection;
    RequestWatch::Connection watched;
};

std::string addressText(const sockaddr* addr) {
    if (!addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (addr->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
    } else if (addr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            ::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        }
    }
    return text;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    if (key) headers->emplace_back(key, value ? value : "");
    return MHD_YES;
}

bool isSafeMethod(const std::string& method) { return method == "GET" || method == "HEAD"; }

// The connections libmicrohttpd itself takes while the watch keeps the server's limit: a few more,
// for those the watch has shut and the library not closed yet, and those let in at once on several
// serving threads. At its own limit the library no longer accepts (a new connection waits in the
// system's queue, and no place can be freed for it), so it must be above the server's.
unsigned libraryConnectionLimit(const HTTPServerLimits& limits) {
    return limits.maxConnections + std::max(1u, limits.threads) + 16;
}

}  // namespace

struct HTTPServer::Internals {
    // The answer of one request under way, from the moment its response hook runs until it is
    // queued; one that a stop began meanwhile is awaited until it has gone out (completed). Answers
    // begun after the stop began are not awaited.
    class AnswerUnderWay {
    public:
        AnswerUnderWay(HTTPServer& server, RequestState& state) : server_(server), state_(state) {
            MutexLock lock(server_.answersMutex_);
            counted_ = !server_.stopping_;
            if (counted_) ++server_.answering_;
        }
        ~AnswerUnderWay() {
            if (!counted_) return;
            MutexLock lock(server_.answersMutex_);
            --server_.answering_;
            if (server_.stopping_) {
                state_.awaitedByStop = true;
                ++server_.unsent_;
            }
            server_.answersChanged_.notify_all();
        }
        AnswerUnderWay(const AnswerUnderWay&) = delete;
        AnswerUnderWay& operator=(const AnswerUnderWay&) = delete;

    private:
        HTTPServer& server_;
        RequestState& state_;
        bool counted_ = false;
    };

    static void* uriLog(void*, const char* uri, MHD_Connection*) {
        auto* state = new RequestState;
        state->uri = uri ? uri : "";
        return state;
    }

    static unsigned headTimeout(const HTTPServerLimits& limits) {
        return limits.idleTimeoutSeconds == 0 ? limits.requestHeadTimeoutSeconds
                                              : std::min(limits.requestHeadTimeoutSeconds, limits.idleTimeoutSeconds);
    }

    static void completed(void* cls, MHD_Connection* mc, void** context, MHD_RequestTerminationCode code) {
        auto* state = static_cast<RequestState*>(*context);
        *context = nullptr;
        static_cast<HTTPServer*>(cls)->requestThreads_.adoptCallingThread();
        // Ended while set aside for its answer, or as it was taken up again: the stop waits for it no more.
        if (state) settle(*static_cast<HTTPServer*>(cls), *state, false);
        if (state && state->awaitedByStop) {
            // Sent, or cut off by its client: the stop waits for it no more.
            auto* server = static_cast<HTTPServer*>(cls);
            MutexLock lock(server->answersMutex_);
            if (server->unsent_ > 0) --server->unsent_;
            server->answersChanged_.notify_all();
        }
        const bool keptAlive = state && state->started && code == MHD_REQUEST_TERMINATED_COMPLETED_OK;
        if (state && state->started) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(mc, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
            auto* holder = info ? static_cast<ConnectionHolder*>(info->socket_context) : nullptr;
            // Whatever was left of its body is awaited no more.
            if (holder && state->bodyPrepared) RequestWatch::bodyDone(holder->watched);
            // Answered and kept alive: the connection waits for its next head, on the short
            // timeout and within the bound of a whole head.
            if (keptAlive) {
                auto* server = static_cast<HTTPServer*>(cls);
                MHD_set_connection_option(mc, MHD_CONNECTION_OPTION_TIMEOUT, headTimeout(server->limits_));
                if (holder) server->watch_.waiting(holder->watched);
            }
            if (holder && holder->connection) {
                try {
                    holder->connection->requestCompleted(code == MHD_REQUEST_TERMINATED_COMPLETED_OK);
                } catch (const std::exception& e) {
                    PZ_LOG_ERROR(kLogClass, "completed", "{}", e.what());
                } catch (...) {}
            }
        }
        delete state;
    }

    static void notifyConnection(void* cls, MHD_Connection* mc, void** socketContext,
                                 MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<HTTPServer*>(cls);
        server->requestThreads_.adoptCallingThread();
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* holder = new ConnectionHolder;
            try {
                holder->connection = server->factory_ ? server->factory_() : std::make_shared<HTTPConnection>();
            } catch (...) {
                holder->connection = nullptr;
            }
            if (holder->connection) holder->connection->server_ = server;
            *socketContext = holder;
            if (const MHD_ConnectionInfo* info = MHD_get_connection_info(mc, MHD_CONNECTION_INFO_CONNECTION_FD))
                server->watch_.opened(holder->watched, info->connect_fd);
        } else {
            // Told before the library closes the socket.
            auto* holder = static_cast<ConnectionHolder*>(*socketContext);
            if (holder) server->watch_.closed(holder->watched);
            delete holder;
            *socketContext = nullptr;
        }
    }

    // A new connection, before libmicrohttpd takes it: at the server's limit, only in the place of the
    // connection doing least.
    static MHD_Result admit(void* cls, const sockaddr*, socklen_t) {
        return static_cast<HTTPServer*>(cls)->watch_.admit() ? MHD_YES : MHD_NO;
    }

    static void freeParts(void* parts) { delete static_cast<std::vector<HTTPDataResponse::Part>*>(parts); }

    static MHD_Result queue(MHD_Connection* mc, const HTTPServer& server, const HTTPRequest& request,
                            std::shared_ptr<HTTPResponse> held) {
        (void)server;
        HTTPResponse& response = *held;
        MHD_Response* out = nullptr;
        int status = response.status();
        std::vector<std::pair<std::string, std::string>> extra;
        if (auto* data = dynamic_cast<HTTPDataResponse*>(&response)) {
            // A body of one part goes out from where it is, kept alive until the library is done
            // with it (a listing's entries are shared between the requests that list the same
            // folder). Several parts are joined unless the body is large: one buffer goes out
            // with the head in one call and one packet, while parts go out after the head, which
            // then costs a call and a packet through the whole network stack of its own (more
            // than copying a listing of a few hundred kilobytes).
            auto* parts = new std::vector<HTTPDataResponse::Part>(data->parts());
            if (parts->size() > 1 && data->size() <= kJoinedBodyLimit) {
                auto joined = std::make_shared<const std::string>(data->data());
                parts->assign(1, std::move(joined));
            }
            if (parts->size() <= 1) {
                const std::string* bytes = parts->empty() ? nullptr : parts->front().get();
                out = MHD_create_response_from_buffer_with_free_callback_cls(
                    bytes ? bytes->size() : 0, bytes ? const_cast<char*>(bytes->data()) : nullptr, &freeParts, parts);
            } else {
                std::vector<MHD_IoVec> pieces;
                pieces.reserve(parts->size());
                for (const auto& part : *parts) pieces.push_back(MHD_IoVec{part->data(), part->size()});
                out = MHD_create_response_from_iovec(pieces.data(), static_cast<unsigned>(pieces.size()), &freeParts,
                                                     parts);
            }
            if (!out) delete parts;
        } else if (auto* file = dynamic_cast<HTTPFileResponse*>(&response)) {
            uint64_t first = 0, length = file->size();
            RangeRequest kind = RangeRequest::Whole;
            const std::string lastModified = httpDate(file->modified());
            if (status == 200 && isSafeMethod(request.method)) {
                if (auto range = request.header("Range")) {
                    // A range of another version of the file would splice two versions together.
                    auto ifRange = request.header("If-Range");
                    if (!ifRange || *ifRange == lastModified) {
                        // An invalid header, or one asking for several ranges, is ignored: the
                        // whole file goes out with 200.
                        ByteRange r;
                        kind = parseRange(*range, file->size(), &r);
                        if (kind == RangeRequest::Partial) {
                            first = r.first;
                            length = r.length;
                        }
                    }
                }
            }
            extra.emplace_back("Accept-Ranges", "bytes");
            extra.emplace_back("Last-Modified", lastModified);
            if (kind == RangeRequest::Unsatisfiable) {
                status = 416;
                out = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
                extra.emplace_back("Content-Range", "bytes */" + std::to_string(file->size()));
            } else {
                if (kind == RangeRequest::Partial) {
                    status = 206;
                    extra.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                            std::to_string(first + length - 1) + "/" +
                                                            std::to_string(file->size()));
                }
                if (length == 0) {
                    out = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
                } else {
                    const int fd = file->releaseDescriptor();
                    out = MHD_create_response_from_fd_at_offset64(length, fd, first);
                    if (!out) ::close(fd);
                }
            }
        }
        if (!out) return MHD_NO;
        for (const auto& [name, value] : response.headers()) {
            if (::strcasecmp(name.c_str(), "Content-Length") == 0) continue;
            MHD_add_response_header(out, name.c_str(), value.c_str());
        }
        for (const auto& [name, value] : extra) MHD_add_response_header(out, name.c_str(), value.c_str());
        MHD_add_response_header(out, "X-Content-Type-Options", "nosniff");
        const MHD_Result result = MHD_queue_response(mc, static_cast<unsigned>(status), out);
        MHD_destroy_response(out);
        return result;
    }

    // Sends `response` for the request: a deferred one sets the connection aside until it is
    // completed (answered then by answerSetAside), unless it is completed already or the server is
    // stopping (then answered now).
    static MHD_Result respond(MHD_Connection* mc, HTTPServer& server, HTTPConnection& connection, RequestState& state,
                              std::shared_ptr<HTTPResponse> response) {
        if (!response) response = HTTPDataResponse::error(404);
        if (auto deferred = std::dynamic_pointer_cast<HTTPDeferredResponse>(response)) {
            const std::shared_ptr<HTTPDeferredResponse::Completion> completion = deferred->completion();
            size_t setAsideNow = 0;
            {
                MutexLock lock(server.answersMutex_);
                if (server.stopping_) {
                    completion->abandon(HTTPDataResponse::error(503));
                } else {
                    server.setAside_.insert(completion);
                    ++server.settingAside_;
                    state.setAside = true;
                    setAsideNow = server.setAside_.size();
                }
            }
            if (state.setAside) {
                // Says which requests the server holds: a request not yet read when the server
                // stops is cut off, one set aside is answered.
                PZ_LOG_DEBUG(kLogClass, "respond", "{} answer(s) set aside", setAsideNow);
                state.deferred = completion;
                if (completion->suspend(mc)) return MHD_YES;
                // Completed while it was being set aside: answered now.
                settle(server, state, false);
            }
            return respond(mc, server, connection, state, made(completion->take()));
        }
        connection.prepareResponseHeaders(*response);
        return queue(mc, server, connection.request(), std::move(response));
    }

    // The connection taken up again once its deferred answer was completed: the answer goes out.
    static MHD_Result answerSetAside(MHD_Connection* mc, HTTPServer& server, HTTPConnection& connection,
                                     RequestState& state) {
        auto response = made(state.deferred->take());
        // Once the answer is made, and before it is queued: a stop under way waits for it to go out.
        settle(server, state, true);
        return respond(mc, server, connection, state, std::move(response));
    }

    // A deferred answer's response: the one given, or made now by the function given.
    static std::shared_ptr<HTTPResponse> made(HTTPDeferredResponse::Completion::Answer answer) {
        if (!answer.make) return std::move(answer.response);
        try {
            return answer.make();
        } catch (const std::exception& e) {
            PZ_LOG_ERROR(kLogClass, "made", "a deferred answer failed: {}", e.what());
        } catch (...) {}
        return HTTPDataResponse::error(500);
    }

    // The request is no longer set aside; with `answering`, its answer is about to be queued and a
    // stop waits for it to go out, whether the stop is under way already or begins before it has
    // gone: the work that completed it may be ended by the stop's own beginning (a question
    // withdrawn), its answer queued a moment before the server stops.
    static void settle(HTTPServer& server, RequestState& state, bool answering) {
        MutexLock lock(server.answersMutex_);
        if (state.setAside) {
            state.setAside = false;
            --server.settingAside_;
            if (state.deferred) server.setAside_.erase(state.deferred);
            state.deferred.reset();
            if (answering && !state.awaitedByStop) {
                state.awaitedByStop = true;
                ++server.unsent_;
            }
            server.answersChanged_.notify_all();
        }
    }

    static MHD_Result queueError(MHD_Connection* mc, const HTTPServer& server, const HTTPRequest& request, int status,
                                 const std::string& allow = {}) {
        auto response = HTTPDataResponse::error(status);
        if (!allow.empty()) response->setHeader("Allow", allow);
        return queue(mc, server, request, std::move(response));
    }

    // Whether the request may be served at all (Host, and Origin or Referer of a changing request).
    static int guardStatus(const HTTPServer& server, const HTTPRequest& request) {
        if (!server.checkHostAndOrigin_) return 0;
        auto hostValue = request.header("Host");
        if (!hostValue) return request.version == "HTTP/1.0" ? 0 : 400;
        auto host = hostOfHostHeader(*hostValue);
        if (!host) return 400;
        if (!server.isLocalHostName(*host)) return 403;
        if (isSafeMethod(request.method)) return 0;
        const std::string self = Ascii::lowered(*hostValue);
        auto sameOrigin = [&](const std::string& value) {
            auto origin = originOfURL(value);
            return origin && (*origin == "http://" + self || *origin == "https://" + self);
        };
        if (auto origin = request.header("Origin")) return sameOrigin(*origin) ? 0 : 403;
        if (auto referer = request.header("Referer")) return sameOrigin(*referer) ? 0 : 403;
        return 0;
    }

    static MHD_Result handle(void* cls, MHD_Connection* mc, const char* url, const char* method, const char* version,
                             const char* uploadData, size_t* uploadSize, void** context) {
        auto* server = static_cast<HTTPServer*>(cls);
        server->requestThreads_.adoptCallingThread();
        auto* state = static_cast<RequestState*>(*context);
        if (!state) {
            state = new RequestState;
            state->uri = url ? url : "";
            *context = state;
        }
        const MHD_ConnectionInfo* info = MHD_get_connection_info(mc, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto* holder = info ? static_cast<ConnectionHolder*>(info->socket_context) : nullptr;
        if (!holder || !holder->connection) return MHD_NO;
        HTTPConnection& connection = *holder->connection;
        HTTPRequest& request = connection.request_;
        try {
            // Taken up again: its deferred answer is known.
            if (state->deferred) return answerSetAside(mc, *server, connection, *state);
            if (!state->started) {
                state->started = true;
                // The head is in: the request has the full idle time from here to its answer (its
                // body, when it has one, bound to its least rate as well).
                RequestWatch::headArrived(holder->watched);
                MHD_set_connection_option(mc, MHD_CONNECTION_OPTION_TIMEOUT, server->limits_.idleTimeoutSeconds);
                request = HTTPRequest{};
                request.method = method ? method : "";
                request.version = version ? version : "";
                request.uri = state->uri;
                std::string_view target = request.uri;
                target = target.substr(0, target.find('#'));
                const size_t q = target.find('?');
                request.rawPath = std::string(target.substr(0, q));
                request.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
                request.path = PercentCoding::decodeLenient(request.rawPath);
                MHD_get_connection_values(mc, MHD_HEADER_KIND, collectHeader, &request.headers);
                if (const MHD_ConnectionInfo* ci = MHD_get_connection_info(mc, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
                    request.clientAddress = addressText(ci->client_addr);
                if (auto length = request.header("Content-Length")) {
                    char* end = nullptr;
                    const unsigned long long n = std::strtoull(length->c_str(), &end, 10);
                    if (end && *end == '\0' && !length->empty()) request.contentLength = n;
                }
                if (int status = guardStatus(*server, request)) return queueError(mc, *server, request, status);
                if (!request.rawPath.starts_with('/')) return queueError(mc, *server, request, 400);
                if (request.path.size() > server->limits_.maxPathBytes) return queueError(mc, *server, request, 414);
                if (!connection.supportsMethod(request.method, request.path))
                    return queueError(mc, *server, request, 405, "GET, HEAD");
                if (auto early = connection.responseBeforeBody(request.method, request.path)) {
                    connection.prepareResponseHeaders(*early);
                    return queue(mc, *server, request, std::move(early));
                }
                // A body of no bytes is a body all the same (an empty file uploaded is a file);
                // a POST or PUT that announces no length has such a body.
                const bool hasBody = request.contentLength || request.hasHeader("Transfer-Encoding") ||
                                     request.method == "POST" || request.method == "PUT";
                if (hasBody) {
                    state->bodyPrepared = true;
                    server->watch_.bodyAwaited(holder->watched);
                    connection.prepareForBody(request.contentLength);
                }
                return MHD_YES;
            }
            if (*uploadSize > 0) {
                if (!state->bodyPrepared) {
                    state->bodyPrepared = true;
                    server->watch_.bodyAwaited(holder->watched);
                    connection.prepareForBody(request.contentLength);
                }
                RequestWatch::bodyReceived(holder->watched, *uploadSize);
                if (state->bodyFailure == 0 &&
                    !connection.processBodyData(reinterpret_cast<const uint8_t*>(uploadData), *uploadSize))
                    state->bodyFailure = 413;
                *uploadSize = 0;
                return MHD_YES;
            }
            if (state->bodyPrepared) {
                RequestWatch::bodyDone(holder->watched);
                connection.finishBody();
            }
            if (state->bodyFailure) return queueError(mc, *server, request, state->bodyFailure);
            AnswerUnderWay answer(*server, *state);
            return respond(mc, *server, connection, *state,
                           connection.httpResponseForMethod(request.method, request.path));
        } catch (const std::exception& e) {
            PZ_LOG_ERROR(kLogClass, "handle", "request failed: {}", e.what());
            return queueError(mc, *server, request, 500);
        } catch (...) {
            return queueError(mc, *server, request, 500);
        }
    }
};

HTTPServer::HTTPServer() = default;

HTTPServer::~HTTPServer() { stop(); }

std::string HTTPServer::contentTypeForPath(const std::string& path) const {
    if (contentTypeResolver_) return contentTypeResolver_(path);
    static const std::pair<const char*, const char*> kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"gif", "image/gif"},
        {"ico", "image/x-icon"},
    };
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string ext = Ascii::lowered(path.substr(dot + 1));
        for (auto [e, type] : kTypes)
            if (ext == e) return type;
    }
    return "application/octet-stream";
}

bool HTTPServer::start(platform::Error* error) {
    MutexLock lock(mutex_);
    if (daemon_) return true;
    auto fail = [&](int64_t code, const std::string& what) {
        PZ_LOG_WARN(kLogClass, "start", "cannot listen on {}:{}: {}", listenAddress_.empty() ? "*" : listenAddress_,
                    port_, what);
        if (error) *error = platform::Error{kErrorDomain, code, platform::Value(what)};
        return false;
    };
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);

    // poll, not epoll: with epoll (edge-triggered) libmicrohttpd 0.9.75 can miss that a client
    // hung up in the middle of a body it has read whole, and then holds the request (and what was
    // made of it so far) until the idle timeout.
    // Connections whose answers are deferred are set aside and taken up again (HTTPDeferredResponse).
    unsigned flags = MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME;
    sockaddr_storage address{};
    bool haveAddress = false;
    if (!listenAddress_.empty()) {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        if (::inet_pton(AF_INET, listenAddress_.c_str(), &in4->sin_addr) == 1) {
            in4->sin_family = AF_INET;
            in4->sin_port = htons(port_);
        } else if (::inet_pton(AF_INET6, listenAddress_.c_str(), &in6->sin6_addr) == 1) {
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port_);
            flags |= MHD_USE_IPv6;
        } else {
            return fail(1, "not an IP address");
        }
        haveAddress = true;
    }
    requestThreads_.reset();
    watch_.start({.headSeconds = limits_.requestHeadTotalSeconds,
                  .bodyWindowSeconds = limits_.requestBodyWindowSeconds,
                  .bodyMinimumBytes = limits_.requestBodyMinimumBytes,
                  .connectionLimit = limits_.maxConnections,
                  .bodyJudgedAfterSeconds = limits_.bodyJudgedAfterSeconds});
    // The watch keeps the limit (it can free a place), or else the library does.
    const bool watchLimits = watch_.limitsConnections();
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(std::max(1u, limits_.threads)), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT,
         static_cast<intptr_t>(watchLimits ? libraryConnectionLimit(limits_) : limits_.maxConnections), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits_.connectionMemory), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits_.maxConnectionsPerAddress), nullptr},
        // Every connection starts waiting for a head; a request under way gets the idle timeout.
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(Internals::headTimeout(limits_)), nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Internals::uriLog), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Internals::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Internals::notifyConnection), this},
    };
    if (haveAddress) options.push_back({MHD_OPTION_SOCK_ADDR, 0, &address});
    options.push_back({MHD_OPTION_END, 0, nullptr});
    MHD_Daemon* daemon =
        MHD_start_daemon(flags, port_, watchLimits ? &Internals::admit : nullptr, watchLimits ? this : nullptr,
                         &Internals::handle, this, MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!daemon) {
        watch_.stop();
        return fail(2, "the address or port is not available");
    }
    daemon_ = daemon;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    boundPort_ = info ? info->port : port_;
    PZ_LOG(kLogClass, "start", "listening on {}:{}", listenAddress_.empty() ? "*" : listenAddress_, boundPort_);
    if (!type_.empty()) {
        announcer_ = std::make_unique<ServiceAnnouncer>(name_, type_, boundPort_);
        if (!announcer_->start()) announcer_.reset();
    }
    return true;
}

void HTTPServer::stop() {
    std::unique_ptr<ServiceAnnouncer> announcer;
    MHD_Daemon* daemon = nullptr;
    uint16_t port = 0;
    {
        MutexLock lock(mutex_);
        daemon = static_cast<MHD_Daemon*>(daemon_);
        daemon_ = nullptr;
        port = boundPort_;
        announcer = std::move(announcer_);
    }
    announcer.reset();
    if (!daemon) return;
    {
        MutexLock lock(answersMutex_);
        stopping_ = true;
    }
    // A request waiting for the main thread (or for the user's answer to a question) would keep
    // the daemon from ending while the main thread waits here for it: each such wait ends first,
    // the request answered as if refused.
    requestThreads_.abandonAll();
    std::vector<std::shared_ptr<HTTPDeferredResponse::Completion>> setAside;
    {
        MutexLock lock(answersMutex_);
        answersChanged_.wait(lock.native(), [this]() PZ_REQUIRES(answersMutex_) { return answering_ == 0; });
        setAside.assign(setAside_.begin(), setAside_.end());
    }
    // Connections set aside for deferred answers are taken up again, answered 503 unless their work
    // completed them: libmicrohttpd must not be stopped while any is set aside, and their work (a
    // picture decoding, say) is not waited for.
    for (const auto& completion : setAside) completion->abandon(HTTPDataResponse::error(503));
    {
        // Those answers, and every other one being made, go out before the connections close: a
        // browser learns that its request was refused rather than finding it cut off. Made, they
        // wait for nothing any more; sent, they are gone unless a client does not read.
        MutexLock lock(answersMutex_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits_.stopGraceSeconds);
        if (!answersChanged_.wait_until(lock.native(), until, [this]() PZ_REQUIRES(answersMutex_) {
                return unsent_ == 0 && settingAside_ == 0;
            }))
            PZ_LOG_WARN(kLogClass, "stop", "{} answer(s) not taken by their clients are cut off",
                        unsent_ + settingAside_);
    }
    MHD_stop_daemon(daemon);
    watch_.stop();
    {
        MutexLock lock(answersMutex_);
        stopping_ = false;
        unsent_ = 0;
        settingAside_ = 0;
        setAside_.clear();
    }
    PZ_LOG(kLogClass, "stop", "port {}", port);
}

bool HTTPServer::isRunning() const {
    MutexLock lock(mutex_);
    return daemon_ != nullptr;
}

uint16_t HTTPServer::port() const {
    MutexLock lock(mutex_);
    return daemon_ ? boundPort_ : port_;
}

size_t HTTPServer::connectionCount() const {
    MutexLock lock(mutex_);
    if (!daemon_) return 0;
    const MHD_DaemonInfo* info =
        MHD_get_daemon_info(static_cast<MHD_Daemon*>(daemon_), MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    return info ? info->num_connections : 0;
}

std::string HTTPServer::announcedHostName() const {
    MutexLock lock(mutex_);
    return announcer_ ? announcer_->hostName() : std::string();
}

bool HTTPServer::isLocalHostName(const std::string& hostText) const {
    const std::string host = Ascii::lowered(hostText);
    if (host == "localhost" || host == Ascii::lowered(listenAddress_)) return true;
    const std::string machine = Ascii::lowered(NetworkInterfaces::hostName());
    if (!machine.empty() && (host == machine || host == machine + ".local")) return true;
    if (std::string announced = Ascii::lowered(announcedHostName()); !announced.empty()) {
        if (announced.ends_with('.')) announced.pop_back();
        if (host == announced) return true;
    }
    MutexLock lock(hostsMutex_);
    auto known = [&]() PZ_REQUIRES(hostsMutex_) {
        return std::find(localHosts_.begin(), localHosts_.end(), host) != localHosts_.end();
    };
    if (known()) return true;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (hostsReadAt_ != 0 && now - hostsReadAt_ < 1) return false;
    hostsReadAt_ = now;
    localHosts_.clear();
    for (const auto& a : NetworkInterfaces::addresses()) localHosts_.push_back(Ascii::lowered(a.address));
    return known();
}

}  // namespace platform::http
