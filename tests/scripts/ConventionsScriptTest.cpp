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
        // A reader that asks the password table whether an item is locked, past the gate that knows
        // every lock (the local documents', a copy's archive's); the gate and the table's own
        // folder ask it.
        {"src/photolibrary/PhotoZeltoManager.cpp",
         "static bool planted(const std::string& p) { return FileManagerUtil::isPasswordFile(p); }",
         "a lock asked of the password table past the gate"},
        {"src/wifishare/server/UHTTPConnection.cpp",
         "static bool planted(const std::string& r) { return "
         "bool(FileManagerUtil::isExistsPasswordInPathComponents(r)); }",
         "a lock asked of the password table past the gate"},
        {"src/Common/Utils/items/AccessGate.cpp",
         "static bool planted(const std::string& r) { return FileManagerUtil::isPasswordItem(r); }", ""},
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
        // The status calls of std::filesystem outside the file helpers, through the alias or the
        // namespace, in a program, a benchmark and a fuzz target.
        {"src/browser/FileManagerControllerOpen.cpp",
         "static bool planted(const std::string& p) { std::error_code ec; return fs::is_directory(p, ec); }",
         "a std::filesystem status call outside the file helpers"},
        {"bench/bench_fileutil.cpp", "static auto planted(const char* p) { return std::filesystem::file_size(p); }",
         "a std::filesystem status call outside the file helpers"},
        {"fuzz/ReplayMain.cpp",
         "static bool planted(const char* p) { return std::filesystem::exists(std::filesystem::symlink_status(p)); }",
         "a std::filesystem status call outside the file helpers"},
        // Exempt: one that says why, one inside the file helpers, a test, the helpers themselves and
        // the type a directory listing already holds.
        {"src/viewers/EpubUtil.cpp",
         "static bool planted(const char* p) { return fs::is_empty(p); }  // raw stat: planted", ""},
        {"src/Common/Utils/files/FolderListing.cpp", "static bool planted(const char* p) { return fs::is_empty(p); }",
         ""},
        {"tests/browser/BrowserScreenFixture.h", "inline bool planted(const char* p) { return fs::exists(p); }", ""},
        {"src/browser/FileManagerControllerOpen.cpp",
         "static bool planted(const fs::directory_entry& e, std::error_code& ec) { return e.is_directory(ec) && "
         "platform::FileStatus::exists(e.path()); }",
         ""},
        // A mutex or a lock of the standard library beside the annotated one, in a screen, an
        // engine and a benchmark.
        {"src/viewers/PDFViewScrollController.cpp",
         "static void planted(std::recursive_mutex& m) { std::lock_guard lock(m); }", "a standard mutex or lock"},
        {"src/browser/engine/FindTextBase.cpp", "static std::mutex planted;", "a standard mutex or lock"},
        {"bench/bench_fileutil.cpp", "static void planted(std::shared_mutex& m) { std::scoped_lock lock(m); }",
         "a standard mutex or lock"},
        // Exempt: one that says why, the annotated mutex itself, and a test's own.
        {"src/platform/web/WebView.cpp", "static std::mutex planted;  // std mutex: planted", ""},
        {"src/platform/foundation/Mutex.h", "inline void planted(std::mutex& m) { std::unique_lock lock(m); }", ""},
        {"tests/browser/BrowserScreenFixture.h", "inline std::mutex planted;", ""},
        // A screen that owns a JobOwner beside (or in place of) its ScreenJobs: a member, a static,
        // one made on the heap, in a header or a source of any screen library.
        {"src/browser/PropertyViewController.h", "struct Planted { platform::JobOwner jobs_{\"Planted\"}; };",
         "a screen that owns a platform::JobOwner of its own"},
        {"src/media/ImageScrollView.cpp", "static JobOwner planted;", "a screen that owns a platform::JobOwner"},
        {"src/photolibrary/PhotoZeltoManager.cpp",
         "static auto planted = std::make_unique<platform::JobOwner>(\"planted\");",
         "a screen that owns a platform::JobOwner"},
        {"src/editor/screen/EditorBaseController.h", "struct Planted { std::shared_ptr<platform::JobOwner> jobs; };",
         "a screen that owns a platform::JobOwner"},
        // Passes: a JobOwner only used, not owned; the screens' frame itself; an engine inside a
        // screen library's folder; a class there that says it is no screen.
        {"src/browser/RenameMutipleController.cpp",
         "static void planted(platform::JobOwner& jobs) { platform::JobOwner::endEveryOwnersJobs(); }", ""},
        {"src/app/screens/ScreenJobs.h", "struct Planted { platform::JobOwner jobs_; };", ""},
        {"src/browser/engine/FindTextBase.cpp", "static platform::JobOwner planted;", ""},
        {"src/photolibrary/server/QVHttpConnection.cpp", "static platform::JobOwner planted;", ""},
        {"src/app/shell/CommonApplication.cpp", "static platform::JobOwner planted;  // not a screen: planted", ""},
        // The JSON library beside platform::Value, included or named, in the program and a benchmark.
        {"src/platform/print/PrintInteractionController.cpp", "#include <nlohmann/json.hpp>",
         "the JSON library used past platform::Value"},
        {"bench/bench_fileutil.cpp", "static auto planted() { return nlohmann::json::array().dump(); }",
         "the JSON library used past platform::Value"},
        // Passes: Value itself, and a test that reads a document with the library.
        {"src/platform/foundation/Value.cpp", "static auto planted() { return nlohmann::json::array().dump(); }", ""},
        {"tests/browser/BrowserScreenFixture.h", "#include <nlohmann/json.hpp>", ""},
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
