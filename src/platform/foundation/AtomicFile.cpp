#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <utility>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Utf.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
constexpr const char* kLogClass = "AtomicFile";

constexpr std::string_view kSuffix = ".tmp";
// A replaced file at least this large is let go on a job: freeing its blocks took a second of a
// 1 GiB file's replacement on the caller's thread.
constexpr off_t kReleasedOnAJob = 8 << 20;

// The jobs that let go replaced files, ended with the program.
JobOwner& releases() {
    static JobOwner* owner = new JobOwner("AtomicFile.release");
    return *owner;
}
constexpr size_t kRandomLength = 8;
constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
// Room for ".", ".", the random part and the suffix within a 255-byte file name.
constexpr size_t kMaxStemLength = 255 - 2 - kRandomLength - kSuffix.size();

std::string randomPart() {
    unsigned char bytes[kRandomLength];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet (early boot): a per-process counter and the clock still make the name
        // unlikely to collide, and O_EXCL turns a collision into another try.
        static std::atomic<uint64_t> counter{0};
        uint64_t seed = (++counter * 0x9E3779B97F4A7C15ull) ^
                        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<uint64_t>(::getpid()) << 32);
        for (auto& b : bytes) b = static_cast<unsigned char>(seed >>= 5);
    }
    std::string out;
    for (unsigned char b : bytes) out += kAlphabet[b % kAlphabet.size()];
    return out;
}

// Flushes the folder of a file just renamed or linked into place. The file is there by then, so a
// failure is no failure of the write: its caller would take the old contents for still there. It
// only leaves the new name to a crash, which the log tells.
void syncFolderOf(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    Error error;
    if (!AtomicFile::syncDirectory(folder, &error))
        PZ_LOG_WARN(kLogClass, "commit", "cannot flush the folder {}: {}", folder.string(),
                    error.localizedDescription());
}

// The temporary files this process writes, by device and inode. The lock on a temporary file
// tells another process that it is being written; within this process a lock taken through another
// descriptor would tell the same, but a file is created a moment before it is locked, and this
// record, kept under its mutex from creation on, leaves no such moment.
struct LiveTemporaries {
    Mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files PZ_GUARDED_BY(mutex);
};

LiveTemporaries& liveTemporaries() {
    static auto* live = new LiveTemporaries;  // never destroyed: writers may run while the program ends
    return *live;
}

std::optional<std::pair<dev_t, ino_t>> identity(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

std::string stemOf(std::string_view name) { return "." + Utf::truncateUtf8(std::string(name), kMaxStemLength) + "."; }

// Whether `folder` lies among the user's files (Documents), where any name may be a user's: a
// temporary file there is known as one by its record only.
bool amongUsersFiles(const fs::path& folder) {
    const std::string documents = Container::documentsText();
    if (documents.empty() || !folder.is_absolute()) return false;
    const std::string text = folder.lexically_normal().string();
    return text == documents || text.starts_with(documents + "/");
}

// Removes the temporary file at `path` unless a writer holds it (this process's, by the record of
// those being written, or another's, by its lock); whether it went. Never a link or anything but a
// regular file.
bool removeUnheldTemporary(const fs::path& path) {
    auto& live = liveTemporaries();
    MutexLock lock(live.mutex);
    FileDescriptor file = FileDescriptor::open(path.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, nullptr);
    if (!file) return false;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (live.files.count({st.st_dev, st.st_ino})) return false;
    // Held by a writer of another process (or locks unknown here): left alone.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
    // Still the file looked at: nothing renames onto a temporary name, and none is made again
    // while it exists.
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

AtomicFile::AtomicFile(fs::path path, mode_t mode, Durability durability)
    : path_(std::move(path)), mode_(mode), durability_(durability) {}

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open(Error* error) {
    abandon();
    failed_ = false;
    const std::string name = path_.filename().string();
    if (name.empty() || name == "." || name == "..") return setError(error, Error::posix(EINVAL, path_.string()));
    const std::string stem = stemOf(name);
    const bool recorded = amongUsersFiles(path_.parent_path());
    auto& live = liveTemporaries();
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = path_.parent_path() / (stem + randomPart() + std::string(kSuffix));
        // Recorded before it exists, so that the clean-up of what killed writes left may take it;
        // a name someone already has is never recorded, not even for a moment.
        if (recorded) {
            if (FileStatus::entry(candidate.string())) continue;
            record_.emplace(candidate);
            // Unrecorded, a file killed half-way would be a user's file to every reader, whatever
            // guards the one it replaces: nothing is written.
            if (!record_->isRecorded() && record_->error().code) {
                Error why = record_->error();
                record_.reset();
                return setError(error, std::move(why));
            }
        }
        Error openError;
        MutexLock lock(live.mutex);
        // Read and write: a writer that streams through a library may read back what it wrote.
        fd_ = FileDescriptor::open(candidate.string(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode_, &openError);
        if (fd_) {
            // Held while it is written; a file system without locks still has this process's list.
            ::flock(fd_.get(), LOCK_EX | LOCK_NB);
            id_ = identity(fd_.get());
            if (id_) live.files.insert(*id_);
            temp_ = std::move(candidate);
            return true;
        }
        record_.reset();
        if (openError.code != EEXIST)
            return setError(error, Error::posix(static_cast<int>(openError.code), path_.string()));
    }
    return setError(error, Error::posix(EEXIST, path_.string()));
}

bool AtomicFile::write(const void* data, size_t size, Error* error) {
    if (!fd_) return setError(error, Error::posix(EBADF, path_.string()));
    Error writeError;
    if (fd_.writeAll(data, size, &writeError)) return true;
    failed_ = true;
    return setError(error, Error::posix(static_cast<int>(writeError.code), path_.string()));
}

bool AtomicFile::writeFrom(const FileDescriptor& source, Error* error) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        Error readError;
        ssize_t n = source.readFully(buffer.data(), buffer.size(), &readError);
        if (n < 0) {
            failed_ = true;
            return setError(error, Error::posix(static_cast<int>(readError.code), path_.string()));
        }
        if (n > 0 && !write(buffer.data(), static_cast<size_t>(n), error)) return false;
        if (static_cast<size_t>(n) < buffer.size()) return true;
    }
}

bool AtomicFile::commit(Error* error) { return finish(true, error); }

bool AtomicFile::commitIfAbsent(Error* error) { return finish(false, error); }

bool AtomicFile::flush(bool replace, Error* error) {
    if (!fd_) return setError(error, Error::posix(EBADF, path_.string()));
    Error step;
    int code = failed_ ? EIO : 0;
    auto sync = [&] {
        switch (durability_) {
            case Durability::Durable:
                return fd_.sync(&step);
            case Durability::Cache:
                return true;
            case Durability::Copy: {
                // Only a file that is there is replaced: a new name needs no flush.
                if (!replace || !FileStatus::exists(path_)) return true;
                return fd_.syncData(&step);
            }
        }
        return true;
    };
    if (!code && !(sync() && fd_.close(&step))) code = static_cast<int>(step.code);
    fd_.reset();
    if (code) {
        abandon();
        return setError(error, Error::posix(code, path_.string()));
    }
    return true;
}

bool AtomicFile::finish(bool replace, Error* error) {
    if (!flush(replace, error)) return false;
    // link(2) never replaces: the way to let exactly one of several first writers win.
    int code = 0;
    // A large copied-over file is held (by a path-only descriptor, which opens nothing) so that the
    // rename only unlinks it; its blocks are freed when the descriptor is closed on a job.
    FileDescriptor replaced;
    if (replace && durability_ == Durability::Copy) {
        replaced.reset(::open(path_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (replaced && (::fstat(replaced.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kReleasedOnAJob))
            replaced.reset();
    }
    if ((replace ? ::rename(temp_.c_str(), path_.c_str()) : ::link(temp_.c_str(), path_.c_str())) != 0) code = errno;
    if (!code && replaced) {
        releases().start([fd = std::make_shared<FileDescriptor>(std::move(replaced))] { fd->reset(); },
                         "AtomicFile.release");
    }
    if (code || !replace) ::unlink(temp_.c_str());
    temp_.clear();
    forget();
    if (code) return setError(error, Error::posix(code, path_.string()));
    if (durability_ == Durability::Durable) syncFolderOf(path_);
    return true;
}

void AtomicFile::abandon() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    fd_.reset();
    temp_.clear();
    forget();
}

void AtomicFile::forget() {
    record_.reset();  // the temporary name is gone by now
    if (!id_) return;
    auto& live = liveTemporaries();
    MutexLock lock(live.mutex);
    live.files.erase(*id_);
    id_.reset();
}

bool AtomicFile::write(const fs::path& path, std::string_view bytes, Error* error, mode_t mode, Durability durability) {
    AtomicFile file(path, mode, durability);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool AtomicFile::write(const fs::path& path, const std::vector<uint8_t>& bytes, Error* error, mode_t mode,
                       Durability durability) {
    return write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error, mode,
                 durability);
}

std::optional<fs::path> AtomicFile::writeNew(const std::function<fs::path(int n)>& nameFor, std::string_view bytes,
                                             int attempts, Error* error, mode_t mode) {
    return writeNewWith(
        nameFor, [bytes](AtomicFile& file, Error* e) { return file.write(bytes, e); }, Durability::Durable, error, mode,
        attempts);
}

std::optional<fs::path> AtomicFile::writeNewWith(const std::function<fs::path(int n)>& nameFor,
                                                 const std::function<bool(AtomicFile& file, Error* error)>& fill,
                                                 Durability durability, Error* error, mode_t mode, int attempts) {
    AtomicFile file(nameFor(1), mode, durability);
    if (!file.open(error) || !fill(file, error) || !file.flush(false, error)) return std::nullopt;
    for (int n = 1; n <= attempts; ++n) {
        fs::path candidate = n == 1 ? file.path_ : nameFor(n);
        if (::link(file.temp_.c_str(), candidate.c_str()) == 0) {
            file.abandon();  // the temporary name goes; the file stays under its new name
            syncFolderOf(candidate);
            return candidate;
        }
        if (errno != EEXIST) {
            setError(error, Error::posix(errno, candidate.string()));
            return std::nullopt;
        }
    }
    setError(error, Error::posix(EEXIST, file.path_.string()));
    return std::nullopt;
}

bool AtomicFile::isTemporaryName(std::string_view name) {
    const size_t tail = 1 + kRandomLength + kSuffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kSuffix)) return false;
    std::string_view random = name.substr(name.size() - kSuffix.size() - kRandomLength, kRandomLength);
    if (name[name.size() - tail] != '.') return false;
    return random.find_first_not_of(kAlphabet) == std::string_view::npos;
}

size_t AtomicFile::removeStaleTemporaries(const fs::path& folder) {
    size_t removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (isTemporaryName(it->path().filename().string()) && removeUnheldTemporary(it->path())) ++removed;
    return removed;
}

size_t AtomicFile::removeRecordedTemporaries() {
    return StagingRecord::removeLeftovers(
        [](const fs::path& item) { return isTemporaryName(item.filename().string()) && removeUnheldTemporary(item); });
}

bool AtomicFile::syncDirectory(const fs::path& folder, Error* error) {
    FileDescriptor dir = FileDescriptor::openDirectory(folder.string(), error);
    return dir && dir.sync(error);
}

}  // namespace platform
