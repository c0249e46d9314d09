// NameSearchConsoleTest.cpp — the name search of a folder list in the launched application, driven
// through its console: `wait idle` waits for a search that is still walking the folder's tree, its
// error names the search when the deadline passes first, and once the search has ended the hits
// show with the searching look gone. The search is held in the middle of its walk (the test's hook
// on the folders a walk reads), however quick the walk would be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LaunchedApplication.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/console/Console.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

class NameSearchConsole : public LaunchedApplication {
protected:
    void SetUp() override {
        LaunchedApplication::SetUp();
        // The walk waits before it reads the folder "held" until the gate opens.
        FilePropertyBase::setFolderHookForTesting([gate = gate_](const std::string& folder) {
            if (fs::path(folder).filename() == "held") gate->wait();
        });
        ASSERT_EQ(::pipe(input_), 0);  // never written: the test runs the commands itself
    }
    void TearDown() override {
        gate_->release();  // no walk is left held while the application ends its jobs
        console_.reset();
        for (int fd : input_)
            if (fd >= 0) ::close(fd);
        LaunchedApplication::TearDown();
        FilePropertyBase::setFolderHookForTesting({});
    }

    void start() {
        launch();
        console_ = platform::ui::Console::create(
            input_[0], [this](std::string_view s) { transcript_ += s; }, {}, delegate_->window());
    }
    // Runs one console command as typed; whether the console took it.
    bool type(const std::string& line) {
        transcript_ += "> " + line + "\n";
        return console_->execute(line);
    }
    std::string screen() const { return console_->screenText(); }

    std::shared_ptr<fixtures::ThreadGate> gate_ = std::make_shared<fixtures::ThreadGate>();
    int input_[2] = {-1, -1};
    std::shared_ptr<platform::ui::Console> console_;
    std::string transcript_;
};

}  // namespace

TEST_F(NameSearchConsole, WaitIdleWaitsForASearchStillWalkingAndNamesIt) {
    const fs::path folder = platform::Container::documents() / "Text files bak";
    fixtures::writeText(folder / "notes.txt", "a");
    fixtures::writeText(folder / "other.txt", "b");
    fixtures::writeText(folder / "held" / "deep" / "late notes.txt", "c");
    start();
    ASSERT_TRUE(type("tap \"Text files bak\"")) << transcript_;
    ASSERT_TRUE(type("wait idle")) << transcript_;

    ASSERT_TRUE(type("type notes")) << transcript_;
    ASSERT_TRUE(driver_.runUntil([&] { return gate_->isReached(); }, testSeconds(30)))
        << "the search never reached the folder it is held at\n"
        << transcript_;
    EXPECT_NE(screen().find("[Edit](disabled)"), std::string::npos) << "the search's look\n" << screen();

    // Held, the search keeps the application busy: the wait's deadline passes, and its error says
    // what runs.
    const size_t before = transcript_.size();
    EXPECT_FALSE(type("wait idle 1")) << transcript_;
    const std::string failed = transcript_.substr(before);
    EXPECT_NE(failed.find("error: the application was still busy after 1 s: "), std::string::npos) << failed;
    EXPECT_NE(failed.find("search"), std::string::npos) << "the error names the search\n" << failed;
    EXPECT_NE(screen().find("[Edit](disabled)"), std::string::npos) << "still searching\n" << screen();

    // Let go, the search ends: `wait idle` returns with its hits shown and its look gone.
    gate_->release();
    ASSERT_TRUE(type("wait idle")) << transcript_;
    const std::string after = screen();
    EXPECT_NE(after.find("\"late notes.txt /held/deep\""), std::string::npos) << "the hit below the held folder\n"
                                                                              << after;
    EXPECT_NE(after.find("\"notes.txt"), std::string::npos) << after;
    EXPECT_EQ(after.find("other.txt"), std::string::npos) << after;
    EXPECT_EQ(after.find("[Edit](disabled)"), std::string::npos) << "the search's look is gone\n" << after;
}
