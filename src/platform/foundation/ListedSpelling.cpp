#include "platform/foundation/ListedSpelling.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Utf.h"

namespace platform {
namespace {
constexpr const char* kLogClass = "ListedSpelling";

// The file systems that find a name only as it is written, whatever disk or share is under them.
// Every other (FAT, exFAT, NTFS, the Apple disks, network shares, FUSE file systems, ...) may find
// an item by another spelling.
constexpr std::string_view kOnlyAsWritten[] = {
    "ext2",     "ext3",    "ext4",        "xfs",        "btrfs",   "tmpfs",      "ramfs",  "devtmpfs", "overlay",
    "squashfs", "erofs",   "nilfs2",      "reiserfs",   "udf",     "proc",       "sysfs",  "cgroup",   "cgroup2",
    "devpts",   "mqueue",  "hugetlbfs",   "debugfs",    "tracefs", "securityfs", "pstore", "bpf",      "autofs",
    "configfs", "fusectl", "binfmt_misc", "rpc_pipefs", "nsfs",    "efivarfs"};

bool findsOnlyAsWritten(std::string_view type, std::string_view superOptions) {
    if (std::find(std::begin(kOnlyAsWritten), std::end(kOnlyAsWritten), type) == std::end(kOnlyAsWritten)) return false;
    // A tmpfs mounted to ignore case says so among its options.
    return superOptions.find("casefold") == std::string_view::npos;
}

// The devices of the mounts that may find other spellings, from /proc/self/mountinfo: "36 35 98:0
// /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue". None when it cannot be read.
std::optional<std::vector<dev_t>> devicesThatMayFindOtherSpellings() {
    std::ifstream table("/proc/self/mountinfo");
    if (!table) return std::nullopt;
    std::vector<dev_t> devices;
    std::string line;
    while (std::getline(table, line)) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream head(line.substr(0, dash));
        std::istringstream tail(line.substr(dash + 3));
        std::string id, parent, device, type, source, options;
        if (!(head >> id >> parent >> device) || !(tail >> type >> source)) continue;
        tail >> options;
        if (findsOnlyAsWritten(type, options)) continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2) continue;
        const dev_t dev = makedev(major, minor);
        if (std::find(devices.begin(), devices.end(), dev) == devices.end()) devices.push_back(dev);
    }
    return devices;
}

// The mount table as last read, and a descriptor that tells when it has changed since.
struct MountTable {
    platform::Mutex mutex;
    bool loaded PZ_GUARDED_BY(mutex) = false;
    FileDescriptor changes PZ_GUARDED_BY(mutex);
    // What the table said when it was last read: taken without the lock, as the serving threads ask
    // for every request and would otherwise queue on it. Written under it.
    std::atomic<std::shared_ptr<const ListedSpelling::Stores>> current;
};

// This thread's own descriptor of the mount table, opened at its first ask: a descriptor shared by
// every thread is one count that the serving threads, asking for every request, all contend for.
struct ThreadLook {
    bool opened = false;
    FileDescriptor changes;
};
thread_local ThreadLook tLook;

MountTable& mountTable() {
    static auto* table = new MountTable;
    return *table;
}

// A folder's listing, and the stamp it had when it was read.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::unordered_set<std::string> names;
    // The names by their folded form (case and compatible forms alike): the candidates for a
    // spelling the folder does not list.
    std::unordered_map<std::string, std::vector<std::string>> folded;
};

bool sameStamp(const Listing& listing, const struct stat& st) {
    return listing.device == st.st_dev && listing.inode == st.st_ino && listing.modified.tv_sec == st.st_mtim.tv_sec &&
           listing.modified.tv_nsec == st.st_mtim.tv_nsec && listing.changed.tv_sec == st.st_ctim.tv_sec &&
           listing.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// A change to a folder gives it a stamp of the time of the change, to the tick its disk keeps (two
// seconds on FAT) and as its file system last told the kernel (a second later on FUSE). A stamp
// this far from the time the folder is read cannot be the stamp of a change made after the reading:
// the listing is kept while the stamp stays. A nearer one could be, and its listing serves only the
// question it was read for; so after a change the folder is read for each question for a few
// seconds at most.
constexpr int64_t kSettledSeconds = 5;

bool isSettled(const struct stat& st) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t latest = std::max<int64_t>(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    return latest + kSettledSeconds < now || latest > now + kSettledSeconds;
}

// The listings kept, the most recently used first.
struct Listings {
    static constexpr size_t kKept = 32;
    platform::Mutex mutex;
    std::list<std::pair<std::string, std::shared_ptr<const Listing>>> kept PZ_GUARDED_BY(mutex);
};

Listings& listings() {
    static auto* l = new Listings;
    return *l;
}

// The form two spellings of one name share on a store that ignores case: Unicode's case folding
// with compatible forms made one; a name that is no UTF-8 folds its ASCII letters only.
std::string foldedName(const std::string& name) {
    if (!Utf::isValidUtf8(name)) return Ascii::lowered(name);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status) || !fold) return Ascii::lowered(name);
    const icu::UnicodeString folded = fold->normalize(icu::UnicodeString::fromUTF8(name), status);
    if (U_FAILURE(status)) return Ascii::lowered(name);
    std::string out;
    folded.toUTF8String(out);
    return out;
}

std::shared_ptr<const Listing> readListing(const std::string& folder, const struct stat& stamp) {
    auto listing = std::make_shared<Listing>();
    listing->device = stamp.st_dev;
    listing->inode = stamp.st_ino;
    listing->modified = stamp.st_mtim;
    listing->changed = stamp.st_ctim;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        listing->folded[foldedName(name)].push_back(name);
        listing->names.insert(std::move(name));
    }
    if (ec) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", folder, ec.message());
        return nullptr;
    }
    return listing;
}

// The listing of `folder` (whose stamp is `stamp`, looked at just now): the one kept while the
// stamp is the same, else read now (and kept when its stamp has settled). `fresh` reads it anew.
std::shared_ptr<const Listing> listingOf(const std::string& folder, const struct stat& stamp, bool fresh) {
    auto& l = listings();
    if (!fresh) {
        platform::MutexLock lock(l.mutex);
        for (auto it = l.kept.begin(); it != l.kept.end(); ++it) {
            if (it->first != folder) continue;
            if (!sameStamp(*it->second, stamp)) {
                l.kept.erase(it);
                break;
            }
            l.kept.splice(l.kept.begin(), l.kept, it);
            return l.kept.front().second;
        }
    }
    auto listing = readListing(folder, stamp);
    if (!listing || !isSettled(stamp)) return listing;
    platform::MutexLock lock(l.mutex);
    std::erase_if(l.kept, [&](const auto& kept) { return kept.first == folder; });
    l.kept.emplace_front(folder, listing);
    if (l.kept.size() > Listings::kKept) l.kept.pop_back();
    return listing;
}

// The name `folder` lists for the item `name` found there (`found` its entry); none when none of
// its names is that item.
std::optional<std::string> nameInListing(const Listing& listing, const std::string& folder, const std::string& name,
                                         const struct stat& found) {
    if (listing.names.count(name) != 0) return name;
    std::vector<std::string> candidates;
    if (auto it = listing.folded.find(foldedName(name)); it != listing.folded.end()) candidates = it->second;
    if (candidates.size() == 1) return candidates.front();
    // Another spelling than a change of case (a short name), or several that differ in case alone:
    // the one that is the item found, where the store tells items apart by their numbers.
    if (candidates.empty()) candidates.assign(listing.names.begin(), listing.names.end());
    for (const auto& candidate : candidates) {
        const auto st = FileStatus::entry(folder + "/" + candidate);
        if (st && st->st_dev == found.st_dev && st->st_ino == found.st_ino) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> listedName(const std::string& folder, const struct stat& folderStamp,
                                      const std::string& name, const struct stat& found) {
    auto listing = listingOf(folder, folderStamp, false);
    if (listing)
        if (auto listed = nameInListing(*listing, folder, name, found)) return listed;
    // Not among what was kept: an item made since in the same tick of the folder's clock.
    listing = listingOf(folder, folderStamp, true);
    if (!listing) return std::nullopt;
    return nameInListing(*listing, folder, name, found);
}

bool isAtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

}  // namespace

bool ListedSpelling::Stores::mayFindOtherSpellings(dev_t device) const {
    return all_ || (devices_ && std::find(devices_->begin(), devices_->end(), device) != devices_->end());
}

namespace {
// Whether the mount table changed since the last look at `fd`. Each look that tells of a change
// takes it: the next tells only of a later one.
bool mountsChanged(int fd) {
    pollfd look{fd, POLLPRI, 0};
    return ::poll(&look, 1, 0) > 0 && (look.revents & (POLLPRI | POLLERR)) != 0;
}
}  // namespace

ListedSpelling::Stores ListedSpelling::stores() {
    auto& table = mountTable();
    ThreadLook& mine = tLook;
    bool changed = false;
    if (mine.opened) {
        const auto current = table.current.load(std::memory_order_acquire);
        // A descriptor that could not be opened tells of no change: what was read stands.
        if (current && (!mine.changes.valid() || !mountsChanged(mine.changes.get()))) return *current;
        changed = true;  // this look took the change: the table is read again below
    } else {
        mine.opened = true;
        mine.changes = FileDescriptor::open("/proc/self/mountinfo", O_RDONLY);
    }
    platform::MutexLock lock(table.mutex);
    if (!table.loaded) {
        table.loaded = true;
        changed = true;
        // Opened before the table is read: a change after the reading is told by its next look.
        table.changes = FileDescriptor::open("/proc/self/mountinfo", O_RDONLY);
    }
    // The shared descriptor is looked at only here, before each reading: it tells of a change since
    // the table was last read, which a thread's descriptor opened after that change cannot.
    if (table.changes.valid() && mountsChanged(table.changes.get())) changed = true;
    if (changed || !table.current.load(std::memory_order_acquire)) {
        auto devices = devicesThatMayFindOtherSpellings();
        if (!devices) PZ_LOG_WARN(kLogClass, __func__, "the mount table cannot be read: every store is asked");
        auto read = std::make_shared<Stores>();
        read->all_ = !devices;
        read->devices_ = std::make_shared<const std::vector<dev_t>>(devices.value_or(std::vector<dev_t>{}));
        table.current.store(std::move(read), std::memory_order_release);
    }
    return *table.current.load(std::memory_order_acquire);
}

std::optional<std::string> ListedSpelling::of(const std::string& path, const std::string& root) {
    if (root.empty() || path.size() <= root.size() + 1 || !isAtOrBelow(path, root)) return path;
    const Stores mounted = stores();
    if (!mounted.any()) return path;
    // The folder each name is looked up in, and its entry: the root first, as the path reaches it.
    auto folderStamp = FileStatus::target(root);
    if (!folderStamp) return path;
    std::string spelled = root;
    size_t pos = root.size();
    while (pos < path.size()) {
        size_t start = pos;
        while (start < path.size() && path[start] == '/') ++start;
        if (start >= path.size()) break;
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(start, end - start);
        const auto found = FileStatus::entry(spelled + "/" + name);
        // Nothing there: what is not there has no spelling but the one asked for.
        if (!found) return spelled + path.substr(pos);
        if (name != "." && name != ".." && mounted.mayFindOtherSpellings(folderStamp->st_dev)) {
            auto listed = listedName(spelled, *folderStamp, name, *found);
            if (!listed) return std::nullopt;
            name = std::move(*listed);
        }
        spelled += "/" + name;
        // Beyond a link lies the place it leads to, which whoever follows it asks about.
        if (S_ISLNK(found->st_mode)) return spelled + path.substr(end);
        folderStamp = found;
        pos = end;
    }
    return spelled;
}

}  // namespace platform
