// HTTPQueryTest.cpp — the readers of request lines and headers, case by case.
#include <gtest/gtest.h>

#include "platform/http/HTTPQuery.h"

using namespace platform::http;

// Pairs are split before they are decoded, and each at its first '=', so "eq=a=b" keeps "a=b" as
// its value. A piece without '=' or with an empty key is dropped, while "x=" stays with an empty
// value. A malformed escape such as "%zz" is kept as written.
TEST(HTTPQuery, QueryRuleSplitsDecodesKeepsPlusAndLetsTheLaterKeyWin) {
    const struct {
        const char* text;
        QueryMap expected;
    } cases[] = {
        {"type=list&guid=AB-1", {{"type", "list"}, {"guid", "AB-1"}}},
        {"a=1+2&b=%2B", {{"a", "1+2"}, {"b", "+"}}},
        {"k=first&k=second", {{"k", "second"}}},
        {"novalue&=empty&x=", {{"x", ""}}},
        {"eq=a=b", {{"eq", "a=b"}}},
        {"name=a%20b%23c%3F&%6Bey=v", {{"name", "a b#c?"}, {"key", "v"}}},
        {"bad=%zz%4&nul=%00", {{"bad", "%zz%4"}, {"nul", std::string(1, '\0')}}},
        {"", {}},
        {"&&&", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseQuery(c.text), c.expected) << c.text;
}

// The last position is inclusive, so "0-99" is 100 bytes; a suffix counts from the end, and an end
// past the size is clipped: "990-5000" of 1000 gives 10. A well-formed range with no byte to give
// is Unsatisfiable, but one that can't be read, including a number too large for 64 bits, falls
// back to Whole.
TEST(HTTPQuery, RangeHeaderGivesOneRangeOrTheWholeOrUnsatisfiable) {
    const struct {
        const char* header;
        uint64_t size;
        RangeRequest kind;
        uint64_t first, length;
    } cases[] = {
        {"bytes=0-99", 1000, RangeRequest::Partial, 0, 100},
        {"bytes=900-", 1000, RangeRequest::Partial, 900, 100},
        {"bytes=-10", 1000, RangeRequest::Partial, 990, 10},
        {"bytes=-5000", 1000, RangeRequest::Partial, 0, 1000},
        {"bytes=990-5000", 1000, RangeRequest::Partial, 990, 10},
        {"BYTES = 5-5", 1000, RangeRequest::Whole, 0, 0},
        {"bytes=1000-", 1000, RangeRequest::Unsatisfiable, 0, 0},
        {"bytes=-0", 1000, RangeRequest::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, RangeRequest::Unsatisfiable, 0, 0},
        {"bytes=5-1", 1000, RangeRequest::Whole, 0, 0},
        {"bytes=0-1,5-6", 1000, RangeRequest::Whole, 0, 0},
        {"items=0-1", 1000, RangeRequest::Whole, 0, 0},
        {"bytes=x-1", 1000, RangeRequest::Whole, 0, 0},
        {"bytes=99999999999999999999-", 1000, RangeRequest::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        ByteRange r;
        EXPECT_EQ(parseRange(c.header, c.size, &r), c.kind) << c.header;
        // The zeros in the other rows are fillers: the range is checked for Partial alone.
        if (c.kind == RangeRequest::Partial) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.length, c.length) << c.header;
        }
    }
}

TEST(HTTPQuery, HostAndOriginAreReducedToComparableForms) {
    EXPECT_EQ(hostOfHostHeader("Example.ORG:8080"), "example.org");
    EXPECT_EQ(hostOfHostHeader("[::1]:41491"), "::1");
    EXPECT_EQ(hostOfHostHeader("192.168.1.5"), "192.168.1.5");
    EXPECT_EQ(hostOfHostHeader("box.local."), "box.local");
    // A port must be a number within 65535, so "host:99999" yields no host at all rather than
    // "host".
    for (const char* bad : {"", ":80", "a b", "[::1", "host:port", "host:99999", "evil/x", "a@b"})
        EXPECT_FALSE(hostOfHostHeader(bad)) << bad;

    // Unlike the host form, an origin keeps its scheme and port; path, query and fragment go.
    EXPECT_EQ(originOfURL("http://192.168.1.5:41491"), "http://192.168.1.5:41491");
    EXPECT_EQ(originOfURL("HTTP://Box:1/page?x#y"), "http://box:1");
    for (const char* bad : {"null", "", "file:///etc", "ftp://a", "http://user@evil", "//a"})
        EXPECT_FALSE(originOfURL(bad)) << bad;
}
