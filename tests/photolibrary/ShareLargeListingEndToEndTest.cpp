// ShareLargeListingEndToEndTest.cpp — the built program serves its page while browsers list an album
// of 60,000 pictures, more than a serving thread may spend its time on: the album's listing is made
// apart from the threads that serve the others, once for all the browsers that wait for it, and
// kept; another browser is answered meanwhile, and the program's stop does not wait for the making.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "TestTime.h"
#include "platform/foundation/FileDescriptor.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kListeningOn = "listening on 127.0.0.1:";
constexpr size_t kPictures = 60000;
constexpr int kBrowsers = 6;

// The times a folder itself is opened to be read (its entries listed), as the kernel tells them.
class FolderReads {
public:
    explicit FolderReads(const fs::path& folder) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (watch_.valid() && ::inotify_add_watch(watch_.get(), folder.c_str(), IN_OPEN | IN_ONLYDIR) < 0)
            watch_ = platform::FileDescriptor();
    }
    bool valid() const { return watch_.valid(); }
    // The reads told so far.
    size_t count() {
        read(0);
        return count_;
    }
    // Whether `n` reads in all were told within `seconds`.
    bool waitFor(size_t n, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (count() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            read(int(left.count()));
        }
        return true;
    }

private:
    void read(int millis) {
        pollfd p{watch_.get(), POLLIN, 0};
        if (::poll(&p, 1, millis) <= 0) return;
        alignas(inotify_event) char events[16384];
        for (ssize_t n; (n = ::read(watch_.get(), events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // The folder itself (no name): not a picture in it being opened.
                if ((event->mask & IN_OPEN) && event->len == 0) ++count_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    platform::FileDescriptor watch_;
    size_t count_ = 0;
};

// A listing asked for on a connection of its own, from the loopback address `from`.
std::unique_ptr<HttpTestClient> askListing(uint16_t port, const std::string& from, const std::string& target) {
    auto client = std::make_unique<HttpTestClient>("127.0.0.1", port);
    client->setLocalAddress(from);
    EXPECT_TRUE(client->sendRaw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << target;
    return client;
}

// Whether an answer has come on the client's connection (without waiting for one).
bool hasAnswer(const HttpTestClient& client) {
    pollfd p{client.descriptor(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The answer on the client's connection, once it begins to come within `seconds`.
HttpReply answerWithin(HttpTestClient& client, double seconds) {
    pollfd p{client.descriptor(), POLLIN, 0};
    if (::poll(&p, 1, int(seconds * 1000)) <= 0) return {};
    return client.readReply();
}

size_t entriesIn(const std::string& listing) {
    size_t n = 0;
    for (size_t at = listing.find("{'name':'"); at != std::string::npos; at = listing.find("{'name':'", at + 1)) ++n;
    return n;
}

struct ShareLargeListing : ::testing::Test {
    TestContainer container;
    fs::path docs = container.home() / "Documents";
    fs::path album = docs / ".Huge";

    // The album .Huge of kPictures pictures (empty files: what is listed is their names), and the
    // album .Small of one.
    void SetUp() override {
        fs::create_directories(album);
        fs::create_directories(docs / ".Small");
        char name[32];
        for (size_t i = 0; i < kPictures; ++i) {
            std::snprintf(name, sizeof name, "p%05zu.jpg", i);
            const platform::FileDescriptor made(
                ::open((album / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            ASSERT_TRUE(made.valid()) << name;
        }
        const platform::FileDescriptor one(
            ::open((docs / ".Small" / "a.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        ASSERT_TRUE(one.valid());
    }

    // The program run without its console, serving on a free loopback port; `browsers` runs once it
    // listens, and SIGTERM ends it then.
    AppRun served(const std::function<void(uint16_t port)>& browsers) const {
        AppRunOptions options;
        options.signalWhenLogged = kListeningOn;
        options.signal = SIGTERM;
        options.timeoutSeconds = 300;
        options.whileRunning = [&](const std::string&, const std::string& log) {
            browsers(uint16_t(std::stoi(log.substr(log.find(kListeningOn) + std::strlen(kListeningOn)))));
        };
        return runAppWith({"--home", container.home().string(), "--no-console", "--log", "info"}, options);
    }
};

void expectLargeListingRunEnded(const AppRun& r) {
    const std::string tail = r.errors.substr(r.errors.size() > 4000 ? r.errors.size() - 4000 : 0);
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
}

}  // namespace

// Six browsers, each with a name of its own, list the album at once; once it is being read, another
// browser lists the small album, and is answered before any of the six. Each of the six gets the
// whole album. Six more browsers then list it: they are answered from the listing made, the album's
// folder not read again.
TEST_F(ShareLargeListing, BrowsersListingItHoldNoOtherBrowserAndItIsMadeOnceAndKept) {
    std::vector<HttpReply> first, second;
    HttpReply small;
    bool listingAnsweredFirst = true;
    size_t readAgain = 0;
    AppRun r = served([&](uint16_t port) {
        FolderReads reads(album);
        ASSERT_TRUE(reads.valid());
        std::vector<std::unique_ptr<HttpTestClient>> browsers;
        for (int i = 0; i < kBrowsers; ++i)
            browsers.push_back(
                askListing(port, "127.0.0." + std::to_string(2 + i), "/.Huge?type=list&guid=A" + std::to_string(i)));
        ASSERT_TRUE(reads.waitFor(1, testSeconds(60))) << "the album was not read";
        HttpTestClient other("127.0.0.1", port);
        other.setLocalAddress("127.0.0.20");
        small = other.get("/.Small?type=list&guid=OTHER");
        listingAnsweredFirst = false;
        for (const auto& b : browsers) listingAnsweredFirst = listingAnsweredFirst || hasAnswer(*b);
        for (const auto& b : browsers) first.push_back(answerWithin(*b, testSeconds(300)));

        const size_t readBefore = reads.count();
        browsers.clear();
        for (int i = 0; i < kBrowsers; ++i)
            browsers.push_back(
                askListing(port, "127.0.0." + std::to_string(10 + i), "/.Huge?type=list&guid=B" + std::to_string(i)));
        for (const auto& b : browsers) second.push_back(answerWithin(*b, testSeconds(300)));
        readAgain = reads.count() - readBefore;
    });
    expectLargeListingRunEnded(r);
    EXPECT_EQ(small.status, 200);
    EXPECT_NE(small.body.find("'name':'a'"), std::string::npos) << small.body;
    EXPECT_FALSE(listingAnsweredFirst) << "another browser waited for the album's listing";
    ASSERT_EQ(first.size(), size_t(kBrowsers));
    ASSERT_EQ(second.size(), size_t(kBrowsers));
    for (const auto* round : {&first, &second}) {
        for (size_t i = 0; i < round->size(); ++i) {
            const HttpReply& reply = (*round)[i];
            const std::string guid = std::string(round == &first ? "A" : "B") + std::to_string(i);
            EXPECT_EQ(reply.status, 200) << guid;
            EXPECT_EQ(entriesIn(reply.body), kPictures) << guid;
            EXPECT_NE(reply.body.find("'guid':'" + guid + "'"), std::string::npos) << guid;
            EXPECT_NE(reply.body.find("/.Huge/p00000.jpg?type=file&guid=" + guid + "'"), std::string::npos) << guid;
        }
    }
    EXPECT_EQ(readAgain, 0u) << "the album was read again for browsers that listed it once it was listed";
}

// Six browsers list the album at once, and the program is told to stop (SIGTERM) once the album is
// being read: it ends without waiting for the listing, each browser answered as refused (503) by
// the stop, or cut off when the server had not read its request yet; none waited for the whole
// album.
TEST_F(ShareLargeListing, AStopSignalWhileItIsBeingMadeDoesNotWaitForIt) {
    std::vector<std::unique_ptr<HttpTestClient>> browsers;
    AppRun r = served([&](uint16_t port) {
        FolderReads reads(album);
        ASSERT_TRUE(reads.valid());
        for (int i = 0; i < kBrowsers; ++i)
            browsers.push_back(
                askListing(port, "127.0.0." + std::to_string(2 + i), "/.Huge?type=list&guid=S" + std::to_string(i)));
        // Being read: the stop comes while it is.
        ASSERT_TRUE(reads.waitFor(2, testSeconds(60))) << "the album was not read";
    });
    expectLargeListingRunEnded(r);
    ASSERT_EQ(browsers.size(), size_t(kBrowsers));
    size_t refused = 0;
    for (const auto& b : browsers) {
        const HttpReply reply = answerWithin(*b, testSeconds(30));
        EXPECT_NE(reply.status, 200) << "the stop waited for the album's listing";
        EXPECT_TRUE(reply.status == 503 || reply.status == 0) << reply.status;
        refused += reply.status == 503;
    }
    EXPECT_GE(refused, 1u) << "no browser was answered by the stop";
}
