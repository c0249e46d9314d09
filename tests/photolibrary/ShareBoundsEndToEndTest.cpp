// ShareBoundsEndToEndTest.cpp — the built program's share server answers at once, in little memory
// and stack, whatever peers send: a place thousands of missing folders deep.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "HttpTestClient.h"
#include "TestContainer.h"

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

}  // namespace

// One request for a place 14,000 missing folders deep (28 KB, no password needed), as a static file
// of the page and as each kind of item the page asks for: each is answered at once (a listing of a
// missing folder lists nothing), the program holds little memory meanwhile, and it goes on serving.
TEST_F(ShareBounds, APlaceThousandsOfMissingFoldersDeepIsAnsweredAtOnceInLittleMemory) {
    std::string deep;
    for (int i = 0; i < 14000; ++i) deep += "/a";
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
    std::vector<HttpReply> replies;
    HttpReply root;
    AppRun r = served(
        [&](uint16_t port) {
            HttpTestClient browser("127.0.0.1", port);
            for (const auto& a : asked) replies.push_back(browser.get(deep + a.query));
            root = browser.get("/?type=list&guid=G");
        },
        residentBoundOfThisBuild(uint64_t(300) << 20));
    expectBoundedRunEnded(r);
    ASSERT_EQ(replies.size(), std::size(asked));
    for (size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i].status, asked[i].status) << asked[i].query;
    EXPECT_NE(replies[2].body.find("'items':[]"), std::string::npos) << replies[2].body.substr(0, 400);
    EXPECT_EQ(root.status, 200) << "the program goes on serving";
}
