// ScriptTree.h — a copy of the source folders a check script reads, inside the test's container, to
// plant a violation in and run the script over. Header only; main thread only.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "TestContainer.h"
#include "TestFiles.h"
#include "TestPaths.h"

struct ScriptRun {
    int status = -1;
    std::string output;
};

class ScriptTree : public ::testing::Test {
protected:
    // A fresh copy of `folders` (the sources and build files in them) under the container.
    void copyTree(std::initializer_list<const char*> folders) {
        namespace fs = std::filesystem;
        tree_ = container_.home() / "tree";
        fs::remove_all(tree_);
        for (const char* folder : folders) {
            const fs::path from = fs::path(PZ_SOURCE_DIR) / folder;
            fs::create_directories(tree_ / folder);
            for (const auto& entry : fs::recursive_directory_iterator(from)) {
                const fs::path to = tree_ / folder / entry.path().lexically_relative(from);
                if (entry.is_directory()) {
                    fs::create_directories(to);
                } else if (entry.is_regular_file() && isRead(entry.path())) {
                    fs::copy_file(entry.path(), to);
                }
            }
        }
    }

    // A fresh copy holding only `file` of the sources (nothing when the sources have none), for a
    // script whose rules read one file at a time.
    void copyOnly(const std::string& file) {
        namespace fs = std::filesystem;
        tree_ = container_.home() / "tree";
        fs::remove_all(tree_);
        fs::create_directories((tree_ / file).parent_path());
        const fs::path from = fs::path(PZ_SOURCE_DIR) / file;
        if (fs::exists(from)) fs::copy_file(from, tree_ / file);
    }

    // Puts `file` of the copy back as it is in the sources (removes it when the sources have none):
    // what append planted goes, without copying the whole tree again.
    void restore(const std::string& file) {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(PZ_SOURCE_DIR) / file;
        fs::remove(tree_ / file);
        if (fs::exists(from)) fs::copy_file(from, tree_ / file);
    }

    static bool isRead(const std::filesystem::path& path) {
        const std::string ext = path.extension().string();
        return path.filename() == "CMakeLists.txt" || ext == ".h" || ext == ".cpp" || ext == ".in" || ext == ".md";
    }

    // Adds a line at the end of a file of the copy (a new file when there is none); the line's number.
    int append(const std::string& file, const std::string& line) {
        namespace fs = std::filesystem;
        const fs::path path = tree_ / file;
        int lines = 0;
        if (fs::exists(path)) {
            const std::string text = fixtures::readText(path);
            for (char c : text) lines += c == '\n';
            if (!text.empty() && text.back() != '\n') ++lines;
        }
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::app) << line << "\n";
        return lines + 1;
    }

    // Runs scripts/`script` of the source tree over the copy (with `more`, arguments already
    // quoted, after it), under `environment` (env's operands, already quoted: "-u NAME", "NAME=value")
    // when given; its exit status and all it printed.
    ScriptRun run(const std::string& script, const std::string& more = {}, const std::string& environment = {}) {
        const std::string command = (environment.empty() ? std::string() : "env " + environment + " ") + "'" +
                                    PZ_PYTHON + "' '" + PZ_SOURCE_DIR + "/scripts/" + script + "' '" + tree_.string() +
                                    "' " + more + " 2>&1";
        ScriptRun result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << command;
            return result;
        }
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        const int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    TestContainer container_;
    std::filesystem::path tree_;
};
