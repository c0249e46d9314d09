// StorePlace.h — the file system (the store) that holds an item among the user's files, as a record
// of the item keeps it, so that a later look that does not find the item can tell an item that is
// gone from a store that is away. Thread-safe (no shared state).
//
// The program keeps records tied to items (an item's lock, a copy on its way to its place) and
// drops one once its item is gone. But a store may be away at a launch: a second disk not mounted,
// a bind mount or a network share not made. Its mount point is then an empty folder of another file
// system, or of the same disk where the store is a folder bound from it, and nothing of what the
// store holds is found there; a folder that cannot be read hides its items the same way. Such a
// launch must drop nothing, launch after launch: a record goes only when the store that held its
// item answers, where it was, that the item is not there.
//
// So a record keeps the store of its item's folder: where it is mounted (the mount point of the
// mount that holds the folder) and what is mounted there (the device and the inode of the mount's
// root folder, and the file system's id). An empty mount point is another folder than the store's
// root, so it never passes for the store, not even on the same disk. A store that comes back at
// another place (another album's folder, say) is found there in the system's table of mounts.
//
//     const auto place = platform::StorePlace::holding(item);   // when the record is written
//     ...
//     switch (platform::StorePlace::presenceOf(item, place)) { ... }   // at a later launch
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StorePlace {
public:
    // The store that holds the nearest folder on the way to `item` (an absolute path) that is
    // there: the item's own folder, when it is. None when the way cannot be looked at (no
    // permission, an I/O error).
    static std::optional<StorePlace> holding(const std::filesystem::path& item);

    enum class Presence {
        There,  // the item is there (the entry itself, a link not followed)
        Gone,   // the store that held it answers that it is not there
        Away,   // not found, and the store is not where it was, or its place cannot be looked at
    };
    // Whether `item` is there and, when it is not, whether the store `recorded` (the one that held
    // its folder) says it is gone: the nearest folder on its way that is there lies on that store,
    // mounted where it was. A record written before stores were recorded names none: then an item
    // not found where its place can be looked at counts as gone.
    static Presence presenceOf(const std::filesystem::path& item, const std::optional<StorePlace>& recorded);

    // The other places where the store stands mounted now, as the system's table of mounts names
    // them (none where the table cannot be read).
    std::vector<std::filesystem::path> mountedElsewhere() const;
    // Where `item`, below the store's mount point, is when the store is mounted at `mountPoint`
    // instead; empty for an item that does not lie on the store.
    std::filesystem::path movedTo(const std::filesystem::path& item, const std::filesystem::path& mountPoint) const;

    const std::filesystem::path& mountPoint() const { return mountPoint_; }

    // The text a record keeps ("<device>:<inode>:<file system id>:<mount point>"), and back: none
    // for a text that names no place.
    std::string text() const;
    static std::optional<StorePlace> fromText(std::string_view text);

    // The same store (whatever the device number it was given at this mount, where the file system
    // has an id of its own), at the same mount point.
    bool operator==(const StorePlace& other) const;

private:
    bool isSameStore(const StorePlace& other) const;

    std::filesystem::path mountPoint_;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    uint64_t fileSystemId_ = 0;  // 0 where the file system gives none
};

}  // namespace platform
