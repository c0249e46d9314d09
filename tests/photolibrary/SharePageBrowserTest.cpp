// The Wi-Fi sharing page in a real browser: the program runs on a fixture container (albums, a
// locked album, an archive, a photo library album, the sharing password) and headless Chromium
// uses the page as a person would (share_page.py: passwords, albums, three uploads, a new folder,
// a zip downloaded and tested, a confirmed delete, a library album, a phone's width). Then what
// the page did is checked on disk. Skipped, saying why, only where no browser can start.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Common/Utils/files/FileManagerUtil.h"
#include "Common/Utils/media/UPickPhotoUtil.h"
#include "app/lock/LoginPasswordUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;

namespace {

// A loopback port nobody listens on now.
int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

TEST(SharePageInABrowser, APersonUsesThePage) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    const fs::path uploads = container.home() / "to-upload";
    const fs::path downloads = container.home() / "downloads";
    fs::create_directories(uploads);
    fs::create_directories(downloads);
    fs::create_directories(docs / ".Trip");
    fs::create_directories(docs / ".Secret");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "it's #1?%.jpg").string(), 320, 240));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "<img src=x onerror=window.__xss=1>.jpg").string(), 64, 64));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Secret" / "hidden.jpg").string(), 64, 64));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / "beach.png").string(), 64, 64));  // no album: not listed
    { std::ofstream(docs / "box.zip", std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0'); }
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "up one.jpg").string(), 640, 480));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "up-two.png").string(), 100, 80));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "big three.jpg").string(), 3000, 2000));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "album-pw"));
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share-pw"));
    {
        auto lib = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(lib);
        lib->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        auto holiday = UPickPhotoUtil::createAlbum("Holiday");
        ASSERT_TRUE(holiday);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((container.home() / "sun.jpg").string(), 300, 200));
        ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL((container.home() / "sun.jpg").string(), &*holiday));
    }
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const int port = freePort();
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string home = container.home().string();
        ::execl(PZ_APP_PATH, PZ_APP_PATH, "--no-console", "--listen", listen.c_str(), "--home", home.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!accepts(port) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(accepts(port)) << "the program does not serve";

    const std::string screenshot = std::string(PZ_BUILD_DIR) + "/share-page.png";
    const std::string command = std::string("/usr/bin/python3 ") + quoted(PZ_SHARE_PAGE_SCRIPT) + " " +
                                quoted("http://127.0.0.1:" + std::to_string(port) + "/") + " " +
                                quoted(uploads.string()) + " " + quoted(downloads.string()) + " " + quoted(screenshot);
    const int status = std::system(command.c_str());
    ::kill(app, SIGTERM);
    int appStatus = 0;
    ::waitpid(app, &appStatus, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77) GTEST_SKIP() << "no browser can start here (see the SKIP line above)";
    ASSERT_EQ(code, 0) << "the browser steps failed (see the FAIL line above)";
    EXPECT_TRUE(WIFEXITED(appStatus) && WEXITSTATUS(appStatus) == 0);

    // What the page did, on disk.
    EXPECT_EQ(bytesOf(docs / ".Trip" / "up one.jpg"), bytesOf(uploads / "up one.jpg"));
    EXPECT_EQ(bytesOf(docs / ".Trip" / "big three.jpg"), bytesOf(uploads / "big three.jpg"));
    EXPECT_FALSE(fs::exists(docs / ".Trip" / "up-two.png")) << "deleted after confirmation";
    EXPECT_TRUE(fs::is_directory(docs / ".Trip" / "Odd '#?% folder"));
    EXPECT_TRUE(fs::is_regular_file(screenshot));
}
