// EditorLargeTextEndToEndTest.cpp — a text of 60 MiB of line breaks (some 63 million lines) opened
// from a folder in the built program, as a person does: from the tap to the text on screen the main
// thread never works long without going back to its loop (the lines are counted on the reading job, and
// each line is found in the text only when it comes into sight) and the program stays small; a stop
// signal while the text is being handed to the screen ends the program within its bound.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/services/SystemUtils.h"
#include "MainThreadHold.h"
#include "TestContainer.h"
#include "TestTime.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLineBreaks = size_t(60) << 20;
const std::string kShownLines = std::to_string(kLineBreaks + 1) + " lines";
// What the program may hold with the text open: itself and its text of two bytes a unit (a record a
// line was some 16 bytes more), in this build's terms. ThreadSanitizer's shadow memory takes several
// times what the program itself touches.
uint64_t largeTextResidentBound() {
    constexpr uint64_t kBound = uint64_t(400) << 20;
#if defined(__SANITIZE_THREAD__)
    return kBound * 4;
#else
    return residentBoundOfThisBuild(kBound);
#endif
}

// The end's bound: it waits at most this long for the jobs still running, and no job of the editor
// holds it here (the reading job waiting to hand its text over is let go at once).
constexpr double kEndWaitsForJobs = 3;

// Puts lines.txt, nothing but line breaks, in the folder "Texts" of the test's container.
void writeLineBreaksText() {
    const fs::path folder = platform::Container::documents() / "Texts";
    fs::create_directories(folder);
    std::ofstream(folder / "lines.txt", std::ios::binary) << std::string(kLineBreaks, '\n');
}

}  // namespace

// From the tap on the file to its lines on screen, the main thread never works long without going
// back to its loop: when the screen made a record for every line as it took the text, it ran on
// for seconds (and over a gigabyte). Its longest busy stretch, not its processor time over the
// span: the console's waits wake the main thread however long a loaded machine takes.
TEST(EditorLargeTextEndToEnd, ATextOfMillionsOfLinesOpensWithoutHoldingTheMainThread) {
    TestContainer c;
    writeLineBreaksText();
    int pid = 0;
    MainThreadHold hold;
    AppRunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.input = "tap 1.1\n";
    options.signalWhen = "\"lines.txt\"";  // the folder is listed
    options.whileRunning = [&](const std::string&, const std::string&) { hold.start(pid); };
    // The step looks for the screen's own words (", N lines"), which the wait's echo does not hold.
    options.inputOnceSeen = "tap lines.txt\nwait for \"" + kShownLines + "\" 600\n";
    options.thenSteps = {{", " + kShownLines, [&](const std::string&, const std::string&) { hold.stop(); }, "quit\n"}};
    options.timeoutSeconds = testSeconds(300);
    options.residentLimitBytes = largeTextResidentBound();
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_FALSE(r.residentLimitPassed) << r.peakResidentBytes;
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    const std::string shown = transcriptAfter(r.output, "wait for \"" + kShownLines + "\" 600");
    EXPECT_NE(shown.find("TextView (read-only), " + kShownLines + "\n   1 | \n   2 | \n"), std::string::npos)
        << shown.substr(0, 4000);
    ASSERT_TRUE(hold.readable()) << hold.describe();
    EXPECT_LT(hold.longestBusySeconds(), testSeconds(1)) << hold.describe();
}

// A stop signal while the text is on its way to the screen (the reading job has said it hands it
// over): the program ends within the end's bound, with its usual status and its settings written,
// rather than when a screen that took seconds over the text let the main loop go.
TEST(EditorLargeTextEndToEnd, AStopSignalWhileTheTextIsHandedOverEndsTheProgramWithinItsBound) {
    TestContainer c;
    writeLineBreaksText();
    AppRunOptions options;
    options.script = "tap 1.1\ntap lines.txt\nwait for \"nothing shows this\" 600\n";
    options.signalWhenLogged = "EditorDocumentLoader:open lines.txt: ";
    options.signal = SIGTERM;
    options.timeoutSeconds = testSeconds(300);
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "info"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000) << r.errors.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output.substr(0, 4000);
    ASSERT_TRUE(r.secondsFromSignalToEnd) << r.errors.substr(0, 4000);
    EXPECT_LE(*r.secondsFromSignalToEnd, testSeconds(kEndWaitsForJobs)) << "seconds from the stop to the end";
    platform::UserDefaults written(platform::UserDefaults::standard().filePath());
    EXPECT_EQ(written.integerForKey(SystemUtils::kLoginTimesKey), 1) << written.filePath();
}
