// WebPreviewCancelConsoleTest.cpp — a web archive of 49 MiB (one quoted-printable HTML part) opened
// from an album in the launched application and closed with Cancel, through its console, while
// the whole of its text is still to be read: the Cancel is answered at once, the album shows
// again, and the read, cancelled, stops at its next step instead of reading, decoding and escaping
// the rest of the file.
//
// The reading job is held at its start until the test lets it go (the test's hook on the screens'
// jobs), so that the Cancel comes before the read, however quick the machine, and is seen answered
// while the read still waits; the console shows the screen meanwhile, as it does for a page that
// takes long.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LaunchedConsole.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "app/screens/ScreenJobs.h"
#include "browser/BrowserServices.h"
#include "platform/foundation/Container.h"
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

// The processor time of this process's threads but the one calling (the test's, which runs the
// main loop): what the jobs do costs them the same whatever the machine's load, while the main
// loop, waiting on the clock for the jobs, wakes the more often the longer they take.
double jobsProcessorSeconds() {
    rusage all{}, caller{};
    ::getrusage(RUSAGE_SELF, &all);
    ::getrusage(RUSAGE_THREAD, &caller);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(all.ru_utime) + seconds(all.ru_stime) - seconds(caller.ru_utime) - seconds(caller.ru_stime);
}

class WebPreviewCancelConsole : public LaunchedConsole {
protected:
    void SetUp() override {
        LaunchedConsole::SetUp();
        BrowserServices::setViewers(std::make_shared<ViewersBrowserService>());
        // The page's read waits at its start until the test lets it go (at most a generous
        // while: a Cancel that waited for it then fails the test rather than hanging it).
        ScreenJobs::setStartHookForTesting([held = held_](const std::string& name) {
            if (name == kReadJob) (void)held->waitAtMost(testSeconds(60));
        });
    }
    void TearDown() override {
        held_->release();
        ScreenJobs::setStartHookForTesting({});
        LaunchedConsole::TearDown();
        BrowserServices::reset();
    }

    std::shared_ptr<fixtures::ThreadGate> held_ = std::make_shared<fixtures::ThreadGate>();
};

}  // namespace

TEST_F(WebPreviewCancelConsole, CancelWhileAWebArchiveLoadsIsAnsweredAtOnceAndTheReadStops) {
    const fs::path album = platform::Container::documents() / "Docs";
    fs::create_directories(album);
    writeWebArchive(album / "page.mht", size_t(49) << 20);
    start();
    ASSERT_TRUE(type("tap 1.1")) << transcript_;
    ASSERT_TRUE(type("tap page.mht")) << transcript_;
    ASSERT_TRUE(held_->isReached()) << "the page's read never began\n" << screen();
    EXPECT_NE(screen().find("Nav: [Cancel] \"page.mht\""), std::string::npos) << screen();

    // The Cancel is answered while the read is still held at its start: the screen waited for
    // nothing of it.
    ASSERT_TRUE(type("tap Cancel")) << transcript_;
    EXPECT_TRUE(readJobRuns()) << "the Cancel waited for the read";
    EXPECT_NE(screen().find("{Button \"Docs(1)\"}"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("WebView"), std::string::npos) << screen();

    // Told to stop before it read a byte, the read goes no further than its next step: reading,
    // detecting, decoding and escaping the file's 49 MiB would cost the processor a second or more.
    const double workBefore = jobsProcessorSeconds();
    held_->release();
    ASSERT_TRUE(driver_.runUntil([] { return !readJobRuns(); }, testSeconds(60))) << "the read never ended";
    EXPECT_LT(jobsProcessorSeconds() - workBefore, testSeconds(0.3)) << "the read went on after the Cancel";
}
