// scripts/check-thread-safety on a small tree of its own: the annotation headers of the sources and
// one planted class, listed in a compile_commands.json as a build lists it. The script fails, with
// clang's finding, on a guarded member used without its lock, in the class's own file and in a file
// it is split into, and passes once the lock is taken. A file is parsed again only when a file it
// was parsed from or its arguments changed, and a file with findings fails every time. Where clang
// is not installed the script fails, saying so, unless the person asked for skips (PZ_ALLOW_SKIP);
// so do these tests, which need it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ScriptTree.h"
#include "TestPaths.h"
#include "ToolCannotRun.h"

namespace {

bool clangInstalled() { return std::system("command -v clang++ >/dev/null 2>&1") == 0; }

class ThreadSafetyScript : public ScriptTree {
protected:
    void SetUp() override {
        if (!clangInstalled()) PZ_TOOL_CANNOT_RUN("clang++ is not installed");
        copyOnly("src/platform/foundation/Mutex.h");
        std::filesystem::copy_file(std::filesystem::path(PZ_SOURCE_DIR) / "src/platform/foundation/ThreadSafety.h",
                                   tree_ / "src/platform/foundation/ThreadSafety.h");
        append("src/planted/Counter.h", kCounterHeader);
    }

    // The build's compile_commands.json: the sources it names, as GCC compiles them.
    void listInBuild(std::initializer_list<const char*> files, const std::string& definition = "PLANTED=1") {
        const auto build = tree_ / "build";
        std::filesystem::create_directories(build);
        std::string json = "[";
        for (const char* file : files) {
            const std::string path = (tree_ / file).string();
            if (json.size() > 1) json += ",";
            json += "{\"directory\": \"" + build.string() + "\", \"command\": \"/usr/bin/c++ -D" + definition + " -I" +
                    (tree_ / "src").string() + " -O2 -Wall -Wextra -Werror -std=c++20 -o planted.o -c " + path +
                    "\", \"file\": \"" + path + "\"}";
        }
        std::ofstream(build / "compile_commands.json") << json << "]\n";
    }

    ScriptRun check() { return run("check-thread-safety", "'" + (tree_ / "build").string() + "'"); }

    static constexpr const char* kCounterHeader = R"(#pragma once
#include "platform/foundation/Mutex.h"
class Counter {
public:
    int read();
    void add();
private:
    platform::Mutex mutex_;
    int value_ PZ_GUARDED_BY(mutex_) = 0;
};)";
};

struct PlantedUse {
    const char* file;  // under src/planted/
    const char* body;
    bool fails;
};

TEST_F(ThreadSafetyScript, FailsOnAGuardedMemberUsedWithoutItsLockAndPassesWithIt) {
    const PlantedUse cases[] = {
        // The class's own file, reading and writing without the lock.
        {"Counter.cpp", "int Counter::read() { return value_; }", true},
        {"Counter.cpp", "void Counter::add() { ++value_; }", true},
        // A file the class is split into by topic, which mentions no annotation itself.
        {"CounterMore.cpp", "int Counter::read() { return value_; }", true},
        // The lock taken, and let go before the member is used again.
        {"Counter.cpp", "int Counter::read() { platform::MutexLock lock(mutex_); return value_; }", false},
        {"CounterMore.cpp",
         "void Counter::add() { platform::MutexLock lock(mutex_); ++value_; lock.unlock(); ++value_; }", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.body);
        for (const char* name : {"Counter.cpp", "CounterMore.cpp"}) {
            const std::string file = std::string("src/planted/") + name;
            std::filesystem::remove(tree_ / file);
            append(file, std::string("#include \"planted/Counter.h\"\n") + (name == std::string(c.file) ? c.body : ""));
        }
        listInBuild({"src/planted/Counter.cpp", "src/planted/CounterMore.cpp"});
        const ScriptRun result = check();
        if (c.fails) {
            EXPECT_EQ(result.status, 1) << result.output;
            EXPECT_NE(result.output.find("requires holding mutex 'mutex_'"), std::string::npos) << result.output;
            EXPECT_NE(result.output.find("planted/" + std::string(c.file)), std::string::npos) << result.output;
        } else {
            EXPECT_EQ(result.status, 0) << result.output;
            EXPECT_NE(result.output.find("2 files checked, 0 with findings"), std::string::npos) << result.output;
        }
    }
}

// One check after another on the same build, as `make test` runs it again after an edit: what each
// step changes, whether the check passes, and how many files it parses (the others are unchanged).
TEST_F(ThreadSafetyScript, ParsesAgainOnlyWhatChangedAndFailsAgainUntilMended) {
    namespace fs = std::filesystem;
    const auto write = [this](const std::string& file, const std::string& text) {
        fs::remove(tree_ / file);
        append(file, text);
    };
    write("src/planted/Counter.cpp",
          "#include \"planted/Counter.h\"\n"
          "int Counter::read() { platform::MutexLock lock(mutex_); return value_; }");
    write("src/planted/CounterMore.cpp",
          "#include \"planted/Counter.h\"\n"
          "#if PLANTED == 2\nvoid Counter::add() { ++value_; }\n#endif");
    struct Step {
        const char* change;
        std::function<void()> make;
        int status;
        const char* summary;
    };
    const Step steps[] = {
        {"the first check parses every file", [] {}, 0, "2 files checked, 0 with findings (2 parsed, 0 unchanged"},
        {"nothing changed", [] {}, 0, "2 files checked, 0 with findings (0 parsed, 2 unchanged"},
        {"the header guards the member by another mutex: the unchanged source now fails",
         [&] {
             std::string header = kCounterHeader;
             header.replace(header.find("PZ_GUARDED_BY(mutex_)"), 21, "PZ_GUARDED_BY(other_)");
             header.replace(header.find("platform::Mutex mutex_;"), 23,
                            "platform::Mutex mutex_;\n    platform::Mutex other_;");
             write("src/planted/Counter.h", header);
         },
         1, "2 files checked, 1 with findings (2 parsed, 0 unchanged"},
        {"nothing changed: the finding is found again", [] {}, 1,
         "2 files checked, 1 with findings (1 parsed, 1 unchanged"},
        {"the source takes the other mutex",
         [&] {
             write("src/planted/Counter.cpp",
                   "#include \"planted/Counter.h\"\n"
                   "int Counter::read() { platform::MutexLock lock(other_); return value_; }");
         },
         0, "2 files checked, 0 with findings (1 parsed, 1 unchanged"},
        {"the build defines another value: both files parse again, and the one it brings code into fails",
         [&] {
             listInBuild({"src/planted/Counter.cpp", "src/planted/CounterMore.cpp"}, "PLANTED=2");
         },
         1, "2 files checked, 1 with findings (2 parsed, 0 unchanged"},
    };
    listInBuild({"src/planted/Counter.cpp", "src/planted/CounterMore.cpp"});
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const ScriptRun result = check();
        EXPECT_EQ(result.status, step.status) << result.output;
        EXPECT_NE(result.output.find(step.summary), std::string::npos) << result.output;
        if (step.status != 0) {
            EXPECT_NE(result.output.find("requires holding mutex"), std::string::npos) << result.output;
        }
    }
}

// A build the check cannot read fails it, naming what is missing: a file to check that the build
// does not list, or no list at all.
TEST_F(ThreadSafetyScript, FailsWhenAFileToCheckIsNotInTheBuild) {
    append("src/planted/Counter.cpp", "#include \"planted/Counter.h\"\nint Counter::read() { return 0; }");
    const struct {
        bool listed;
        const char* named;
    } cases[] = {{true, "src/planted/Counter.cpp"}, {false, "compile_commands.json does not exist"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        std::filesystem::remove_all(tree_ / "build");
        std::filesystem::create_directories(tree_ / "build");
        if (c.listed) listInBuild({});
        const ScriptRun result = check();
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.named), std::string::npos) << result.output;
    }
}

// Without clang the check has not run: it fails and says why, unless the person asked for skips,
// which it then reports (77, a skip to CTest).
class ThreadSafetyScriptWithoutClang : public ScriptTree {};

TEST_F(ThreadSafetyScriptWithoutClang, FailsUnlessSkipsAreAsked) {
    copyOnly("src/platform/foundation/Mutex.h");
    const std::string noTools = (container_.home() / "no-tools").string();
    std::filesystem::create_directories(noTools);
    const struct {
        const char* asked;  // env's operands for PZ_ALLOW_SKIP
        int status;
        const char* said;
    } cases[] = {
        {"-u PZ_ALLOW_SKIP", 1, "clang++ is not installed, so the lock annotations cannot be checked"},
        {"PZ_ALLOW_SKIP=0", 1, "PZ_ALLOW_SKIP=1 skips this check instead"},
        {"PZ_ALLOW_SKIP=1", 77, "skipped: clang++ is not installed (PZ_ALLOW_SKIP is set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const ScriptRun result = run("check-thread-safety", "'" + (tree_ / "build").string() + "'",
                                     std::string(c.asked) + " PATH='" + noTools + "'");
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
    }
}

}  // namespace
