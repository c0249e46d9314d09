#include "Common/Utils/items/AccessGate.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/ListedSpelling.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace {
constexpr const char* kLogClass = "AccessGate";

// The folders of copies taken out of guarded files, each with what it holds copies of.
struct Copies {
    platform::Mutex mutex;
    std::map<std::string, std::string> sources PZ_GUARDED_BY(mutex);
    // How many there are: a listing of thousands of items asks about each, mostly with none.
    std::atomic<size_t> count{0};
};

Copies& copies() {
    static auto* c = new Copies;
    return *c;
}

bool isAtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// What `path` is a copy of, when it lies in a folder of copies; "" otherwise.
std::string sourceOfCopy(const std::string& path) {
    auto& c = copies();
    if (c.count.load() == 0) return {};
    platform::MutexLock lock(c.mutex);
    for (const auto& [folder, source] : c.sources)
        if (isAtOrBelow(path, folder)) return source;
    return {};
}

// `path` below Documents as the password table names it ("/a/b"), or "" for Documents itself and
// for anything outside it.
std::string documentsRelative(const std::string& path) {
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty() || path.size() <= docs.size() + 1 || !isAtOrBelow(path, docs)) return {};
    std::string relative = path.substr(docs.size());
    while (relative.size() > 1 && relative.back() == '/') relative.pop_back();
    return relative;
}

// An archive lying directly in Documents: one of the local documents.
bool isLocalDocument(const std::string& relative, const std::string& path) {
    if (relative.size() < 2 || relative.find('/', 1) != std::string::npos) return false;
    if (!ArchiveTypesOnOffer::isArchive(relative.substr(1))) return false;
    const auto st = platform::FileStatus::entry(path);
    return !st || !S_ISDIR(st->st_mode);
}

// The lock of a copy a move or copy left behind (StagingItems' leftovers): no item is named so,
// so no password opens it and no asker has it.
const AccessGate::Lock kLeftoverLock = "left by a move or copy that never ended";

// The lock of an item found under a name its folder does not list, where no name it lists is that
// item: nobody can say which item it is, so no password opens it and no asker has it.
const AccessGate::Lock kUnlistedLock = "found under a name its folder does not list";

// Where the item at `path` (absolute, below Documents) really lies: every link on the way to it
// below Documents followed, written below Documents as the program names it, and every name as its
// folder lists it. `path` itself when no link is on the way and every name is listed as written
// (one status read per folder below Documents, and on a store that finds names only as written
// nothing more: the common case costs no more), when a link cannot be followed (a loop), and for
// anything outside Documents; none when an item is found under a name that no listed name can be
// matched to. Another program on the device may put a link there; what it leads to is what a
// reader of it reads. A store that ignores case (a FAT disk) finds ".A" by "/.a" too: what is read
// through that spelling is what ".A" holds, whose locks are named by the listed name.
std::optional<std::string> realPlace(const std::string& path) {
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty() || path.size() <= docs.size() + 1 || !isAtOrBelow(path, docs)) return path;
    // Where no store mounted may find another spelling, the names need no asking at all.
    const auto stores = platform::ListedSpelling::stores();
    std::optional<dev_t> holder;  // the store of the folder the next name is looked up in
    if (stores.any())
        if (const auto st = platform::FileStatus::target(docs)) holder = st->st_dev;
    bool linked = false;
    bool spelled = false;  // a name on the way was looked up where another spelling may find it
    for (size_t end = docs.size() + 1; !linked; ++end) {
        end = path.find('/', end);
        const std::string prefix = path.substr(0, end);
        const auto st = platform::FileStatus::entry(prefix);
        if (!st) break;  // nothing below a missing folder can be a link either
        spelled = spelled || (holder && stores.mayFindOtherSpellings(*holder));
        holder = st->st_dev;
        linked = S_ISLNK(st->st_mode);
        if (end == std::string::npos) break;
    }
    std::string place = path;
    std::error_code ec;
    if (const std::string real = linked ? std::filesystem::weakly_canonical(path, ec).string() : std::string();
        !ec && !real.empty()) {
        // Documents itself may be named through links of the device's own (a home in a linked folder).
        const std::string realDocs = std::filesystem::weakly_canonical(docs, ec).string();
        if (ec || realDocs.empty()) place = real;
        else if (real == realDocs) place = docs;
        else if (isAtOrBelow(real, realDocs)) place = docs + real.substr(realDocs.size());
        else place = real;
        // Where it leads may lie on another store: its names are asked there.
        spelled = stores.any();
    }
    if (!spelled) return place;
    return platform::ListedSpelling::of(place, docs);
}

// The locks on the way to `path` as it is named, its own among them, outermost first.
std::vector<AccessGate::Lock> locksOfNamed(const std::string& path) {
    std::vector<AccessGate::Lock> locks;
    const std::string relative = documentsRelative(path);
    if (relative.empty()) return locks;
    if (isLocalDocument(relative, path) && AccessGate::areLocalDocumentsLocked())
        locks.push_back(AccessGate::localDocumentsLock());
    for (size_t end = relative.find('/', 1);; end = relative.find('/', end + 1)) {
        const std::string prefix = relative.substr(0, end);
        if (FileManagerUtil::isPasswordItem(prefix)) locks.push_back(prefix);
        if (end == std::string::npos) break;
    }
    return locks;
}

void addLock(std::vector<AccessGate::Lock>& locks, AccessGate::Lock lock) {
    if (std::find(locks.begin(), locks.end(), lock) == locks.end()) locks.push_back(std::move(lock));
}

// The locks of `path`, its copies and links followed at most `depth` deep (a copy of a copy).
std::vector<AccessGate::Lock> locksOf(const std::string& path, int depth) {
    if (depth > 0) {
        if (const std::string source = sourceOfCopy(path); !source.empty()) return locksOf(source, depth - 1);
        // A copy a move or copy is making on its way holds what its source holds, under a name no
        // lock is stored for: the locks of the source and of the place it goes to guard it.
        if (StagingItems::Way way; StagingItems::wayOf(path, &way)) {
            if (way.leftover) return {kLeftoverLock};
            std::vector<AccessGate::Lock> locks = locksOf(way.source, depth - 1);
            for (auto& lock : locksOf(way.target, depth - 1)) addLock(locks, std::move(lock));
            return locks;
        }
        // A link is guarded by what guards the place it leads to, and by the locks on the way to
        // its own name too (a person passed those to reach it): the last one, when the place is
        // locked on its own, is the link's own lock.
        const auto real = realPlace(path);
        if (!real) return {kUnlistedLock};
        if (*real != path) {
            std::vector<AccessGate::Lock> locks = locksOfNamed(path);
            for (auto& lock : locksOf(*real, depth - 1)) {
                locks.erase(std::remove(locks.begin(), locks.end(), lock), locks.end());
                locks.push_back(std::move(lock));
            }
            return locks;
        }
    }
    return locksOfNamed(path);
}

constexpr int kDeepestCopy = 4;

// The locks that are the item's own at `path`: its password where it is named, and, for a link or
// a name its folder lists otherwise, that of the place it leads to, as listed there.
std::vector<AccessGate::Lock> ownLocksOf(const std::string& path) {
    std::vector<AccessGate::Lock> own;
    if (!sourceOfCopy(path).empty()) return own;
    const std::string named = documentsRelative(path);
    if (!named.empty()) own.push_back(named);
    const auto real = realPlace(path);
    if (!real) own.push_back(kUnlistedLock);
    else if (*real != path)
        if (const std::string there = documentsRelative(*real); !there.empty()) addLock(own, there);
    return own;
}

// The archives lying directly in Documents: what the local documents' entry stands for.
std::vector<std::string> localDocuments() {
    std::vector<std::string> archives;
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty()) return archives;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(docs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (isLocalDocument(documentsRelative(path), path)) archives.push_back(path);
    }
    return archives;
}

}  // namespace

// ---- Opened ----

AccessGate::Opened AccessGate::Opened::wayTo(const std::string& folder) {
    Opened opened;
    opened.locks_ = locksOn(folder);
    return opened;
}

AccessGate::Opened AccessGate::Opened::with(const Lock& lock) const {
    Opened opened = *this;
    opened.locks_.push_back(lock);
    return opened;
}

bool AccessGate::Opened::has(const Lock& lock) const {
    if (lock == kLeftoverLock || lock == kUnlistedLock) return false;  // not even by a screen shown inside one
    return std::find(locks_.begin(), locks_.end(), lock) != locks_.end() || (has_ && has_(lock));
}

// ---- The locks ----

AccessGate::Lock AccessGate::localDocumentsLock() { return std::string("/") + FileManagerUtil::kLocalDocumentName; }

bool AccessGate::areLocalDocumentsLocked() { return FileManagerUtil::isPasswordItem(localDocumentsLock()); }

std::vector<AccessGate::Lock> AccessGate::locksOn(const std::string& path) { return locksOf(path, kDeepestCopy); }

bool AccessGate::mayReach(const std::string& path, const Opened& opened) {
    for (const Lock& lock : locksOn(path))
        if (!opened.has(lock)) return false;
    return true;
}

bool AccessGate::mayList(const std::string& path, const Opened& opened) {
    // A copy on its way is no item of its folder yet, whoever asks.
    if (StagingItems::isOnItsWay(path)) return false;
    std::optional<std::vector<Lock>> own;  // asked only of an item some lock keeps: most have none
    for (const Lock& lock : locksOn(path)) {
        if (opened.has(lock)) continue;
        if (!own) own = ownLocksOf(path);
        if (std::find(own->begin(), own->end(), lock) == own->end()) return false;
    }
    return true;
}

bool AccessGate::hasOwnLock(const std::string& path) {
    if (!sourceOfCopy(path).empty()) return false;
    // A copy on its way has no password of its own that could open it: whoever asks for it by its
    // name is refused it, as a locked item without its password is, whenever a lock guards it.
    if (StagingItems::isOnItsWay(path)) return !locksOn(path).empty();
    for (const Lock& lock : ownLocksOf(path))
        if (lock == kUnlistedLock || FileManagerUtil::isPasswordItem(lock)) return true;
    return false;
}

bool AccessGate::hasOwnLockAtItsPlace(const std::string& path) {
    if (!sourceOfCopy(path).empty()) return false;
    if (StagingItems::isOnItsWay(path)) return !locksOn(path).empty();
    // On a store that finds an item by any spelling, the name a listing was asked by need not be the
    // one its lock was recorded under: the item's own lock is then asked of the name its folder lists.
    if (platform::ListedSpelling::stores().any()) return hasOwnLock(path);
    // Its real place is the place named: its own lock is the one of its name.
    const std::string named = documentsRelative(path);
    return !named.empty() && FileManagerUtil::isPasswordItem(named);
}

bool AccessGate::opensOwnLock(const std::string& path, const std::string& given) {
    if (!hasOwnLock(path) || StagingItems::isOnItsWay(path)) return false;
    // A link whose name is locked too opens with a password that opens both.
    for (const Lock& lock : ownLocksOf(path)) {
        if (lock == kUnlistedLock) return false;
        if (FileManagerUtil::isPasswordItem(lock) && !FileManagerUtil::isSamePasswordItem(lock, given)) return false;
    }
    return true;
}

std::vector<AccessGate::Lock> AccessGate::locksToGive(const std::string& path, const Opened& opened) {
    std::vector<Lock> locks;
    for (Lock& lock : locksOn(path))
        if (!opened.has(lock)) addLock(locks, std::move(lock));
    const std::string real = realPlace(path).value_or(path);
    for (const std::string& item : {path, real}) {
        for (const auto& locked : FileManagerUtil::getAllPasswordFileList(item)) {
            // Below a link, a locked item is reached through the link only where it really lies.
            if (!isAtOrBelow(locked, item)) continue;
            if (Lock lock = documentsRelative(locked); !lock.empty() && !opened.has(lock))
                addLock(locks, std::move(lock));
        }
        if (real == path) break;
    }
    return locks;
}

std::vector<std::string> AccessGate::lockedItemsWithin(const std::string& path) {
    const auto listed = platform::ListedSpelling::of(path, FileUtil::documentDirectory());
    if (!listed) return {path};
    return FileManagerUtil::getAllPasswordFileList(*listed);
}

std::string AccessGate::lockedFolderHolding(const std::string& path) {
    if (const std::string source = sourceOfCopy(path); !source.empty()) return lockedFolderHolding(source);
    if (StagingItems::Way way; StagingItems::wayOf(path, &way)) {
        const std::string there = lockedFolderHolding(way.target);
        return there.empty() ? lockedFolderHolding(way.source) : there;
    }
    // Through a link, the folder that holds what it leads to.
    if (const std::string real = realPlace(path).value_or(path); real != path) {
        const std::string there = lockedFolderHolding(real);
        if (!there.empty()) return there;
    }
    const std::string relative = documentsRelative(path);
    const size_t last = relative.rfind('/');
    if (relative.empty() || last == 0 || last == std::string::npos) return {};
    const auto locked = FileManagerUtil::isExistsPasswordInPathComponents(relative.substr(0, last));
    return locked ? FileUtil::documentDirectory() + *locked : std::string();
}

// ---- Copies ----

void AccessGate::guardCopies(const std::string& folder, const std::string& source) {
    if (folder.empty() || source.empty()) return;
    auto& c = copies();
    platform::MutexLock lock(c.mutex);
    c.sources[folder] = source;
    c.count = c.sources.size();
}

void AccessGate::forgetCopies(const std::string& folder) {
    auto& c = copies();
    platform::MutexLock lock(c.mutex);
    c.sources.erase(folder);
    c.count = c.sources.size();
}

bool AccessGate::carryLocks(const std::vector<std::string>& sources, const std::string& made, platform::Error* error) {
    // What guards the place of `made`: its folder's locks, and the local documents' for an archive
    // made in the root; never a password left behind under its name by an item gone meanwhile.
    std::vector<Lock> there = locksOf(made, kDeepestCopy);
    if (const std::string own = documentsRelative(made); !own.empty())
        there.erase(std::remove(there.begin(), there.end(), own), there.end());
    std::vector<Lock> needed;
    for (const auto& source : sources)
        for (const Lock& lock : locksOn(source))
            if (std::find(there.begin(), there.end(), lock) == there.end() &&
                std::find(needed.begin(), needed.end(), lock) == needed.end())
                needed.push_back(lock);
    if (needed.empty()) return true;
    // An item nobody can name goes into nothing made.
    if (std::find(needed.begin(), needed.end(), kUnlistedLock) != needed.end())
        return platform::setError(error, platform::Error::withDescription(kErrorDomain, kLocksNotCarried,
                                                                          "what it is made of cannot be reached"));
    const std::string documents = FileUtil::documentDirectory();
    // The file made can hold one password: every lock it takes must have that one.
    const auto password = FileManagerUtil::getFilePassword(documents + needed.front());
    for (size_t i = 1; i < needed.size(); ++i)
        if (FileManagerUtil::getFilePassword(documents + needed[i]) != password) {
            PZ_LOG_WARN(kLogClass, __func__, "{}: its sources are locked with different passwords", made);
            return platform::setError(
                error, platform::Error::withDescription(kErrorDomain, kLocksNotCarried,
                                                        "what it is made of is locked with different passwords"));
        }
    if (!password) return true;  // the lock went meanwhile
    platform::Error why;
    if (FileManagerUtil::saveFilePassword(made, password, &why)) return true;
    PZ_LOG_WARN(kLogClass, __func__, "{}: {}", made, why.localizedDescription());
    return platform::setError(
        error, platform::Error::withDescription(kErrorDomain, kLocksNotCarried, why.localizedDescription()));
}

bool AccessGate::carryLocksOfAll(const std::vector<std::string>& sources, const std::string& made,
                                 platform::Error* error) {
    std::vector<std::string> all = sources;
    const std::string entry = FileUtil::documentDirectory() + localDocumentsLock();
    for (const auto& source : sources) {
        if (source == entry) {
            // The local documents' entry holds the archives of the root, each with its own locks.
            for (const auto& archive : localDocuments())
                if (archive != made) all.push_back(archive);
            continue;
        }
        // What a link holds is what the place it leads to holds.
        const std::string real = realPlace(source).value_or(source);
        for (const std::string& item : {source, real}) {
            for (const auto& locked : FileManagerUtil::getAllPasswordFileList(item))
                if (locked != item && isAtOrBelow(locked, item)) all.push_back(locked);
            if (real == source) break;
        }
    }
    return carryLocks(all, made, error);
}
