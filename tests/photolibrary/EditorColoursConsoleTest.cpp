// EditorColoursConsoleTest.cpp — a text made to cost its highlighter the square of its length (Perl
// here-documents of ever new words, just under the largest text the editor colours), opened from a
// zip in the launched application and typed into through its console while the scan that colours
// it is held in its middle (the test's hook on each scan), however quick the scan would be: the
// text shows at once and every key is answered while its colours are still on their way, the old
// colours stay until the new ones come, and the colours come once the scan ends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "LaunchedConsole.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "ZipFixtures.h"
#include "archive/screens/ArchiveBrowserService.h"
#include "browser/BrowserServices.h"
#include "editor/screen/EditorBaseController.h"
#include "editor/screen/EditorBrowserService.h"
#include "platform/foundation/Container.h"

namespace {

// Lines of Perl that each open a here-document of another word that never closes, as many as fit
// under the size the editor still colours.
std::string hostilePerl() {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr size_t kTextLimit = 1048576 - 64;
    std::string text;
    for (size_t i = 0;; ++i) {
        const std::string line =
            std::string("print <<") + letters[i % 52] + letters[i / 52 % 52] + letters[i / 2704 % 52] + ";\n";
        if (text.size() + line.size() > kTextLimit) return text;
        text += line;
    }
}

class EditorColoursConsole : public LaunchedConsole {
protected:
    enum Held { kNone, kOpening, kTyping };

    void SetUp() override {
        LaunchedConsole::SetUp();
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
        BrowserServices::setEditor(std::make_shared<EditorBrowserService>());
        // Each scan waits, before it scans, at the gate of the step the test holds.
        EditorBaseController::setHighlightHookForTesting([held = held_, opening = opening_, typing = typing_] {
            if (held->load() == kOpening) opening->wait();
            if (held->load() == kTyping) typing->wait();
        });
    }
    void TearDown() override {
        held_->store(kNone);
        opening_->release();  // no scan is left held while the application ends its jobs
        typing_->release();
        LaunchedConsole::TearDown();
        EditorBaseController::setHighlightHookForTesting({});
        BrowserServices::reset();
    }

    std::shared_ptr<std::atomic<int>> held_ = std::make_shared<std::atomic<int>>(kNone);
    std::shared_ptr<fixtures::ThreadGate> opening_ = std::make_shared<fixtures::ThreadGate>();
    std::shared_ptr<fixtures::ThreadGate> typing_ = std::make_shared<fixtures::ThreadGate>();
};

}  // namespace

TEST_F(EditorColoursConsole, TheTextAndItsKeysAreAnsweredWhileItsScanIsHeld) {
    ASSERT_TRUE(fixtures::writeStoredZip((platform::Container::documents() / "hostile.zip").string(),
                                         {{"h.pl", hostilePerl()}}));
    start();
    for (const char* line : {"tap Documents", "tap hostile.zip", "alert \"View File\"", "wait idle"})
        ASSERT_TRUE(type(line)) << line << "\n" << transcript_;

    // Opened while its scan is held: the text shows, uncoloured.
    held_->store(kOpening);
    ASSERT_TRUE(type("tap h.pl")) << transcript_;
    ASSERT_TRUE(driver_.runUntil([&] { return opening_->isReached(); }, testSeconds(30))) << "the scan never began\n"
                                                                                          << screen();
    EXPECT_NE(screen().find("   1 | print <<aaa;\n   2 | print <<baa;\n"), std::string::npos)
        << "the text shows at once, uncoloured\n"
        << screen();
    held_->store(kNone);
    opening_->release();
    const std::string wait =
        "wait for \"   1 | print <<aaa;\\n     | kkkkk\\n\" " + std::to_string(static_cast<int>(testSeconds(120)));
    ASSERT_TRUE(type(wait)) << "the colours come once the scan ends\n" << transcript_;

    // A line typed at its top while the scan of the text typed is held: every key is answered, the
    // line typed stays uncoloured past the pause in typing, the rest keeps its colours.
    ASSERT_TRUE(type("tap Edit")) << transcript_;
    ASSERT_TRUE(type("select 1:1")) << transcript_;
    held_->store(kTyping);
    ASSERT_TRUE(type("type \"# note\\n\"")) << transcript_;
    ASSERT_TRUE(driver_.runUntil([&] { return typing_->isReached(); }, testSeconds(30)))
        << "the scan of the text typed never began\n"
        << screen();
    ASSERT_TRUE(type("wait 2")) << transcript_;
    EXPECT_NE(screen().find("   1 | # note\n   2 | "), std::string::npos) << "the keys answered, uncoloured\n"
                                                                          << screen();
    EXPECT_NE(screen().find("   3 | print <<baa;\n     | kkkkk\n"), std::string::npos) << "the old colours kept\n"
                                                                                       << screen();
    held_->store(kNone);
    typing_->release();
    const std::string painted =
        "wait for \"   1 | # note\\n     | cccccc\\n\" " + std::to_string(static_cast<int>(testSeconds(120)));
    ASSERT_TRUE(type(painted)) << "the colours of the text typed come once its scan ends\n" << transcript_;
}
