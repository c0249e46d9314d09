// TestMain.cpp — the main of every test program: GoogleTest's, plus the rule that no job outlives
// the test that started it.
//
// After each test the jobs still running get a generous deadline to end on their own (the main loop
// keeps turning, since a job may be waiting for it); one still running then fails the test, naming
// it, and is ended. Before the program returns every owner's jobs are ended, so that no job is left
// running among the process's objects as they are destroyed.
#include <gtest/gtest.h>

#include <string>

#include "TestTime.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {

const double kJobDeadline = testSeconds(60);

class JobsEndWithTheirTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (platform::Thread::runningCount() == 0) return;
        auto& main = platform::RunLoop::main();
        if (!main.isClosed()) main.runUntil([] { return platform::Thread::runningCount() == 0; }, kJobDeadline);
        if (platform::Thread::runningCount() == 0) return;
        std::string names;
        for (const auto& n : platform::Thread::runningNames()) names += (names.empty() ? "" : ", ") + n;
        ADD_FAILURE_AT(info.file(), info.line())
            << "jobs still running " << kJobDeadline << " s after the test ended: " << names;
        platform::JobOwner::endEveryOwnersJobs();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Before the printer, so that a test failed here is printed as failed.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new JobsEndWithTheirTest);
    if (printer) listeners.Append(printer);
    const int result = RUN_ALL_TESTS();
    platform::JobOwner::endEveryOwnersJobs();
    const bool none = platform::Thread::cancelAllAndWait(kJobDeadline);
    return none ? result : 1;
}
