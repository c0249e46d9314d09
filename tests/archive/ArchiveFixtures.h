// ArchiveFixtures.h — the archives the tests read, made once per build by
// scripts/make-archive-fixtures (real zip, 7z and Python's zipfile) under the build folder; test
// processes running side by side share them through a lock.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace archive_fixtures {

inline std::string folder() {
    static const std::string dir = [] {
        const std::string script = std::string(PZ_SOURCE_DIR) + "/scripts/make-archive-fixtures";
        struct stat st {};
        ::stat(script.c_str(), &st);
        std::string root = std::string(PZ_FIXTURE_DIR);
        std::filesystem::create_directories(root);
        std::string ready = root + "/set-" + std::to_string(st.st_mtime) + "-" + std::to_string(st.st_size);
        int lock = ::open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ::flock(lock, LOCK_EX);
        if (!std::filesystem::exists(ready + "/.done")) {
            std::filesystem::remove_all(ready);
            std::string cmd = "python3 '" + script + "' '" + ready + "'";
            if (std::system(cmd.c_str()) == 0) std::ofstream(ready + "/.done") << "ok";
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
        return ready;
    }();
    return dir;
}

inline std::string path(const std::string& name) { return folder() + "/" + name; }

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace archive_fixtures
