// ViewerEntries.h — the picture viewer's list of entries (the picture and video files of a folder
// or a local album, or the items of a photo-library album), in the order it pages through them.
//
// Thread-safe: the list is read under its lock, by the screen on the main thread and by its
// picture loader's worker; each answer is a copy taken under the lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/ImageViewerItem.h"
#include "platform/foundation/Mutex.h"

class ViewerEntries {
public:
    void set(std::vector<ImageViewerItem> items);
    std::vector<ImageViewerItem> all() const;
    size_t count() const;
    // The entry at `index`; none past the end.
    std::optional<ImageViewerItem> at(uint64_t index) const;
    // Where `entry` is listed (the same file or library item); none when it is not.
    std::optional<uint64_t> indexOf(const ImageViewerItem& entry) const;
    // Takes `entry` off the list: where it was, none when it was not listed.
    std::optional<uint64_t> remove(const ImageViewerItem& entry);

private:
    mutable platform::Mutex mutex_;
    std::vector<ImageViewerItem> items_ PZ_GUARDED_BY(mutex_);
};
