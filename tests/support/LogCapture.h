// LogCapture.h — what a piece of code logs and what reaches standard error while it runs, for
// tests of log routing. Sets the log level for its life and restores Warning and standard error.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

class LogCapture {
public:
    // Log lines go to `lines` (with `sink`), or to standard error as in the program (without).
    explicit LogCapture(platform::LogLevel level, bool sink = true) {
        platform::Log::setLevel(level);
        if (sink)
            platform::Log::setSink([this](platform::LogLevel, const std::string& line) {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
            });
        std::fflush(stderr);
        std::string name = (std::filesystem::temp_directory_path() / "pz-stderr-XXXXXX").string();
        file_ = ::mkstemp(name.data());
        ::unlink(name.c_str());
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_, STDERR_FILENO);
    }
    ~LogCapture() {
        restore();
        if (file_ >= 0) ::close(file_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture of standard error and answers what reached it.
    std::string standardError() {
        restore();
        std::string text;
        char buf[4096];
        ::lseek(file_, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(file_, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        return text;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        platform::Log::setSink(nullptr);
        platform::Log::setLevel(platform::LogLevel::Warning);
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
    int file_ = -1;
    int saved_ = -1;
};
