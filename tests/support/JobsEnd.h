// JobsEnd.h — the rule of every test that launches the application or opens screens that start
// jobs: it ends only once every job it started has ended. A job still running when its screens,
// the libraries they read or the process go away would work on what is gone (a picture decoder
// loading its modules while the libraries are unloaded aborts the test program after the test has
// passed); a job left over would also run into the next test. Header only; main thread only.
#pragma once
#include <gtest/gtest.h>

#include "TestTime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

// Runs the main loop (a job may be waiting for it) until no job is running; a job still running
// after `ordinarySeconds` (of an ordinary build, TestTime.h) fails the test.
inline void waitForJobsToEnd(double ordinarySeconds = 60) {
    const double seconds = testSeconds(ordinarySeconds);
    const bool ended =
        platform::RunLoop::main().runUntil([] { return platform::Thread::runningCount() == 0; }, seconds);
    platform::RunLoop::main().pump();
    EXPECT_TRUE(ended) << platform::Thread::runningCount() << " job(s) still running " << seconds
                       << " s after the test";
}
