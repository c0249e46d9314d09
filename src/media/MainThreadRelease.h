// MainThreadRelease.h — hands the last reference of a screen object back to the main thread.
//
// A worker that holds a screen or a view while it works must not be the one to destroy it: views
// are main-thread objects. releaseOnMain gives the reference to a task on the main loop, so the
// object dies there if the worker held the last one. Any thread.
#pragma once
#include <memory>

#include "platform/foundation/RunLoop.h"

template <class T>
void releaseOnMain(std::shared_ptr<T>& ptr) {
    if (!ptr) return;
    if (platform::RunLoop::isMainThread()) {
        ptr.reset();
        return;
    }
    platform::RunLoop::main().post([keep = std::move(ptr)] {});
    ptr.reset();
}
