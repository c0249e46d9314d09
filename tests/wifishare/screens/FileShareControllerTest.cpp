// FileShareControllerTest.cpp — the Sharing tab driven as a user would: the address to type, the
// server serving while the tab shows and the idle timer held off, and the "Automatically open"
// switch deciding whether leaving the tab stops the server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/Utils/services/GlobalConfig.h"
#include "HttpTestClient.h"
#include "JobsEnd.h"
#include "TestContainer.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MyWindow.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Application.h"
#include "wifishare/screens/FileShareController.h"
#include "wifishare/server/FileShareUtil.h"
#include "wifishare/server/WiFiShare.h"

namespace {

struct SharingTab : ::testing::Test {
    TestContainer container;
    std::shared_ptr<AppDelegate> delegate;

    void launch(const std::string& listen = "127.0.0.1:0") {
        ASSERT_TRUE(WiFiShare::setListenAddress(listen));
        delegate = AppDelegate::create();
        delegate->setFileShareControllerFactory([] { return FileShareController::instance(); });
        delegate->setShareServerFactory([] { return WiFiShare::create(); });
        delegate->setShareServerAutoStart([] { return FileShareUtil::isAutomaticallyOpenShare(); });
        platform::ui::Application::shared().setDelegate(delegate);
        platform::ui::Application::shared().finishLaunching();
        if (auto t = delegate->clearTempThread()) t->waitUntilFinished(30);
        platform::RunLoop::main().pump();
    }
    ~SharingTab() override {
        EXPECT_TRUE(WiFiShare::setListenAddress("127.0.0.1:0"));
        if (auto s = share()) s->stopHttpServer();
        waitForJobsToEnd();
        platform::ui::AlertRegistry::shared().reset();
        platform::ui::Application::shared().reset();
        GlobalConfig::resetForTesting();
    }
    std::shared_ptr<WiFiShare> share() const {
        return delegate ? std::dynamic_pointer_cast<WiFiShare>(delegate->httpServer()) : nullptr;
    }
    // Whether a browser can reach the server now.
    bool answers() const {
        HttpTestClient c("127.0.0.1", share()->port());
        return c.get("/?type=list").status == 200;
    }
    // The device's idle timer, once the main loop has passed on the last change of the holds.
    bool idleTimerHeld() const {
        platform::RunLoop::main().pump();
        return platform::Device::isIdleTimerDisabled();
    }
};

}  // namespace

TEST_F(SharingTab, ServesWhileShownAndTheSwitchDecidesWhatLeavingDoes) {
    FileShareUtil::setAutomaticallyOpenShare(false);
    launch();
    ASSERT_TRUE(share());
    EXPECT_FALSE(share()->isRunning()) << "the switch is off: no server at launch";
    platform::ui::Driver driver(delegate->window());

    ASSERT_TRUE(driver.tapTab(1));
    ASSERT_TRUE(share()->isRunning()) << "the tab starts the server";
    const std::string address = "http://127.0.0.1:" + std::to_string(share()->port());
    std::string screen = driver.dumpScreen();
    EXPECT_NE(screen.find("Section \"Wi-Fi\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("Cell \"" + address + "\" | \"Enter the address\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("Cell \"Open Automatically\"\n    Switch [off]"), std::string::npos) << screen;
    EXPECT_TRUE(answers());
    EXPECT_TRUE(idleTimerHeld()) << "the device does not sleep while the tab shows";

    // Switch off: leaving the tab stops the server and gives the idle timer back.
    ASSERT_TRUE(driver.tapTab(0));
    EXPECT_FALSE(share()->isRunning());
    EXPECT_FALSE(idleTimerHeld());

    // Turning the switch on changes nothing by itself; leaving then keeps the server.
    ASSERT_TRUE(driver.tapTab(1));
    ASSERT_TRUE(share()->isRunning());
    ASSERT_TRUE(driver.tapAccessory(0, 1));
    EXPECT_TRUE(FileShareUtil::isAutomaticallyOpenShare());
    EXPECT_NE(driver.dumpScreen().find("Switch [on]"), std::string::npos);
    EXPECT_TRUE(share()->isRunning());
    ASSERT_TRUE(driver.tapTab(2));
    EXPECT_TRUE(share()->isRunning()) << "the switch is on: the server keeps serving";
    EXPECT_FALSE(idleTimerHeld());
    EXPECT_TRUE(answers());

    // Back on the tab with the server stopped elsewhere: it serves again and the row is rebuilt.
    share()->stopHttpServer();
    ASSERT_TRUE(driver.tapTab(1));
    EXPECT_TRUE(share()->isRunning());
    EXPECT_NE(driver.dumpScreen().find("http://127.0.0.1:" + std::to_string(share()->port())), std::string::npos);
    // Turning it off on the tab stops nothing until the tab is left.
    ASSERT_TRUE(driver.tapAccessory(0, 1));
    EXPECT_FALSE(FileShareUtil::isAutomaticallyOpenShare());
    EXPECT_TRUE(share()->isRunning());
    ASSERT_TRUE(driver.tapTab(0));
    EXPECT_FALSE(share()->isRunning());
}

// Another program holds the port: the tab says that sharing is off and why, instead of an address
// that answers nothing; shown again once the port is free, it serves.
TEST_F(SharingTab, APortInUseSaysSharingIsOffAndTheNextVisitTriesAgain) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&at), &length), 0);
    const std::string port = std::to_string(ntohs(at.sin_port));

    FileShareUtil::setAutomaticallyOpenShare(false);
    launch("127.0.0.1:" + port);
    platform::ui::Driver driver(delegate->window());
    ASSERT_TRUE(driver.tapTab(1));
    EXPECT_FALSE(share()->isRunning());
    std::string screen = driver.dumpScreen();
    EXPECT_EQ(screen.find("http://"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Cell \"Sharing is off\" | \"Port " + port + " cannot be opened"), std::string::npos)
        << screen;

    ::close(holder);
    ASSERT_TRUE(driver.tapTab(0));
    ASSERT_TRUE(driver.tapTab(1));
    EXPECT_TRUE(share()->isRunning());
    screen = driver.dumpScreen();
    EXPECT_NE(screen.find("Cell \"http://127.0.0.1:" + port + "\""), std::string::npos) << screen;
    ASSERT_TRUE(driver.tapTab(0));
}
