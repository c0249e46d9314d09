// ThreadSafety.h — the annotations of clang's thread-safety analysis (-Wthread-safety): which
// mutex guards a member, which lock a function needs or takes. The clang build (`make
// check-thread-safety`) checks them at compile time; under other compilers they are empty.
//
// Lock through platform::Mutex and platform::MutexLock (Mutex.h): the standard library's mutex
// carries no annotations, so code that locks it directly cannot be checked.
//
//   platform::Mutex mutex_;
//   std::vector<Item> items_ PZ_GUARDED_BY(mutex_);
//   void dropLocked() PZ_REQUIRES(mutex_);  // the caller holds mutex_
//   void refresh() PZ_EXCLUDES(mutex_);     // takes mutex_ itself
//
// A lambda that reads guarded members while its caller holds the lock (the predicate of a
// condition variable's wait) says so: `[&]() PZ_REQUIRES(mutex_) { return items_.empty(); }`.
#pragma once

#if defined(__clang__)
#define PZ_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PZ_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (a mutex).
#define PZ_CAPABILITY(name) PZ_THREAD_ANNOTATION(capability(name))
// An object that holds a lock from its construction to its destruction (a scoped lock).
#define PZ_SCOPED_CAPABILITY PZ_THREAD_ANNOTATION(scoped_lockable)
// A member read and written only with `mutex` held.
#define PZ_GUARDED_BY(mutex) PZ_THREAD_ANNOTATION(guarded_by(mutex))
// A pointer whose target is read and written only with `mutex` held.
#define PZ_PT_GUARDED_BY(mutex) PZ_THREAD_ANNOTATION(pt_guarded_by(mutex))
// The caller holds the locks.
#define PZ_REQUIRES(...) PZ_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The function takes the locks and returns holding them.
#define PZ_ACQUIRE(...) PZ_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function gives back locks the caller held.
#define PZ_RELEASE(...) PZ_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function takes the locks when it answers `result`.
#define PZ_TRY_ACQUIRE(...) PZ_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// The caller must not hold the locks (the function takes them).
#define PZ_EXCLUDES(...) PZ_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function answers a reference to the lock named.
#define PZ_RETURN_CAPABILITY(x) PZ_THREAD_ANNOTATION(lock_returned(x))
// The function is left out of the analysis: only for the primitives that the analysis cannot
// follow (a wait that gives the lock back and takes it again), never to quiet a finding.
#define PZ_NO_THREAD_SAFETY_ANALYSIS PZ_THREAD_ANNOTATION(no_thread_safety_analysis)
