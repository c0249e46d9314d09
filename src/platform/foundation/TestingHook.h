// TestingHook.h — a hook a test sets on one step of the program's work (a job about to start, a
// folder a walk reads), called on the thread that takes the step, so that the test can hold the
// work there until what it waits for has come. Without one set, a step costs a look at a flag.
// Thread-safe; a hook set or cleared while a step calls the old one lets that call finish.
#pragma once
#include <atomic>
#include <functional>
#include <utility>

#include "platform/foundation/Mutex.h"

namespace platform {

template <class... Args>
class TestingHook {
public:
    // Empty: none.
    void set(std::function<void(Args...)> hook) {
        MutexLock lock(mutex_);
        set_.store(static_cast<bool>(hook), std::memory_order_release);
        hook_ = std::move(hook);
    }
    // Calls the hook, if one is set, outside the lock (it may wait as long as the test likes).
    void operator()(Args... args) const {
        if (!set_.load(std::memory_order_acquire)) return;
        std::function<void(Args...)> hook;
        {
            MutexLock lock(mutex_);
            hook = hook_;
        }
        if (hook) hook(args...);
    }

private:
    mutable Mutex mutex_;
    std::function<void(Args...)> hook_ PZ_GUARDED_BY(mutex_);
    std::atomic<bool> set_{false};
};

}  // namespace platform
