// OpenCounter.h — counts how often a file or a folder is opened (read through, for a folder), as
// the kernel reports it (inotify): a test that work over many items looks at a shared place once,
// not once per item, without timing anything. Header only; one thread.
#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace fixtures {

class OpenCounter {
public:
    // Counts from now on the opens of `place` itself and, for a folder, of the folders right inside
    // it whose names begin with `inside` (none when it is empty).
    explicit OpenCounter(const std::filesystem::path& place, std::string inside = {}) : inside_(std::move(inside)) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Closes are watched too, so that no two reports in a row are the same: the kernel folds
        // such a pair into one while neither has been read.
        if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, place.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpenCounter() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // Whether the kernel watches the place.
    bool watching() const { return fd_ >= 0 && watch_ >= 0; }

    // The opens reported since the last call.
    size_t opens() {
        size_t count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The place itself: no name. A queue that overflowed lost count: more than any bound.
                if (event->mask & IN_Q_OVERFLOW) count += 1000000;
                else if ((event->mask & IN_OPEN) && (event->len == 0 || isCounted(*event))) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    bool isCounted(const inotify_event& event) const {
        return !inside_.empty() && (event.mask & IN_ISDIR) &&
               std::strncmp(event.name, inside_.c_str(), inside_.size()) == 0;
    }

    std::string inside_;
    int fd_ = -1;
    int watch_ = -1;
};

}  // namespace fixtures
