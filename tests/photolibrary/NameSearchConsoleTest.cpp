// NameSearchConsoleTest.cpp — the name search of a folder list in the launched application, driven
// through its console: `wait idle` waits for a search that is still walking the folder's tree, its
// error names the search when the deadline passes first, and once the search has ended the hits
// show with the searching look gone. The search is held in the middle of its walk (the test's hook
// on the folders a walk reads), however quick the walk would be.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LaunchedConsole.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

class NameSearchConsole : public LaunchedConsole {
protected:
    void SetUp() override {
        LaunchedConsole::SetUp();
        // The walk waits before it reads the folder "held" until the gate opens.
        FilePropertyBase::setFolderHookForTesting([gate = gate_](const std::string& folder) {
            if (fs::path(folder).filename() == "held") gate->wait();
        });
    }
    void TearDown() override {
        gate_->release();  // no walk is left held while the application ends its jobs
        LaunchedConsole::TearDown();
        FilePropertyBase::setFolderHookForTesting({});
    }

    std::shared_ptr<fixtures::ThreadGate> gate_ = std::make_shared<fixtures::ThreadGate>();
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
