// MainThreadRelease.h — hands the last reference of a screen object back to the main thread.
//
// A worker that holds a screen or a view while it works must not be the one to destroy it: views
// are main-thread objects, and a screen's destructor may wait for the very worker that holds it
// (a queue it owns waits for its operations). releaseOnMain gives the reference to a task on the
// main loop, so the object dies there if the worker held the last one. Thread-safe. Once the main
// loop is closed (shutdown) the task is dropped at once, on the calling thread.
#pragma once
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace platform {

template <class T>
void releaseOnMain(std::shared_ptr<T>& ptr) {
    if (!ptr) return;
    if (RunLoop::isMainThread()) {
        ptr.reset();
        return;
    }
    RunLoop::main().post([keep = std::move(ptr)] {});
    ptr.reset();
}

}  // namespace platform
