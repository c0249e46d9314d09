#include "platform/foundation/StagingRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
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

// The item a record's bytes name: an absolute path and its terminating NUL; empty when the
// record was cut short or is none of ours.
fs::path itemOfRecord(const std::string& bytes) {
    if (bytes.size() < 3 || bytes.front() != '/' || bytes.back() != '\0') return {};
    const std::string_view path(bytes.data(), bytes.size() - 1);
    if (path.find('\0') != std::string_view::npos) return {};
    return fs::path(std::string(path));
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
    const std::string bytes = item.string() + '\0';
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

size_t StagingRecord::removeLeftovers(const std::function<bool(const fs::path& item)>& remove) {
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
        const fs::path item = bytes ? itemOfRecord(*bytes) : fs::path();
        if (item.empty()) {
            PZ_LOG_WARN(kLogClass, __func__, "dropped the unreadable record {}", name);
            ::unlink(path.c_str());
            continue;
        }
        if (FileStatus::entry(item.string())) {
            if (!remove(item)) continue;  // kept, and its record with it
            ++removed;
        }
        ::unlink(path.c_str());
    }
    return removed;
}

}  // namespace platform
