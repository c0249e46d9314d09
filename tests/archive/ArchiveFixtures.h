// ArchiveFixtures.h — the archives the tests read, made once per build under the build folder by
// scripts/make-archive-fixtures (zip: real zip, 7z and Python's zipfile) and
// scripts/make-reader-fixtures (rar, tar, gz, bz2, 7z); test processes running side by side share
// them through a lock.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "TestFiles.h"
#include "TestPaths.h"

namespace archive_fixtures {

// The fixtures of one script, made again when it or a module it uses (in scripts/) changed.
inline std::string folderMadeBy(const std::string& scriptName, std::initializer_list<const char*> modules = {}) {
    {
        const std::string script = std::string(PZ_SOURCE_DIR) + "/scripts/" + scriptName;
        std::string ready = std::string(PZ_FIXTURE_DIR) + "/" + scriptName;
        std::vector<std::string> files{script};
        for (const char* m : modules) files.push_back(std::string(PZ_SOURCE_DIR) + "/scripts/" + m);
        for (const std::string& f : files) {
            struct stat st {};
            ::stat(f.c_str(), &st);
            ready += "-" + std::to_string(st.st_mtime) + "-" + std::to_string(st.st_size);
        }
        std::string root = std::string(PZ_FIXTURE_DIR);
        std::filesystem::create_directories(root);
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
    }
}

inline std::string folder() {
    static const std::string dir = folderMadeBy("make-archive-fixtures");
    return dir;
}

inline std::string path(const std::string& name) { return folder() + "/" + name; }

inline std::string readerFolder() {
    static const std::string dir = folderMadeBy("make-reader-fixtures", {"rarwriter.py"});
    return dir;
}

inline std::string readerPath(const std::string& name) { return readerFolder() + "/" + name; }

}  // namespace archive_fixtures
