// HTTPServerLimitsTest.cpp — what one client can take of the server: connections past the limit of
// its address are closed while another address is served, connections that send no request head,
// or send it too slowly, are closed after the short head timeout or at the bound of a whole head,
// while a request under way keeps the full idle time, and request bodies that crawl in are closed
// once a window of time has brought less than its least, while a slow but real upload is served;
// at its limit, a new connection takes the place of the connection doing least (whatever a crowd
// holds it with), never of a real upload, not even one that pauses.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "ConnectionFlood.h"
#include "HttpTestClient.h"
#include "TestTime.h"
#include "platform/http/HTTPServer.h"

namespace fs = std::filesystem;
using namespace platform::http;

namespace {

// Answers POST /echo with the body it stored.
class EchoConnection : public HTTPConnection {
public:
    bool supportsMethod(const std::string& method, const std::string& path) override {
        return method == "POST" || HTTPConnection::supportsMethod(method, path);
    }
    std::shared_ptr<HTTPResponse> httpResponseForMethod(const std::string& method, const std::string& path) override {
        if (method == "POST")
            return HTTPDataResponse::create(std::string(request().body.begin(), request().body.end()));
        return HTTPConnection::httpResponseForMethod(method, path);
    }
};

// Whether the server closed the connection within `seconds` (it sends nothing before it closes).
bool closedByServer(int fd, double seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char c;
        const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
    return false;
}

struct LimitedServer : ::testing::Test {
    // Limits whose bounds of time end nothing within a test (an hour each): only the connection
    // limits and a body's rate free a place.
    static HTTPServerLimits untimed() {
        HTTPServerLimits limits;
        limits.requestHeadTimeoutSeconds = 3600;
        limits.requestHeadTotalSeconds = 3600;
        limits.idleTimeoutSeconds = 3600;
        limits.requestBodyWindowSeconds = 3600;
        return limits;
    }

    fs::path root = fs::temp_directory_path() / ("pz-http-limits-" + std::to_string(::getpid()));
    HTTPServer server;

    void start(const HTTPServerLimits& limits) {
        fs::remove_all(root);
        fs::create_directories(root);
        std::ofstream(root / "index.html") << "<html>index</html>";
        server.setListenAddress("127.0.0.1");
        server.setPort(0);
        server.setDocumentRoot(root.string());
        server.setConnectionFactory([] { return std::make_shared<EchoConnection>(); });
        server.setLimits(limits);
        platform::Error error;
        ASSERT_TRUE(server.start(&error)) << error.code;
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(root);
    }
    std::unique_ptr<HttpTestClient> client(const std::string& from = {}) {
        auto c = std::make_unique<HttpTestClient>("127.0.0.1", server.port());
        if (!from.empty()) c->setLocalAddress(from);
        return c;
    }
};

}  // namespace

TEST_F(LimitedServer, ConnectionsPastTheLimitOfOneAddressAreClosedWhileAnotherAddressIsServed) {
    HTTPServerLimits limits;
    limits.maxConnectionsPerAddress = 4;
    limits.idleTimeoutSeconds = 3600;
    limits.requestHeadTimeoutSeconds = 3600;  // the kept-alive ones stay for as long as the test takes
    limits.requestHeadTotalSeconds = 3600;
    start(limits);
    // Four kept-alive connections of one address, each known to the server (it answered them).
    std::vector<std::unique_ptr<HttpTestClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(client());
        ASSERT_EQ(held.back()->get("/").status, 200) << i;
    }
    auto fifth = client();
    EXPECT_EQ(fifth->get("/").status, 0) << "a fifth connection of the same address is closed";
    auto other = client("127.0.0.2");
    EXPECT_EQ(other->get("/").status, 200) << "another address is served";
    EXPECT_LE(server.connectionCount(), 5u);
    // A slot given back is free again.
    held.front()->close();
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (status != 200 && std::chrono::steady_clock::now() < until) status = client()->get("/").status;
    EXPECT_EQ(status, 200);
}

TEST_F(LimitedServer, SilentConnectionsCloseAfterTheHeadTimeoutWhileARequestUnderWayKeepsItsTime) {
    HTTPServerLimits limits;
    limits.requestHeadTimeoutSeconds = 1;
    limits.idleTimeoutSeconds = 3600;
    limits.requestBodyWindowSeconds = 0;  // the body under way waits for as long as the test takes
    start(limits);
    // A request whose head arrived and whose body stops half-way: it is under way.
    auto working = client();
    ASSERT_TRUE(
        working->sendRaw("POST /echo HTTP/1.1\r\nHost: " + working->hostHeader() + "\r\nContent-Length: 5\r\n\r\nab"));
    // A kept-alive connection after its answer, and one that never says anything; both opened and
    // last heard of after the one under way.
    auto kept = client();
    ASSERT_EQ(kept->get("/").status, 200);
    auto silent = client();
    ASSERT_TRUE(silent->connect());
    EXPECT_TRUE(closedByServer(silent->descriptor())) << "a connection that sends no head";
    EXPECT_TRUE(closedByServer(kept->descriptor())) << "a kept-alive connection waiting for its next head";
    // Silent for longer than both, the request under way is still served.
    ASSERT_TRUE(working->sendRaw("cde"));
    auto reply = working->readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "abcde");
}

// Request heads that trickle in, a byte every fifth of a second (never a pause the head timeout
// would end), are cut once the bound of a whole head has passed: a new connection's first head and
// a kept-alive connection's next one. A request whose head came whole keeps its time however long
// its body takes, and the places the slow heads held serve a new browser.
TEST_F(LimitedServer, HeadsTricklingInAreCutAtTheirBoundWhileARequestUnderWayKeepsItsTime) {
    HTTPServerLimits limits;
    limits.threads = 1;
    limits.maxConnections = 6;
    limits.maxConnectionsPerAddress = 0;
    limits.requestHeadTimeoutSeconds = 3600;  // no pause ends a head here: only the bound does
    limits.requestHeadTotalSeconds = 2;
    limits.idleTimeoutSeconds = 3600;
    limits.requestBodyWindowSeconds = 0;  // the body under way waits for as long as the test takes
    start(limits);
    auto working = client();
    ASSERT_TRUE(
        working->sendRaw("POST /echo HTTP/1.1\r\nHost: " + working->hostHeader() + "\r\nContent-Length: 5\r\n\r\nab"));
    std::vector<std::unique_ptr<HttpTestClient>> slow;
    slow.push_back(client());
    ASSERT_EQ(slow.back()->get("/").status, 200);  // kept alive: its next head trickles in
    while (slow.size() < limits.maxConnections - 1) {
        slow.push_back(client());
        ASSERT_TRUE(slow.back()->connect());
    }
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(1000, 'a');
    std::vector<size_t> sent(slow.size(), 0);
    std::vector<bool> open(slow.size(), true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(testSeconds(60));
    while (std::count(open.begin(), open.end(), true) > 0 && std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> watched;
        for (const auto& s : slow) watched.push_back({s->descriptor(), POLLIN, 0});
        ::poll(watched.data(), watched.size(), 200);
        for (size_t k = 0; k < slow.size(); ++k) {
            if (!open[k]) continue;
            if ((watched[k].revents & (POLLIN | POLLHUP | POLLERR)) || sent[k] == head.size() ||
                ::send(slow[k]->descriptor(), &head[sent[k]], 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
                open[k] = false;
            else ++sent[k];
        }
    }
    for (size_t k = 0; k < slow.size(); ++k) {
        EXPECT_FALSE(open[k]) << k << " still open";
        EXPECT_LT(sent[k], head.size()) << k << " sent its whole head";
    }
    // Its head in for longer than the bound, the request under way is still served.
    ASSERT_TRUE(working->sendRaw("cde"));
    auto reply = working->readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "abcde");
    EXPECT_EQ(client()->get("/").status, 200) << "a new browser takes a place the slow heads held";
}

// Request bodies that crawl in, a byte every fifth of a second after heads that announced a
// gigabyte, are cut once a window has brought less than its least, while an upload that is slow but
// real (a kilobyte every tenth of a second, with a pause of a second in it) is served whole. The
// places the crawling bodies held, all the server had, serve a new browser.
TEST_F(LimitedServer, BodiesCrawlingInAreCutWhileASlowButRealUploadIsServed) {
    HTTPServerLimits limits;
    limits.threads = 1;
    limits.maxConnections = 6;
    limits.maxConnectionsPerAddress = 0;
    limits.requestHeadTimeoutSeconds = 3600;
    limits.requestHeadTotalSeconds = 3600;
    limits.idleTimeoutSeconds = 3600;  // no pause ends a body here: only its rate does
    limits.requestBodyWindowSeconds = 3;
    limits.requestBodyMinimumBytes = 1024;
    start(limits);
    constexpr size_t kChunk = 1024, kChunks = 40;
    std::string body;
    for (size_t i = 0; body.size() < kChunk * kChunks; ++i) body += std::to_string(i) + ",";
    body.resize(kChunk * kChunks);
    auto upload = client();
    ASSERT_TRUE(upload->sendRaw("POST /echo HTTP/1.1\r\nHost: " + upload->hostHeader() +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    std::vector<std::unique_ptr<HttpTestClient>> crawling;
    while (crawling.size() < limits.maxConnections - 1) {
        crawling.push_back(client());
        ASSERT_TRUE(crawling.back()->sendRaw("POST /echo HTTP/1.1\r\nHost: " + upload->hostHeader() +
                                             "\r\nContent-Length: 1000000000\r\n\r\n"));
    }
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    // The real upload's chunks fall due a tenth of a second apart, with a second's pause after half.
    auto due = [&](size_t k) {
        return began + std::chrono::milliseconds(100 * k) + std::chrono::seconds(k >= kChunks / 2 ? 1 : 0);
    };
    size_t sent = 0;
    std::vector<bool> open(crawling.size(), true);
    auto crawled = began;
    const auto until = began + std::chrono::duration<double>(testSeconds(60));
    while ((sent < kChunks || std::count(open.begin(), open.end(), true) > 0) && Clock::now() < until) {
        std::vector<pollfd> watched;
        for (const auto& c : crawling) watched.push_back({c->descriptor(), POLLIN, 0});
        ::poll(watched.data(), watched.size(), 50);
        const bool crawlNow = Clock::now() - crawled >= std::chrono::milliseconds(200);
        if (crawlNow) crawled = Clock::now();
        for (size_t k = 0; k < crawling.size(); ++k) {
            if (!open[k]) continue;
            const char byte = 'a';
            if ((watched[k].revents & (POLLIN | POLLHUP | POLLERR)) ||
                (crawlNow && ::send(crawling[k]->descriptor(), &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1))
                open[k] = false;
        }
        for (; sent < kChunks && Clock::now() >= due(sent); ++sent)
            ASSERT_TRUE(upload->sendRaw(body.substr(sent * kChunk, kChunk))) << "the real upload was cut at " << sent;
    }
    for (size_t k = 0; k < crawling.size(); ++k) EXPECT_FALSE(open[k]) << k << " still open";
    ASSERT_EQ(sent, kChunks);
    auto reply = upload->readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, body);
    EXPECT_EQ(client()->get("/").status, 200) << "a new browser takes a place the crawling bodies held";
}

// At its limit (8 connections here), the server is held by uploads whose bodies crawl in, a byte
// every half second after heads that announced a gigabyte, from three addresses, beside a real
// upload (a kilobyte every tenth of a second). Their window is an hour: nothing frees a place but
// a new connection. A new browser from a fourth address, turned away while no body has been awaited
// long enough to judge, soon takes the place of a crawling one and is answered, and the real upload
// goes on to its end, byte for byte.
TEST_F(LimitedServer, AtItsLimitANewBrowserTakesThePlaceOfABodyCrawlingInNotOfARealUpload) {
    HTTPServerLimits limits = untimed();
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 3;
    limits.requestBodyMinimumBytes = 1024;
    start(limits);
    // A head that asks to be told once the server awaits its body: its reply, 100, says so.
    auto awaitingBody = [&](HttpTestClient& c, size_t length) {
        return c.sendRaw("POST /echo HTTP/1.1\r\nHost: " + c.hostHeader() +
                         "\r\nContent-Length: " + std::to_string(length) + "\r\nExpect: 100-continue\r\n\r\n") &&
               c.readReply().status == 100;
    };
    constexpr size_t kChunk = 1024, kChunks = 512;
    std::string body;
    for (size_t i = 0; body.size() < kChunk * kChunks; ++i) body += std::to_string(i) + ",";
    body.resize(kChunk * kChunks);
    auto upload = client();
    ASSERT_TRUE(awaitingBody(*upload, body.size()));
    std::vector<std::unique_ptr<HttpTestClient>> crawling;
    for (size_t k = 0; crawling.size() < limits.maxConnections - 1; ++k) {
        crawling.push_back(client("127.0.0." + std::to_string(2 + k / limits.maxConnectionsPerAddress)));
        ASSERT_TRUE(awaitingBody(*crawling.back(), 1000000000)) << k;
    }
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto until = began + std::chrono::duration<double>(testSeconds(30));
    auto browser = client("127.0.0.5");
    const std::string listing = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    HttpReply answer;
    size_t sent = 0, tries = 0;
    std::vector<bool> open(crawling.size(), true);
    auto crawled = began;
    while (answer.status != 200 && Clock::now() < until) {
        if (!browser->isConnected()) {
            ++tries;
            if (!browser->sendRaw(listing)) browser->close();
        }
        std::vector<pollfd> watched{{browser->descriptor(), POLLIN, 0}, {upload->descriptor(), POLLIN, 0}};
        for (const auto& c : crawling) watched.push_back({c->descriptor(), POLLIN, 0});
        ::poll(watched.data(), watched.size(), 50);
        // Answered, or turned away at the door (closed with no answer): a browser asks again.
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            answer = browser->readReply();
            if (answer.status != 200) browser->close();
        }
        ASSERT_FALSE(watched[1].revents & (POLLIN | POLLHUP | POLLERR)) << "the real upload was cut at " << sent;
        const bool crawlNow = Clock::now() - crawled >= std::chrono::milliseconds(500);
        if (crawlNow) crawled = Clock::now();
        for (size_t k = 0; k < crawling.size(); ++k) {
            if (!open[k]) continue;
            const char byte = 'a';
            if ((watched[2 + k].revents & (POLLIN | POLLHUP | POLLERR)) ||
                (crawlNow && ::send(crawling[k]->descriptor(), &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1))
                open[k] = false;
        }
        // The real upload's chunks fall due a tenth of a second apart.
        for (; sent < kChunks - 1 && Clock::now() >= began + std::chrono::milliseconds(100 * sent); ++sent)
            ASSERT_TRUE(upload->sendRaw(body.substr(sent * kChunk, kChunk))) << "the real upload was cut at " << sent;
    }
    EXPECT_EQ(answer.status, 200) << "the new browser was not served in " << tries << " tries";
    EXPECT_EQ(answer.body, "<html>index</html>");
    EXPECT_GE(std::count(open.begin(), open.end(), false), 1) << "no crawling body gave its place";
    EXPECT_LT(sent, kChunks - 1) << "the real upload ended before the browser was served";
    ASSERT_TRUE(upload->sendRaw(body.substr(sent * kChunk)));
    auto reply = upload->readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == body) << reply.body.size() << " bytes echoed of " << body.size();
}

// At its limit (12 connections here, four from each of three addresses), the server is held by a
// crowd that does next to nothing, each of its connections opened again at its next turn whenever
// the server closes it: kept-alive connections that send a small GET twice a second and are idle
// in between, connections that send nothing, request heads that trickle in a byte every fifth of a
// second, and uploads whose bodies come at 3 KiB a second. No bound of time ends any of them here
// (an hour each). A new browser from a fourth address asks ten times, each time on a new
// connection once the crowd holds every place again: it is served at least nine times in ten, in
// the place of the connection doing least.
TEST_F(LimitedServer, AtItsLimitANewBrowserIsServedWhateverACrowdDoingNextToNothingHoldsItWith) {
    using Kind = ConnectionFlood::Kind;
    const struct {
        const char* crowd;
        Kind kind;
        double period;
        size_t bodyBytes;
        const char* target;
    } crowds[] = {
        {"kept-alive connections asking twice a second", Kind::KeptAliveRequests, 0.5, 0, "/"},
        {"connections that send nothing", Kind::Silent, 0.2, 0, "/"},
        {"heads trickling in", Kind::TricklingHeads, 0.2, 0, "/"},
        {"bodies coming at 3 KiB a second", Kind::SteadyBodies, 0.1, 300, "/echo"},
    };
    HTTPServerLimits limits = untimed();
    limits.threads = 2;
    limits.maxConnections = 12;
    limits.maxConnectionsPerAddress = 4;
    limits.requestBodyMinimumBytes = 1024;
    for (const auto& c : crowds) {
        SCOPED_TRACE(c.crowd);
        start(limits);
        ConnectionFlood crowd({.kind = c.kind,
                               .port = server.port(),
                               .addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
                               .perAddress = 4,
                               .periodSeconds = c.period,
                               .bodyBytesPerPeriod = c.bodyBytes,
                               .target = c.target});
        ASSERT_TRUE(crowd.open());
        int served = 0;
        for (int ask = 0; ask < 10; ++ask) {
            ASSERT_TRUE(crowd.settle(0.3, testSeconds(30))) << "the crowd did not hold the server again";
            const HttpReply reply = client("127.0.0.5")->get("/");
            served += reply.status == 200 && reply.body == "<html>index</html>";
        }
        EXPECT_GE(served, 9) << "the new browser was served " << served << " times in 10";
        EXPECT_GE(crowd.closedByServer(), 9u) << "the crowd gave no place";
        server.stop();
    }
}

// At its limit (3 connections), the server holds a kept-alive connection idle after its answer, one
// that has sent nothing, and an upload whose body has brought ten bytes. Each new browser takes the
// place of the one doing least, and keeps it (it downloads a file larger than the system buffers
// between them, reading none of it): first the idle one, then the silent one, then the crawling
// body; the others keep theirs each time.
TEST_F(LimitedServer, AtItsLimitTheIdleGoFirstThenTheHeadlessThenTheSlowestBody) {
    HTTPServerLimits limits = untimed();
    limits.threads = 1;
    limits.maxConnections = 3;
    limits.maxConnectionsPerAddress = 0;
    limits.requestBodyMinimumBytes = 1;
    // Whether its ten bytes were read yet or not, the crawling body is judged (and found slowest).
    limits.bodyJudgedAfterSeconds = 0;
    start(limits);
    std::ofstream(root / "large.bin").close();
    fs::resize_file(root / "large.bin", 64 << 20);
    auto idle = client("127.0.0.2");
    ASSERT_EQ(idle->get("/").status, 200);
    auto silent = client("127.0.0.3");
    ASSERT_TRUE(silent->connect());
    // Its head read (the server asks for the body), then ten bytes of it.
    auto crawling = client("127.0.0.4");
    ASSERT_TRUE(crawling->sendRaw("POST /echo HTTP/1.1\r\nHost: " + crawling->hostHeader() +
                                  "\r\nContent-Length: 1000000\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_EQ(crawling->readReply().status, 100);
    ASSERT_TRUE(crawling->sendRaw(std::string(10, 'c')));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(testSeconds(30));
    while (server.connectionCount() < 3 && std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 5);
    ASSERT_EQ(server.connectionCount(), 3u) << "the silent connection was not taken";
    const struct {
        const char* doingLeast;
        HttpTestClient* gives;
    } turns[] = {{"the idle connection", idle.get()},
                 {"the silent connection", silent.get()},
                 {"the crawling body", crawling.get()}};
    std::vector<std::unique_ptr<HttpTestClient>> browsers;
    std::vector<HttpTestClient*> kept = {idle.get(), silent.get(), crawling.get()};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.doingLeast);
        browsers.push_back(client("127.0.0.5"));
        ASSERT_TRUE(browsers.back()->sendRaw("GET /large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // Its answer has begun: it is being served.
        pollfd answer{browsers.back()->descriptor(), POLLIN, 0};
        char first = 0;
        ASSERT_EQ(::poll(&answer, 1, int(testSeconds(30) * 1000)), 1);
        ASSERT_EQ(::recv(browsers.back()->descriptor(), &first, 1, 0), 1) << "the new browser was turned away";
        EXPECT_TRUE(closedByServer(turn.gives->descriptor())) << "it kept its place";
        std::erase(kept, turn.gives);
        for (HttpTestClient* other : kept) {
            pollfd p{other->descriptor(), POLLIN, 0};
            EXPECT_EQ(::poll(&p, 1, 0), 0) << "another gave its place";
        }
    }
}

// At its limit (8 connections), seven uploads crawl in at 512 bytes a second, each from an address
// of its own and opened again whenever the server closes it, beside a real upload of 20 KiB a
// second that pauses for 3.5 seconds half a second before the end of its first window of time (5 s
// here), and so goes on two seconds and more into its second window with nothing to show in it. A
// new browser asks for a place every fifth of a second throughout. Over its life the real upload
// has brought many times what the crawling ones have, pause and all: it keeps its place and
// arrives whole, while the browser is served in the places of crawling ones.
TEST_F(LimitedServer, AnUploadThatPausesKeepsItsPlaceAtTheLimitWhileBodiesCrawlIn) {
    HTTPServerLimits limits = untimed();
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 3;
    limits.requestBodyWindowSeconds = 5;
    limits.requestBodyMinimumBytes = 1024;
    start(limits);
    constexpr size_t kChunk = 2048, kChunks = 70, kBeforePause = 45;
    std::string body;
    for (size_t i = 0; body.size() < kChunk * kChunks; ++i) body += std::to_string(i) + ",";
    body.resize(kChunk * kChunks);
    auto upload = client();
    ASSERT_TRUE(upload->sendRaw("POST /echo HTTP/1.1\r\nHost: " + upload->hostHeader() + "\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_EQ(upload->readReply().status, 100);
    ConnectionFlood crawling(
        {.kind = ConnectionFlood::Kind::SteadyBodies,
         .port = server.port(),
         .addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8"},
         .perAddress = 1,
         .periodSeconds = 0.125,
         .bodyBytesPerPeriod = 64,
         .target = "/echo"});
    ASSERT_TRUE(crawling.open());
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    // Its chunks fall due a tenth of a second apart, with the pause from 4.5 s to 8 s.
    auto due = [&](size_t k) {
        return began + std::chrono::milliseconds(100 * k) + std::chrono::milliseconds(k >= kBeforePause ? 3500 : 0);
    };
    size_t sent = 0;
    int asked = 0, served = 0;
    auto nextAsk = began;
    while (sent < kChunks) {
        crawling.runFor(0.02);
        pollfd p{upload->descriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 0), 0) << "the real upload was cut after " << sent << " of its chunks";
        if (Clock::now() >= nextAsk) {
            ++asked;
            served += client("127.0.0.9")->get("/").status == 200;
            nextAsk += std::chrono::milliseconds(200);
        }
        for (; sent < kChunks && Clock::now() >= due(sent); ++sent)
            ASSERT_TRUE(upload->sendRaw(body.substr(sent * kChunk, kChunk))) << "the real upload was cut at " << sent;
    }
    auto reply = upload->readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == body) << reply.body.size() << " bytes echoed of " << body.size();
    EXPECT_GE(crawling.closedByServer(), 1u) << "no crawling body gave its place";
    EXPECT_GE(served, 1) << "the browser was never served in " << asked << " tries";
}
