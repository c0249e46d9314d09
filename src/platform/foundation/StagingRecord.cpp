#include "platform/foundation/StagingRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
constexpr const char* kLogClass = "StagingRecord";
constexpr const char* kFolderName = "Staging Records";
constexpr std::string_view kRecordSuffix = ".record";
constexpr std::string_view kUnfinishedSuffix = ".new";
// Far more than any path the system takes; a larger file is no record of ours.
constexpr size_t kMaxRecordSize = 64 * 1024;

// A name no other record of any process has had: the process, a counter and the clock. Only
// unique, not secret: it is created exclusively, and a collision is another try.
std::string freshRecordId() {
    static std::atomic<uint64_t> counter{0};
    const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    char text[64];
    std::snprintf(text, sizeof text, "%x-%llx-%llx", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned long long>(now), static_cast<unsigned long long>(++counter));
    return text;
}

// What a record's bytes say: the item (an absolute path and its terminating NUL) and the device of
// the file system that held its folder (decimal digits and a NUL; none in an older writer's record).
struct Recorded {
    fs::path item;  // empty when the record was cut short or is none of ours
    std::optional<dev_t> device;
};

Recorded readRecord(const std::string& bytes) {
    if (bytes.size() < 3 || bytes.front() != '/' || bytes.back() != '\0') return {};
    const size_t end = bytes.find('\0');
    Recorded recorded{fs::path(bytes.substr(0, end)), std::nullopt};
    if (end + 1 == bytes.size()) return recorded;
    const std::string_view device(bytes.data() + end + 1, bytes.size() - end - 2);
    uint64_t number = 0;
    const auto [rest, failure] = std::from_chars(device.data(), device.data() + device.size(), number);
    if (device.empty() || failure != std::errc() || rest != device.data() + device.size()) return {};
    recorded.device = static_cast<dev_t>(number);
    return recorded;
}

// Whether an item is there, as far as the file system lets the program see.
enum class Presence { There, Gone, Unseen };

Presence presenceOf(const fs::path& item) {
    if (FileStatus::entry(item.string())) return Presence::There;
    // Only "no such entry" says it is gone; a place that cannot be looked at (no permission, an
    // I/O error) may still hold it.
    return errno == ENOENT || errno == ENOTDIR ? Presence::Gone : Presence::Unseen;
}

// Whether the place of `item`, where nothing is, cannot be looked at now: the nearest folder on its
// way that is there lies on another file system than the one that held the item's folder, which is
// then not mounted where it was. An older record, which names no file system, has its item gone.
bool placeIsAway(const fs::path& item, std::optional<dev_t> device) {
    if (!device) return false;
    for (fs::path folder = item.parent_path();; folder = folder.parent_path()) {
        if (const auto st = FileStatus::target(folder.string())) return st->st_dev != *device;
        if (folder == folder.parent_path()) return false;
    }
}

// Locks the file open at `fd` unless someone holds it; false also when it was removed meanwhile
// (by its writer as it finished, or by another clean-up).
bool lockUnheld(const FileDescriptor& fd) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0;
}
}  // namespace

fs::path StagingRecord::folder() {
    if (!Container::isOpen()) return {};
    return Container::library() / kFolderName;
}

StagingRecord::StagingRecord(const fs::path& item) {
    const fs::path dir = folder();
    if (dir.empty() || !item.is_absolute()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot make {}: {}", dir.string(), ec.message());
        return;
    }
    // The file system of the item's folder, so that a clean-up tells an item gone from one whose
    // file system is not mounted at that launch.
    std::string bytes = item.string() + '\0';
    if (const auto folderStatus = FileStatus::target(item.parent_path().string()))
        bytes += std::to_string(static_cast<uint64_t>(folderStatus->st_dev)) + '\0';
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string id = freshRecordId();
        const fs::path unfinished = dir / ("." + id + std::string(kUnfinishedSuffix));
        Error error;
        FileDescriptor fd =
            FileDescriptor::open(unfinished.string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, &error);
        if (!fd) {
            if (error.code == EEXIST) continue;
            PZ_LOG_WARN(kLogClass, __func__, "cannot record {}: {}", item.string(), error.localizedDescription());
            return;
        }
        // A clean-up that came upon the new file first takes it away: start again.
        if (!lockUnheld(fd)) continue;
        const fs::path record = dir / (id + std::string(kRecordSuffix));
        // Named only when whole and held: no clean-up sees it otherwise.
        if (fd.writeAll(bytes, &error) && ::rename(unfinished.c_str(), record.c_str()) != 0)
            error = Error::posix(errno, record.string());
        if (error.code) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot record {}: {}", item.string(), error.localizedDescription());
            ::unlink(unfinished.c_str());
            return;
        }
        record_ = record;
        fd_ = std::move(fd);
        return;
    }
    PZ_LOG_WARN(kLogClass, __func__, "cannot record {}: no free record name", item.string());
}

StagingRecord::~StagingRecord() {
    if (!fd_) return;
    // Removed while still held, so that no clean-up takes the record of a writer that is done.
    ::unlink(record_.c_str());
    fd_.reset();
}

void StagingRecord::leaveForCleanUp() {
    fd_.reset();
    record_.clear();
}

size_t StagingRecord::removeLeftovers(const std::function<bool(const fs::path& item)>& remove,
                                      const std::function<void(const fs::path& item)>& kept) {
    const fs::path dir = folder();
    if (dir.empty()) return 0;
    size_t removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        const bool unfinished = name.starts_with('.') && name.ends_with(kUnfinishedSuffix);
        if (!unfinished && !name.ends_with(kRecordSuffix)) continue;
        FileDescriptor fd = FileDescriptor::open(path.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (!fd || !lockUnheld(fd)) continue;  // its writer is still at work
        // A record its writer never finished named no item yet: the item is made only after.
        if (unfinished) {
            ::unlink(path.c_str());
            continue;
        }
        const auto bytes = fd.readToEnd(kMaxRecordSize);
        const Recorded recorded = bytes ? readRecord(*bytes) : Recorded{};
        const fs::path& item = recorded.item;
        if (item.empty()) {
            PZ_LOG_WARN(kLogClass, __func__, "dropped the unreadable record {}", name);
            ::unlink(path.c_str());
            continue;
        }
        // Whatever the removal answers, the item counts as gone only once the file system says it
        // is not there: one it kept (read-only, immutable, refused), or whose place cannot be
        // looked at, keeps its record.
        const Presence before = presenceOf(item);
        const bool wasThere = before == Presence::There;
        if (wasThere) (void)remove(item);
        const Presence now = wasThere ? presenceOf(item) : before;
        if (now != Presence::Gone || (!wasThere && placeIsAway(item, recorded.device))) {
            PZ_LOG_DEBUG(kLogClass, __func__, "kept the record of {}: {}", item.string(),
                         now == Presence::There    ? "it is still there"
                         : now == Presence::Unseen ? "its place cannot be looked at"
                                                   : "its file system is not there");
            if (kept) kept(item);
            continue;
        }
        if (wasThere) ++removed;
        ::unlink(path.c_str());
    }
    return removed;
}

}  // namespace platform
