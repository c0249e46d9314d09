// LaunchedConsole.h — the application launched in this test's process with a console on its window
// that the test types into itself, one command at a time, so that it can hold a job in its middle
// (the tests' hooks) between two commands; what the console wrote is kept. For test programs that
// link the app, photolibrary and console libraries. Header only.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "LaunchedApplication.h"
#include "platform/console/Console.h"

class LaunchedConsole : public LaunchedApplication {
public:
    // Runs one console command as typed; whether the console took it.
    bool type(const std::string& line) {
        transcript_ += "> " + line + "\n";
        return console_->execute(line);
    }
    std::string screen() const { return console_->screenText(); }

protected:
    void SetUp() override {
        LaunchedApplication::SetUp();
        ASSERT_EQ(::pipe(input_), 0);  // never written: the test runs the commands itself
    }
    // A test that holds a job releases it first, so that the application can end its jobs.
    void TearDown() override {
        console_.reset();
        for (int& fd : input_)
            if (fd >= 0) ::close(std::exchange(fd, -1));
        LaunchedApplication::TearDown();
    }

    // Launches the application (given `configure`, as launch() is) and opens the console on its
    // window.
    void start(const std::function<void(AppDelegate&)>& configure = {}) {
        launch(configure);
        console_ = platform::ui::Console::create(
            input_[0], [this](std::string_view s) { transcript_ += s; }, {}, delegate_->window());
    }

    int input_[2] = {-1, -1};
    std::shared_ptr<platform::ui::Console> console_;
    std::string transcript_;
};
