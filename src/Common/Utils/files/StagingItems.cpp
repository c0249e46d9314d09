/*
 * Keeps one process-wide table of staging paths under a mutex, with two kinds of entries:
 * registrations, erased by id when their object dies, and leftovers, which carry a staging path
 * alone and are found by it. Each change stores the table's new size in an atomic count before
 * unlocking, so the lookups can return without locking while the table is empty. Paths are
 * compared as plain text.
 */
#include "Common/Utils/files/StagingItems.h"

#include <atomic>
#include <map>

#include "platform/foundation/Mutex.h"

namespace {

struct Entry {
    std::string staging, source, target;
    bool leftover = false;
};

struct State {
    platform::Mutex mutex;
    std::map<uint64_t, Entry> entries PZ_GUARDED_BY(mutex);
    uint64_t nextId PZ_GUARDED_BY(mutex) = 0;
    // How many there are: every listing asks about each of its items, and almost always none is
    // on its way.
    std::atomic<size_t> count{0};
};

State& state() {
    static auto* s = new State;  // never destroyed: a job may still move as the program ends
    return *s;
}

// The rest of `path` below `folder` ("" for the folder itself, "/x/y" below it); false when
// `path` is neither.
bool restBelow(const std::string& path, const std::string& folder, std::string* rest) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    // Keeps out a sibling that merely begins alike: for the folder "/a/b", "/a/bc" fails at 'c',
    // while "/a/b/x" leaves the rest "/x". `folder` must therefore come without a trailing slash.
    if (path.size() > folder.size() && path[folder.size()] != '/') return false;
    if (rest) *rest = path.substr(folder.size());
    return true;
}

}  // namespace

StagingItems::Registration::Registration(const std::string& staging, const std::string& source,
                                         const std::string& target) {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    id_ = ++s.nextId;
    s.entries.emplace(id_, Entry{staging, source, target});
    s.count.store(s.entries.size(), std::memory_order_release);
}

StagingItems::Registration::~Registration() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    s.entries.erase(id_);
    s.count.store(s.entries.size(), std::memory_order_release);
}

bool StagingItems::holdLeftover(const std::string& staging) {
    if (staging.empty()) return false;
    State& s = state();
    platform::MutexLock lock(s.mutex);
    // Only another leftover counts as a duplicate, so a copy can be held while its registration
    // still lives, with no moment between the two when it is unknown.
    for (const auto& [id, entry] : s.entries)
        if (entry.leftover && entry.staging == staging) return false;
    s.entries.emplace(++s.nextId, Entry{staging, {}, {}, true});
    s.count.store(s.entries.size(), std::memory_order_release);
    return true;
}

void StagingItems::releaseLeftover(const std::string& staging) {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    std::erase_if(s.entries, [&](const auto& item) { return item.second.leftover && item.second.staging == staging; });
    s.count.store(s.entries.size(), std::memory_order_release);
}

std::vector<std::string> StagingItems::leftoversAt(const std::string& folder) {
    std::vector<std::string> out;
    State& s = state();
    if (s.count.load(std::memory_order_acquire) == 0) return out;
    platform::MutexLock lock(s.mutex);
    for (const auto& [id, entry] : s.entries)
        if (entry.leftover && restBelow(entry.staging, folder, nullptr)) out.push_back(entry.staging);
    return out;
}

bool StagingItems::isStagingItem(const std::string& path) {
    State& s = state();
    if (s.count.load(std::memory_order_acquire) == 0) return false;
    platform::MutexLock lock(s.mutex);
    for (const auto& [id, entry] : s.entries)
        if (entry.staging == path) return true;
    return false;
}

bool StagingItems::isOnItsWay(const std::string& path) { return wayOf(path, nullptr); }

bool StagingItems::wayOf(const std::string& path, Way* way) {
    State& s = state();
    if (s.count.load(std::memory_order_acquire) == 0) return false;
    platform::MutexLock lock(s.mutex);
    std::string rest;
    // Ids only grow and the map is sorted by them, so the oldest match wins: a registration made
    // before a leftover of the same path answers until it ends.
    for (const auto& [id, entry] : s.entries) {
        // An empty staging path would match every absolute path, since the character after it is
        // '/'.
        if (entry.staging.empty() || !restBelow(path, entry.staging, &rest)) continue;
        // With staging "/d/.s", source "/a" and target "/d/b", the path "/d/.s/x" stands for
        // "/a/x" and "/d/b/x".
        if (way) *way = entry.leftover ? Way{{}, {}, true} : Way{entry.source + rest, entry.target + rest};
        return true;
    }
    return false;
}
