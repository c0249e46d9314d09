// The viewer's list of entries, read and shortened under its lock.
#include "media/ViewerEntries.h"

#include <algorithm>

void ViewerEntries::set(std::vector<ImageViewerItem> items) {
    platform::MutexLock lock(mutex_);
    items_ = std::move(items);
}

std::vector<ImageViewerItem> ViewerEntries::all() const {
    platform::MutexLock lock(mutex_);
    return items_;
}

size_t ViewerEntries::count() const {
    platform::MutexLock lock(mutex_);
    return items_.size();
}

// The bound is checked under the same lock as the read, so an index from an earlier count() gets
// none, not a bad read, if the list has shrunk since.
std::optional<ImageViewerItem> ViewerEntries::at(uint64_t index) const {
    platform::MutexLock lock(mutex_);
    if (index >= items_.size()) return std::nullopt;
    return items_[index];
}

std::optional<uint64_t> ViewerEntries::indexOf(const ImageViewerItem& entry) const {
    platform::MutexLock lock(mutex_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].isSameEntry(entry)) return i;
    return std::nullopt;
}

// Takes off the first match only. Later entries move down by one: taking 1 from a list of five
// makes 2, 3 and 4 into 1, 2 and 3.
std::optional<uint64_t> ViewerEntries::remove(const ImageViewerItem& entry) {
    platform::MutexLock lock(mutex_);
    auto it =
        std::find_if(items_.begin(), items_.end(), [&](const ImageViewerItem& e) { return e.isSameEntry(entry); });
    if (it == items_.end()) return std::nullopt;
    // Worked out before the erase, which invalidates the iterator.
    const auto index = uint64_t(it - items_.begin());
    items_.erase(it);
    return index;
}
