#include "MainThreadHold.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

namespace {

// How often the watcher looks: often enough that a stretch ends close to where the thread first
// slept, seldom enough to cost the machine nothing worth counting.
constexpr auto kLookEvery = std::chrono::milliseconds(5);

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// User and system time (fields 14 and 15 of a stat line, after the command's name in parentheses,
// which may hold anything), in seconds; negative when unreadable.
double statSeconds(const std::string& path) {
    const std::string stat = readAll(path);
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 > stat.size()) return -1;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    double ticks = 0;
    int i = 3;
    for (; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    if (i <= 15) return -1;
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

MainThreadHold::Look MainThreadHold::look(int pid) {
    const std::string task = fmt::format("/proc/{}/task/{}/", pid, pid);
    Look l;
    // The scheduler's count of the thread's time on a processor, in nanoseconds (first field).
    unsigned long long ns = 0;
    if (!(std::istringstream(readAll(task + "schedstat")) >> ns)) return l;
    const std::string status = readAll(task + "status");
    const std::string key = "voluntary_ctxt_switches:";
    size_t at = status.find("\n" + key);
    if (at == std::string::npos) return l;
    if (!(std::istringstream(status.substr(at + 1 + key.size())) >> l.sleeps)) return l;
    l.mainTicks = statSeconds(task + "stat");
    l.programTicks = statSeconds(fmt::format("/proc/{}/stat", pid));
    if (l.mainTicks < 0 || l.programTicks < 0) return l;
    l.mainCpu = double(ns) / 1e9;
    l.ok = true;
    return l;
}

void MainThreadHold::add(const Look& before, const Look& now) {
    ++looks_;
    const double busy = now.mainCpu - before.mainCpu;
    mainSeconds_ += busy;
    mainTickSeconds_ += now.mainTicks - before.mainTicks;
    programSeconds_ += now.programTicks - before.programTicks;
    if (now.sleeps != before.sleeps) {
        // It slept somewhere since the last look: what ran before the nap, and what after it, are
        // not told apart, so neither is counted to a stretch.
        running_ = 0;
        return;
    }
    running_ += busy;
    longestBusy_ = std::max(longestBusy_, running_);
}

void MainThreadHold::watch(int pid) {
    Look before = look(pid);
    if (!before.ok) {
        readable_ = false;
        return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        const bool last = stopped_.wait_for(lock, kLookEvery, [this] { return stopping_; });
        const Look now = look(pid);
        if (!now.ok) {
            readable_ = false;
            return;
        }
        add(before, now);
        before = now;
        if (last) return;
    }
}

void MainThreadHold::start(int pid) {
    stop();
    readable_ = true;
    running_ = longestBusy_ = mainSeconds_ = programSeconds_ = mainTickSeconds_ = 0;
    looks_ = 0;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    watcher_ = std::thread([this, pid] { watch(pid); });
}

void MainThreadHold::stop() {
    if (!watcher_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    watcher_.join();
}

std::string MainThreadHold::describe() {
    stop();
    const double share = programSeconds_ > 0 ? 100 * mainTickSeconds_ / programSeconds_ : 0;
    return fmt::format(
        "longest busy stretch of the main thread {:.3f} s; the main thread {:.3f} s of the program's "
        "{:.2f} s of processor time ({:.0f}%), in {} looks{}",
        longestBusy_, mainSeconds_, programSeconds_, share, looks_,
        readable_ ? "" : "; the thread could not be read throughout");
}
