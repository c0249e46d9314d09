// RangeTest.cpp — byte ranges of a file shown or downloaded through the share server: one range,
// open-ended or from the end, is sent with 206; one that starts past the end is answered 416; a
// Range header that is invalid or asks for several ranges is ignored and the whole file sent
// with 200; If-Range lets a range through only for the version of the file it names.
#include <gtest/gtest.h>

#include "ShareServerFixture.h"

using namespace sharetest;

namespace {

constexpr size_t kSize = 100000;

struct Ranges : ShareServer {
    std::string data = randomBytes(kSize, 7);
    void SetUp() override {
        ShareServer::SetUp();
        writeFile(docs / "data.bin", data);
    }
};

}  // namespace

TEST_F(Ranges, OneRangeIsSentAndEveryOtherHeaderGetsTheWholeFile) {
    const std::string lastModified = get("/data.bin?type=file").header("Last-Modified").value_or("");
    ASSERT_FALSE(lastModified.empty());
    const std::string size = std::to_string(kSize);
    const struct {
        const char* what;
        std::string range;
        std::string ifRange;  // "" sends none
        int status;
        size_t first, length;  // of the body: the whole file for 200, nothing for 416
    } cases[] = {
        {"a range", "bytes=10-19", "", 206, 10, 10},
        {"an open-ended range", "bytes=99990-", "", 206, 99990, 10},
        {"a range past the end, cut at it", "bytes=99995-200000", "", 206, 99995, 5},
        {"a suffix", "bytes=-7", "", 206, kSize - 7, 7},
        {"a suffix longer than the file", "bytes=-200000", "", 206, 0, kSize},
        {"unsatisfiable: from the end on", "bytes=100000-", "", 416, 0, 0},
        {"unsatisfiable: a suffix of nothing", "bytes=-0", "", 416, 0, 0},
        {"invalid: letters", "bytes=a-b", "", 200, 0, kSize},
        {"invalid: last before first", "bytes=20-10", "", 200, 0, kSize},
        {"invalid: no dash", "bytes=10", "", 200, 0, kSize},
        {"invalid: another unit", "items=0-9", "", 200, 0, kSize},
        {"invalid: a number too large", "bytes=99999999999999999999-", "", 200, 0, kSize},
        {"several ranges", "bytes=0-9,20-29", "", 200, 0, kSize},
        {"several ranges, one past the end", "bytes=0-9,200000-", "", 200, 0, kSize},
        {"with If-Range of this version", "bytes=10-19", lastModified, 206, 10, 10},
        {"with If-Range of another version", "bytes=10-19", "Mon, 01 Jan 2001 00:00:00 GMT", 200, 0, kSize},
        {"with If-Range of an entity tag", "bytes=10-19", "\"v1\"", 200, 0, kSize},
        {"with If-Range of another version, unsatisfiable", "bytes=100000-", "Mon, 01 Jan 2001 00:00:00 GMT", 200, 0,
         kSize},
    };
    for (const char* type : {"file", "downloadtemp"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.what);
            std::vector<std::pair<std::string, std::string>> headers = {{"Range", c.range}};
            if (!c.ifRange.empty()) headers.emplace_back("If-Range", c.ifRange);
            const auto reply = http->get(std::string("/data.bin?type=") + type, headers);
            EXPECT_EQ(reply.status, c.status);
            EXPECT_EQ(reply.body.size(), c.length);
            EXPECT_TRUE(reply.body == data.substr(c.first, c.length)) << "not the bytes asked for";
            EXPECT_EQ(reply.header("Content-Length"), std::to_string(c.length));
            EXPECT_EQ(reply.header("Accept-Ranges"), "bytes");
            if (c.status == 206)
                EXPECT_EQ(reply.header("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                             std::to_string(c.first + c.length - 1) + "/" + size);
            else if (c.status == 416) EXPECT_EQ(reply.header("Content-Range"), "bytes */" + size);
            else EXPECT_FALSE(reply.header("Content-Range"));
        }
    }
}
