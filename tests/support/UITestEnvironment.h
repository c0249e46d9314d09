// UITestEnvironment.h — a fresh container, the virtual clock, no alerts on screen and a fresh
// application for one UI test; the test ends once every job it started has ended, and the main
// run loop is drained afterwards.
#pragma once
#include <gtest/gtest.h>

#include "JobsEnd.h"
#include "TestContainer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Application.h"

class UITestEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::setVirtualClock(true);
        platform::ui::AlertRegistry::shared().reset();
        platform::ui::Application::shared().reset();
    }
    void TearDown() override {
        waitForJobsToEnd();
        platform::RunLoop::main().advance(10);
        platform::RunLoop::main().pump();
        platform::ui::AlertRegistry::shared().reset();
        platform::ui::Application::shared().reset();
    }
    TestContainer container_;
};
