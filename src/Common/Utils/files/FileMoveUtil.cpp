#include "Common/Utils/files/FileMoveUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StagingRecord.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "FileMoveUtil";

bool fail(platform::Error* error, int code, const std::string& path) {
    return platform::setError(error, platform::Error::posix(code, path));
}

bool cancelled() {
    auto t = platform::Thread::current();
    return t && t->isCancelled();
}

// rename without replacing: 0 or an errno value.
int renameNoReplace(const std::string& from, const std::string& to) {
    platform::Error error;
    return platform::FileAside::renameNoReplace(from, to, &error) ? 0 : static_cast<int>(error.code);
}

// The errno a copy that failed with `copyError` is reported with: a cancel of the calling thread
// first, then the copy's own (ENOSPC for a full disk), else EIO.
int copyFailure(const platform::Error& copyError) {
    if (cancelled()) return ECANCELED;
    return copyError.code != 0 ? static_cast<int>(copyError.code) : EIO;
}

bool sameFileBytes(const std::string& a, const std::string& b) {
    auto da = platform::FileDescriptor::openFile(a, O_NOFOLLOW);
    auto db = platform::FileDescriptor::openFile(b, O_NOFOLLOW);
    if (!da || !db) return false;
    const int fa = da.get(), fb = db.get();
    std::vector<char> ba(1 << 16), bb(1 << 16);
    bool same = true;
    while (same) {
        ssize_t na = ::read(fa, ba.data(), ba.size());
        ssize_t nb = na > 0 ? ::read(fb, bb.data(), static_cast<size_t>(na)) : ::read(fb, bb.data(), 1);
        if (na < 0 || nb < 0 || na != nb) same = false;
        else if (na == 0) break;
        else same = std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
    }
    return same;
}

// The names in `dir` as a copy of it holds them: without the copies on their way or left there,
// which no copy takes along.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (auto* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (StagingItems::isStagingItem(dir + "/" + e->d_name)) continue;
        out.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// The names of the copies on their way (the program's own, whatever the item's name, so that
// every name the file system holds can move and be copied) and the form older moves gave theirs
// beside their targets (".<name>.moving-<uuid>"), which the clean-up still knows by its record.
constexpr const char* kMovingPrefix = ".moving-";
constexpr const char* kCopyPrefix = ".copy-";

// Whether `a` and `b` (folders) lie on one mount, where a rename from one to the other can work:
// the mounts themselves where the system names them, else the devices.
bool onOneMount(const std::string& a, const std::string& b) {
    struct statx sa {
    }, sb{};
    if (::statx(AT_FDCWD, a.c_str(), 0, STATX_MNT_ID, &sa) != 0 ||
        ::statx(AT_FDCWD, b.c_str(), 0, STATX_MNT_ID, &sb) != 0)
        return false;
    if ((sa.stx_mask & STATX_MNT_ID) && (sb.stx_mask & STATX_MNT_ID)) return sa.stx_mnt_id == sb.stx_mnt_id;
    return sa.stx_dev_major == sb.stx_dev_major && sa.stx_dev_minor == sb.stx_dev_minor;
}

// Where a copy on its way to `target` is made, and whether it lies among the user's files.
struct StagingPlace {
    std::string path;
    bool besideTarget;
};

// The application's temporary folder when the copy can be renamed from there to its target: no
// listing or request of the program reaches it, and it is emptied at every launch. Otherwise the
// target's own folder, where it is recorded for the clean-up, left out of the listings and guarded
// by the locks of what it is a copy of (StagingItems). Its name is short and the program's own.
StagingPlace stagingPlaceFor(const std::string& target, const char* prefix) {
    const std::string folder = FileUtil::getFileDirectory(target);
    const std::string name = prefix + StringUtil::stringWithUUID();
    const std::string tmp = FileUtil::tempDirectory();
    if (!tmp.empty() && FileUtil::createFolder(tmp) && onOneMount(tmp, folder)) return {tmp + "/" + name, false};
    return {folder + "/" + name, true};
}

// Whether `text` is a UUID as stringWithUUID writes it (either case).
bool isUUIDText(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Whether `name` is that of a staging item: ".moving-<uuid>", ".copy-<uuid>", or an older move's
// ".<name>.moving-<uuid>".
bool isStagingName(std::string_view name) {
    if (name.starts_with(kCopyPrefix)) return isUUIDText(name.substr(std::strlen(kCopyPrefix)));
    const size_t mark = name.rfind(kMovingPrefix);
    return name.size() > 1 && name.front() == '.' && mark != std::string_view::npos && (mark == 0 || mark > 1) &&
           isUUIDText(name.substr(mark + std::strlen(kMovingPrefix)));
}

// A test's look at a copy on its way, complete, just before it takes its place.
std::atomic<void (*)(const std::string&, const std::string&)> beforeClaimForTesting{nullptr};

void beforeClaim(const std::string& staging, const std::string& target) {
    if (const auto look = beforeClaimForTesting.load(std::memory_order_acquire)) look(staging, target);
}

// A test's removal of a staging item in place of the real one (setStagingRemovalForTesting).
std::atomic<bool (*)(const std::string&)> stagingRemovalForTesting{nullptr};

// A staging item held by its writer from before it exists until the writer is done with it:
// recorded as the program's own when it lies among the user's files (the record held for as long
// as this lives), known as a copy of `source` on its way to `target` (left out of the listings and
// guarded by the locks of both), and locked (flock) against the clean-up of a process that still
// knows staging items by their names alone.
class StagingHold {
public:
    StagingHold(const StagingPlace& place, const std::string& source, const std::string& target)
        : onItsWay_(place.path, source, target), path_(place.path) {
        if (place.besideTarget) record_.emplace(place.path);
    }
    StagingHold(const StagingHold&) = delete;
    StagingHold& operator=(const StagingHold&) = delete;

    // Whether the copy may be made: one beside its target only once its record is written (a copy
    // left there unrecorded would be a user's item to every listing and every reader, whatever
    // guards its source). False, with why (FileMoveUtil::kNotRecordedDomain), when it was not.
    bool mayBeMade(platform::Error* error) const {
        if (!record_ || record_->isRecorded() || !record_->error().code) return true;
        const platform::Error& why = record_->error();
        PZ_LOG_WARN(kLogClass, __func__, "{} not made: its record cannot be written ({})", path_,
                    why.localizedDescription());
        return platform::setError(error, platform::Error::withDescription(FileMoveUtil::kNotRecordedDomain, why.code,
                                                                          "the record of the copy cannot be written: " +
                                                                              why.localizedDescription()));
    }

    // Locks the item just made; false when it cannot be opened or locked.
    bool lock(int flags) {
        // Non-blocking: a pipe put in its place meanwhile never holds the lock's open.
        fd_ = platform::FileDescriptor::open(path_, flags | O_NOFOLLOW | O_NONBLOCK);
        return fd_ && ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
    }

    // Removes the item after a failure. One that cannot be removed keeps its record, no longer
    // held once this ends, so that the next launch's clean-up takes it, and stays a leftover,
    // listed to nobody and reached by nobody, until then. The caller's failure is what the user
    // hears; this one is logged.
    void removeItem() {
        const auto removal = stagingRemovalForTesting.load(std::memory_order_acquire);
        if (removal ? removal(path_) : FileUtil::deleteFile(path_)) return;
        if (!platform::FileStatus::exists(path_)) return;
        StagingItems::holdLeftover(path_);
        if (record_) record_->leaveForCleanUp();
    }

private:
    StagingItems::Registration onItsWay_;
    std::optional<platform::StagingRecord> record_;
    std::string path_;
    platform::FileDescriptor fd_;
};

// What the program keeps as its own at or below an item it renames goes along with it: the records
// of the copies left there (StagingRecord::Carried) and their holds for this run (StagingItems), so
// that wherever the item goes they stay recorded, listed to nobody and reached by nobody. Both stand
// at the new places too from before the rename until after it; a rename that did not happen takes
// back the new ones. A folder below which a copy is being written right now cannot go (isCarried()
// false): its writer knows the copy by its path.
class LeftoversCarried {
public:
    LeftoversCarried(const std::string& from, const std::string& to) : records_(from, to) {
        if (!records_.isCarried()) return;
        for (const auto& old : StagingItems::leftoversAt(from)) {
            const std::string moved = to + old.substr(from.size());
            held_.push_back({old, moved, StagingItems::holdLeftover(moved)});
        }
    }
    ~LeftoversCarried() {
        if (stood_) return;
        for (const auto& hold : held_)
            if (hold.madeHere) StagingItems::releaseLeftover(hold.moved);
    }
    LeftoversCarried(const LeftoversCarried&) = delete;
    LeftoversCarried& operator=(const LeftoversCarried&) = delete;

    bool isCarried() const { return records_.isCarried(); }
    const platform::Error& error() const { return records_.error(); }

    void stood() {
        stood_ = true;
        records_.stood();
        for (const auto& hold : held_) StagingItems::releaseLeftover(hold.old);
    }

private:
    struct Hold {
        std::string old, moved;
        bool madeHere;  // not held at the new place before
    };
    platform::StagingRecord::Carried records_;
    std::vector<Hold> held_;
    bool stood_ = false;
};

// Copies one item (a top-level link as the link) to `to`, which must not exist. A file or a folder
// is made first and locked by `hold` before anything is copied into it.
// False with the reason in `error` (an errno error: ENOSPC for a full disk).
bool copyRaw(const std::string& from, const std::string& to, IActionProgress* delegate, StagingHold& hold,
             platform::Error* error) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return fail(error, errno, from);
    if (S_ISLNK(st.st_mode)) {
        std::string target;
        if (!FileUtil::isSybolicLinkPath(from, &target)) return fail(error, EINVAL, from);
        return FileUtil::createAliasPath(to, target, error);
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.c_str(), 0755) != 0) return fail(error, errno, to);
        if (!hold.lock(O_RDONLY | O_DIRECTORY)) return fail(error, EIO, to);
        return FileUtil::copyItem(from, to, delegate, error);
    }
    if (S_ISREG(st.st_mode)) {
        auto made = platform::FileDescriptor::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (!made) return fail(error, errno, to);
        if (!hold.lock(O_RDONLY)) return fail(error, EIO, to);
        // Written into the file made and locked (appended to its nothing), not one put in its place.
        return FileUtil::copyFile(from, to, false, true, delegate, error);
    }
    return fail(error, EINVAL, from);  // devices, sockets and pipes have no place in the tree
}

// Whether this process's descriptors have names in /proc, through which a file made without a
// name is given one.
bool canNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

enum class UnnamedCopy { Copied, Failed, NotHere };

// Copies the regular file `from` into a file without a name in the folder of `to` (O_TMPFILE) and
// names it `to` only once it is complete, with link(2), which never replaces anything. A partial
// copy is never seen, and a copy killed half-way leaves nothing behind (no staging item to clean
// up), at the cost of a few calls per file: pastes of many small files go at the pace of cp.
// NotHere when the file system makes no such files (or the source is not a regular file): the
// staging copy does the work and says what is wrong. Failed sets `*err`.
UnnamedCopy copyUnnamed(const std::string& from, const std::string& to, IActionProgress* delegate, int* err) {
    if (!canNameUnnamedFiles()) return UnnamedCopy::NotHere;
    // A pipe put in the file's place meanwhile never holds the open, and is left to the staging copy.
    auto in = platform::FileDescriptor::openFile(from, O_NOFOLLOW);
    struct stat st;
    if (!in || ::fstat(in.get(), &st) != 0) return UnnamedCopy::NotHere;
    auto out = platform::FileDescriptor::open(FileUtil::getFileDirectory(to), O_TMPFILE | O_WRONLY, 0644);
    if (!out) return UnnamedCopy::NotHere;
    if (platform::Error e;
        !FileUtil::copyOpenFile(in.get(), out.get(), static_cast<uint64_t>(st.st_size), delegate, from, to, &e)) {
        *err = copyFailure(e);
        return UnnamedCopy::Failed;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(out.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        *err = errno;
        return UnnamedCopy::Failed;
    }
    return UnnamedCopy::Copied;
}

// Removes the recorded staging item `path`, whose writer was killed, unless something still
// holds it; whether it went. Only a name of a staging item is taken: a record never makes any
// other item a leftover.
bool removeRecordedStaging(const std::filesystem::path& item) {
    const std::string path = item.string();
    if (!isStagingName(FileUtil::getFileName(path))) return false;
    auto fd = platform::FileDescriptor::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    // A link left by a move of a link holds nothing and no writer can lock it.
    const auto status = fd ? std::nullopt : platform::FileStatus::entry(path);
    if (!fd && !(status && S_ISLNK(status->st_mode))) return false;
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    // Held while it goes: its name is never made again.
    const auto removal = stagingRemovalForTesting.load(std::memory_order_acquire);
    return removal ? removal(path) : FileUtil::deleteFile(path);
}
}  // namespace

bool FileMoveUtil::isSameTree(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return false;
    if (S_ISLNK(sa.st_mode)) {
        std::string ta, tb;
        return FileUtil::isSybolicLinkPath(a, &ta) && FileUtil::isSybolicLinkPath(b, &tb) && ta == tb;
    }
    if (S_ISREG(sa.st_mode)) return sa.st_size == sb.st_size && sameFileBytes(a, b);
    if (!S_ISDIR(sa.st_mode)) return false;
    auto na = namesIn(a), nb = namesIn(b);
    if (na != nb) return false;
    for (const auto& n : na)
        if (!isSameTree(a + "/" + n, b + "/" + n)) return false;
    return true;
}

bool FileMoveUtil::moveItem(const std::string& path, const std::string& desPath, platform::Error* error) {
    bool copyStands = false;
    return moveItem(path, desPath, &copyStands, error);
}

bool FileMoveUtil::moveItem(const std::string& path, const std::string& desPath, bool* copyStands,
                            platform::Error* error) {
    bool stands = false;
    if (!copyStands) copyStands = &stands;
    *copyStands = false;
    if (path.empty() || desPath.empty()) return fail(error, EINVAL, desPath);
    if (!platform::FileStatus::exists(path)) return fail(error, ENOENT, path);
    if (FileUtil::hasPrefix(desPath, path)) return fail(error, EINVAL, desPath);  // into itself
    if (platform::FileStatus::exists(desPath)) return fail(error, EEXIST, desPath);

    int err = 0;
    {
        LeftoversCarried leftovers(path, desPath);
        if (!leftovers.isCarried()) return platform::setError(error, leftovers.error());
        err = renameNoReplace(path, desPath);
        if (err == 0) {
            leftovers.stood();
            return true;
        }
    }
    if (err != EXDEV) {
        PZ_LOG_WARN(kLogClass, __func__, "{} -> {}: {}", path, desPath, std::strerror(err));
        return fail(error, err, err == EEXIST ? desPath : path);
    }

    // Another file system: copy on the target's side, verify, claim, then delete the source. The
    // copies left below the source are no part of its copy (no walk that copies takes them along):
    // they go with the source, and their records at the next launch.
    RunningFileJobs::Scope job;
    const StagingPlace staging = stagingPlaceFor(desPath, kMovingPrefix);
    StagingHold hold(staging, path, desPath);
    if (!hold.mayBeMade(error)) return false;
    platform::Error copyError;
    if (!copyRaw(path, staging.path, nullptr, hold, &copyError) || !isSameTree(path, staging.path)) {
        hold.removeItem();
        return fail(error, copyFailure(copyError), desPath);
    }
    beforeClaim(staging.path, desPath);
    err = renameNoReplace(staging.path, desPath);
    if (err != 0) {
        hold.removeItem();
        return fail(error, err, desPath);
    }
    if (platform::Error deleteError; !FileUtil::deleteFile(path, &deleteError)) {
        // The copy stands at the target and what could not be deleted stays: nothing is lost.
        PZ_LOG_WARN(kLogClass, __func__, "copied to {}, but {} could not be deleted", desPath, path);
        *copyStands = true;
        if (deleteError.domain != kErrorDomain || deleteError.code == 0) return fail(error, EIO, path);
        return platform::setError(error, std::move(deleteError));
    }
    return true;
}

std::string FileMoveUtil::moveItemToFreeName(const std::string& path, const std::string& folder,
                                             const std::string& name, platform::Error* error) {
    return moveItemToFreeName(path, folder, name, {}, error);
}

std::string FileMoveUtil::moveItemToFreeName(const std::string& path, const std::string& folder,
                                             const std::string& name, const BeforeMove& beforeMove,
                                             platform::Error* error) {
    if (!FileUtil::isSafeComponent(name)) {
        fail(error, EINVAL, name);
        return {};
    }
    // Each round picks the first free name now; losing it to a newcomer means the next round.
    for (int round = 0; round < 100; ++round) {
        // `name` is one name: a backslash in it is a character of it.
        std::string target =
            FileUtil::isDirectoryFileType(path)
                ? FileUtil::getCreateFolderName(folder, name)
                : FileUtil::getCreateFileName(folder, PathText::nameNoExtension(name), PathText::nameExtension(name));
        if (target.empty()) break;
        platform::Error e;
        if (beforeMove && !beforeMove(target, &e)) {
            if (error) *error = e;
            return {};
        }
        if (moveItem(path, target, &e)) return target;
        if (e.code != EEXIST) {  // a taken name means the next one; anything else is a failure
            if (error) *error = e;
            return {};
        }
    }
    fail(error, EEXIST, folder);
    return {};
}

bool FileMoveUtil::copyItem(const std::string& path, const std::string& desPath, IActionProgress* delegate,
                            platform::Error* error) {
    if (path.empty() || desPath.empty()) return fail(error, EINVAL, desPath);
    if (FileUtil::hasPrefix(desPath, path)) return fail(error, EINVAL, desPath);

    RunningFileJobs::Scope job;
    // A file goes the short way, which looks at nothing beforehand: its source is what it opens,
    // and what is at `desPath` makes its naming fail with EEXIST.
    int err = 0;
    switch (copyUnnamed(path, desPath, delegate, &err)) {
        case UnnamedCopy::Copied:
            return true;
        case UnnamedCopy::Failed:
            return fail(error, err, desPath);
        case UnnamedCopy::NotHere:
            break;
    }
    if (!platform::FileStatus::exists(path)) return fail(error, ENOENT, path);
    if (platform::FileStatus::exists(desPath)) return fail(error, EEXIST, desPath);
    // Made where it can be renamed to its target, so that another file system costs one copy.
    const StagingPlace staging = stagingPlaceFor(desPath, kCopyPrefix);
    StagingHold hold(staging, path, desPath);
    if (!hold.mayBeMade(error)) return false;
    platform::Error copyError;
    if (!copyRaw(path, staging.path, delegate, hold, &copyError)) {
        hold.removeItem();
        return fail(error, copyFailure(copyError), desPath);
    }
    beforeClaim(staging.path, desPath);
    if (const int claimed = renameNoReplace(staging.path, desPath); claimed != 0) {
        hold.removeItem();
        return fail(error, claimed, desPath);
    }
    return true;
}

void FileMoveUtil::setStagingRemovalForTesting(bool (*remove)(const std::string& path)) {
    stagingRemovalForTesting.store(remove, std::memory_order_release);
}

void FileMoveUtil::setBeforeClaimForTesting(void (*look)(const std::string& staging, const std::string& target)) {
    beforeClaimForTesting.store(look, std::memory_order_release);
}

size_t FileMoveUtil::removeStaleStaging() {
    // A copy that stays (the file system kept it, or is not there at this launch and may come back
    // with it) stays the program's own: no listing names it and nobody reaches it in this run.
    const auto holdStaying = [](const std::filesystem::path& item) {
        if (isStagingName(item.filename().string())) StagingItems::holdLeftover(item.string());
    };
    const size_t removed = platform::StagingRecord::removeLeftovers(removeRecordedStaging, holdStaying);
    if (removed) PZ_LOG(kLogClass, __func__, "removed {} leftovers of unfinished moves and copies", removed);
    return removed;
}
