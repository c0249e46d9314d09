// WebPreviewCancelConsoleTest.cpp — a web archive of 49 MiB (one quoted-printable HTML part) opened
// from an album in the launched application and closed with Cancel, through its console, while
// the whole of its text is still to be read: the Cancel is answered at once, the album shows
// again, and the read, cancelled, stops at its next step instead of reading, decoding and escaping
// the rest of the file.
//
// The reading job is held at its start until it is cancelled (the test's hook on the screens'
// jobs), so that the Cancel comes before the read, however quick the machine; the console shows
// the screen meanwhile, as it does for a page that takes long.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LaunchedConsole.h"
#include "TestTime.h"
#include "app/screens/ScreenJobs.h"
#include "browser/BrowserServices.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "viewers/ViewersBrowserService.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReadJob = "WebViewPreviewController.read";

// A saved web page of one quoted-printable HTML part, just under `bytes` long.
void writeWebArchive(const fs::path& path, size_t bytes) {
    const std::string head =
        "From: <Saved by a browser>\r\nSubject: page\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; type=\"text/html\"; boundary=\"part\"\r\n\r\n--part\r\n"
        "Content-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
        "Content-Location: file:///page.htm\r\n\r\n";
    const std::string line = "<p class=3D\"a\">Some words of the page, and more words to fill a line of=\r\n";
    const std::string tail = "\r\n--part--\r\n";
    std::string body;
    body.reserve(bytes);
    body += head;
    while (body.size() + line.size() + tail.size() < bytes) body += line;
    body += tail;
    std::ofstream(path, std::ios::binary).write(body.data(), std::streamsize(body.size()));
}

bool readJobRuns() {
    const auto names = platform::Thread::runningNames();
    return std::find(names.begin(), names.end(), kReadJob) != names.end();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time this process has taken so far, its threads together: what a job does costs
// it whatever the machine's load, which stretches only the time on the clock.
double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class WebPreviewCancelConsole : public LaunchedConsole {
protected:
    void SetUp() override {
        LaunchedConsole::SetUp();
        BrowserServices::setViewers(std::make_shared<ViewersBrowserService>());
        // The page's read waits at its start until it is cancelled (the Cancel, or the test's end).
        ScreenJobs::setStartHookForTesting([held = held_](const std::string& name) {
            if (name != kReadJob) return;
            held->store(true);
            platform::Mutex mutex;
            std::condition_variable never;
            platform::MutexLock lock(mutex);
            platform::Thread::waitUnlessCancelled(never, lock, [] { return false; });
        });
    }
    void TearDown() override {
        ScreenJobs::setStartHookForTesting({});
        LaunchedConsole::TearDown();
        BrowserServices::reset();
    }

    std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

TEST_F(WebPreviewCancelConsole, CancelWhileAWebArchiveLoadsIsAnsweredAtOnceAndTheReadStops) {
    const fs::path album = platform::Container::documents() / "Docs";
    fs::create_directories(album);
    writeWebArchive(album / "page.mht", size_t(49) << 20);
    start();
    ASSERT_TRUE(type("tap 1.1")) << transcript_;
    ASSERT_TRUE(type("tap page.mht")) << transcript_;
    ASSERT_TRUE(held_->load()) << "the page's read never began\n" << screen();
    EXPECT_NE(screen().find("Nav: [Cancel] \"page.mht\""), std::string::npos) << screen();

    const auto tapped = std::chrono::steady_clock::now();
    const double workBefore = processorSeconds();
    ASSERT_TRUE(type("tap Cancel")) << transcript_;
    EXPECT_LT(secondsSince(tapped), testSeconds(1)) << "the Cancel waited for the read";
    EXPECT_NE(screen().find("{Button \"Docs(1)\"}"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("WebView"), std::string::npos) << screen();

    // Told to stop before it read a byte, the read goes no further than its next step: reading,
    // detecting, decoding and escaping the file's 49 MiB would cost the processor a second or more.
    ASSERT_TRUE(driver_.runUntil([] { return !readJobRuns(); }, testSeconds(60))) << "the read never ended";
    EXPECT_LT(processorSeconds() - workBefore, testSeconds(0.3)) << "the read went on after the Cancel";
}
