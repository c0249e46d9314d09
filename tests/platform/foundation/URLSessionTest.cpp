// URLSessionTest.cpp — which URL texts are accepted, and loading over http (from a server this
// test runs on the loopback address) and from files. Nothing here leaves the machine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "TestContainer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLSession.h"

using platform::URL;
using platform::URLSession;

namespace {

// The rejected rows cover raw space, newline and non-ASCII bytes, and a percent sign without two
// hex digits after it: wrong digits in "%zz", none in "abc%", one in "abc%2". Empty text is
// refused too, while a relative path without a scheme passes.
TEST(URLTest, AcceptsOnlyWellFormedText) {
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"", false},
        {"a b", false},
        {"%zz", false},
        {"abc%", false},
        {"abc%2", false},
        {"caf\xC3\xA9", false},  // raw non-ASCII
        {"x\ny", false},
        {"http://h/p?q=1#f", true},
        {"%20", true},
        {"https://127.0.0.1:8080/a%2Fb;p?x=[1]&y=@!$'()*+,~", true},
        {"relative/path.jpg", true},
    };
    for (const auto& c : cases) {
        auto url = URL::URLWithString(c.text);
        EXPECT_EQ(url.has_value(), c.accepted) << '"' << c.text << '"';
        if (url) {
            // Parsing keeps the text as given: "%20" must come back as "%20", neither decoded to a
            // space nor escaped again to "%2520".
            EXPECT_EQ(url->absoluteString(), c.text);
        }
    }
}

// A colon alone does not make a scheme. In "/abs/path:colon" a slash comes before it, "1abc"
// starts with a digit, and ":nothing" has no text in front; all three still parse as URLs but
// report an empty scheme.
TEST(URLTest, SchemeIsLowerCaseOrEmpty) {
    const struct {
        std::string text, scheme;
    } cases[] = {
        {"HTTP://h/p", "http"}, {"file:///tmp/x", "file"}, {"x-my.app+v2:thing", "x-my.app+v2"},
        {"relative/path", ""},  {"/abs/path:colon", ""},   {"1abc:def", ""},
        {":nothing", ""},
    };
    for (const auto& c : cases) {
        auto url = URL::URLWithString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->isFileURL(), c.scheme == "file") << c.text;
    }
}

TEST(URLTest, FileURLWithPathEscapesWhatMayNotStandInAURL) {
    auto url = URL::fileURLWithPath("/tmp/My Photos/100%/caf\xC3\xA9#1.jpg");
    // The space becomes %20, the percent sign %25, the hash %23, and the two UTF-8 bytes of the
    // accented letter %C3%A9, while the slashes stay. Left raw, the hash would begin a fragment
    // and the percent sign would read as the start of an escape.
    EXPECT_EQ(url.absoluteString(), "file:///tmp/My%20Photos/100%25/caf%C3%A9%231.jpg");
    EXPECT_TRUE(url.isFileURL());
    auto again = URL::URLWithString(url.absoluteString());
    ASSERT_TRUE(again) << "a file URL is itself acceptable text";
    EXPECT_EQ(*again, url);
}

// What a completion was called with.
struct Outcome {
    // Counted rather than flagged, so a completion that is called twice fails a test just as one
    // that is never called does.
    int calls = 0;
    std::optional<platform::Value::Data> data;
    std::optional<platform::URLResponse> response;
    std::optional<platform::Error> error;

    // The returned function holds a pointer to this Outcome, which must therefore stay in place
    // until the load has completed. The fields have no lock: a test reads them after
    // loadSynchronously returns, or after an atomic flag set behind the recorder says the
    // completion is through.
    URLSession::Completion recorder() {
        return [this](auto data, auto response, auto error) {
            ++calls;
            this->data = std::move(data);
            this->response = std::move(response);
            this->error = std::move(error);
        };
    }
    // Gives empty text both for no data and for zero bytes, so a test that cares about the
    // difference looks at data itself.
    std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

// A socket on 127.0.0.1 with a port the system chose (listening or not).
class LoopbackSocket {
public:
    // A failed step returns early and leaves port_ at 0, as a constructor here has no result to
    // give. Tests therefore assert that port() is above 0 before they use the socket.
    explicit LoopbackSocket(bool listening) {
        // Loads from it must go straight to it, never through a proxy the environment names.
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
        // Once listening, the system queues connections by itself, so a client may connect before
        // the serving thread has reached its accept.
        if (listening && ::listen(fd_, 4) != 0) return;
        socklen_t len = sizeof addr;
        // Binding to port 0 let the system pick one; getsockname reads back the choice, in network
        // byte order.
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_ = ntohs(addr.sin_port);
    }
    ~LoopbackSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Answers one request on `server` with `response`, then closes; gives up after a generous wait.
// Records the request line it received.
// A task's thread goes on (closing its connection) after its completion: the test ends only once
// it has, so that the process never exits under a thread still inside the HTTP library.
void waitForTaskThreads() {
    EXPECT_TRUE(platform::RunLoop::main().runUntil([] { return platform::Thread::runningCount() == 0; }, 30));
}

// The thread keeps its own copy of the response but only the number of the server's descriptor and
// a reference to requestLine. Join it before reading requestLine and before either the socket or
// the string goes away.
std::thread serveOnce(const LoopbackSocket& server, std::string response, std::string& requestLine) {
    return std::thread([fd = server.fd(), response = std::move(response), &requestLine] {
        pollfd p{fd, POLLIN, 0};
        // Waits at most 10000 ms, so the thread ends and join returns even when no client ever
        // connects.
        if (::poll(&p, 1, 10000) != 1) return;
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string request;
        char buf[1024];
        // One read may bring only part of the headers, so the whole text gathered so far is
        // searched for the blank line; that also finds an end mark split across two reads.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (::poll(&c, 1, 10000) != 1) break;
            auto n = ::read(client, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // If the connection broke off before any line end, find gives npos and substr keeps
        // everything received, which then shows up in a failing test's message.
        requestLine = request.substr(0, request.find("\r\n"));
        size_t sent = 0;
        while (sent < response.size()) {
            // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a client
            // that has already hung up into an error result; otherwise SIGPIPE would end the whole
            // test process.
            auto n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(client);
    });
}

TEST(URLSessionTest, UnsupportedSchemeFailsAtOnce) {
    for (const char* text : {"ftp://127.0.0.1/photo.jpg", "mailto:someone", "relative/path"}) {
        SCOPED_TRACE(text);
        Outcome outcome;
        // Dereferencing the parsed URL is fine because all three texts are well formed; it is the
        // loader that must refuse their schemes, the empty one of "relative/path" included.
        URLSession::shared().loadSynchronously(*URL::URLWithString(text), outcome.recorder());
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "URLSession");
        EXPECT_NE(outcome.error->code, 0);
        EXPECT_FALSE(outcome.data);
        EXPECT_FALSE(outcome.response);
    }
}

TEST(URLSessionTest, LoadsFromAnHTTPServerOnALoopbackAddress) {
    LoopbackSocket server(true);
    ASSERT_GT(server.port(), 0);
    std::string requestLine;
    const std::string body = "hello from loopback\n";
    auto thread = serveOnce(server,
                            "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nX-Test: yes\r\n\r\n" + body,
                            requestLine);

    // Asynchronously: the completion runs on a worker thread while the main loop waits.
    std::atomic<bool> done{false};
    // Starts as true so that the later check fails unless the completion really ran and found
    // itself on another thread.
    std::atomic<bool> completionOnMain{true};
    Outcome outcome;
    URLSession::shared().dataTask(*URL::URLWithString(server.url("/photos/a.txt?q=1")), [&](auto d, auto r, auto e) {
        completionOnMain = platform::RunLoop::isMainThread();
        outcome.recorder()(std::move(d), std::move(r), std::move(e));
        // Set last: the main thread reads outcome only after it sees this flag, so the recorder
        // must have finished writing by then.
        done = true;
    });
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, 30));
    // Joined ahead of the assertion below, since a failed ASSERT returns from the test and
    // destroying a thread that is still joinable terminates the process.
    thread.join();
    ASSERT_TRUE(done);
    waitForTaskThreads();

    EXPECT_FALSE(completionOnMain);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.body(), body);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 200);
    // The charset parameter sent in the header is not part of the MIME type.
    EXPECT_EQ(outcome.response->mimeType, "text/plain");
    EXPECT_EQ(outcome.response->headerFields["X-Test"], "yes");
    // rfind with position 0 tests only for a prefix, so the query must have been sent while the
    // HTTP version stays open.
    EXPECT_EQ(requestLine.rfind("GET /photos/a.txt?q=1 HTTP/", 0), 0u) << requestLine;
}

TEST(URLSessionTest, HTTPErrorStatusIsAResponseNotAnError) {
    LoopbackSocket server(true);
    ASSERT_GT(server.port(), 0);
    std::string requestLine;
    // No Content-Length is sent here, so the server closing the connection is what marks the end
    // of the body.
    auto thread = serveOnce(server, "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nmissing", requestLine);
    Outcome outcome;
    URLSession::shared().loadSynchronously(*URL::URLWithString(server.url("/gone")), outcome.recorder());
    thread.join();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 404);
    EXPECT_EQ(outcome.response->mimeType, "text/html");
    EXPECT_EQ(outcome.body(), "missing");
}

TEST(URLSessionTest, RefusedConnectionGivesAnError) {
    // Bound but not listening: the port stays ours and every connection to it is refused.
    LoopbackSocket closed(false);
    ASSERT_GT(closed.port(), 0);
    Outcome outcome;
    URLSession::shared().loadSynchronously(*URL::URLWithString(closed.url("/x")), outcome.recorder());
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "URLSession");
    EXPECT_NE(outcome.error->code, 0);
    EXPECT_FALSE(outcome.data);
    EXPECT_FALSE(outcome.response);
}

TEST(URLSessionTest, LoadsTheBytesOfAFileURL) {
    TestContainer container;
    // The space and the hash are escaped in the URL, so the load succeeds only if the path is
    // unescaped again before the file is opened.
    const auto path = container.home() / "Documents" / "my photo #1.bin";
    std::filesystem::create_directories(path.parent_path());
    // The explicit length of 8 keeps the zero byte and what follows; without it the string would
    // stop after "a".
    const std::string bytes("a\0b\xFF\r\n z", 8);
    {
        // The inner block closes the stream, which flushes the bytes to disk before the load reads
        // them.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    Outcome outcome;
    URLSession::shared().loadSynchronously(URL::fileURLWithPath(path.string()), outcome.recorder());
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.body(), bytes);
    ASSERT_TRUE(outcome.response);
    // A file load still delivers a response, but with status 0, as no HTTP exchange took place.
    EXPECT_EQ(outcome.response->statusCode, 0);

    Outcome missing;
    URLSession::shared().loadSynchronously(URL::fileURLWithPath((container.home() / "absent.bin").string()),
                                           missing.recorder());
    EXPECT_EQ(missing.calls, 1);
    EXPECT_TRUE(missing.error);
    EXPECT_FALSE(missing.data);
}

TEST(URLSessionTest, TaskOutlivesTheSessionThatStartedIt) {
    LoopbackSocket server(true);
    ASSERT_GT(server.port(), 0);
    std::string requestLine;
    auto thread = serveOnce(server, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nstill here", requestLine);
    std::atomic<bool> done{false};
    Outcome outcome;
    {
        auto session = std::make_unique<URLSession>();
        session->setTimeout(20);
        // The completion refers to outcome and done, which are declared outside the block and so
        // outlive the session; nothing it uses may belong to the session.
        session->dataTask(*URL::URLWithString(server.url("/late")), [&](auto d, auto r, auto e) {
            outcome.recorder()(std::move(d), std::move(r), std::move(e));
            done = true;
        });
    }  // the session is gone before (or while) its task runs
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, 30));
    thread.join();
    ASSERT_TRUE(done);
    waitForTaskThreads();
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.body(), "still here");
}

}  // namespace
