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

// Runs scripts/run-bench from `cwd` over `build` with one repetition; all it printed.
std::string runBenchScript(const fs::path& cwd, const std::string& build) {
    const std::string command = "cd '" + cwd.string() + "' && bash '" + std::string(PZ_SOURCE_DIR) +
                                "/scripts/run-bench' '" + build + "' --benchmark_repetitions=1 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "cannot run " + command;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

TEST(BenchScript, TheTableHoldsTheProgramsLinesForARelativeAndAnAbsoluteBuildFolder) {
    TestContainer container;
    const fs::path build = container.home() / "build";
    fs::create_directories(build / "bench");
    const fs::path program = build / "bench" / "bench_standin";
    std::ofstream(program) << "#!/bin/sh\nprintf 'stand-in work\\tpeer\\t2\\t1.5\\tmin\\t\\n' >> \"$PZ_BENCH_TABLE\"\n";
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

    const fs::path elsewhere = container.home() / "elsewhere";
    fs::create_directories(elsewhere);
    for (const auto& [cwd, folder] :
         {std::pair{container.home(), std::string("build")}, std::pair{elsewhere, build.string()}}) {
        const std::string output = runBenchScript(cwd, folder);
        EXPECT_NE(output.find("stand-in work"), std::string::npos) << folder << "\n" << output;
        EXPECT_NE(output.find("1 of 1 goals met"), std::string::npos) << folder << "\n" << output;
    }
}

}  // namespace
