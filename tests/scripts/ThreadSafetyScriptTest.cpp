// scripts/check-thread-safety on a small tree of its own: the annotation headers of the sources and
// one planted class, listed in a compile_commands.json as a build lists it. The script fails, with
// clang's finding, on a guarded member used without its lock, in the class's own file and in a file
// it is split into, and passes once the lock is taken. Skipped where clang is not installed (the
// script itself then reports the check skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptTree.h"
#include "TestPaths.h"

namespace {

bool clangInstalled() { return std::system("command -v clang++ >/dev/null 2>&1") == 0; }

class ThreadSafetyScript : public ScriptTree {
protected:
    void SetUp() override {
        if (!clangInstalled()) GTEST_SKIP() << "clang++ is not installed";
        copyOnly("src/platform/foundation/Mutex.h");
        std::filesystem::copy_file(std::filesystem::path(PZ_SOURCE_DIR) / "src/platform/foundation/ThreadSafety.h",
                                   tree_ / "src/platform/foundation/ThreadSafety.h");
        append("src/planted/Counter.h", kCounterHeader);
    }

    // The build's compile_commands.json: the sources it names, as GCC compiles them.
    void listInBuild(std::initializer_list<const char*> files) {
        const auto build = tree_ / "build";
        std::filesystem::create_directories(build);
        std::string json = "[";
        for (const char* file : files) {
            const std::string path = (tree_ / file).string();
            if (json.size() > 1) json += ",";
            json += "{\"directory\": \"" + build.string() + "\", \"command\": \"/usr/bin/c++ -DPLANTED=1 -I" +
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

TEST_F(ThreadSafetyScript, FailsWhenAFileToCheckIsNotInTheBuild) {
    append("src/planted/Counter.cpp", "#include \"planted/Counter.h\"\nint Counter::read() { return 0; }");
    listInBuild({});
    const ScriptRun result = check();
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("src/planted/Counter.cpp"), std::string::npos) << result.output;
}

}  // namespace
