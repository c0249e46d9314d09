// Mutex.h — a mutex and its scoped lock that clang's thread-safety analysis can follow
// (ThreadSafety.h); they behave as std::mutex and std::unique_lock. Thread-safe.
//
//   platform::Mutex mutex_;
//   bool done_ PZ_GUARDED_BY(mutex_) = false;
//   std::condition_variable changed_;
//
//   platform::MutexLock lock(mutex_);
//   while (!done_) changed_.wait(lock.native());
//
// A condition variable waits on lock.native(), the std::unique_lock underneath: the wait gives the
// mutex back and holds it again before it returns, so the analysis still sees it held. A
// predicate handed to the wait reads guarded members, so it says PZ_REQUIRES(mutex_).
#pragma once
#include <mutex>

#include "platform/foundation/ThreadSafety.h"

namespace platform {

class PZ_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() PZ_ACQUIRE() { mutex_.lock(); }
    void unlock() PZ_RELEASE() { mutex_.unlock(); }
    bool try_lock() PZ_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

    // The mutex underneath, for what takes a std::mutex (a std::unique_lock for a condition
    // variable): locking it is locking this one.
    std::mutex& native() PZ_RETURN_CAPABILITY(this) { return mutex_; }

private:
    std::mutex mutex_;
};

// Holds `mutex` from its construction to its destruction; unlock() and lock() let go of it for a
// while in between (the destructor then gives back only what is held).
class PZ_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) PZ_ACQUIRE(mutex) : lock_(mutex.native()) {}
    ~MutexLock() PZ_RELEASE() = default;
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() PZ_RELEASE() { lock_.unlock(); }
    void lock() PZ_ACQUIRE() { lock_.lock(); }

    // The lock a std::condition_variable waits with.
    std::unique_lock<std::mutex>& native() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace platform
