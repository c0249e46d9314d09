// The counted hold on the idle timer: the first hold disables it, the last release enables it,
// the switches reach the device through the main loop in the order the count changed.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "Common/Utils/services/GlobalUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"

namespace {

using platform::Device;
using platform::RunLoop;

class GlobalUtilTest : public testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().pump();
        ASSERT_EQ(GlobalUtil::holdCount(), 0);
        Device::reset();
    }
    void TearDown() override {
        while (GlobalUtil::holdCount() > 0) GlobalUtil::lockScreen();
        RunLoop::main().pump();
        Device::reset();
    }

    // Each of `threads` workers switches its own hold on and off `toggles` times (an odd number
    // flips it), all starting together; the main loop keeps turning meanwhile when `turnMainLoop`.
    static void churn(int threads, int toggles, bool startHeld, bool turnMainLoop) {
        std::latch start(threads);
        std::atomic<int> finished{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                start.arrive_and_wait();
                bool held = startHeld;
                for (int i = 0; i < toggles; ++i, held = !held) {
                    if (held) GlobalUtil::lockScreen();
                    else GlobalUtil::unLockScreen();
                }
                ++finished;
            });
        }
        if (turnMainLoop) RunLoop::main().runUntil([&] { return finished == threads; }, 60);
        for (auto& w : workers) w.join();
    }
};

TEST_F(GlobalUtilTest, LastReleaseEnablesTheIdleTimerAgain) {
    GlobalUtil::unLockScreen();
    GlobalUtil::unLockScreen();
    RunLoop::main().pump();
    EXPECT_EQ(GlobalUtil::holdCount(), 2);
    EXPECT_TRUE(Device::isIdleTimerDisabled());

    GlobalUtil::lockScreen();
    RunLoop::main().pump();
    EXPECT_EQ(GlobalUtil::holdCount(), 1);
    EXPECT_TRUE(Device::isIdleTimerDisabled());

    GlobalUtil::lockScreen();
    RunLoop::main().pump();
    EXPECT_EQ(GlobalUtil::holdCount(), 0);
    EXPECT_FALSE(Device::isIdleTimerDisabled());
}

TEST_F(GlobalUtilTest, ReleaseWithoutHoldIsIgnored) {
    GlobalUtil::lockScreen();
    GlobalUtil::lockScreen();
    RunLoop::main().pump();
    EXPECT_EQ(GlobalUtil::holdCount(), 0);
    EXPECT_FALSE(Device::isIdleTimerDisabled());

    // Had the count gone below zero, this hold would not be the first one.
    GlobalUtil::unLockScreen();
    RunLoop::main().pump();
    EXPECT_EQ(GlobalUtil::holdCount(), 1);
    EXPECT_TRUE(Device::isIdleTimerDisabled());

    GlobalUtil::lockScreen();
    RunLoop::main().pump();
    EXPECT_FALSE(Device::isIdleTimerDisabled());
}

TEST_F(GlobalUtilTest, HoldsFromManyThreadsBalanceAndSwitchesArriveInOrder) {
    constexpr int kThreads = 8;
    // 1000 holds taken and released on each thread, with the main loop turning during the work
    // and with every switch left queued until the end.
    for (bool turnMainLoop : {true, false}) {
        churn(kThreads, 2000, false, turnMainLoop);
        RunLoop::main().pump();
        EXPECT_EQ(GlobalUtil::holdCount(), 0) << "turnMainLoop=" << turnMainLoop;
        EXPECT_FALSE(Device::isIdleTimerDisabled()) << "turnMainLoop=" << turnMainLoop;
    }

    // Rounds that end alternately with every worker holding and with none: once the queued
    // switches have run, the timer must match the count. A switch queued out of order (an
    // enabling one overtaken by the next disabling one, or the reverse) leaves it wrong.
    bool held = false;
    for (int round = 0; round < 60; ++round) {
        churn(kThreads, 201, held, round % 2 == 0);
        held = !held;
        RunLoop::main().pump();
        ASSERT_EQ(GlobalUtil::holdCount(), held ? kThreads : 0) << "round " << round;
        ASSERT_EQ(Device::isIdleTimerDisabled(), held) << "round " << round;
    }
}

}  // namespace
