// scripts/run-bench over a build folder of stand-in benchmark programs: whichever way the folder is
// named, the programs' lines reach the closing table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestContainer.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

struct BenchScriptRun {
    int status = -1;
    std::string output;
};

// Runs scripts/run-bench from `cwd` over `build` with one repetition: its exit status and all it printed.
BenchScriptRun runBenchScript(const fs::path& cwd, const std::string& build) {
    const std::string command = "cd '" + cwd.string() + "' && bash '" + std::string(PZ_SOURCE_DIR) +
                                "/scripts/run-bench' '" + build + "' --benchmark_repetitions=1 2>&1";
    BenchScriptRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, "cannot run " + command};
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void writeStandIn(const fs::path& program, const std::string& body) {
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
}

TEST(BenchScript, TheTableHoldsTheProgramsLinesForARelativeAndAnAbsoluteBuildFolder) {
    TestContainer container;
    const fs::path build = container.home() / "build";
    fs::create_directories(build / "bench");
    ASSERT_NO_FATAL_FAILURE(writeStandIn(build / "bench" / "bench_standin",
                                         "printf 'stand-in work\\tpeer\\t2\\t1.5\\tmin\\t\\n' >> \"$PZ_BENCH_TABLE\""));
    const fs::path elsewhere = container.home() / "elsewhere";
    fs::create_directories(elsewhere);
    for (const auto& [cwd, folder] :
         {std::pair{container.home(), std::string("build")}, std::pair{elsewhere, build.string()}}) {
        const BenchScriptRun run = runBenchScript(cwd, folder);
        EXPECT_EQ(run.status, 0) << folder << "\n" << run.output;
        EXPECT_NE(run.output.find("stand-in work"), std::string::npos) << folder << "\n" << run.output;
        EXPECT_NE(run.output.find("1 of 1 goals met"), std::string::npos) << folder << "\n" << run.output;
    }
}

// A program that fails (a benchmark that aborts) fails the run, and the programs after it still
// run and show their rows.
TEST(BenchScript, AFailingProgramFailsTheRunAndTheOthersStillShow) {
    TestContainer container;
    const fs::path build = container.home() / "build";
    fs::create_directories(build / "bench");
    ASSERT_NO_FATAL_FAILURE(writeStandIn(build / "bench" / "bench_a_broken", "exit 134"));
    ASSERT_NO_FATAL_FAILURE(writeStandIn(build / "bench" / "bench_b_standin",
                                         "printf 'stand-in work\\tpeer\\t2\\t1.5\\tmin\\t\\n' >> \"$PZ_BENCH_TABLE\""));
    const BenchScriptRun run = runBenchScript(container.home(), build.string());
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("bench_a_broken failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 of 1 goals met"), std::string::npos) << run.output;
}

}  // namespace
