// ListedSpelling.h — an item's path spelled as the folders on its way list it. Thread-safe.
//
// Most stores find a name only as it is written. Others find an item by other spellings too: a FAT
// or exFAT disk, an NTFS or Apple disk, a share of such a disk over the network ignore case
// ("/.a/x.png" reads what ".A" holds), and some find an item by a short name of its own as well.
// Whatever knows an item by its path (a lock, the record of a copy on its way) must be asked by the
// name the folder lists, whatever spelling reached the item: ask `of` for it.
//
// Which stores may find other spellings is read from the mount table, and read again whenever the
// table changes (a disk mounted or unmounted while the program runs). A store known to find a name
// only as written (ext4, xfs, btrfs, tmpfs, ...) costs a question one look at whether the table
// changed and nothing else. On any other, each folder on the way is listed; a listing is kept for
// the next question while the folder's change stamp says it has not changed since, so that asking
// about every item of a large folder does not list the folder once per item.
#pragma once
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ListedSpelling {
public:
    ListedSpelling() = delete;

    // The stores (by device) that may find an item by a name its folder does not list, as the
    // mount table said when they were asked for.
    class Stores {
    public:
        // Whether any store mounted now may.
        bool any() const { return all_ || (devices_ && !devices_->empty()); }
        bool mayFindOtherSpellings(dev_t device) const;

    private:
        friend class ListedSpelling;
        std::shared_ptr<const std::vector<dev_t>> devices_;
        bool all_ = false;  // the mount table cannot be read: every store is taken to
    };
    static Stores stores();

    // `path` (absolute) with every name below `root` as its folder lists it where the folder lies on
    // a store that may find other spellings; elsewhere, and for the names of missing items and what
    // lies beyond a link, as written. None when an item is found under a name its folder does not
    // list and no name it lists is that item: nobody can say which item it is.
    static std::optional<std::string> of(const std::string& path, const std::string& root);
};

}  // namespace platform
