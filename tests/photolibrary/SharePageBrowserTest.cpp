// The Wi-Fi sharing page in a real browser: the program runs on a fixture container (albums with
// pictures, a video and a folder, a locked album, an archive, a photo library album, the sharing
// password) and headless Chromium uses the page as a person would, through the scripts beside
// this file:
// - share_page.py: passwords, albums, three uploads, a new folder, a zip downloaded and tested, a
//   confirmed delete, a library album, a phone's width;
// - share_page_entries.py, at a desktop's and at a phone's width: every kind of entry clicked,
//   and what opens or downloads checked;
// - share_page_messages.py: what the page tells its user, refused uploads and empty files among it;
// - share_page_names.py: names shown and taken as they are (dots, a backslash, albums in dialogs,
//   a library album's own dot, one item);
// - share_page_said.py: what the page says is what the device did (library albums left undeleted,
//   a name without an extension refused, a name of dots uploaded).
// Any error in the browser's console fails a script. Then what the page did is checked on disk.
// Where no browser can start, each test fails saying why, or skips where the person set
// PZ_ALLOW_SKIP=1 (a machine that cannot hold a browser); the last test points them at a browser
// that cannot start.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestTime.h"
#include "ToolCannotRun.h"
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

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The container every script starts from: the albums .Trip (two pictures, a video, the folder
// "Day 1" with a picture) and .Secret (locked with "album-pw"), a picture loose in the root, the
// archive box.zip, the library album Holiday with sun.jpg, and the sharing password "share-pw".
// `expected` receives copies of the files whose downloads are compared, `uploads` what a script
// uploads.
struct SharePage : ::testing::Test {
    TestContainer container;
    fs::path docs = platform::Container::documents();
    fs::path uploads = container.outside() / "uploads";
    fs::path expected = container.outside() / "expected";

    void SetUp() override {
        fs::create_directories(uploads);
        fs::create_directories(expected);
        fs::create_directories(docs / ".Trip" / "Day 1");
        fs::create_directories(docs / ".Secret");
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "it's #1?%.jpg").string(), 320, 240));
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "<img src=x onerror=window.__xss=1>.jpg").string(),
                                                   64, 64));
        ASSERT_TRUE(fixtures::writeTestVideo((docs / ".Trip" / "clip.mp4").string(), 64, 48, 2));
        ASSERT_TRUE(fixtures::writeQuadrantPicture((expected / "sea.jpg").string(), 120, 90));
        fs::copy_file(expected / "sea.jpg", docs / ".Trip" / "Day 1" / "sea.jpg");
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Secret" / "hidden.jpg").string(), 64, 64));
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / "beach.png").string(), 64, 64));  // no album: not listed
        {
            std::ofstream(expected / "box.zip", std::ios::binary)
                << std::string("PK\x05\x06", 4) << std::string(18, '\0');
        }
        fs::copy_file(expected / "box.zip", docs / "box.zip");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "album-pw"));
        ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share-pw"));
        auto lib = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(lib);
        lib->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        auto holiday = UPickPhotoUtil::createAlbum("Holiday");
        ASSERT_TRUE(holiday);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((expected / "sun.jpg").string(), 300, 200));
        ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL((expected / "sun.jpg").string(), &*holiday));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    }

    // Runs the program on the container and `script` with the page's address and `args`; the
    // script's exit status (77: no browser can start here). The program must end well when asked to.
    int runScript(const std::string& script, const std::vector<std::string>& args) {
        const int port = freePort();
        const pid_t app = ::fork();
        if (app < 0) return -1;
        if (app == 0) {
            const std::string listen = "127.0.0.1:" + std::to_string(port);
            const std::string home = container.home().string();
            ::execl(PZ_APP_EXECUTABLE, PZ_APP_EXECUTABLE, "--no-console", "--listen", listen.c_str(), "--home",
                    home.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(testSeconds(60));
        while (!accepts(port) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int code = -1;
        if (accepts(port)) {
            // Unbuffered: what the script printed before a stop by the test's time limit is kept.
            std::string command = "/usr/bin/python3 -u " + quoted(std::string(PZ_SHARE_PAGE_DIR) + "/" + script) + " " +
                                  quoted("http://127.0.0.1:" + std::to_string(port) + "/");
            for (const auto& a : args) command += " " + quoted(a);
            const int status = std::system(command.c_str());
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else {
            ADD_FAILURE() << "the program does not serve";
        }
        ::kill(app, SIGTERM);
        // A program that does not end on SIGTERM is a failure of its own, named as such, rather
        // than a test that waits until its time limit.
        auto ended = std::async(std::launch::async, [app] {
            int status = 0;
            while (::waitpid(app, &status, 0) < 0 && errno == EINTR) {}
            return status;
        });
        if (ended.wait_for(std::chrono::duration<double>(testSeconds(60))) != std::future_status::ready) {
            ::kill(app, SIGKILL);
            ADD_FAILURE() << "the program did not end within 60 s of SIGTERM";
        }
        const int appStatus = ended.get();
        EXPECT_TRUE(WIFEXITED(appStatus) && WEXITSTATUS(appStatus) == 0) << "the program ended badly";
        return code;
    }

    fs::path downloads(const std::string& name) {
        const fs::path folder = container.outside() / ("downloads-" + name);
        fs::create_directories(folder);
        return folder;
    }
    static std::string screenshot(const std::string& name) {
        return std::string(PZ_BUILD_DIR) + "/share-page-" + name + ".png";
    }
};

}  // namespace

TEST_F(SharePage, APersonUsesThePage) {
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "up one.jpg").string(), 640, 480));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "up-two.png").string(), 100, 80));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "big three.jpg").string(), 3000, 2000));
    const std::string shot = std::string(PZ_BUILD_DIR) + "/share-page.png";
    const int code = runScript("share_page.py", {uploads.string(), downloads("person").string(), shot});
    if (code == 77) PZ_TOOL_CANNOT_RUN("no browser can start here (the NO BROWSER line above says why)");
    ASSERT_EQ(code, 0) << "the browser steps failed (see the FAIL line above)";

    // What the page did, on disk.
    EXPECT_EQ(fixtures::readText(docs / ".Trip" / "up one.jpg"), fixtures::readText(uploads / "up one.jpg"));
    EXPECT_EQ(fixtures::readText(docs / ".Trip" / "big three.jpg"), fixtures::readText(uploads / "big three.jpg"));
    EXPECT_FALSE(fs::exists(docs / ".Trip" / "up-two.png")) << "deleted after confirmation";
    EXPECT_TRUE(fs::is_directory(docs / ".Trip" / "Odd '#?% folder"));
    EXPECT_TRUE(fs::is_regular_file(shot));
}

struct SharePageAtAWidth : SharePage, ::testing::WithParamInterface<const char*> {};

TEST_P(SharePageAtAWidth, EveryEntryOpensOrDownloads) {
    const std::string width = GetParam();
    const int code = runScript("share_page_entries.py",
                               {expected.string(), downloads(width).string(), screenshot("entries-" + width), width});
    if (code == 77) PZ_TOOL_CANNOT_RUN("no browser can start here (the NO BROWSER line above says why)");
    ASSERT_EQ(code, 0) << "the browser steps failed (see the FAIL line above)";
}

INSTANTIATE_TEST_SUITE_P(DesktopAndPhone, SharePageAtAWidth, ::testing::Values("desktop", "phone"));

TEST_F(SharePage, ItSaysWhatHappenedAndRefusesWhatNoListingWouldShow) {
    { std::ofstream(uploads / "notes.txt") << "notes"; }
    { std::ofstream(uploads / "empty.zip"); }
    ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / "up.jpg").string(), 64, 48));
    const int code =
        runScript("share_page_messages.py", {uploads.string(), downloads("messages").string(), screenshot("messages")});
    if (code == 77) PZ_TOOL_CANNOT_RUN("no browser can start here (the NO BROWSER line above says why)");
    ASSERT_EQ(code, 0) << "the browser steps failed (see the FAIL line above)";

    // The empty file is stored (an archive: among the local documents); the text file nowhere.
    // Deleting the Documents entry deleted neither archive.
    ASSERT_TRUE(fs::is_regular_file(docs / "empty.zip"));
    EXPECT_TRUE(fs::is_regular_file(docs / "box.zip"));
    EXPECT_EQ(fs::file_size(docs / "empty.zip"), 0u);
    EXPECT_EQ(fixtures::readText(docs / ".Trip" / "up.jpg"), fixtures::readText(uploads / "up.jpg"));
    for (const auto& e : fs::recursive_directory_iterator(docs)) {
        EXPECT_NE(e.path().filename(), "notes.txt") << e.path();
        EXPECT_NE(e.path().filename().string().find_first_not_of(" \t"), std::string::npos) << "a folder of blanks";
    }
    EXPECT_TRUE(fs::is_directory(docs / ".Trip" / "Real"));
}

TEST_F(SharePage, NamesAreShownAndTakenAsTheyAre) {
    // A library album whose name begins with a dot, as the device's photo library may name one.
    auto hidden = UPickPhotoUtil::createAlbum(".hidden lib");
    ASSERT_TRUE(hidden);
    ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL((expected / "sun.jpg").string(), &*hidden));
    const int code = runScript("share_page_names.py", {downloads("names").string(), screenshot("names")});
    if (code == 77) PZ_TOOL_CANNOT_RUN("no browser can start here (the NO BROWSER line above says why)");
    ASSERT_EQ(code, 0) << "the browser steps failed (see the FAIL line above)";

    // The folder with a backslash made as typed; the albums deleted with the locked one's password.
    EXPECT_TRUE(fs::is_directory(docs / ".Trip" / "a\\b"));
    EXPECT_FALSE(fs::exists(docs / ".Paris 2024.06"));
    EXPECT_FALSE(fs::exists(docs / ".Secret"));
}

TEST_F(SharePage, ItSaysWhatTheDeviceDidAndDidNot) {
    fs::create_directories(docs / ".Gone");
    for (const char* name : {".jpg", "..jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((uploads / name).string(), 64, 48));
    const int code =
        runScript("share_page_said.py", {uploads.string(), downloads("said").string(), screenshot("said")});
    if (code == 77) PZ_TOOL_CANNOT_RUN("no browser can start here (the NO BROWSER line above says why)");
    ASSERT_EQ(code, 0) << "the browser steps failed (see the FAIL line above)";

    EXPECT_FALSE(fs::exists(docs / ".Gone"));
    EXPECT_EQ(fixtures::readText(docs / ".Trip" / "..jpg"), fixtures::readText(uploads / "..jpg"));
    for (const auto& e : fs::recursive_directory_iterator(docs)) EXPECT_NE(e.path().filename(), ".jpg") << e.path();
}

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;  // what it printed, with GoogleTest's skip mark spelled so CTest does not read it
};

// This test program run again on the GoogleTest `filter`, under `environment` (env's operands).
ProgramRun runPageTestsAgain(const std::string& filter, const std::string& environment) {
    // The running program by its process's own link, which env can execute however the path of
    // the file reads from here (inside a chroot, the link's text may name it as seen from outside).
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
    const std::string command =
        "env " + environment + " " + quoted(self) + " " + quoted("--gtest_filter=" + filter) + " 2>&1";
    ProgramRun result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // CTest takes GoogleTest's skip mark anywhere in a test's output for a skip of the whole test.
    for (size_t at = 0; (at = result.output.find("[  SKIPPED ]", at)) != std::string::npos;)
        result.output.replace(at, 12, "[  skipped ]");
    return result;
}

}  // namespace

// The six page tests pointed at a browser that cannot start: each fails, saying why, unless the
// person asked for skips; then each is reported skipped, with the same reason.
TEST(SharePageWithoutABrowser, EveryPageTestFailsUnlessSkipsAreAsked) {
    TestContainer container;
    const fs::path browser = container.outside() / "broken-browser";
    { std::ofstream(browser) << "#!/bin/sh\necho 'this browser cannot start' >&2\nexit 1\n"; }
    fs::permissions(browser, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string pointed = "PZ_CHROMIUM=" + quoted(browser.string());
    const struct {
        const char* asked;  // env's operands for PZ_ALLOW_SKIP
        bool passes;
        const char* summary;
        const char* reason;
    } cases[] = {
        {"-u PZ_ALLOW_SKIP", false, "[  FAILED  ] 6 tests",
         "no browser can start here (the NO BROWSER line above says why): scripts/setup-deps installs"},
        {"PZ_ALLOW_SKIP=1", true, "[  skipped ] 6 tests",
         "no browser can start here (the NO BROWSER line above says why) (skipped: PZ_ALLOW_SKIP is set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const ProgramRun run =
            runPageTestsAgain("SharePage.*:DesktopAndPhone/SharePageAtAWidth.*", std::string(c.asked) + " " + pointed);
        EXPECT_EQ(run.status == 0, c.passes) << run.output;
        EXPECT_NE(run.output.find(c.summary), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("NO BROWSER: " + browser.string() + " cannot start here"), std::string::npos)
            << run.output;
    }
}
