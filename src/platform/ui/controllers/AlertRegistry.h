// AlertRegistry.h — the alerts and action sheets on screen, oldest first; the last one is on top
// and is the one the user answers. Thread-safe.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform::ui {

class AlertController;
class Window;

class AlertRegistry {
public:
    static AlertRegistry& shared();

    void add(const std::shared_ptr<AlertController>& alert);
    void remove(const AlertController* alert);
    bool contains(const AlertController* alert) const;
    std::shared_ptr<AlertController> top() const;
    std::vector<std::shared_ptr<AlertController>> alerts() const;
    size_t count() const;
    // How many alerts have been shown since the last reset (tests: "shown once").
    uint64_t shownCount() const;
    // Puts every alert shown before there was a window to show it in (a question asked while the
    // application launches) into `window`, in the order they were shown (main thread).
    void showWaitingIn(const std::shared_ptr<Window>& window);
    // Drops every alert without an answer, and takes them out of their windows (tests; main thread).
    void reset();

private:
    AlertRegistry() = default;
    mutable Mutex mutex_;
    std::vector<std::shared_ptr<AlertController>> alerts_ PZ_GUARDED_BY(mutex_);
    uint64_t shown_ PZ_GUARDED_BY(mutex_) = 0;
};

}  // namespace platform::ui
