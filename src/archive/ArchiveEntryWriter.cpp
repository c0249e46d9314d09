/*
 * Writes unpacked entries below one destination folder, walking each path component by component
 * from the descriptor that open() obtains. Call open() first; makeFolder(), createFile() and
 * makeLink() then take names already in the form cleanName() gives. A File takes the bytes of one
 * entry up to its declared size; commit() keeps it, while discard() or the destructor removes it.
 * Folder modes and dates wait in folders_ until finish(), which belongs after the last entry and
 * also runs in the destructor. The paths of items made are gathered in written_.
 */
#include "archive/ArchiveEntryWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "ArchiveEntryWriter";

// Drops empty components, so "/a//b/" gives "a" and "b". The loop ends because a missing slash
// counts as one at the end, which moves pos past the size.
std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > pos) out.emplace_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return out;
}

timespec toTimespec(platform::Date date) {
    double s = date.timeIntervalSince1970();
    // Rounding down keeps the nanoseconds non-negative for dates before 1970: -1.25 becomes -2
    // seconds and 750,000,000 nanoseconds.
    double whole = std::floor(s);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((s - whole) * 1e9);
    return ts;
}

// Resets the descriptor to -1, so closing it again does nothing and cannot hit a reused number.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// ---- Names and rules ----

std::optional<std::string> ArchiveEntryWriter::cleanName(std::string_view name, bool isFolder) {
    // Brings an archive's name into a relative form with single slashes, or refuses it:
    // "C:\docs\.\a.txt" becomes "docs/a.txt". A NUL is refused because the system calls would cut
    // the name there.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (!text.empty() && text.back() == '/') isFolder = true;
    std::string_view rest(text);
    // A drive prefix ("C:") as another system writes it.
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')))
        rest.remove_prefix(2);
    std::string out;
    size_t depth = 0;
    for (const std::string& c : splitComponents(rest)) {
        if (c == ".") continue;
        // Refused rather than resolved, since ".." could climb above the destination.
        if (c == "..") return std::nullopt;
        if (!out.empty()) out += '/';
        out += c;
        if (++depth > kMaxDepth) return std::nullopt;
    }
    if (out.empty() || out.size() > kMaxNameBytes) return std::nullopt;
    if (isFolder) out += '/';
    return out;
}

uint32_t ArchiveEntryWriter::filePermissions(uint32_t mode) {
    // Drops set-id bits and write access for others but keeps the owner able to read and write:
    // 0777 becomes 0755, 0444 becomes 0644.
    return mode == 0 ? 0644 : ((mode & 0755) | 0600);
}

uint32_t ArchiveEntryWriter::folderPermissions(uint32_t mode) {
    // The owner keeps full access so that finish() can walk through the folder again: 0555 becomes
    // 0755.
    return mode == 0 ? 0755 : ((mode & 0755) | 0700);
}

bool ArchiveEntryWriter::linkStaysInside(const std::string& cleanedName, const std::string& target) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos) return false;
    // The folders above the link are real folders made by this writer, so climbing is exact; once
    // the target descends, a ".." could climb out of a link to elsewhere, so it may only lead.
    std::vector<std::string> own = splitComponents(cleanedName);
    // For "a/b/link" the depth is 2, so "../../x" is accepted, while "../../../x" and "x/../y" are
    // refused.
    size_t depth = own.empty() ? 0 : own.size() - 1;
    bool descended = false;
    for (const std::string& c : splitComponents(target)) {
        if (c == ".") continue;
        if (c == "..") {
            if (descended || depth == 0) return false;
            --depth;
        } else {
            descended = true;
        }
    }
    return true;
}

// ---- The writer ----

ArchiveEntryWriter::ArchiveEntryWriter(std::string destination) : destination_(std::move(destination)) {
    while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
}

ArchiveEntryWriter::~ArchiveEntryWriter() {
    // Must run before the descriptors close, because finish() walks from destFd_.
    finish();
    closeFd(cachedParentFd_);
    closeFd(destFd_);
}

bool ArchiveEntryWriter::open() {
    if (destFd_ >= 0) return true;
    if (destination_.empty()) return false;
    // The result is not looked at here; the open below decides whether a usable folder exists.
    FileUtil::createFolder(destination_);
    destFd_ = ::open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (destFd_ < 0) PZ_LOG(kLogClass, "open", "{} errno={}", destination_, errno);
    return destFd_ >= 0;
}

bool ArchiveEntryWriter::hasFreeSpace(uint64_t bytes) const {
    // Room that cannot be measured counts as enough; the write itself then reports a full disk.
    if (destFd_ < 0) return true;
    struct statvfs vfs {};
    if (fstatvfs(destFd_, &vfs) != 0) return true;
    // The 128-bit product cannot overflow. With 1000 free blocks of 4096 bytes, 4,096,000 bytes
    // fit and 4,096,001 do not.
    unsigned __int128 room = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return room >= bytes;
}

std::string ArchiveEntryWriter::fullPath(const std::string& name) const {
    std::string n = name;
    while (!n.empty() && n.back() == '/') n.pop_back();
    return destination_ + "/" + n;
}

int ArchiveEntryWriter::openChildFolder(int dirFd, const std::string& component, bool create) {
    // O_NOFOLLOW makes a link in this place fail to open, so no entry is written through a link
    // made by an earlier one. The caller owns the returned descriptor.
    int fd = ::openat(dirFd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is tolerated because something else may have made the name meanwhile; the second
        // open then checks that it is a real folder.
        if (::mkdirat(dirFd, component.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        fd = ::openat(dirFd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd;
}

// Returns a borrowed descriptor, either destFd_ or the cached one, which the caller must not
// close. It stays valid until an entry in another folder is asked for. For "docs/2020/a.txt" the
// leaf is "a.txt" and the cache key "docs/2020/".
int ArchiveEntryWriter::parentFolder(const std::string& name, std::string* leaf) {
    std::vector<std::string> parts = splitComponents(name);
    if (parts.empty()) return -1;
    *leaf = parts.back();
    parts.pop_back();
    std::string parentKey;
    for (auto& p : parts) parentKey += p + "/";
    if (parts.empty()) return destFd_;
    if (cachedParentFd_ >= 0 && parentKey == cachedParent_) return cachedParentFd_;
    // The old cache goes before the walk, so a failure halfway leaves it empty rather than
    // mismatched.
    closeFd(cachedParentFd_);
    cachedParent_.clear();
    int cur = destFd_;
    int owned = -1;
    for (auto& p : parts) {
        int next = openChildFolder(cur, p, true);
        // The child is already open, so its parent can go. owned starts at -1, which keeps destFd_
        // out of this.
        closeFd(owned);
        if (next < 0) return -1;
        cur = owned = next;
    }
    cachedParentFd_ = owned;
    cachedParent_ = parentKey;
    return cachedParentFd_;
}

bool ArchiveEntryWriter::clearName(int dirFd, const std::string& leaf) {
    struct stat st {};
    // Looks at a link itself, not at its target. A name that does not exist counts as cleared.
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // A folder is never removed to make way for a file or link.
    if (S_ISDIR(st.st_mode)) return false;
    return ::unlinkat(dirFd, leaf.c_str(), 0) == 0;
}

ArchiveEntryWriter::Status ArchiveEntryWriter::makeFolder(const std::string& name, uint32_t mode,
                                                          std::optional<platform::Date> date) {
    if (destFd_ < 0) return Status::CreateFailed;
    auto clean = cleanName(name, true);
    // The name must already be clean; only the closing slash may be missing.
    if (!clean || *clean != name + (name.empty() || name.back() == '/' ? "" : "/")) return Status::BadName;
    int cur = destFd_;
    int owned = -1;
    for (auto& p : splitComponents(*clean)) {
        int next = openChildFolder(cur, p, true);
        closeFd(owned);
        if (next < 0) {
            PZ_LOG(kLogClass, "makeFolder", "{} errno={}", name, errno);
            return Status::CreateFailed;
        }
        cur = owned = next;
    }
    closeFd(owned);
    // Mode and date are only noted here: later entries inside the folder would change its date
    // again.
    folders_.push_back({*clean, folderPermissions(mode), date});
    written_.push_back(fullPath(*clean));
    return Status::Ok;
}

std::unique_ptr<ArchiveEntryWriter::File> ArchiveEntryWriter::createFile(const std::string& name, uint32_t mode,
                                                                         std::optional<platform::Date> date,
                                                                         uint64_t declaredSize, Status* status) {
    // Lets the rest set a status even when the caller passed null.
    Status local;
    Status& st = status ? *status : local;
    st = Status::Ok;
    auto clean = cleanName(name);
    if (!clean || *clean != name) {
        st = Status::BadName;
        return nullptr;
    }
    if (destFd_ < 0) {
        st = Status::CreateFailed;
        return nullptr;
    }
    std::string leaf;
    int parent = parentFolder(name, &leaf);
    if (parent < 0) {
        PZ_LOG(kLogClass, "createFile", "{}: no folder, errno={}", name, errno);
        st = Status::CreateFailed;
        return nullptr;
    }
    // O_EXCL means the file is newly made, never an existing one opened again. Mode 0600 holds
    // until commit() sets the final one.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, leaf.c_str(), flags, 0600);
    // With a repeated name the later entry replaces the earlier file or link, after one retry.
    if (fd < 0 && errno == EEXIST && clearName(parent, leaf)) fd = ::openat(parent, leaf.c_str(), flags, 0600);
    if (fd < 0) {
        PZ_LOG(kLogClass, "createFile", "{} errno={}", name, errno);
        st = Status::CreateFailed;
        return nullptr;
    }
    // The File borrows the parent descriptor and refers to this writer, so end it before creating
    // an entry in another folder and before the writer goes.
    return std::unique_ptr<File>(new File(*this, parent, leaf, fullPath(name), fd, declaredSize,
                                          filePermissions(mode), applyItemDates_ ? date : std::nullopt));
}

ArchiveEntryWriter::Status ArchiveEntryWriter::makeLink(const std::string& name, const std::string& target,
                                                        std::optional<platform::Date> date) {
    auto clean = cleanName(name);
    if (!clean || *clean != name) return Status::BadName;
    // A link without a target is passed over: nothing is made, yet the status is Ok.
    if (target.empty()) return Status::Ok;
    if (!linkStaysInside(name, target)) {
        // Pointing outside: the target's text, as a plain file, so that nothing leads out.
        Status st;
        auto file = createFile(name, 0644, date, target.size(), &st);
        if (!file) return st;
        // The result can be ignored because a failed write stays in the File's status, which
        // commit() returns.
        file->write(target.data(), target.size());
        return file->commit();
    }
    if (destFd_ < 0) return Status::CreateFailed;
    std::string leaf;
    int parent = parentFolder(name, &leaf);
    if (parent < 0) return Status::CreateFailed;
    int rc = ::symlinkat(target.c_str(), parent, leaf.c_str());
    if (rc != 0 && errno == EEXIST && clearName(parent, leaf)) rc = ::symlinkat(target.c_str(), parent, leaf.c_str());
    if (rc != 0) {
        PZ_LOG(kLogClass, "makeLink", "{} errno={}", name, errno);
        return Status::CreateFailed;
    }
    if (date && applyItemDates_) {
        // Sets access and modification time on the link itself, not on what it points to.
        timespec ts[2] = {toTimespec(*date), toTimespec(*date)};
        ::utimensat(parent, leaf.c_str(), ts, AT_SYMLINK_NOFOLLOW);
    }
    written_.push_back(fullPath(name));
    return Status::Ok;
}

void ArchiveEntryWriter::finish() {
    // Runs once, so folders made afterwards would not get their mode and date.
    if (finished_ || destFd_ < 0) return;
    finished_ = true;
    // Deepest first, so that a folder's date is set after everything inside it changed.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
        int cur = destFd_;
        int owned = -1;
        bool ok = true;
        for (auto& p : splitComponents(it->name)) {
            // Nothing is created at this stage: a folder that has gone is skipped.
            int next = openChildFolder(cur, p, false);
            closeFd(owned);
            if (next < 0) {
                ok = false;
                break;
            }
            cur = owned = next;
        }
        // After a failed step owned is already closed and -1, so skipping leaks nothing.
        if (!ok || owned < 0) continue;
        ::fchmod(owned, it->permissions);
        if (it->date) {
            timespec ts[2] = {toTimespec(*it->date), toTimespec(*it->date)};
            ::futimens(owned, ts);
        }
        closeFd(owned);
    }
}

// ---- One file ----

ArchiveEntryWriter::File::File(ArchiveEntryWriter& owner, int parentFd, std::string leaf, std::string fullPath,
                               int fd, uint64_t limit, uint32_t permissions, std::optional<platform::Date> date)
    : owner_(owner),
      parentFd_(parentFd),
      leaf_(std::move(leaf)),
      fullPath_(std::move(fullPath)),
      fd_(fd),
      limit_(limit),
      permissions_(permissions),
      date_(date) {}

ArchiveEntryWriter::File::~File() {
    // A File dropped without commit(), for instance on an early return, leaves no partial file
    // behind.
    if (!done_) discard();
}

bool ArchiveEntryWriter::File::write(const void* data, size_t length) {
    // The first failure sticks: later writes are refused and commit() discards the file.
    if (status_ != Status::Ok || done_) return false;
    // Subtracting cannot wrap, as written_ never exceeds limit_, whereas adding length could. With
    // a limit of 100 and 60 written, 40 more bytes pass, while 41 are refused before any of them
    // is written.
    if (length > limit_ - written_) {
        status_ = Status::TooLarge;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = length;
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop might never end.
        if (n <= 0) {
            PZ_LOG(kLogClass, "write", "{} errno={}", fullPath_, errno);
            status_ = Status::WriteFailed;
            return false;
        }
        // A write may take only part of the data; the loop goes on with the rest.
        p += n;
        left -= static_cast<size_t>(n);
    }
    written_ += length;
    return true;
}

ArchiveEntryWriter::Status ArchiveEntryWriter::File::commit() {
    if (done_) return status_;
    if (status_ != Status::Ok) {
        discard();
        return status_;
    }
    ::fchmod(fd_, permissions_);
    // Set after the last write, since writing would change the modification time again.
    if (date_) {
        timespec ts[2] = {toTimespec(*date_), toTimespec(*date_)};
        ::futimens(fd_, ts);
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd_) != 0) {
        // Cleared first, so that discard() does not close the descriptor a second time.
        fd_ = -1;
        status_ = Status::WriteFailed;
        discard();
        return status_;
    }
    fd_ = -1;
    done_ = true;
    // Only committed files are listed, never discarded ones.
    owner_.written_.push_back(fullPath_);
    return Status::Ok;
}

void ArchiveEntryWriter::File::discard() {
    if (done_) return;
    // Set first, so the destructor does not remove the name a second time, when it may belong to a
    // newer file.
    done_ = true;
    closeFd(fd_);
    ::unlinkat(parentFd_, leaf_.c_str(), 0);
}
