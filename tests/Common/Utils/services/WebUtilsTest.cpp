// Percent-escaping of URL texts, and the one-call GET against a small server on the loopback
// interface run by the test itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Common/Utils/services/WebUtils.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {

using platform::RunLoop;
using platform::Value;

// Each row pairs an input text with the exact URL text expected back. Non-ASCII text is escaped
// byte by byte, so the two UTF-8 bytes C3 BC become "%C3%BC". In "100% sure" the "%" is not
// followed by two hex digits, so it turns into "%25", while "%20" in the row before it is left
// alone.
TEST(URLUtilEscape, TextBecomesAURLWhereItCan) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1/a/b?x=1&y=2#top", "http://127.0.0.1/a/b?x=1&y=2#top"},
        {"http://127.0.0.1/my file.txt", "http://127.0.0.1/my%20file.txt"},
        {"http://127.0.0.1/\xC3\xBC", "http://127.0.0.1/%C3%BC"},
        {"http://127.0.0.1/a%20b", "http://127.0.0.1/a%20b"},              // an escape already made is kept
        {"http://127.0.0.1/100% sure", "http://127.0.0.1/100%25%20sure"},  // a stray "%" is escaped too
    };
    for (auto [text, expected] : cases) {
        auto url = URLUtil::urlWithStringPercentEscape(text);
        // Fatal on purpose: the next line dereferences the optional, which must not happen when it
        // is empty.
        ASSERT_TRUE(url.has_value()) << text;
        EXPECT_EQ(url->absoluteString(), expected) << text;
    }
    // Empty text yields no URL at all. The test of getData("") below depends on this to reach the
    // path where no load is started.
    EXPECT_FALSE(URLUtil::urlWithStringPercentEscape("").has_value());
}

// One-shot HTTP/1.0 server on 127.0.0.1: accepts one connection, reads the request head, waits
// until released (or a generous timeout) and answers 200 with `body`.
class OneShotServer {
public:
    // Reports a setup failure with ADD_FAILURE, because the fatal ASSERT macros return and cannot
    // be used in a constructor. After such a failure port_ stays 0 and no thread runs, which the
    // destructor copes with.
    explicit OneShotServer(std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below then reads back the one
        // chosen, so parallel runs do not collide.
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        port_ = ntohs(addr.sin_port);
        // Started last, in the constructor body, when the port is known and the mutex, condition
        // variable and flag declared after thread_ are already constructed.
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: release() ends a wait for the answer, join() lets serve() finish, and
    // only then is the listening socket that serve() polls closed. If no client ever connected,
    // the join can take until the 30 second poll runs out.
    ~OneShotServer() {
        release();
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }

    int port() const { return port_; }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }
    // Returns a copy under the lock. It is empty until serve() has finished reading, since the
    // head is stored in one go.
    std::string requestHead() {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void serve() {
        pollfd p{fd_, POLLIN, 0};
        // poll gives 1 when a client is waiting, 0 on timeout and -1 on error. Leaving on the last
        // two keeps the destructor's join from blocking for good.
        if (::poll(&p, 1, 30000) != 1) return;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string head;
        char buf[1024];
        // Searches the whole accumulated text, so a blank line split over two reads is still
        // found. A timeout, an error or a closed connection ends the loop with whatever has
        // arrived.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (::poll(&c, 1, 30000) != 1) break;
            ssize_t n = ::read(client, buf, sizeof buf);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
        }
        {
            std::unique_lock lock(mutex_);
            request_ = head;
            // The wait gives up the mutex, so release() and requestHead() can run meanwhile. The
            // predicate also covers a release() that came before the wait, which then returns at
            // once.
            cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
        }
        std::string response =
            "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body_.size()) +
            "\r\n\r\n" + body_;
        size_t done = 0;
        // A single write may take only part of the response, so the loop continues from the first
        // unsent byte.
        while (done < response.size()) {
            ssize_t n = ::write(client, response.data() + done, response.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(client);
    }

    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::string request_;
};

class WebUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        // Loopback only: never let a proxy from the environment take the request elsewhere.
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
    void TearDown() override {
        // No load thread may outlive the test's locals that its completion refers to.
        EXPECT_TRUE(waitForLoadsToEnd());
    }
    // Drives the main run loop while waiting instead of just blocking, and returns false if load
    // threads are still running when the limit of 60 is reached.
    static bool waitForLoadsToEnd() {
        return RunLoop::main().runUntil([] { return platform::Thread::runningCount() == 0; }, 60);
    }
};

TEST_F(WebUtilsTest, UnusableURLCompletesAtOnceWithNoDataAndAnError) {
    bool called = false;
    // Seeded with one byte, so an empty value afterwards proves that the completion really handed
    // over "no data".
    std::optional<Value::Data> received = Value::Data{1};
    platform::Error error;
    WebUtils::getData(
        "",
        [&](const auto& data) {
            called = true;
            received = data;
        },
        &error);
    // Checked without running the run loop first: the completion must have been called inside
    // getData itself.
    EXPECT_TRUE(called);
    EXPECT_FALSE(received.has_value());
    EXPECT_EQ(error.domain, "urlError");
    EXPECT_EQ(error.code, -1);

    called = false;
    // The flag becomes true only if the completion runs and also gets no data, so one check covers
    // both.
    WebUtils::getDataWithURL(std::nullopt, [&](const auto& data) { called = !data.has_value(); });
    EXPECT_TRUE(called);
    EXPECT_EQ(platform::Thread::runningCount(), 0u);
}

// The server holds its answer until release(), which comes after `returned` is set, so a
// background load cannot complete early. If getData blocked instead, the server would answer after
// its 10 seconds, the completion would see `returned` still false, and the test would fail rather
// than hang.
TEST_F(WebUtilsTest, DeliversTheBodyAfterReturning) {
    OneShotServer server("hello, photos");
    // Guards `received` and `calledBeforeReturn`, which are plain variables, since the completion
    // may run on a different thread from the test body.
    std::mutex mutex;
    std::atomic<bool> returned{false};
    std::atomic<bool> called{false};
    bool calledBeforeReturn = false;
    std::optional<Value::Data> received;

    platform::Error error{"untouched", 42, {}};
    // The space is escaped on the way: the request must name the escaped path.
    WebUtils::getData(
        "http://127.0.0.1:" + std::to_string(server.port()) + "/album list.txt",
        [&](const auto& data) {
            std::lock_guard lock(mutex);
            calledBeforeReturn = !returned;
            received = data;
            // Set last, after the results are stored, because the test body waits on this flag
            // before it reads them.
            called = true;
        },
        &error);
    returned = true;
    server.release();

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return called.load(); }, 60));
    std::lock_guard lock(mutex);
    EXPECT_FALSE(calledBeforeReturn);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(std::string(received->begin(), received->end()), "hello, photos");
    // rfind with position 0 tests for a prefix; the HTTP version after the slash is left open.
    EXPECT_EQ(server.requestHead().rfind("GET /album%20list.txt HTTP/", 0), 0u) << server.requestHead();
    // The error seeded above must survive: a usable URL leaves the caller's error object alone.
    EXPECT_EQ(error.domain, "untouched");
}

TEST_F(WebUtilsTest, FailedLoadCallsNothing) {
    // A socket bound but not listening: connections to its port are refused.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The open descriptor keeps the port reserved, so no other program can start listening on it
    // during the test.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);

    std::atomic<int> calls{0};
    WebUtils::getData("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x", [&](const auto&) { ++calls; });
    ASSERT_TRUE(waitForLoadsToEnd());
    // A completion could still be queued on the main loop after its thread has ended. Pumping
    // gives it the chance to run and be counted before the check.
    RunLoop::main().pump();
    EXPECT_EQ(calls.load(), 0);
    ::close(fd);
}

}  // namespace
