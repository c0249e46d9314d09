// ShareBoundsEndToEndTest.cpp — the built program's share server answers at once, in little memory
// and stack, whatever peers send: places thousands of missing folders deep, request heads that
// trickle in a byte at a time from many addresses, more of them than the server takes connections,
// bodies crawling in from as many, which give their places to a new browser, as do kept-alive
// connections that ask for next to nothing, and a form of thousands of new folders, which a stop
// signal does not wait for.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppRunner.h"
#include "ConnectionFlood.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "TestTime.h"
#include "platform/foundation/FileDescriptor.h"

namespace {

struct ShareBounds : ::testing::Test {
    TestContainer container;

    // The program run without its console, serving on a free loopback port; `browsers` runs once it
    // listens, and SIGTERM ends it then. With `residentLimit`, it is killed as soon as it holds more.
    AppRun served(const std::function<void(uint16_t port)>& browsers, uint64_t residentLimit = 0) const {
        AppRunOptions options;
        const std::string listening = "listening on 127.0.0.1:";
        options.signalWhenLogged = listening;
        options.signal = SIGTERM;
        options.timeoutSeconds = 180;
        options.residentLimitBytes = residentLimit;
        options.whileRunning = [&](const std::string&, const std::string& log) {
            browsers(uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        };
        return runAppWith({"--home", container.home().string(), "--no-console", "--log", "info"}, options);
    }
};

void expectBoundedRunEnded(const AppRun& r) {
    const std::string tail = r.errors.substr(r.errors.size() > 4000 ? r.errors.size() - 4000 : 0);
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_FALSE(r.residentLimitPassed) << r.peakResidentBytes << " bytes\n" << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
}

// Lets this process, and the program it runs, open `needed` files when the host allows; the number
// they may open.
rlim_t openFileLimitRaisedTo(rlim_t needed) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < needed && files.rlim_max >= needed) {
        files.rlim_cur = needed;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur;
}

}  // namespace

// Requests for places thousands of missing folders deep (no password needed), as a static file of
// the page and as each kind of item the page asks for, are answered at once: 2,000 deep (4,000 bytes)
// as a missing place (a listing of a missing folder lists nothing), 14,000 deep (28 KB, longer than
// any path the program can name a file by) refused as too long. The program holds little memory
// meanwhile and goes on serving.
TEST_F(ShareBounds, PlacesThousandsOfMissingFoldersDeepAreAnsweredAtOnceInLittleMemory) {
    auto levels = [](int n) {
        std::string deep;
        for (int i = 0; i < n; ++i) deep += "/a";
        return deep;
    };
    const std::string deep = levels(2000), tooLong = levels(14000);
    const struct {
        std::string query;
        int status;
    } asked[] = {
        {"", 404},
        {"/index.html", 404},
        {"?type=list&guid=G", 200},
        {"?type=file&guid=G", 404},
        {"?type=downloadtemp&guid=G", 404},
        {"?type=supportfile&guid=G", 404},
    };
    std::vector<HttpReply> deepReplies, tooLongReplies;
    HttpReply root;
    AppRun r = served(
        [&](uint16_t port) {
            HttpTestClient browser("127.0.0.1", port);
            for (const auto& a : asked) {
                deepReplies.push_back(browser.get(deep + a.query));
                tooLongReplies.push_back(browser.get(tooLong + a.query));
            }
            root = browser.get("/?type=list&guid=G");
        },
        residentBoundOfThisBuild(uint64_t(300) << 20));
    expectBoundedRunEnded(r);
    ASSERT_EQ(deepReplies.size(), std::size(asked));
    ASSERT_EQ(tooLongReplies.size(), std::size(asked));
    for (size_t i = 0; i < std::size(asked); ++i) {
        EXPECT_EQ(deepReplies[i].status, asked[i].status) << asked[i].query;
        EXPECT_EQ(tooLongReplies[i].status, 414) << asked[i].query;
    }
    EXPECT_NE(deepReplies[2].body.find("'items':[]"), std::string::npos) << deepReplies[2].body.substr(0, 400);
    EXPECT_EQ(root.status, 200) << "the program goes on serving";
}

// 34 addresses open 30 connections each (each address within the 32 it may hold; 1,020 in all, past
// the 1,000 the server takes) and send request heads that never end, a byte a second (never the 5
// seconds' pause that ends a head). A new browser asks for the root's listing meanwhile: the slow
// heads are cut at their bound of time, and the browser is answered within seconds.
TEST_F(ShareBounds, HeadsTricklingInFromManyAddressesLeaveANewBrowserServed) {
    constexpr int kAddresses = 34, kPerAddress = 30;
    const rlim_t needed = kAddresses * kPerAddress + 300;
    if (const rlim_t files = openFileLimitRaisedTo(needed); files < needed)
        GTEST_SKIP() << "this host lets a process open " << files << " files; the test and the program need " << needed;

    HttpReply answer;
    AppRun r = served([&](uint16_t port) {
        std::vector<std::unique_ptr<HttpTestClient>> slow;
        for (int a = 0; a < kAddresses; ++a) {
            for (int i = 0; i < kPerAddress; ++i) {
                slow.push_back(std::make_unique<HttpTestClient>("127.0.0.1", port));
                slow.back()->setLocalAddress("127.0.1." + std::to_string(a + 1));
                ASSERT_TRUE(slow.back()->sendRaw("GET /?type=list&guid=S HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: "))
                    << a << " " << i;
            }
        }
        HttpTestClient browser("127.0.0.1", port);
        browser.setLocalAddress("127.0.2.1");
        const std::string listing = "GET /?type=list&guid=NEW HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_TRUE(browser.sendRaw(listing));
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(testSeconds(60));
        std::vector<bool> open(slow.size(), true);
        while (std::chrono::steady_clock::now() < until) {
            // A second between the slow heads' bytes, unless the browser's answer comes first.
            pollfd p{browser.descriptor(), POLLIN, 0};
            if (::poll(&p, 1, 1000) > 0) {
                answer = browser.readReply();
                if (answer.status == 200) break;
                // Turned away at the door: a browser asks again.
                browser.close();
                ASSERT_TRUE(browser.sendRaw(listing));
            }
            for (size_t k = 0; k < slow.size(); ++k) {
                if (!open[k]) continue;
                pollfd s{slow[k]->descriptor(), POLLIN, 0};
                char byte = 'a';
                if ((::poll(&s, 1, 0) > 0 && (s.revents & (POLLIN | POLLHUP | POLLERR))) ||
                    ::send(slow[k]->descriptor(), &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
                    open[k] = false;
            }
        }
    });
    expectBoundedRunEnded(r);
    EXPECT_EQ(answer.status, 200) << "the new browser was not served while the slow heads trickled in";
    EXPECT_NE(answer.body.find("'isSame':1"), std::string::npos) << answer.body.substr(0, 400);
}

// 33 addresses open 31 connections each (each within the 32 it may hold; 1,023 in all, past the
// 1,000 the server takes) and send the heads of uploads, then a byte of their bodies a second, far
// below any real upload's rate. A new browser asks for the root's listing meanwhile, asking again
// when it is turned away: within seconds it takes the place of a crawling body and is answered,
// long before the window of those bodies would end them.
TEST_F(ShareBounds, BodiesCrawlingInFromManyAddressesGiveTheirPlacesToANewBrowser) {
    constexpr int kAddresses = 33, kPerAddress = 31;
    const rlim_t needed = kAddresses * kPerAddress + 300;
    if (const rlim_t files = openFileLimitRaisedTo(needed); files < needed)
        GTEST_SKIP() << "this host lets a process open " << files << " files; the test and the program need " << needed;
    HttpReply answer;
    AppRun r = served([&](uint16_t port) {
        std::vector<std::unique_ptr<HttpTestClient>> crawling;
        for (int a = 0; a < kAddresses; ++a) {
            for (int i = 0; i < kPerAddress; ++i) {
                crawling.push_back(std::make_unique<HttpTestClient>("127.0.0.1", port));
                crawling.back()->setLocalAddress("127.0.3." + std::to_string(a + 1));
                // Turned away at the door, past the limit: it counts as closed below.
                (void)crawling.back()->sendRaw(
                    "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                    "Content-Length: 1000000\r\n\r\n");
            }
        }
        using Clock = std::chrono::steady_clock;
        const auto began = Clock::now();
        // The window of a body is 30 s: the browser is served well before it ends.
        const auto until = began + std::chrono::duration<double>(testSeconds(15));
        HttpTestClient browser("127.0.0.1", port);
        browser.setLocalAddress("127.0.4.1");
        const std::string listing = "GET /?type=list&guid=NEW HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<bool> open(crawling.size(), true);
        auto crawled = began;
        while (answer.status != 200 && Clock::now() < until) {
            if (!browser.isConnected() && !browser.sendRaw(listing)) browser.close();
            pollfd p{browser.descriptor(), POLLIN, 0};
            // Answered, or turned away at the door (closed with no answer): a browser asks again.
            if (::poll(&p, 1, 100) > 0) {
                answer = browser.readReply();
                if (answer.status != 200) browser.close();
            }
            if (Clock::now() - crawled < std::chrono::seconds(1)) continue;
            crawled = Clock::now();
            for (size_t k = 0; k < crawling.size(); ++k) {
                if (!open[k]) continue;
                pollfd s{crawling[k]->descriptor(), POLLIN, 0};
                char byte = 'a';
                if ((::poll(&s, 1, 0) > 0 && (s.revents & (POLLIN | POLLHUP | POLLERR))) ||
                    ::send(crawling[k]->descriptor(), &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
                    open[k] = false;
            }
        }
    });
    expectBoundedRunEnded(r);
    EXPECT_EQ(answer.status, 200) << "the new browser was not served within 15 s while the bodies crawled in";
    EXPECT_NE(answer.body.find("'isSame':1"), std::string::npos) << answer.body.substr(0, 400);
}

// 32 addresses hold 32 kept-alive connections each (1,024 in all, past the 1,000 the server takes;
// each connection closed is opened again at its next turn), each asking for a small status every 4
// seconds, within the 5 seconds a kept-alive connection may wait for its next request: about 250
// requests a second, next to no bandwidth. A new browser asks for the root's listing ten times,
// each time on a new connection: it is served at least nine times in ten, in the place of a
// connection idle between its requests.
TEST_F(ShareBounds, KeptAliveConnectionsAskingForNextToNothingLeaveANewBrowserServed) {
    constexpr size_t kAddresses = 32, kPerAddress = 32;
    const rlim_t needed = kAddresses * kPerAddress + 300;
    if (const rlim_t files = openFileLimitRaisedTo(needed); files < needed)
        GTEST_SKIP() << "this host lets a process open " << files << " files; the test and the program need " << needed;
    int answered = 0;
    size_t closed = 0;
    AppRun r = served([&](uint16_t port) {
        std::vector<std::string> addresses;
        for (size_t a = 0; a < kAddresses; ++a) addresses.push_back("127.0.5." + std::to_string(a + 1));
        ConnectionFlood crowd({.kind = ConnectionFlood::Kind::KeptAliveRequests,
                               .port = port,
                               .addresses = addresses,
                               .perAddress = kPerAddress,
                               .periodSeconds = 4,
                               .target = "/?type=status&guid=CROWD"});
        ASSERT_TRUE(crowd.open());
        // Every connection has asked once more: the crowd holds the server between its requests.
        crowd.runFor(4.5);
        for (int ask = 0; ask < 10; ++ask) {
            HttpTestClient browser("127.0.0.1", port);
            browser.setLocalAddress("127.0.6.1");
            const HttpReply reply = browser.get("/?type=list&guid=NEW");
            answered += reply.status == 200 && reply.body.find("'isSame':1") != std::string::npos;
            crowd.runFor(0.5);
        }
        closed = crowd.closedByServer();
    });
    expectBoundedRunEnded(r);
    EXPECT_GE(answered, 9) << "the new browser was served " << answered << " times in 10";
    EXPECT_GE(closed, 9u) << "the crowd gave no place";
}

// The page's "createdir" form with 5,000 values all "a" (some 50 KB; no password is set): the
// request makes no more than a hundred albums, and SIGTERM, sent once the first has appeared, ends
// the program within seconds, the request answered (made, or stopped).
TEST_F(ShareBounds, AFormOfThousandsOfFoldersAlikeIsBoundedAndAStopSignalEndsTheProgramAtOnce) {
    const std::filesystem::path documents = container.home() / "Documents";
    std::string form;
    for (int i = 0; i < 5000; ++i) form += (i ? "&n" : "n") + std::to_string(i) + "=a";
    HttpReply reply;
    std::thread browser;
    bool appeared = false;
    AppRun r = served([&](uint16_t port) {
        // The signal goes once the request is making its albums: the kernel says when one appears.
        const platform::FileDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_TRUE(watch.valid());
        ASSERT_GE(::inotify_add_watch(watch.get(), documents.c_str(), IN_CREATE | IN_MOVED_TO), 0);
        browser = std::thread([&reply, &form, port] {
            HttpTestClient client("127.0.0.1", port);
            reply = client.request("POST", "/?type=createdir", {{"Content-Type", "application/x-www-form-urlencoded"}},
                                   form);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(testSeconds(60));
        std::error_code error;
        while (!(appeared = std::filesystem::exists(documents / ".a", error))) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{watch.get(), POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            alignas(inotify_event) char events[4096];
            while (::read(watch.get(), events, sizeof events) > 0) {}
        }
    });
    if (browser.joinable()) browser.join();
    expectBoundedRunEnded(r);
    ASSERT_TRUE(appeared) << "no album was made";
    ASSERT_TRUE(r.secondsFromSignalToEnd);
    EXPECT_LE(*r.secondsFromSignalToEnd, testSeconds(5)) << "the stop waited for the request";
    EXPECT_TRUE(reply.status == 200 || reply.status == 503) << reply.status;
    size_t made = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        made += entry.path().filename().string().starts_with(".a");
    EXPECT_GE(made, 1u);
    EXPECT_LE(made, 100u);
}
