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
#include <vector>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StorePlace.h"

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

// What a record's bytes say: the item (an absolute path and its terminating NUL), the device of the
// file system that held its folder (decimal digits and a NUL; none in the oldest writers' records),
// and the store that held its folder (StorePlace's text and a NUL; none in older writers' records).
struct Recorded {
    fs::path item;  // empty when the record was cut short or is none of ours
    std::optional<dev_t> device;
    std::optional<StorePlace> place;
};

Recorded readRecord(const std::string& bytes) {
    if (bytes.size() < 3 || bytes.front() != '/' || bytes.back() != '\0') return {};
    const size_t end = bytes.find('\0');
    Recorded recorded{fs::path(bytes.substr(0, end)), std::nullopt, std::nullopt};
    if (end + 1 == bytes.size()) return recorded;
    const size_t deviceEnd = bytes.find('\0', end + 1);
    const std::string_view device(bytes.data() + end + 1, deviceEnd - end - 1);
    uint64_t number = 0;
    const auto [rest, failure] = std::from_chars(device.data(), device.data() + device.size(), number);
    if (device.empty() || failure != std::errc() || rest != device.data() + device.size()) return {};
    recorded.device = static_cast<dev_t>(number);
    if (deviceEnd + 1 == bytes.size()) return recorded;
    recorded.place = StorePlace::fromText(std::string_view(bytes).substr(deviceEnd + 1, bytes.size() - deviceEnd - 2));
    if (!recorded.place) return {};
    return recorded;
}

// Where the item of a record is: there, gone, or away with its store (not mounted where it was at
// this launch, or its place not to be looked at). A record that names its store asks it; an older
// one, which names only the device of its item's folder, counts its store away when the nearest
// folder on the way that is there lies on another device; the oldest names neither, and then an
// item not found is gone.
StorePlace::Presence presenceOf(const fs::path& item, const Recorded& recorded) {
    if (recorded.place) return StorePlace::presenceOf(item, recorded.place);
    const auto presence = StorePlace::presenceOf(item, std::nullopt);
    if (presence != StorePlace::Presence::Gone || !recorded.device) return presence;
    for (fs::path folder = item.parent_path();; folder = folder.parent_path()) {
        if (const auto st = FileStatus::target(folder.string()))
            return st->st_dev != *recorded.device ? StorePlace::Presence::Away : StorePlace::Presence::Gone;
        if (folder == folder.parent_path()) return StorePlace::Presence::Gone;
    }
}

// For the item of a record whose store is not mounted where it was: where that store stands mounted
// at another place now (another album's folder, say), what it holds of the item is the same item,
// taken there as it would be at its own place. Gone when the store says there that the item is not
// there (`*removed` when it went now); else Away, with the places where it stays in `staying`.
StorePlace::Presence lookElsewhere(const fs::path& item, const StorePlace& place,
                                   const std::function<bool(const fs::path& item)>& remove, bool* removed,
                                   std::vector<fs::path>* staying) {
    const auto elsewhere = place.mountedElsewhere();
    const fs::path there = elsewhere.empty() ? fs::path() : place.movedTo(item, elsewhere.front());
    if (there.empty()) return StorePlace::Presence::Away;
    auto found = StorePlace::presenceOf(there, std::nullopt);
    if (found == StorePlace::Presence::There) {
        (void)remove(there);
        found = StorePlace::presenceOf(there, std::nullopt);
        *removed = found == StorePlace::Presence::Gone;
    }
    if (found == StorePlace::Presence::Gone) return found;
    for (const auto& point : elsewhere)
        if (fs::path moved = place.movedTo(item, point); !moved.empty()) staying->push_back(std::move(moved));
    return StorePlace::Presence::Away;
}

// Locks the file open at `fd` unless someone holds it; false also when it was removed meanwhile
// (by its writer as it finished, or by another clean-up).
bool lockUnheld(const FileDescriptor& fd) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0;
}

// Writes a record of `item` holding `bytes` into `dir`: under a hidden temporary name, locked, and
// only then given its name, so that no clean-up ever sees it unheld while its writer lives. False,
// the reason logged and in `error`, when it cannot be written.
bool writeHeldRecord(const fs::path& dir, const fs::path& item, const std::string& bytes, fs::path* record,
                     FileDescriptor* held, Error* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot make {}: {}", dir.string(), ec.message());
        return setError(error, Error::posix(ec.value(), dir.string()));
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string id = freshRecordId();
        const fs::path unfinished = dir / ("." + id + std::string(kUnfinishedSuffix));
        Error failure;
        FileDescriptor fd =
            FileDescriptor::open(unfinished.string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, &failure);
        if (!fd) {
            if (failure.code == EEXIST) continue;
            PZ_LOG_WARN(kLogClass, __func__, "cannot record {}: {}", item.string(), failure.localizedDescription());
            return setError(error, std::move(failure));
        }
        // A clean-up that came upon the new file first takes it away: start again.
        if (!lockUnheld(fd)) continue;
        const fs::path named = dir / (id + std::string(kRecordSuffix));
        // Named only when whole and held: no clean-up sees it otherwise.
        if (fd.writeAll(bytes, &failure) && ::rename(unfinished.c_str(), named.c_str()) != 0)
            failure = Error::posix(errno, named.string());
        if (failure.code) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot record {}: {}", item.string(), failure.localizedDescription());
            ::unlink(unfinished.c_str());
            return setError(error, std::move(failure));
        }
        *record = named;
        *held = std::move(fd);
        return true;
    }
    PZ_LOG_WARN(kLogClass, __func__, "cannot record {}: no free record name", item.string());
    return setError(error, Error::posix(EEXIST, dir.string()));
}

// The text of a path as records compare them: lexically normal, without a slash at its end.
std::string plainPath(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Whether `item` is `folder` or lies below it.
bool isAtOrBelow(std::string_view item, std::string_view folder) {
    return item.starts_with(folder) && (item.size() == folder.size() || item[folder.size()] == '/');
}
}  // namespace

fs::path StagingRecord::folder() {
    if (!Container::isOpen()) return {};
    return Container::library() / kFolderName;
}

StagingRecord::StagingRecord(const fs::path& item) {
    const fs::path dir = folder();
    if (dir.empty() || !item.is_absolute()) return;
    // The store of the item's folder, so that a clean-up tells an item gone from one whose store is
    // not mounted where it was at that launch; and its device, which older clean-ups read.
    std::string bytes = item.string() + '\0';
    if (const auto folderStatus = FileStatus::target(item.parent_path().string())) {
        bytes += std::to_string(static_cast<uint64_t>(folderStatus->st_dev)) + '\0';
        if (const auto place = StorePlace::holding(item)) bytes += place->text() + '\0';
    }
    if (!writeHeldRecord(dir, item, bytes, &record_, &fd_, &error_) && !error_.code)
        error_ = Error::posix(EIO, dir.string());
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
        // Whatever the removal answers, the item counts as gone only once its store says it is not
        // there: one it kept (read-only, immutable, refused), one whose place cannot be looked at,
        // and one whose store is not mounted where it was at this launch keep their record.
        using Presence = StorePlace::Presence;
        const Presence before = presenceOf(item, recorded);
        const bool wasThere = before == Presence::There;
        if (wasThere) (void)remove(item);
        // Seen there, and not found after its removal: it went.
        Presence now = wasThere ? StorePlace::presenceOf(item, std::nullopt) : before;
        bool removedElsewhere = false;
        std::vector<fs::path> keptElsewhere;
        if (now == Presence::Away && recorded.place)
            now = lookElsewhere(item, *recorded.place, remove, &removedElsewhere, &keptElsewhere);
        if (now != Presence::Gone) {
            PZ_LOG_DEBUG(
                kLogClass, __func__, "kept the record of {}: {}", item.string(),
                now == Presence::There ? "it is still there" : "its store is not where it was, or cannot be looked at");
            if (kept) {
                kept(item);
                for (const auto& moved : keptElsewhere) kept(moved);
            }
            continue;
        }
        if (wasThere || removedElsewhere) ++removed;
        ::unlink(path.c_str());
    }
    return removed;
}

StagingRecord::Carried::Carried(const fs::path& from, const fs::path& to) {
    const fs::path dir = folder();
    const std::string source = plainPath(from), target = plainPath(to);
    if (dir.empty() || source.size() < 2 || target.size() < 2) return;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        // A record still being made names an item not made yet: its writer makes it below the old
        // name, where nothing will be, and fails there.
        if (!path.filename().string().ends_with(kRecordSuffix)) continue;
        FileDescriptor fd = FileDescriptor::open(path.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        const auto bytes = fd ? fd.readToEnd(kMaxRecordSize) : std::nullopt;
        const Recorded recorded = bytes ? readRecord(*bytes) : Recorded{};
        if (recorded.item.empty()) continue;  // gone meanwhile, or cut short: the clean-up drops it
        const std::string item = plainPath(recorded.item);
        if (!isAtOrBelow(item, source)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            error_ = Error::posix(EBUSY, item);
            break;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) continue;  // its writer is done with it
        const fs::path moved = target + item.substr(source.size());
        // The same file system as the old place's: a rename moves nothing to another.
        std::string movedBytes = moved.string() + '\0' + bytes->substr(bytes->find('\0') + 1);
        Record made;
        if (!writeHeldRecord(dir, moved, movedBytes, &made.path, &made.fd, &error_)) break;
        new_.push_back(std::move(made));
        old_.push_back({path, std::move(fd)});
    }
    if (ec && ec != std::errc::no_such_file_or_directory && !error_.code)
        error_ = Error::posix(ec.value(), dir.string());
    if (!error_.code) return;
    // What cannot go along stays recorded where it is, and so must the folder.
    PZ_LOG_WARN(kLogClass, __func__, "{} cannot be renamed now: {}", source, error_.localizedDescription());
    for (auto& made : new_) ::unlink(made.path.c_str());
    new_.clear();
    old_.clear();
}

StagingRecord::Carried::~Carried() {
    // Without the rename, the new records name nothing: they go while still held.
    if (!stood_)
        for (auto& made : new_) ::unlink(made.path.c_str());
}

void StagingRecord::Carried::stood() {
    if (stood_ || error_.code) return;
    stood_ = true;
    // The old records go while still held; the new ones stay, no longer held, for the clean-up.
    for (auto& record : old_) ::unlink(record.path.c_str());
    old_.clear();
    new_.clear();
}

}  // namespace platform
