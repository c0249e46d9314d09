// ProgramEndEndToEndTest.cpp — the built program ends within a few seconds of quit or a stop signal
// whatever a job is doing: a PDF that poppler reads for many seconds without ever looking at its
// job's flag is not waited for past the end's bound, and the program still writes its settings out
// and ends with its usual status.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/services/SystemUtils.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestTime.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {
// How long the end waits in all for the jobs still running (the program's own bound).
constexpr double kEndWaitsForJobs = 3;
// A catalog nested this deep keeps poppler reading for well over ten seconds, in every build (the
// library is not instrumented), from a file of some 12 MB.
constexpr size_t kDeepArray = 6000000;
}  // namespace

// How the person stops the program: the console's quit, or a stop signal.
struct ProgramStop {
    const char* name;
    int signal;  // 0: the console's quit
};

// Named in the test's name and its messages.
void PrintTo(const ProgramStop& stop, std::ostream* out) { *out << stop.name; }

class ProgramEndWhilePopplerReads : public ::testing::TestWithParam<ProgramStop> {};

TEST_P(ProgramEndWhilePopplerReads, TheProgramEndsWithinTheBoundWithItsSettingsAndStatus) {
    const ProgramStop& k = GetParam();
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfWithDeepArray((docs / "deep.pdf").string(), kDeepArray));
    AppRunOptions options;
    options.input = "tap 1.1\ntap deep.pdf\n";
    // poppler has begun complaining about the nesting: the open is under way, and stays so.
    options.signalWhenLogged = "deep.pdf: more than";
    std::optional<std::chrono::steady_clock::time_point> quitAt;
    if (k.signal) {
        options.signal = k.signal;
    } else {
        options.inputOnceSeen = "quit\n";
        options.thenSteps = {
            {"> quit\n", [&](const std::string&, const std::string&) { quitAt = std::chrono::steady_clock::now(); },
             ""}};
    }
    options.timeoutSeconds = testSeconds(120);
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    const auto endedAt = std::chrono::steady_clock::now();
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000) << r.errors.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output.substr(0, 4000);
    std::optional<double> seconds = r.secondsFromSignalToEnd;
    if (quitAt) seconds = std::chrono::duration<double>(endedAt - *quitAt).count();
    ASSERT_TRUE(seconds) << r.output.substr(0, 4000);
    EXPECT_LE(*seconds, kEndWaitsForJobs + testSeconds(3)) << "seconds from the stop to the end";
    // The settings are whole and written out (the end writes them before it says it stopped): the
    // launch this run counted is there.
    platform::UserDefaults written(platform::UserDefaults::standard().filePath());
    EXPECT_EQ(written.integerForKey(SystemUtils::kLoginTimesKey), 1) << written.filePath();
}

INSTANTIATE_TEST_SUITE_P(QuitOrSignal, ProgramEndWhilePopplerReads,
                         ::testing::Values(ProgramStop{"quit", 0}, ProgramStop{"SIGTERM", SIGTERM}),
                         [](const ::testing::TestParamInfo<ProgramStop>& info) {
                             return std::string(info.param.name);
                         });
