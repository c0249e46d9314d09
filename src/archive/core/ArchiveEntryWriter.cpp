#include "archive/core/ArchiveEntryWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"

using platform::FileDescriptor;
using platform::SafePath;

namespace {

constexpr const char* kLogClass = "ArchiveEntryWriter";

// The parts of a link target as written: "." and ".." kept (they are judged, not refused).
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

// The process's umask as /proc shows it (reading it with umask() would change it for a moment,
// under every other thread); none when it cannot be read.
std::optional<uint32_t> currentUmask() {
    FileDescriptor fd = FileDescriptor::open("/proc/self/status", O_RDONLY);
    if (!fd) return std::nullopt;
    char text[4096];
    const ssize_t n = fd.readFully(text, sizeof text - 1);
    if (n <= 0) return std::nullopt;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nUmask:");
    if (!line) return std::nullopt;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(line + 7, &end, 8);
    if (end == line + 7 || mask > 0777) return std::nullopt;
    return static_cast<uint32_t>(mask);
}

// Whether items made in the folder get its default ACL's permissions instead of the umask's.
// Unknown counts as yes.
bool hasDefaultAcl(int dirFd) {
    if (::fgetxattr(dirFd, "system.posix_acl_default", nullptr, 0) >= 0) return true;
    return errno != ENODATA && errno != ENOTSUP;
}

timespec toTimespec(platform::Date date) {
    double s = date.timeIntervalSince1970();
    double whole = std::floor(s);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((s - whole) * 1e9);
    return ts;
}

}  // namespace

// ---- Names and rules ----

std::string ArchiveEntryWriter::backslashesAsSlashes(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string ArchiveEntryWriter::fromDriveSystem(std::string_view name) {
    // "C:\\dir\\x.txt" and "C:x.txt": the drive names a disk of the system that made the entry,
    // not a folder below the destination.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);
    return backslashesAsSlashes(name);
}

std::optional<std::string> ArchiveEntryWriter::cleanName(std::string_view name, bool isFolder) {
    if (!name.empty() && name.back() == '/') isFolder = true;
    std::string_view rest(name);
    // Leading slashes are not part of the name below the destination. A leading letter and colon
    // is: "b:roll" is a name here; only a name from a system that writes drives loses its drive,
    // when its reader reads it so (fromDriveSystem).
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // NUL, ".." and an empty name are refused; "." and empty parts vanish.
    auto parts = SafePath::components(rest);
    if (!parts || parts->size() > kMaxDepth) return std::nullopt;
    std::string out;
    for (const std::string& part : *parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.size() > kMaxNameBytes) return std::nullopt;
    if (isFolder) out += '/';
    return out;
}

std::optional<std::string> ArchiveEntryWriter::listedName(std::string_view name, bool isFolder) {
    // Whatever follows a zero byte is not part of the name.
    name = name.substr(0, name.find('\0'));
    if (!name.empty() && name.back() == '/') isFolder = true;
    std::string_view rest(name);
    // The parts as cleanName keeps them, and ".." too: such a name is shown, never written.
    std::string out;
    size_t parts = 0;
    for (const std::string& part : splitComponents(rest)) {
        if (part == ".") continue;
        if (++parts > kMaxDepth) return std::nullopt;
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.empty() || out.size() > kMaxNameBytes) return std::nullopt;
    if (isFolder) out += '/';
    return out;
}

bool ArchiveEntryWriter::isCleanName(std::string_view name) {
    // The same answer as cleanName(name) == name, without building the cleaned text: checked for
    // every item written, where the name was cleaned once already when the archive was read.
    if (name.empty() || name.size() > kMaxNameBytes + 1 || name.front() == '/') return false;
    // A folder's name keeps one trailing "/", which cleaning gives back.
    std::string_view body = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    if (body.empty() || body.size() > kMaxNameBytes) return false;
    size_t parts = 0;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = start;
        while (end < body.size() && body[end] != '/') {
            if (body[end] == '\0') return false;
            ++end;
        }
        const std::string_view part = body.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (++parts > kMaxDepth) return false;
        start = end + 1;
    }
    return true;
}

uint32_t ArchiveEntryWriter::filePermissions(uint32_t mode) { return mode == 0 ? 0644 : ((mode & 0755) | 0600); }

uint32_t ArchiveEntryWriter::folderPermissions(uint32_t mode) { return mode == 0 ? 0755 : ((mode & 0755) | 0700); }

bool ArchiveEntryWriter::linkStaysInside(const std::string& cleanedName, const std::string& target) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos) return false;
    // The folders above the link are real folders made by this writer, so climbing is exact; once
    // the target descends, a ".." could climb out of a link to elsewhere, so it may only lead.
    std::vector<std::string> own = splitComponents(cleanedName);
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

namespace {

// The link `leaf` in `dirFd` replaced by a plain file holding its target's text; false when it
// could not be (the link is then removed).
bool replaceLinkWithText(int dirFd, const std::string& leaf, const std::string& target) {
    if (::unlinkat(dirFd, leaf.c_str(), 0) != 0) return false;
    FileDescriptor fd = FileDescriptor::openAt(dirFd, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (!fd) return false;
    if (!fd.writeAll(target.data(), target.size())) {
        fd.reset();
        ::unlinkat(dirFd, leaf.c_str(), 0);
        return false;
    }
    return true;
}

std::optional<std::string> linkTarget(int dirFd, const std::string& leaf) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(dirFd, leaf.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(n));
    return target;
}

// Every link below the folder `dirFd`, whose place below the item is `prefix` ("" or "a/b/").
size_t containLinksBelow(int dirFd, const std::string& prefix, size_t depth) {
    if (depth > ArchiveEntryWriter::kMaxDepth) return 0;
    // The listing reads a descriptor of its own; the names are then looked at through `dirFd`.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    std::vector<std::pair<std::string, bool>> entries;  // name, is a link (else a folder)
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) entries.emplace_back(name, true);
        else if (S_ISDIR(st.st_mode)) entries.emplace_back(name, false);
    }
    ::closedir(dir);
    size_t replaced = 0;
    for (const auto& [name, isLink] : entries) {
        if (isLink) {
            auto target = linkTarget(dirFd, name);
            if (target && ArchiveEntryWriter::linkStaysInside(prefix + name, *target)) continue;
            PZ_LOG(kLogClass, "containLinks", "a link leading out of its item: {}{}", prefix, name);
            if (target && replaceLinkWithText(dirFd, name, *target)) ++replaced;
            else ::unlinkat(dirFd, name.c_str(), 0);
            continue;
        }
        FileDescriptor sub = FileDescriptor::openAt(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub) replaced += containLinksBelow(sub.get(), prefix + name + "/", depth + 1);
    }
    return replaced;
}

}  // namespace

size_t ArchiveEntryWriter::containLinks(const std::string& item) {
    std::string path = item;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return 0;
    const std::string leaf = path.substr(slash + 1);
    FileDescriptor parent = FileDescriptor::openDirectory(slash == 0 ? "/" : path.substr(0, slash));
    if (!parent) return 0;
    struct stat st {};
    if (::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISLNK(st.st_mode)) {
        // Placed alone, a link can only lead beside itself.
        auto target = linkTarget(parent.get(), leaf);
        if (target && replaceLinkWithText(parent.get(), leaf, *target)) return 1;
        ::unlinkat(parent.get(), leaf.c_str(), 0);
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) return 0;
    FileDescriptor folder = FileDescriptor::openAt(parent.get(), leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    return folder ? containLinksBelow(folder.get(), "", 0) : 0;
}

// ---- The writer ----

ArchiveEntryWriter::ArchiveEntryWriter(std::string destination) : destination_(std::move(destination)) {
    while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
}

ArchiveEntryWriter::~ArchiveEntryWriter() { finish(); }

bool ArchiveEntryWriter::open() {
    if (destFd_) return true;
    if (destination_.empty()) return false;
    // A folder that could not be made fails the open below, which says why.
    (void)FileUtil::createFolder(destination_);
    platform::Error error;
    destFd_ = FileDescriptor::openDirectory(destination_, &error);
    if (!destFd_) PZ_LOG(kLogClass, "open", "{} errno={}", destination_, error.code);
    umask_ = currentUmask();
    destHasDefaultAcl_ = destFd_ && hasDefaultAcl(destFd_.get());
    return destFd_.valid();
}

bool ArchiveEntryWriter::hasFreeSpace(uint64_t bytes) const {
    if (!destFd_) return true;
    struct statvfs vfs {};
    if (fstatvfs(destFd_.get(), &vfs) != 0) return true;
    unsigned __int128 room = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return room >= bytes;
}

std::string ArchiveEntryWriter::fullPath(const std::string& name) const {
    std::string n = name;
    while (!n.empty() && n.back() == '/') n.pop_back();
    return destination_ + "/" + n;
}

int ArchiveEntryWriter::parentFolder(const std::string& name, std::string* leaf,
                                     std::shared_ptr<const FileDescriptor>* keep) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        *leaf = name;
        return destFd_.get();
    }
    *leaf = name.substr(slash + 1);
    const std::string parent = name.substr(0, slash);
    // Entries of one folder tend to follow each other: its descriptor is kept for the next one.
    if (cachedParentFd_ && parent == cachedParent_) {
        if (keep) *keep = cachedParentFd_;
        return cachedParentFd_->get();
    }
    cachedParentFd_.reset();
    cachedParent_.clear();
    const int flags = O_RDONLY | O_DIRECTORY;
    platform::Error error;
    FileDescriptor fd = SafePath::openBeneath(destFd_.get(), parent, flags, 0, &error);
    if (!fd && error.code == ENOENT && SafePath::makeDirectoriesBeneath(destFd_.get(), parent, 0755, &error))
        fd = SafePath::openBeneath(destFd_.get(), parent, flags, 0, &error);
    if (!fd) {
        PZ_LOG(kLogClass, "parentFolder", "{} errno={}", parent, error.code);
        return -1;
    }
    cachedParentHasDefaultAcl_ = hasDefaultAcl(fd.get());
    cachedParentFd_ = std::make_shared<const FileDescriptor>(std::move(fd));
    cachedParent_ = parent;
    if (keep) *keep = cachedParentFd_;
    return cachedParentFd_->get();
}

bool ArchiveEntryWriter::takesFreeName(int dirFd, const std::string& leaf, const std::string& path) const {
    if (made_.count(path)) return true;
    // A folder is never replaced: one made on the way for earlier entries, or one that was there.
    struct stat st {};
    return ::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ArchiveEntryWriter::freeName(const std::string& path, const std::string& leaf,
                                                        const std::function<int(const std::string&)>& make) {
    // Numbers go on from the last one this name took, so that many entries of one name cost one
    // try each; a run of names taken otherwise ends the search.
    uint64_t& next = nextNumber_[path];
    if (next < 2) next = 2;
    for (size_t tries = 0; tries < kMaxFreeNameTries; ++tries, ++next) {
        const std::string candidate = PathText::numberedItemName(leaf, next);
        const int code = make(candidate);
        if (code == 0) {
            ++next;
            PZ_LOG(kLogClass, "freeName", "{} written as {}", path, candidate);
            return candidate;
        }
        if (code != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

int ArchiveEntryWriter::makeItem(int dirFd, std::string& leaf, std::string& path,
                                 const std::function<int(const std::string&)>& make) {
    int code = make(leaf);
    if (code == EEXIST) {
        if (takesFreeName(dirFd, leaf, path)) {
            if (auto made = freeName(path, leaf, make)) {
                path = FileUtil::getFileDirectory(path) + "/" + *made;
                leaf = *made;
                code = 0;
            }
        } else if (clearName(dirFd, leaf)) {
            code = make(leaf);
        }
    }
    if (code == 0) made_.insert(path);
    return code;
}

bool ArchiveEntryWriter::clearName(int dirFd, const std::string& leaf) {
    struct stat st {};
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return ::unlinkat(dirFd, leaf.c_str(), 0) == 0;
}

ArchiveEntryWriter::Status ArchiveEntryWriter::makeFolder(const std::string& name, uint32_t mode,
                                                          std::optional<platform::Date> date) {
    if (!destFd_) return Status::CreateFailed;
    auto clean = cleanName(name, true);
    if (!clean || *clean != name + (name.empty() || name.back() == '/' ? "" : "/")) return Status::BadName;
    platform::Error error;
    if (!SafePath::makeDirectoriesBeneath(destFd_.get(), *clean, 0755, &error)) {
        PZ_LOG(kLogClass, "makeFolder", "{} errno={}", name, error.code);
        return Status::CreateFailed;
    }
    folders_.push_back({*clean, folderPermissions(mode), date});
    made_.insert(fullPath(*clean));
    written_.push_back(fullPath(*clean));
    return Status::Ok;
}

std::unique_ptr<ArchiveEntryWriter::File> ArchiveEntryWriter::createFile(const std::string& name, uint32_t mode,
                                                                         std::optional<platform::Date> date,
                                                                         uint64_t declaredSize, Status* status) {
    Status local;
    Status& st = status ? *status : local;
    st = Status::Ok;
    if (!isCleanName(name)) {
        st = Status::BadName;
        return nullptr;
    }
    if (!destFd_) {
        st = Status::CreateFailed;
        return nullptr;
    }
    std::string leaf;
    std::shared_ptr<const FileDescriptor> folder;
    int parent = parentFolder(name, &leaf, &folder);
    if (parent < 0) {
        st = Status::CreateFailed;
        return nullptr;
    }
    // The file is made with its permissions; they are set again at commit only when the umask or
    // the folder's default ACL may have taken some away, which saves a system call per file.
    const uint32_t permissions = filePermissions(mode);
    const bool defaultAcl = parent == destFd_.get() ? destHasDefaultAcl_ : cachedParentHasDefaultAcl_;
    const bool setPermissions = !umask_ || (permissions & *umask_) != 0 || defaultAcl;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    FileDescriptor fd;
    std::string path = fullPath(name);
    if (const int code = makeItem(parent, leaf, path, [&](const std::string& at) {
            platform::Error error;
            fd = FileDescriptor::openAt(parent, at, flags, permissions, &error);
            return fd.valid() ? 0 : static_cast<int>(error.code);
        })) {
        PZ_LOG(kLogClass, "createFile", "{} errno={}", name, code);
        st = Status::CreateFailed;
        return nullptr;
    }
    return std::unique_ptr<File>(new File(*this, std::move(folder), leaf, path, std::move(fd), declaredSize,
                                          setPermissions ? std::optional<uint32_t>(permissions) : std::nullopt,
                                          applyItemDates_ ? date : std::nullopt));
}

ArchiveEntryWriter::Status ArchiveEntryWriter::makeLink(const std::string& name, const std::string& target,
                                                        std::optional<platform::Date> date) {
    if (!isCleanName(name)) return Status::BadName;
    if (target.empty()) return Status::Ok;
    if (!linkStaysInside(name, target)) {
        // Pointing outside: the target's text, as a plain file, so that nothing leads out.
        Status st;
        auto file = createFile(name, 0644, date, target.size(), &st);
        if (!file) return st;
        // A failed write is answered by the commit, which keeps the status of the first failure.
        (void)file->write(target.data(), target.size());
        return file->commit();
    }
    if (!destFd_) return Status::CreateFailed;
    std::string leaf;
    int parent = parentFolder(name, &leaf, nullptr);
    if (parent < 0) return Status::CreateFailed;
    std::string path = fullPath(name);
    if (const int code = makeItem(parent, leaf, path, [&](const std::string& at) {
            return ::symlinkat(target.c_str(), parent, at.c_str()) == 0 ? 0 : errno;
        })) {
        PZ_LOG(kLogClass, "makeLink", "{} errno={}", name, code);
        return Status::CreateFailed;
    }
    if (date && applyItemDates_) {
        timespec ts[2] = {toTimespec(*date), toTimespec(*date)};
        ::utimensat(parent, leaf.c_str(), ts, AT_SYMLINK_NOFOLLOW);
    }
    written_.push_back(path);
    return Status::Ok;
}

void ArchiveEntryWriter::finish() {
    if (finished_ || !destFd_) return;
    finished_ = true;
    // Deepest first, so that a folder's date is set after everything inside it changed.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
        FileDescriptor folder = SafePath::openBeneath(destFd_.get(), it->name, O_RDONLY | O_DIRECTORY);
        if (!folder) continue;
        ::fchmod(folder.get(), it->permissions);
        if (it->date) {
            timespec ts[2] = {toTimespec(*it->date), toTimespec(*it->date)};
            ::futimens(folder.get(), ts);
        }
    }
}

// ---- One file ----

ArchiveEntryWriter::File::File(ArchiveEntryWriter& owner, std::shared_ptr<const FileDescriptor> folder,
                               std::string leaf, std::string fullPath, FileDescriptor fd, uint64_t limit,
                               std::optional<uint32_t> permissions, std::optional<platform::Date> date)
    : owner_(owner),
      folder_(std::move(folder)),
      leaf_(std::move(leaf)),
      fullPath_(std::move(fullPath)),
      fd_(std::move(fd)),
      limit_(limit),
      permissions_(permissions),
      date_(date) {}

ArchiveEntryWriter::File::~File() {
    if (!done_) discard();
}

bool ArchiveEntryWriter::File::write(const void* data, size_t length) {
    if (status_ != Status::Ok || done_) return false;
    if (length > limit_ - written_) {
        status_ = Status::TooLarge;
        return false;
    }
    platform::Error error;
    if (!fd_.writeAll(data, length, &error)) {
        PZ_LOG(kLogClass, "write", "{} errno={}", fullPath_, error.code);
        status_ = Status::WriteFailed;
        return false;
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
    if (permissions_) ::fchmod(fd_.get(), *permissions_);
    if (date_) {
        timespec ts[2] = {toTimespec(*date_), toTimespec(*date_)};
        ::futimens(fd_.get(), ts);
    }
    // A write error the kernel reports late shows at close.
    if (!fd_.close()) {
        status_ = Status::WriteFailed;
        discard();
        return status_;
    }
    done_ = true;
    folder_.reset();
    owner_.written_.push_back(fullPath_);
    return Status::Ok;
}

void ArchiveEntryWriter::File::discard() {
    if (done_) return;
    done_ = true;
    fd_.reset();
    ::unlinkat(folder_ ? folder_->get() : owner_.destFd_.get(), leaf_.c_str(), 0);
    folder_.reset();
}
