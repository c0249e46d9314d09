/*
 * Checks the handler that answers applewebdata requests from bytes attached to the request itself.
 * A request is built, given its bytes and matched to a handler by its scheme; the handler then
 * reports to a Recorder, which keeps what it is told. Registration is shared by the whole process,
 * so the test registers first and unregisters at the end.
 */
#include "viewers/engine/MhtURLProtocol.h"

#include <gtest/gtest.h>

namespace {

// Data is appended, so an answer in several pieces would still compare as a whole.
struct Recorder : platform::URLProtocolClient {
    std::vector<uint8_t> data;
    bool finished = false;
    std::optional<platform::Error> error;
    void didLoadData(platform::URLProtocol&, const std::vector<uint8_t>& d) override {
        data.insert(data.end(), d.begin(), d.end());
    }
    void didFinishLoading(platform::URLProtocol&) override { finished = true; }
    void didFailWithError(platform::URLProtocol&, const platform::Error& e) override { error = e; }
};

platform::URLRequest request(const std::string& url) {
    return platform::URLRequest(*platform::URL::URLWithString(url));
}

}  // namespace

TEST(MhtURLProtocol, AnswersAttachedDataForItsSchemeInAnyCase) {
    MhtURLProtocol::registerMhtProtocol();
    ASSERT_TRUE(platform::URLProtocol::isRegistered(MhtURLProtocol::kClassName));
    for (const char* url : {"applewebdata://x/page.html", "AppleWebData://x/y"})
        EXPECT_TRUE(MhtURLProtocol::canInitWithRequest(request(url))) << url;
    // The word stands in the host or the path here; only the scheme may decide.
    for (const char* url : {"http://applewebdata/x", "file:///applewebdata"}) {
        EXPECT_FALSE(MhtURLProtocol::canInitWithRequest(request(url))) << url;
        EXPECT_EQ(platform::URLProtocol::protocolForRequest(request(url), std::make_shared<Recorder>()), nullptr);
    }

    // The bytes are copied onto the request and come back whole.
    auto withData = request("APPLEWEBDATA://mht/index.html");
    // The zero byte and 0xFF would be lost or changed if the data passed through a C string or a
    // text conversion.
    std::vector<uint8_t> bytes = {'<', 'p', '>', 0, 0xFF};
    NSURLRequestCategory::setContentData(withData, bytes);
    bytes[0] = 'X';
    EXPECT_EQ(NSURLRequestCategory::contentData(withData), (std::vector<uint8_t>{'<', 'p', '>', 0, 0xFF}));
    auto client = std::make_shared<Recorder>();
    auto handler = platform::URLProtocol::protocolForRequest(withData, client);
    ASSERT_NE(handler, nullptr);
    // The results are checked with no wait in between, so the handler has to report before
    // startLoading returns.
    handler->startLoading();
    handler->stopLoading();
    EXPECT_EQ(client->data, (std::vector<uint8_t>{'<', 'p', '>', 0, 0xFF}));
    EXPECT_TRUE(client->finished);
    EXPECT_FALSE(client->error);

    // Without attached bytes the load fails as a resource that is not there.
    auto bare = std::make_shared<Recorder>();
    auto none = platform::URLProtocol::protocolForRequest(request("applewebdata://mht/missing.png"), bare);
    // A handler is found even without bytes, so the failure comes from loading and not from
    // matching.
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(NSURLRequestCategory::contentData(none->request()));
    none->startLoading();
    ASSERT_TRUE(bare->error);
    EXPECT_EQ(bare->error->domain, "NSURLErrorDomain");
    EXPECT_EQ(bare->error->code, -1008);
    EXPECT_FALSE(bare->finished);
    EXPECT_TRUE(bare->data.empty());
    platform::URLProtocol::unregisterClass(MhtURLProtocol::kClassName);
    EXPECT_FALSE(platform::URLProtocol::isRegistered(MhtURLProtocol::kClassName));
}
