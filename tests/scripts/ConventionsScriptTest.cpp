// scripts/check-conventions on a copy of the tree: it passes on the tree as it is and fails, naming
// the place, on each rule broken in the copy; a line that says why it breaks a rule passes.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTree.h"

namespace {

// A copy of what the script reads (src/, tests/, bench/, fuzz/) inside the test's container.
class ConventionsScript : public ScriptTree {
protected:
    void copyTree() { ScriptTree::copyTree({"src", "tests", "bench", "fuzz"}); }
    ScriptRun run() { return ScriptTree::run("check-conventions"); }
};

TEST_F(ConventionsScript, PassesOnTheTreeAsItIs) {
    copyTree();
    const ScriptRun result = run();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("the tree keeps its conventions"), std::string::npos) << result.output;
}

// One broken rule planted at a time: the file it goes into, the line, and what the script must say
// about it (after "FILE:LINE: "); an empty `says` is a line the script lets pass.
struct Planted {
    const char* file;
    const char* line;
    const char* says;
};

TEST_F(ConventionsScript, FailsOnEachRuleBrokenAndPassesAnExemptionThatSaysWhy) {
    const Planted cases[] = {
        // A thread of its own beside the job frame.
        {"src/browser/engine/FindTextBase.cpp", "static void planted() { std::thread([] {}).join(); }",
         "a thread without an owner"},
        // A log line that spells its class instead of the file's constant, in each form of the macro.
        {"src/Common/Utils/files/FileMoveUtil.cpp",
         "static void planted() { PZ_LOG_WARN(\"FileMoveUtil\", __func__, \"x\"); }",
         "a log line with a literal class name"},
        {"bench/bench_fileutil.cpp",
         "static void planted() { PZ_LOG_AT(::platform::LogLevel::Info, \"Bench\", __func__, \"x\"); }",
         "a log line with a literal class name"},
        // A raw stat and lstat outside the file helpers, called either way.
        {"src/browser/FileManagerControllerOpen.cpp",
         "static bool planted(const char* p) { struct stat st; return ::lstat(p, &st) == 0; }",
         "a raw stat outside the file helpers"},
        {"src/platform/web/WebView.cpp",
         "static bool planted(const char* p) { struct stat st; return stat(p, &st) == 0; }",
         "a raw stat outside the file helpers"},
        // Exempt: a raw stat that says why, one inside the file helpers, and a test that looks at the disk.
        {"src/viewers/EpubUtil.cpp",
         "static bool planted(const char* p) { struct stat st; return ::stat(p, &st) == 0; }  // raw stat: planted",
         ""},
        {"src/Common/Utils/files/FileUtil.cpp",
         "static bool planted(const char* p) { struct stat st; return ::lstat(p, &st) == 0; }", ""},
        {"tests/browser/BrowserScreenFixture.h",
         "inline bool planted(const char* p) { struct stat st; return ::lstat(p, &st) == 0; }", ""},
        // A block a view, a timer or a hand-over keeps, holding its screen strongly or by reference,
        // on one line or over several.
        {"src/browser/FileManagerControllerOpen.cpp",
         "static void planted(platform::ui::Button& b) { b.setAction([this] { reload(); }); }",
         "a kept block holds its screen strongly"},
        {"src/photolibrary/PhotoZeltoManager.cpp", "static void planted() { loop.addTimer(1, false, [=] { go(); }); }",
         "a kept block holds its screen strongly"},
        {"src/media/ImageViewScrollController.cpp",
         "static void planted() { platform::performOnMain([&] {\n        go();\n    }, false);\n}",
         "a kept block holds its screen strongly"},
        // Exempt: a block held weakly, one waited for, one that says why, and the platform's own views.
        {"src/browser/FileManagerControllerOpen.cpp",
         "static void planted(B& b) { b.setAction([weak = platform::weakSelf(this)] { go(weak); }); }", ""},
        {"src/media/ImageViewScrollController.cpp",
         "static void planted() { platform::performOnMain([&] {\n        go();\n    }, true);\n}", ""},
        {"src/browser/FileManagerControllerOpen.cpp",
         "static void planted(B& b) { b.setDoneAction([this] { go(); }); }  // outlives nothing: planted", ""},
        {"src/platform/ui/views/Button.cpp", "static void planted(Button& b) { b.setAction([this] { go(); }); }", ""},
        // Not calls: the descriptor forms and names that only contain the word.
        {"src/archive/core/ZipBase.cpp",
         "static bool planted(int fd) { struct stat st; return ::fstat(fd, &st) == 0 && statusOf(fd); }", ""},
    };
    for (const auto& planted : cases) {
        // Every rule reads one file at a time: a copy of the file the case plants into, as it is in
        // the sources (which pass, as the test above shows), is the whole tree the case needs.
        copyOnly(planted.file);
        const int line = append(planted.file, planted.line);
        const ScriptRun result = run();
        if (*planted.says == 0) {
            EXPECT_EQ(result.status, 0) << planted.line << "\n" << result.output;
            continue;
        }
        EXPECT_EQ(result.status, 1) << planted.line << "\n" << result.output;
        const std::string where = std::string(planted.file) + ":" + std::to_string(line) + ": ";
        EXPECT_NE(result.output.find(where + planted.says), std::string::npos)
            << "expected: " << where << planted.says << "\n"
            << result.output;
        EXPECT_NE(result.output.find("check-conventions: 1 problem(s)"), std::string::npos) << result.output;
    }
}

}  // namespace
