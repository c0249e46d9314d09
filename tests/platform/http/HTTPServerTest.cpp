// HTTPServerTest.cpp — the embedded server on a loopback port: static files with ranges, HEAD and
// keep-alive, bodies of shared parts, the hooks in their order, the Host and Origin checks,
// robustness against garbage, huge heads, lying lengths, many idle connections and a reader that
// does not read, and a stop that ends a request's wait for the main thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "HttpTestClient.h"
#include "TestTime.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/RunLoop.h"
#include "platform/http/HTTPServer.h"

namespace fs = std::filesystem;
using namespace platform::http;

namespace {

std::string fileText(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// The hooks' record; connections run on several threads at once.
struct HookLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    void push_back(std::string line) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
};

// The texts that every connection's answers share. Each answer gets its own handle on a text,
// and the server gives it back when the answer is done with it: `held` counts the handles out.
struct SharedParts {
    std::vector<HTTPDataResponse::Part> texts = {std::make_shared<const std::string>(fileText(10)),
                                                 std::make_shared<const std::string>(fileText(200000)),
                                                 std::make_shared<const std::string>(fileText(3 << 20))};
    HTTPDataResponse::Part handOut(size_t k) {
        std::lock_guard lock(mutex);
        ++held;
        const HTTPDataResponse::Part& text = texts.at(k);
        // The handle's own copy of the text goes before the handle counts as given back: the test,
        // woken by the count, finds the text held by `texts` alone.
        return HTTPDataResponse::Part(text.get(), [this, kept = text](const std::string*) mutable {
            kept.reset();
            std::lock_guard lock(mutex);
            --held;
            released.notify_all();
        });
    }
    // Whether every handle came back (waits for them, with a generous deadline).
    bool allReleased() {
        std::unique_lock lock(mutex);
        return released.wait_for(lock, std::chrono::seconds(30), [&] { return held == 0; });
    }
    std::mutex mutex;
    std::condition_variable released;
    int held = 0;
};

// Records the order of the hooks, answers POST /echo with the stored body, and GET /parts/K with
// "head ", the K-th of the texts that every connection shares, and " tail".
class HookedEchoConnection : public HTTPConnection {
public:
    explicit HookedEchoConnection(HookLog* log, SharedParts* shared = nullptr) : log_(log), shared_(shared) {}
    bool supportsMethod(const std::string& method, const std::string& path) override {
        log_->push_back("supports " + method);
        return method == "POST" || HTTPConnection::supportsMethod(method, path);
    }
    std::shared_ptr<HTTPResponse> responseBeforeBody(const std::string&, const std::string& path) override {
        log_->push_back("before");
        if (path == "/refuse") return HTTPDataResponse::error(403);
        return nullptr;
    }
    void prepareForBody(std::optional<uint64_t> size) override {
        log_->push_back("prepare " + (size ? std::to_string(*size) : std::string("?")));
        HTTPConnection::prepareForBody(size);
    }
    void finishBody() override { log_->push_back("finish"); }
    std::shared_ptr<HTTPResponse> httpResponseForMethod(const std::string& method, const std::string& path) override {
        log_->push_back("response " + path + " query=" + request().query);
        if (method == "POST")
            return HTTPDataResponse::create(std::string(request().body.begin(), request().body.end()));
        if (shared_ && path.starts_with("/parts/")) {
            auto response = HTTPDataResponse::create("head ");
            response->appendShared(shared_->handOut(std::stoul(path.substr(7))));
            response->append(" tail");
            return response;
        }
        return HTTPConnection::httpResponseForMethod(method, path);
    }
    void prepareResponseHeaders(HTTPResponse& response) override {
        log_->push_back("headers");
        response.setHeader("X-Hooked", "1");
    }

private:
    HookLog* log_;
    SharedParts* shared_;
};

struct ServerFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("pz-http-" + std::to_string(::getpid()));
    std::string big = fileText(300000);
    HookLog log;
    // Texts shared by the answers: a small body is sent joined, a large one in its parts.
    SharedParts shared;
    HTTPServer server;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        std::ofstream(root / "index.html") << "<html>index</html>";
        std::ofstream(root / "docs" / "big.txt", std::ios::binary) << big;
        std::ofstream(root / "empty.txt");
        server.setListenAddress("127.0.0.1");
        server.setPort(0);
        server.setDocumentRoot(root.string());
        server.setConnectionFactory([this] { return std::make_shared<HookedEchoConnection>(&log, &shared); });
        HTTPServerLimits limits;
        limits.idleTimeoutSeconds = 600;
        // These tests hold many connections of one address, silent for as long as they take.
        limits.requestHeadTimeoutSeconds = 600;
        limits.requestHeadTotalSeconds = 600;
        limits.requestBodyWindowSeconds = 0;
        limits.maxConnectionsPerAddress = 0;
        server.setLimits(limits);
        platform::Error error;
        ASSERT_TRUE(server.start(&error)) << error.code;
        ASSERT_NE(server.port(), 0);
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(root);
    }
    HttpTestClient client() { return HttpTestClient("127.0.0.1", server.port()); }
};

}  // namespace

TEST_F(ServerFixture, StaticFilesWithIndexHeadRangesAndKeepAlive) {
    auto c = client();
    auto index = c.get("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<html>index</html>");
    EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(index.header("X-Content-Type-Options"), "nosniff");
    const int fd = c.descriptor();

    auto whole = c.get("/docs/big.txt");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, big);
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_TRUE(whole.header("Last-Modified"));

    auto part = c.get("/docs/big.txt", {{"Range", "bytes=100-199"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, big.substr(100, 100));
    EXPECT_EQ(part.header("Content-Range"), "bytes 100-199/300000");

    auto tail = c.get("/docs/big.txt", {{"Range", "bytes=-7"}});
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, big.substr(big.size() - 7));

    auto past = c.get("/docs/big.txt", {{"Range", "bytes=300000-"}});
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.header("Content-Range"), "bytes */300000");

    auto stale = c.get("/docs/big.txt", {{"Range", "bytes=0-9"}, {"If-Range", "Mon, 01 Jan 2001 00:00:00 GMT"}});
    EXPECT_EQ(stale.status, 200) << "a range of another version is not spliced";
    EXPECT_EQ(stale.body.size(), big.size());

    auto head = c.request("HEAD", "/docs/big.txt");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), "300000");
    EXPECT_TRUE(head.body.empty());

    auto empty = c.get("/empty.txt");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");

    EXPECT_EQ(c.get("/docs/none.txt").status, 404);
    EXPECT_EQ(c.get("/../" + root.filename().string() + "/index.html").status, 404);
    EXPECT_EQ(c.get("/docs/%2e%2e/%2e%2e/etc/passwd").status, 404);
    EXPECT_EQ(c.descriptor(), fd) << "every answer came on one kept-alive connection";
}

TEST_F(ServerFixture, BodiesOfSharedPartsGoOutWholeInTheirOrder) {
    auto a = client();
    auto b = client();
    for (size_t k = 0; k < shared.texts.size(); ++k) {
        const std::string target = "/parts/" + std::to_string(k);
        const std::string expected = "head " + *shared.texts[k] + " tail";
        for (int round = 0; round < 2; ++round) {
            for (HttpTestClient* c : {&a, &b}) {
                auto reply = c->get(target);
                EXPECT_EQ(reply.status, 200) << k;
                EXPECT_EQ(reply.header("Content-Length"), std::to_string(expected.size())) << k;
                EXPECT_TRUE(reply.body == expected) << k << ": " << reply.body.size() << " bytes";
                auto head = c->request("HEAD", target);
                EXPECT_EQ(head.status, 200) << k;
                EXPECT_EQ(head.header("Content-Length"), std::to_string(expected.size())) << k;
                EXPECT_TRUE(head.body.empty()) << k;
            }
        }
        // Each answer lets go of the text once sent (the last one just after its last byte).
        EXPECT_TRUE(shared.allReleased()) << k << ": " << shared.held << " still held";
        EXPECT_EQ(shared.texts[k].use_count(), 1) << k;
    }
}

TEST_F(ServerFixture, HooksRunInOrderAndSeeTheRawQuery) {
    auto c = client();
    auto reply = c.request("POST", "/echo?a=1+2&b=%2B", {}, "hello body");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "hello body");
    EXPECT_EQ(reply.header("X-Hooked"), "1");
    const std::vector<std::string> expected = {
        "supports POST", "before", "prepare 10", "finish", "response /echo query=a=1+2&b=%2B", "headers"};
    EXPECT_EQ(log.lines, expected);

    log.lines.clear();
    auto refused = c.request("POST", "/refuse", {}, std::string(5000, 'x'));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"supports POST", "before", "headers"})) << "the body is never read";

    auto c2 = client();
    EXPECT_EQ(c2.request("DELETE", "/x").status, 405);
    auto tooBig = c2.request("POST", "/echo", {}, std::string(server.limits().maxStoredBody + 1, 'y'));
    EXPECT_EQ(tooBig.status, 413);
}

TEST_F(ServerFixture, HostAndOriginChecksKeepOtherSitesOut) {
    server.stop();
    server.setCheckHostAndOrigin(true);
    ASSERT_TRUE(server.start());
    auto c = client();
    EXPECT_EQ(c.get("/").status, 200);
    EXPECT_EQ(c.get("/", {{"Host", "localhost:1"}}).status, 200);
    EXPECT_EQ(c.get("/", {{"Host", "evil.example:80"}}).status, 403) << "a name rebound to this machine";
    EXPECT_EQ(c.get("/", {{"Host", "bad host"}}).status, 400);

    const std::string self = "http://" + c.hostHeader();
    EXPECT_EQ(c.request("POST", "/echo", {{"Origin", self}}, "x").status, 200);
    EXPECT_EQ(c.request("POST", "/echo", {}, "x").status, 200) << "no Origin and no Referer";
    EXPECT_EQ(c.request("POST", "/echo", {{"Referer", self + "/index.html"}}, "x").status, 200);
    EXPECT_EQ(c.request("POST", "/echo", {{"Origin", "http://evil.example"}}, "x").status, 403);
    EXPECT_EQ(c.request("POST", "/echo", {{"Origin", "null"}}, "x").status, 403);
    EXPECT_EQ(c.request("POST", "/echo", {{"Referer", "http://evil.example/page"}}, "x").status, 403);
}

TEST_F(ServerFixture, GarbageHugeHeadsAndLyingLengthsLeaveTheServerServing) {
    {
        auto c = client();
        ASSERT_TRUE(c.sendRaw("\x16\x03\x01 not http at all\r\n\r\n"));
        auto reply = c.readReply();
        EXPECT_TRUE(reply.status == 0 || reply.status >= 400);
    }
    {
        auto c = client();
        const std::string huge =
            "GET / HTTP/1.1\r\nHost: " + c.hostHeader() + "\r\nX-Big: " + std::string(1 << 20, 'h') + "\r\n\r\n";
        c.sendRaw(huge);  // the server may close before all of it is written
        auto reply = c.readReply();
        EXPECT_TRUE(reply.status == 0 || reply.status == 431 || reply.status == 413) << reply.status;
    }
    {
        // Announces more than it sends, then goes away.
        auto c = client();
        ASSERT_TRUE(
            c.sendRaw("POST /echo HTTP/1.1\r\nHost: " + c.hostHeader() + "\r\nContent-Length: 100000\r\n\r\nshort"));
        c.close();
    }
    {
        // Sends more than it announces: the rest is read as the next request.
        auto c = client();
        ASSERT_TRUE(
            c.sendRaw("POST /echo HTTP/1.1\r\nHost: " + c.hostHeader() + "\r\nContent-Length: 3\r\n\r\nabcdef"));
        auto reply = c.readReply();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "abc");
    }
    {
        auto c = client();
        // The request line ends at the NUL for the parser: whatever it answers, it is no file outside.
        ASSERT_TRUE(c.sendRaw("GET /" + std::string(2, '\0') + "../../etc/passwd HTTP/1.1\r\n\r\n"));
        auto reply = c.readReply();
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
    }
    auto fresh = client();
    EXPECT_EQ(fresh.get("/").status, 200) << "still serving";
}

TEST_F(ServerFixture, ManyIdleConnectionsAndASlowReaderDoNotStopOthers) {
    std::vector<std::unique_ptr<HttpTestClient>> idle;
    for (int i = 0; i < 500; ++i) {
        auto c = std::make_unique<HttpTestClient>("127.0.0.1", server.port());
        ASSERT_TRUE(c->connect()) << i;
        idle.push_back(std::move(c));
    }
    // A reader that asks for a large file and takes one byte, then waits.
    fs::path huge = root / "huge.bin";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string block(1 << 20, 'z');
        for (int i = 0; i < 16; ++i) out << block;
    }
    auto slow = client();
    int small = 4096;
    ASSERT_TRUE(slow.connect());
    ::setsockopt(slow.descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(slow.sendRaw("GET /huge.bin HTTP/1.1\r\nHost: " + slow.hostHeader() + "\r\n\r\n"));
    char one;
    pollfd p{slow.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    ASSERT_EQ(::recv(slow.descriptor(), &one, 1, 0), 1);

    for (int i = 0; i < 20; ++i) {
        auto c = client();
        auto reply = c.get("/docs/big.txt", {{"Range", "bytes=0-9"}});
        ASSERT_EQ(reply.status, 206) << i;
        EXPECT_EQ(reply.body, big.substr(0, 10));
    }
    EXPECT_GE(server.connectionCount(), 500u);
}

TEST(HTTPServerLifecycle, StartTwiceStopTwiceAndAPortInUseIsAnError) {
    HTTPServer a;
    a.setListenAddress("127.0.0.1");
    ASSERT_TRUE(a.start());
    EXPECT_TRUE(a.start()) << "already running";
    HTTPServer b;
    b.setListenAddress("127.0.0.1");
    b.setPort(a.port());
    platform::Error error;
    EXPECT_FALSE(b.start(&error));
    EXPECT_EQ(error.domain, HTTPServer::kErrorDomain);
    EXPECT_FALSE(b.isRunning());
    const uint16_t port = a.port();
    {
        // A connection the server closes leaves its side waiting; a restart on the port still works.
        HttpTestClient c("127.0.0.1", port);
        EXPECT_EQ(c.get("/").status, 404);
        a.stop();
        a.stop();
        EXPECT_FALSE(a.isRunning());
    }
    a.setPort(port);
    ASSERT_TRUE(a.start()) << "the same port again";
    EXPECT_EQ(a.port(), port);
    a.stop();
    HTTPServer c;
    c.setListenAddress("not an address");
    EXPECT_FALSE(c.start());
}

namespace {
// Answers every request with what the main thread made of a task it was asked to run, waiting.
class WaitsForMainConnection : public HTTPConnection {
public:
    struct Record {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false;
        std::optional<bool> answered;
        std::atomic<bool> ran{false};
    };
    explicit WaitsForMainConnection(Record* record) : record_(record) {}
    std::shared_ptr<HTTPResponse> httpResponseForMethod(const std::string&, const std::string&) override {
        {
            std::lock_guard lock(record_->mutex);
            record_->asked = true;
        }
        record_->changed.notify_all();
        const bool answered = platform::performOnMain([this] { record_->ran = true; }, true);
        {
            std::lock_guard lock(record_->mutex);
            record_->answered = answered;
        }
        record_->changed.notify_all();
        return HTTPDataResponse::create(answered ? "ran" : "refused");
    }

private:
    Record* record_;
};
}  // namespace

TEST(HTTPServerLifecycle, StopEndsARequestsWaitForTheMainThreadBeforeWaitingForTheRequest) {
    WaitsForMainConnection::Record record;
    HTTPServer server;
    server.setListenAddress("127.0.0.1");
    server.setConnectionFactory([&record] { return std::make_shared<WaitsForMainConnection>(&record); });
    ASSERT_TRUE(server.start());
    platform::JobOwner jobs("test");
    jobs.start([port = server.port()] { HttpTestClient("127.0.0.1", port).get("/"); }, "client");
    {
        std::unique_lock lock(record.mutex);
        ASSERT_TRUE(record.changed.wait_for(lock, std::chrono::duration<double>(testSeconds(30)),
                                            [&] { return record.asked; }));
    }
    // The main thread (here, busy) does not serve the request's task while the server stops.
    auto stopping = jobs.start([&server] { server.stop(); }, "stop");
    const bool stopped = stopping->waitUntilFinished(testSeconds(30));
    EXPECT_TRUE(stopped) << "the stop waited for a request that waited for the main thread";
    if (!stopped) platform::RunLoop::main().runUntil([&] { return stopping->isFinished(); }, testSeconds(60));
    jobs.endJobs();
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.answered, std::optional<bool>(false)) << "the request's wait was refused";
    EXPECT_FALSE(record.ran) << "the task was never run for it";
}
