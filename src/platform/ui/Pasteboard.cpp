/*
 * Keeps three independent slots, text, picture list and single picture, behind one mutex. Setting
 * one leaves the others as they were, and getters return by value, so no reference to guarded data
 * outlives the lock.
 */
#include "platform/ui/Pasteboard.h"

#include "platform/foundation/Mutex.h"

namespace platform::ui {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

std::optional<std::string> Pasteboard::string() const {
    MutexLock lock(mutex_);
    if (string_.empty()) return std::nullopt;
    return string_;
}

void Pasteboard::setString(const std::string& text) {
    MutexLock lock(mutex_);
    string_ = text;
    ++changeCount_;
}

bool Pasteboard::hasStrings() const {
    MutexLock lock(mutex_);
    return !string_.empty();
}

std::vector<Pasteboard::Item> Pasteboard::images() const {
    MutexLock lock(mutex_);
    return images_;
}

void Pasteboard::setImages(std::vector<Item> items) {
    MutexLock lock(mutex_);
    images_ = std::move(items);
    ++changeCount_;
}

// True for either picture slot, so images() can still be empty when only the single picture is
// set.
bool Pasteboard::hasImages() const {
    MutexLock lock(mutex_);
    return !images_.empty() || !image_.isNull();
}

platform::Image Pasteboard::image() const {
    MutexLock lock(mutex_);
    return image_;
}

void Pasteboard::setImage(platform::Image picture) {
    MutexLock lock(mutex_);
    image_ = std::move(picture);
    ++changeCount_;
}

// Empties all three under one lock, so no reader sees a half-cleared board; the count rises by
// one, even if it was already empty.
void Pasteboard::clear() {
    MutexLock lock(mutex_);
    string_.clear();
    images_.clear();
    image_ = platform::Image();
    ++changeCount_;
}

uint64_t Pasteboard::changeCount() const {
    MutexLock lock(mutex_);
    return changeCount_;
}

}  // namespace platform::ui
