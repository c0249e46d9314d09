// The check of a main-thread-only operation: silent on the main thread; from another thread it
// names the operation and its place, and a debug build stops there.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "LogCapture.h"
#include "platform/foundation/MainThread.h"

namespace {

void mainThreadOnlyOperation() { platform::assertMainThread(); }

void callFromAnotherThread() {
    std::thread worker(mainThreadOnlyOperation);
    worker.join();
}

}  // namespace

TEST(MainThreadCheck, SilentOnTheMainThreadAndNamesTheOperationCalledFromAnother) {
    {
        LogCapture capture(platform::LogLevel::Debug);
        mainThreadOnlyOperation();
        EXPECT_TRUE(capture.lines().empty());
    }
#ifdef NDEBUG
    LogCapture capture(platform::LogLevel::Warning);
    callFromAnotherThread();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("mainThreadOnlyOperation runs on the main thread only"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("MainThreadTest.cpp:"), std::string::npos) << lines[0];
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(callFromAnotherThread(), "mainThreadOnlyOperation runs on the main thread only");
#endif
}
