// WebGetItemTest.cpp — the HTTP client base against a small server on the loopback interface: a
// download cut short and resumed with Range, answers that do not continue the file (a whole
// answer, a range that starts elsewhere) starting it again, an error answer, no credentials over
// plain http, and the addresses and protection spaces the base derives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "TestContainer.h"
#include "TestFiles.h"
#include "viewers/WebGetItem.h"

namespace fs = std::filesystem;

namespace {

// Serves one body at any path but "/missing", one connection at a time. The modes say how it
// answers a Range request; `cutAfter` closes the first answer after that many body bytes.
class RangeServer {
public:
    // Honour answers 206 from the byte asked for, IgnoreRange answers 200 with the whole body, and
    // WrongRange answers 206 but from byte 0. A request without Range gets the whole body in each
    // mode.
    enum class Mode { Honour, IgnoreRange, WrongRange };

    // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
    // back for url() and host(). The thread starts last, when the socket is listening and the port
    // is known.
    explicit RangeServer(std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // The flag is set before the socket is shut down, so the loop does not go round again after a
    // connection it is serving. The shutdown wakes a blocked accept, whose failure ends run(), and
    // only then can join return.
    ~RangeServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path = "/file.bin") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void setMode(Mode m) { mode_ = m; }
    void setCutAfter(size_t n) { cutAfter_ = n; }
    // Returns a copy made under the lock, because the server thread appends to the list while the
    // test reads it.
    std::vector<std::string> requests() {
        std::lock_guard l(m_);
        return requests_;
    }

private:
    void run() {
        while (!stopping_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            serve(c);
            ::close(c);
        }
    }
    void serve(int c) {
        std::string req;
        char buf[4096];
        // A request may arrive in several pieces, so it is read until the blank line that ends its
        // headers; a client that closes earlier gets no answer and is not recorded.
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, size_t(n));
        }
        {
            // The request is recorded before it is answered, so a client that has its answer can
            // already find its request in requests().
            std::lock_guard l(m_);
            requests_.push_back(req);
        }
        // The path starts after the four characters of "GET " and runs to the next space: in "GET
        // /file.bin HTTP/1.1" that space is at 13, which gives nine characters.
        const std::string path = req.substr(4, req.find(' ', 4) - 4);
        if (path == "/missing")
            return send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here!");
        size_t from = 0;
        const size_t at = req.find("Range: bytes=");
        // Skips the 13 characters of "Range: bytes="; stoul stops at the dash, so "100000-" gives
        // 100000.
        if (at != std::string::npos) from = std::stoul(req.substr(at + 13));
        std::ostringstream head;
        std::string part;
        if (at != std::string::npos && mode_ != Mode::IgnoreRange) {
            const size_t start = mode_ == Mode::WrongRange ? 0 : from;
            // The offset asked for must not exceed the body's size, as substr throws beyond it.
            part = body_.substr(start);
            head << "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " << start << "-" << body_.size() - 1 << "/"
                 << body_.size() << "\r\n";
        } else {
            part = body_;
            head << "HTTP/1.1 200 OK\r\n";
        }
        // The length is taken before the cut below, so a cut answer promises more bytes than it
        // delivers and the client can tell that it is incomplete.
        head << "Content-Length: " << part.size() << "\r\nConnection: close\r\n\r\n";
        if (cutAfter_ > 0) {
            part = part.substr(0, cutAfter_);
            // Cleared after one use, so the request that resumes the download gets its full
            // answer.
            cutAfter_ = 0;
        }
        send(c, head.str() + part);
    }
    static void send(int c, const std::string& data) {
        size_t off = 0;
        while (off < data.size()) {
            // The call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the client into an error return instead of a SIGPIPE that would
            // end the test program.
            ssize_t n = ::send(c, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += size_t(n);
        }
    }

    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    // The test thread sets these three while the server thread reads them, so they are atomic.
    std::atomic<bool> stopping_{false};
    std::atomic<Mode> mode_{Mode::Honour};
    std::atomic<size_t> cutAfter_{0};
    std::mutex m_;
    std::vector<std::string> requests_;
};

// Keeps the end notices in order, with the status text of a failure, so a test can check both
// which end came and that it came once.
struct Ends : WebDavDelegate {
    std::vector<std::string> events;
    void onFinishedList(bool) override { events.push_back("finished"); }
    void onFinishedFailed(const std::string& status, bool) override { events.push_back("failed " + status); }
};

std::string body() {
    std::string b;
    // The numbered chunks make a part that is missing, repeated or misplaced change the text, and
    // the size leaves plenty to fetch after a cut at 100000.
    for (int i = 0; b.size() < 300000; ++i) b += "chunk " + std::to_string(i) + ";";
    return b;
}

// The offset is where the download should go on: 0 asks for the whole resource, and the size of a
// partly written file asks for the rest.
std::unique_ptr<WebGetItem> item(const RangeServer& server, const fs::path& file, uint64_t offset,
                                 const std::shared_ptr<Ends>& ends, const std::string& path = "/file.bin") {
    auto get = std::make_unique<WebGetItem>(server.host(), path);
    get->setFilePath(file.string());
    get->setStartOffset(offset);
    get->setDelegate(ends);
    return get;
}

}  // namespace

TEST(WebGetItemTest, ACutDownloadResumesWithRangeAndGivesTheWholeFile) {
    TestContainer c;
    const std::string data = body();
    RangeServer server(data);
    const fs::path file = c.home() / "download.bin";
    auto ends = std::make_shared<Ends>();

    server.setCutAfter(100000);
    auto first = item(server, file, 0, ends);
    first->start();
    EXPECT_FALSE(first->isSuccess());
    EXPECT_EQ(fs::file_size(file), 100000u) << "what arrived stays in the file";
    ASSERT_EQ(ends->events.size(), 1u);
    EXPECT_EQ(ends->events[0].rfind("failed ", 0), 0u);

    // The offset is the 100000 bytes already on disk, which the request below must show as
    // "bytes=100000-".
    auto second = item(server, file, fs::file_size(file), ends);
    second->start();
    EXPECT_TRUE(second->isSuccess()) << second->status().value_or("");
    EXPECT_TRUE(second->resumed());
    EXPECT_EQ(second->status(), "Success");
    EXPECT_EQ(ends->events.back(), "finished");
    EXPECT_NE(server.requests().back().find("Range: bytes=100000-\r\n"), std::string::npos) << server.requests().back();
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of some 300000
    // characters.
    EXPECT_TRUE(fixtures::readText(file) == data) << "the resumed file is the whole resource";
    EXPECT_TRUE(second->receivedData().empty()) << "a download into a file is not kept in memory";
}

TEST(WebGetItemTest, AnswersThatDoNotContinueTheFileStartItAgain) {
    TestContainer c;
    const std::string data = body();
    RangeServer server(data);
    const fs::path file = c.home() / "download.bin";
    for (auto mode : {RangeServer::Mode::IgnoreRange, RangeServer::Mode::WrongRange}) {
        // Each pass begins with a stale file whose size, not zero, becomes the offset, so a Range
        // is sent; any stale byte left over would show in the comparison.
        std::ofstream(file, std::ios::binary) << "stale bytes that are not the start of the resource";
        server.setMode(mode);
        auto ends = std::make_shared<Ends>();
        auto get = item(server, file, fs::file_size(file), ends);
        get->start();
        EXPECT_TRUE(get->isSuccess()) << get->status().value_or("");
        EXPECT_FALSE(get->resumed());
        EXPECT_TRUE(fixtures::readText(file) == data) << int(mode);
        EXPECT_EQ(ends->events, std::vector<std::string>{"finished"});
    }
    // The wrong range was asked again from the first byte, without Range.
    auto requests = server.requests();
    // One request for the ignored range, whose whole answer is used as it comes, and two for the
    // wrong one.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].find("Range:"), std::string::npos);
}

TEST(WebGetItemTest, AnErrorAnswerFailsWithItsTextAndWritesNothing) {
    TestContainer c;
    RangeServer server("x");
    const fs::path file = c.home() / "missing.bin";
    auto ends = std::make_shared<Ends>();
    auto get = item(server, file, 0, ends, "/missing");
    get->start();
    EXPECT_FALSE(get->isSuccess());
    EXPECT_EQ(get->status(), "not found");
    EXPECT_EQ(ends->events, std::vector<std::string>{"failed not found"});
    // The file exists but is empty, since file_size would throw if it were absent; the text of the
    // error answer did not go into it.
    EXPECT_EQ(fs::file_size(file), 0u);

    // Into memory, when no file is given.
    RangeServer small("hello body");
    WebGetItem memory(small.host(), "/x");
    memory.start();
    EXPECT_EQ(memory.documentBody(), "hello body");
}

TEST(WebGetItemTest, CredentialsAreStoredButNeverSentOverPlainHttp) {
    TestContainer c;
    // The stored credentials are static and outlive a single item, so they are cleared before the
    // test and again at its end.
    WebBase::reset();
    RangeServer server("secret page");
    WebGetItem get(server.host(), "/page");
    get.setUsername("ann");
    get.setPassword("s3cret");
    get.start();
    EXPECT_TRUE(get.isSuccess());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].find("Authorization"), std::string::npos) << server.requests()[0];
    EXPECT_TRUE(WebBase::credentialFor(WebBase::protectionSpaceOf(server.host())));
    WebBase::reset();
    EXPECT_FALSE(WebBase::credentialFor(WebBase::protectionSpaceOf(server.host())));
}

TEST(WebGetItemTest, AddressesAndProtectionSpaces) {
    WebBase base("h", "/a/b/");
    EXPECT_EQ(base.fullpath(), "h/a/b/");
    EXPECT_EQ(base.fullpath(""), "h/");
    EXPECT_EQ(base.fullpathNoScheme(), "h/a/b");
    // The separators stay, the space becomes %20 and the two UTF-8 bytes of the ü are escaped one
    // by one. A percent sign is escaped as well, so an address already encoded would be encoded
    // twice.
    EXPECT_EQ(base.encodeString("http://h/a b/ü%"), "http://h/a%20b/%C3%BC%25");
    // The port comes from the scheme unless the host names one; the last case checks that the
    // colons inside the brackets of an IPv6 address are not taken for the start of a port.
    struct Case {
        std::string host;
        int64_t port;
        std::string protocol;
    } cases[] = {{"https://example.org", 443, "https"},
                 {"http://example.org", 80, "http"},
                 {"http://example.org:8080", 8080, "http"},
                 {"https://[::1]:8443", 8443, "https"}};
    for (const auto& c : cases) {
        const auto space = WebBase::protectionSpaceOf(c.host);
        EXPECT_EQ(space.port, c.port) << c.host;
        EXPECT_EQ(space.protocol, c.protocol) << c.host;
        EXPECT_EQ(space.realm, "vornikLib");
    }
}
