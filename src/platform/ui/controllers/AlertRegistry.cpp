/*
 * Keeps the list of visible alerts in the order they were shown, and through it the reference that
 * holds an alert alive while it is up. AlertController adds and removes itself and asks contains()
 * whether it is visible. Access to the list goes through one mutex, which is released before
 * windows or alerts are called.
 */
#include "platform/ui/controllers/AlertRegistry.h"

#include <algorithm>

#include "platform/foundation/Mutex.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/Window.h"

namespace platform::ui {

AlertRegistry& AlertRegistry::shared() {
    static AlertRegistry registry;
    return registry;
}

void AlertRegistry::add(const std::shared_ptr<AlertController>& alert) {
    MutexLock lock(mutex_);
    // A repeated add neither moves the alert to the top nor raises shown_.
    if (std::find(alerts_.begin(), alerts_.end(), alert) != alerts_.end()) return;
    alerts_.push_back(alert);
    ++shown_;
}

void AlertRegistry::remove(const AlertController* alert) {
    MutexLock lock(mutex_);
    alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [alert](const auto& a) { return a.get() == alert; }),
                  alerts_.end());
}

bool AlertRegistry::contains(const AlertController* alert) const {
    MutexLock lock(mutex_);
    return std::any_of(alerts_.begin(), alerts_.end(), [alert](const auto& a) { return a.get() == alert; });
}

std::shared_ptr<AlertController> AlertRegistry::top() const {
    MutexLock lock(mutex_);
    return alerts_.empty() ? nullptr : alerts_.back();
}

std::vector<std::shared_ptr<AlertController>> AlertRegistry::alerts() const {
    MutexLock lock(mutex_);
    return alerts_;
}

size_t AlertRegistry::count() const {
    MutexLock lock(mutex_);
    return alerts_.size();
}

uint64_t AlertRegistry::shownCount() const {
    MutexLock lock(mutex_);
    return shown_;
}

void AlertRegistry::showWaitingIn(const std::shared_ptr<Window>& window) {
    if (!window) return;
    // Walks a copy, so the lock is not held during showAlert(). Alerts that already have a view
    // keep it.
    for (auto& a : alerts())
        if (!a->view_.lock()) a->view_ = window->showAlert(a);
}

void AlertRegistry::reset() {
    std::vector<std::shared_ptr<AlertController>> dropped;
    {
        MutexLock lock(mutex_);
        // Swapped out first because takeDown() comes back through remove(), which locks mutex_
        // itself; the local list keeps the alerts alive until then.
        dropped.swap(alerts_);
        shown_ = 0;
    }
    for (auto& a : dropped) a->takeDown();
}

}  // namespace platform::ui
