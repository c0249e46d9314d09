// HTTPDeferredResponseTest.cpp — answers that wait for work: a connection set aside for its answer
// holds no serving thread (one thread serves everyone else meanwhile), its answer goes out once the
// work completes it, from a response or from a function run on the connection's own thread, with
// the last look of prepareResponseHeaders; an answer never completed is 503, and a stop answers
// every one still waiting 503 before it returns, whatever the work does afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "HttpTestClient.h"
#include "TestTime.h"
#include "platform/foundation/JobOwner.h"
#include "platform/http/HTTPDeferredResponse.h"
#include "platform/http/HTTPServer.h"

using namespace platform::http;

namespace {

// The deferred answers the connections made, by the path that asked for them, for the test to
// complete.
struct DeferredAnswers {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::shared_ptr<HTTPDeferredResponse>> waiting;

    void add(const std::string& path, std::shared_ptr<HTTPDeferredResponse> answer) {
        std::lock_guard lock(mutex);
        waiting[path] = std::move(answer);
        changed.notify_all();
    }
    // The answer deferred for `path`, once a connection made it (null past a generous deadline).
    std::shared_ptr<HTTPDeferredResponse> take(const std::string& path) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::duration<double>(testSeconds(30)),
                              [&] { return waiting.count(path) != 0; }))
            return nullptr;
        auto answer = waiting[path];
        waiting.erase(path);
        return answer;
    }
};

// "/later/..." is deferred until the test completes it, "/now" is completed inside the hook,
// "/dropped" is deferred with nobody to complete it; anything else is answered at once with its
// path. Every answer gets the header X-Last-Look.
class DeferringConnection : public HTTPConnection {
public:
    explicit DeferringConnection(DeferredAnswers* answers) : answers_(answers) {}
    std::shared_ptr<HTTPResponse> httpResponseForMethod(const std::string&, const std::string& path) override {
        if (path.starts_with("/later/")) {
            auto later = HTTPDeferredResponse::create();
            answers_->add(path, later);
            return later;
        }
        if (path == "/now") {
            auto later = HTTPDeferredResponse::create();
            later->complete(HTTPDataResponse::create("known at once"));
            return later;
        }
        if (path == "/dropped") return HTTPDeferredResponse::create();
        return HTTPDataResponse::create("answered " + path);
    }
    void prepareResponseHeaders(HTTPResponse& response) override { response.setHeader("X-Last-Look", "1"); }

private:
    DeferredAnswers* answers_;
};

struct DeferredServer : ::testing::Test {
    DeferredAnswers answers;
    HTTPServer server;
    platform::JobOwner clients{"clients"};

    void SetUp() override {
        server.setListenAddress("127.0.0.1");
        server.setConnectionFactory([this] { return std::make_shared<DeferringConnection>(&answers); });
        HTTPServerLimits limits;
        // One serving thread: whatever held it would hold every other client.
        limits.threads = 1;
        server.setLimits(limits);
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        server.stop();
        clients.endJobs();
    }
    // Sends a GET of `path` on a connection of its own, on a job; the reply lands in `reply`.
    void fetch(const std::string& path, HttpReply& reply) {
        clients.start([this, path, &reply] { reply = HttpTestClient("127.0.0.1", server.port()).get(path); }, "client");
    }
};

}  // namespace

TEST_F(DeferredServer, ASetAsideConnectionHoldsNoThreadAndIsAnsweredOnceItsWorkCompletesIt) {
    HttpReply first, second;
    fetch("/later/1", first);
    fetch("/later/2", second);
    auto one = answers.take("/later/1");
    auto two = answers.take("/later/2");
    ASSERT_TRUE(one && two);
    // Both wait; the one thread serves another client meanwhile.
    HttpTestClient other("127.0.0.1", server.port());
    const HttpReply meanwhile = other.get("/status");
    EXPECT_EQ(meanwhile.status, 200);
    EXPECT_EQ(meanwhile.body, "answered /status");

    // Completed from another thread, in the other order: each goes out as given, or as made on the
    // connection's thread, which then sees its own request.
    std::thread([two] { two->completeWith([] { return HTTPDataResponse::create("made later", 201); }); }).join();
    std::thread([one] { one->complete(HTTPDataResponse::create("given later")); }).join();
    one->complete(HTTPDataResponse::create("a second completion changes nothing"));
    EXPECT_TRUE(clients.waitAll(testSeconds(30)));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "given later");
    EXPECT_EQ(first.header("X-Last-Look"), "1");
    EXPECT_EQ(second.status, 201);
    EXPECT_EQ(second.body, "made later");
    EXPECT_EQ(second.header("X-Last-Look"), "1");
    EXPECT_FALSE(one->isAbandoned());
}

TEST_F(DeferredServer, AKeptAliveConnectionServesItsNextRequestAfterItsDeferredAnswer) {
    HttpTestClient c("127.0.0.1", server.port());
    ASSERT_TRUE(c.sendRaw("GET /later/keep HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    auto later = answers.take("/later/keep");
    ASSERT_TRUE(later);
    later->completeWith([] { return nullptr; });  // made as no answer: not found
    EXPECT_EQ(c.readReply().status, 404);
    const HttpReply next = c.get("/next");
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "answered /next");
}

TEST_F(DeferredServer, AnAnswerKnownAtOnceGoesOutAndOneNobodyCompletesIs503) {
    HttpTestClient c("127.0.0.1", server.port());
    const HttpReply now = c.get("/now");
    EXPECT_EQ(now.status, 200);
    EXPECT_EQ(now.body, "known at once");
    EXPECT_EQ(c.get("/dropped").status, 503);
    EXPECT_EQ(c.get("/after").body, "answered /after");
}

TEST_F(DeferredServer, AStopAnswersEveryWaitingAnswer503BeforeItReturns) {
    HttpReply reply, meanwhile;
    fetch("/later/stop", reply);
    auto later = answers.take("/later/stop");
    ASSERT_TRUE(later);
    server.stop();
    // Answered by the stop, not cut off; the work learns its answer is wanted no more.
    EXPECT_TRUE(clients.waitAll(testSeconds(30)));
    EXPECT_EQ(reply.status, 503);
    EXPECT_TRUE(later->isAbandoned());
    later->complete(HTTPDataResponse::create("too late"));
    // The server starts again, with nothing set aside.
    ASSERT_TRUE(server.start());
    EXPECT_EQ(HttpTestClient("127.0.0.1", server.port()).get("/again").body, "answered /again");
}
