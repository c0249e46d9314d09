// ConnectionLimitsTest.cpp — one peer on the network cannot starve the others: a thousand idle
// connections from one address leave another browser's listing answered at once, the server holding
// no more of that peer's connections than one address may have.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

#include "ShareServerFixture.h"

using namespace sharetest;

TEST_F(ShareServer, OnePeersIdleConnectionsLeaveAnotherBrowserServed) {
    writeFile(docs / "note.txt", "hello");
    // As many as the test may open, up to a thousand (the server's limit in all).
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < files.rlim_max && files.rlim_cur < 1200) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1200);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const size_t wanted = std::min<size_t>(1000, files.rlim_cur > 200 ? files.rlim_cur - 200 : 0);
    const size_t perAddress = share->webServer()->limits().maxConnectionsPerAddress;
    ASSERT_GT(perAddress, 0u);
    ASSERT_GT(wanted, perAddress + 8);
    std::vector<std::unique_ptr<HttpTestClient>> idle;
    for (size_t i = 0; i < wanted; ++i) {
        idle.push_back(client());
        ASSERT_TRUE(idle.back()->connect()) << i;
    }
    auto other = std::make_unique<HttpTestClient>("127.0.0.1", share->port());
    other->setLocalAddress("127.0.0.2");
    auto listing = other->get("/?type=list&guid=G");
    EXPECT_EQ(listing.status, 200);
    EXPECT_NE(listing.body.find("'name':'note.txt'"), std::string::npos) << listing.body;
    EXPECT_LE(share->webServer()->connectionCount(), perAddress + 1) << "the peer holds more than one address may";
}
