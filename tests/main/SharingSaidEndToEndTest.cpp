// SharingSaidEndToEndTest.cpp — what the program says of its share server on standard error,
// whatever --log lets through: where the page is once it serves, and that sharing is off and why
// when it does not (the port taken by another program; switched off for a run without the console,
// where no Sharing tab ever shows to serve).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AppRunner.h"
#include "TestContainer.h"
#include "platform/foundation/UserDefaults.h"
#include "wifishare/server/FileShareUtil.h"

namespace {

// A port of this machine that another program listens on while it lives.
class TakenPort {
public:
    TakenPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            port_ = ntohs(at.sin_port);
    }
    ~TakenPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace

TEST(SharingSaidEndToEnd, APortInUseIsSaidWhateverTheLogShows) {
    TakenPort taken;
    ASSERT_NE(taken.port(), 0);
    const std::string listen = "127.0.0.1:" + std::to_string(taken.port());
    const std::string said =
        "Sharing is off: the address or port is not available (127.0.0.1, port " + std::to_string(taken.port()) + ")\n";
    for (const char* level : {"warning", "error", "off"}) {
        SCOPED_TRACE(level);
        TestContainer c;
        // The launch's start, then two visits of the Sharing tab, which try again: said once.
        AppRun r = runApp({"--home", c.home().string(), "--listen", listen, "--log", level},
                          "wait idle\ntab Sharing\ntab Photos\ntab Sharing\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        const size_t at = r.errors.find(said);
        EXPECT_NE(at, std::string::npos) << r.errors;
        EXPECT_EQ(r.errors.find(said, at + 1), std::string::npos) << "said once\n" << r.errors;
        EXPECT_EQ(r.errors.find("Sharing at"), std::string::npos) << r.errors;
        EXPECT_NE(transcriptAfter(r.output, "tab Sharing").find("Sharing is off"), std::string::npos) << r.output;
    }
}

TEST(SharingSaidEndToEnd, SwitchedOffWithoutTheConsoleItSaysItDoesNotServe) {
    const struct {
        bool automatically;
        const char* said;
    } cases[] = {
        {false,
         "Sharing is off: \"Open Automatically\" is off, so it serves only while the Sharing tab shows, which "
         "never happens without the console\n"},
        {true, "Sharing at http://127.0.0.1:"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.automatically);
        TestContainer c;
        FileShareUtil::setAutomaticallyOpenShare(tc.automatically);
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        AppRunOptions options;
        // Once it has said whether it shares.
        options.signalWhenLogged = "Sharing ";
        options.signal = SIGTERM;
        AppRun r = runAppWith({"--home", c.home().string(), "--no-console", "--log", "off"}, options);
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.errors.find(tc.said), std::string::npos) << r.errors;
    }
}
