// The small shell utilities: picture scaling and turning, case-insensitive list search and join,
// and the HTTP GET client's headers, text decoding and failures (against a one-shot local server).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "Common/Utils/text/EncodingUtil.h"
#include "TestContainer.h"
#include "app/shell/HttpRequest.h"
#include "app/shell/NSArrayCategory.h"
#include "app/shell/UIImageScaling.h"
#include "platform/graphics/Color.h"

using platform::Image;

namespace {
// A red left half and a blue right half.
Image halves(int w, int h) {
    std::vector<uint8_t> px(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding, four bytes to a pixel. In a picture 40 wide,
            // pixel (3, 2) starts at byte (2 * 40 + 3) * 4 = 332.
            uint8_t* p = &px[size_t((y * w + x) * 4)];
            p[0] = x < w / 2 ? 255 : 0, p[1] = 0, p[2] = x < w / 2 ? 0 : 255, p[3] = 255;
        }
    return Image::fromPixels(w, h, 4, px.data(), size_t(w * 4));
}
// Limits instead of exact values leave room for blending when a picture is resampled. The alpha
// limit keeps an empty part of the canvas from passing as a colour.
bool reddish(const platform::Color& c) { return c.red > 0.8 && c.blue < 0.2 && c.alpha > 0.8; }
bool bluish(const platform::Color& c) { return c.blue > 0.8 && c.red < 0.2 && c.alpha > 0.8; }

// Answers one HTTP request with `reply` and keeps what it received.
struct OneShotServer {
    // The socket is already listening when the constructor returns, so a client may connect at
    // once, even before the thread reaches accept.
    explicit OneShotServer(std::string reply) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // The port was left at zero for bind, which lets the system choose a free one; getsockname
        // reads back which it was.
        port = ntohs(a.sin_port);
        // The thread works on this object's fd and request, so the object must stay where it is
        // until the thread is joined. The reply is copied into the lambda.
        thread = std::thread([this, reply] {
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // The headers may arrive in several pieces, so reading goes on until the blank line
            // that ends them. A closed connection or an error ends the loop too.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            (void)!::write(c, reply.data(), reply.size());
            ::close(c);
        });
    }
    // The shutdown comes before the join because a thread still waiting in accept would have
    // nothing else to wake it. The descriptor is closed last, since the thread uses it.
    ~OneShotServer() {
        ::shutdown(fd, SHUT_RDWR);
        // Tests may already have joined the thread themselves, and joining it a second time would
        // throw.
        if (thread.joinable()) thread.join();
        ::close(fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/page"; }
    int fd = -1;
    int port = 0;
    // Filled by the thread without a lock, so a test joins the thread before it reads this.
    std::string request;
    std::thread thread;
};
}  // namespace

TEST(UIImageScaling, ScalesExactlyAndProportionally) {
    Image wide = halves(200, 100);
    // The exact size wins over the proportions: 200 x 100 is squeezed into 30 x 70.
    Image exact = UIImageScaling::scaleToSize(wide, {30, 70});
    EXPECT_EQ(exact.pixelWidth(), 30);
    EXPECT_EQ(exact.pixelHeight(), 70);
    // A side of zero gives a null image.
    EXPECT_TRUE(UIImageScaling::scaleToSize(wide, {0, 10}).isNull());

    // The picture covers the box instead of fitting into it: the larger of 50 / 200 and 50 / 100
    // is 0.5, so 200 x 100 becomes 100 x 50.
    Image prop = UIImageScaling::scaleProportionalToSize(wide, {50, 50});
    EXPECT_EQ(prop.pixelWidth(), 100);
    EXPECT_EQ(prop.pixelHeight(), 50);
    Image tall = UIImageScaling::scaleProportionalToSize(halves(100, 200), {50, 50});
    EXPECT_EQ(tall.pixelWidth(), 50);
    EXPECT_EQ(tall.pixelHeight(), 100);

    // A picture taken turned right is drawn the right way up: its sides swap.
    Image turned = halves(40, 20).withOrientation(Image::Orientation::Right);
    // The stored pixels are 40 x 20 but upright the picture is 20 x 40, so the target keeps its
    // proportions. The red left half comes out on top.
    Image drawn = UIImageScaling::scaleToSize(turned, {20, 40});
    EXPECT_TRUE(reddish(drawn.pixelAt(10, 5)));
    EXPECT_TRUE(bluish(drawn.pixelAt(10, 35)));
}

TEST(UIImageScaling, TurnsOnSquareAndSwappedCanvases) {
    Image wide = halves(40, 20);
    Image byDegrees = UIImageScaling::rotateDegrees(wide, 90);
    Image byRadians = UIImageScaling::rotateRadians(wide, float(std::numbers::pi / 2));
    // The square canvas takes the longer side, 40. The turned picture is 20 x 40 and lies in
    // columns 10 to 29, which is why pixel (2, 2) is empty.
    ASSERT_EQ(byDegrees.pixelWidth(), 40);
    ASSERT_EQ(byDegrees.pixelHeight(), 40);
    // Equal PNG bytes mean that both calls draw the same pixels on the same canvas for a quarter
    // turn.
    EXPECT_EQ(byDegrees.pngData(), byRadians.pngData());
    // Clockwise: the red left half ends on top, the corners of the square stay empty.
    EXPECT_TRUE(reddish(byDegrees.pixelAt(20, 12)));
    EXPECT_TRUE(bluish(byDegrees.pixelAt(20, 28)));
    EXPECT_LT(byDegrees.pixelAt(2, 2).alpha, 0.2);

    // Mirrored, then turned by 90: the canvas is 20 x 40 and the red half (now on the right) ends
    // at the bottom.
    Image mirrored = UIImageScaling::scaleAndRotateImage(wide, 90);
    ASSERT_EQ(mirrored.pixelWidth(), 20);
    ASSERT_EQ(mirrored.pixelHeight(), 40);
    EXPECT_TRUE(bluish(mirrored.pixelAt(10, 5)));
    EXPECT_TRUE(reddish(mirrored.pixelAt(10, 35)));
}

TEST(NSArrayCategory, SearchesIgnoringCaseAndJoins) {
    const std::vector<std::string> words{"Alpha", "beta", "Ärger"};
    EXPECT_TRUE(NSArrayCategory::containsString(words, "ALPHA"));
    // Whole strings are compared, so the beginning of a word is no match.
    EXPECT_FALSE(NSArrayCategory::containsString(words, "alp"));
    EXPECT_EQ(NSArrayCategory::containsStringIndex(words, "BETA"), 1u);
    // Ignoring case reaches beyond ASCII: "ä" and "Ä" are different bytes in UTF-8 but count as
    // the same letter.
    EXPECT_EQ(NSArrayCategory::containsStringIndex(words, "ärger"), 2u);
    EXPECT_EQ(NSArrayCategory::containsStringIndex(words, "gamma"), NSArrayCategory::kNotFound);
    EXPECT_EQ(NSArrayCategory::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(NSArrayCategory::join({}, ", "), "");
    EXPECT_EQ(NSArrayCategory::join({"solo"}, ", "), "solo");
}

TEST(HttpRequest, SendsItsHeadersAndReadsThePageInItsEncoding) {
    OneShotServer server(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\nConnection: close\r\n\r\n"
        "caf\xe9!");
    HttpRequest http;
    EXPECT_EQ(http.contentType(), "text/html");
    http.setEncoding(EncodingUtil::convertStringToNSStringEncoding("ISO-8859-1"));
    platform::Error error;
    ASSERT_TRUE(http.webRequest(server.url(), &error, std::string("http://ref.example/")));
    // The single byte e9 of the reply is "é" in ISO-8859-1 and comes back as the two UTF-8 bytes
    // c3 a9, so five bytes received make six in the text.
    EXPECT_EQ(http.documentContent(), std::optional<std::string>("caf\xc3\xa9!"));
    server.thread.join();
    EXPECT_NE(server.request.find(std::string("User-Agent: ") + HttpRequest::kUserAgent + "\r\n"), std::string::npos);
    EXPECT_NE(server.request.find("Referer: http://ref.example/\r\n"), std::string::npos);
    EXPECT_NE(server.request.find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST(HttpRequest, RefusesInjectedHeadersAndReportsFailures) {
    {
        OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        HttpRequest http;
        // A referer with a line break would add a header of its own: it is not sent at all.
        ASSERT_TRUE(http.webRequestGoogle(server.url(), nullptr, std::string("x\r\nX-Evil: 1")));
        server.thread.join();
        EXPECT_EQ(server.request.find("X-Evil"), std::string::npos);
        EXPECT_EQ(server.request.find("Referer"), std::string::npos);
        // webRequest sends the no-cache header, webRequestGoogle does not.
        EXPECT_EQ(server.request.find("no-cache"), std::string::npos);
    }
    {
        // Bytes not valid in the encoding: answered, but no text.
        OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n\xff\xfe");
        HttpRequest http;
        // The return value tells only that the server answered. Whether the bytes could be read as
        // text shows in documentContent, which is empty here.
        EXPECT_TRUE(http.webRequestLrc(server.url(), nullptr, std::nullopt));
        EXPECT_FALSE(http.documentContent());
    }
    HttpRequest http;
    platform::Error error;
    EXPECT_FALSE(http.webRequest("not a url", &error, std::nullopt));
    // This address is well formed, so the failure has to come from the connection, with nothing
    // expected to listen on port 1.
    EXPECT_FALSE(http.webRequest("http://127.0.0.1:1/", &error, std::nullopt));
    EXPECT_EQ(error.domain, "URLSession");
    EXPECT_FALSE(http.webRequestAsync("ftp://x/", nullptr));
}
