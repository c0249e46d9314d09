// WeakSelf.h — a weak reference to an object, typed as the object's own class, for callbacks that
// must not keep it alive (a screen's button actions, alert handlers, job completions).
// Thread-safe (a function).
//
//     button->setAction([weak = platform::weakSelf(this)] {
//         if (auto self = weak.lock()) self->savePasswordAction();
//     });
//
// `T` derives from std::enable_shared_from_this of itself or of a base class; no cast is needed
// (the weak reference shares the owner's count and points at `self`). Empty while no shared_ptr
// owns the object yet (in its constructor).
#pragma once
#include <memory>

namespace platform {

template <typename T>
std::weak_ptr<T> weakSelf(T* self) {
    auto owner = self->weak_from_this().lock();
    if (!owner) return {};
    return std::shared_ptr<T>(owner, self);
}

}  // namespace platform
