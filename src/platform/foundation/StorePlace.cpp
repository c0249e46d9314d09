#include "platform/foundation/StorePlace.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/foundation/FileStatus.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Whether a failed look says that nothing is at the path (rather than that it cannot be looked at).
bool saysNothingThere(int error) { return error == ENOENT || error == ENOTDIR; }

uint64_t fileSystemIdOf(const fs::path& folder) {
    struct statfs st {};
    if (::statfs(folder.c_str(), &st) != 0) return 0;
    int parts[2];
    static_assert(sizeof parts == sizeof st.f_fsid);
    std::memcpy(parts, &st.f_fsid, sizeof parts);
    return (uint64_t(uint32_t(parts[0])) << 32) | uint32_t(parts[1]);
}

// A mount point as /proc/self/mountinfo writes it: blanks, backslashes and line ends as \ooo.
std::string unescapedMountPoint(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 4, value, 8).ptr == text.data() + i + 4) {
            out += static_cast<char>(value);
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool readNumber(std::string_view& text, uint64_t* number) {
    const auto [rest, failure] = std::from_chars(text.data(), text.data() + text.size(), *number);
    if (failure != std::errc() || rest == text.data() + text.size() || *rest != ':') return false;
    text.remove_prefix(static_cast<size_t>(rest - text.data()) + 1);
    return true;
}

}  // namespace

std::optional<StorePlace> StorePlace::holding(const fs::path& item) {
    if (!item.is_absolute()) return std::nullopt;
    fs::path folder = item.parent_path();
    for (;;) {
        const auto st = FileStatus::target(folder.string());
        if (st && S_ISDIR(st->st_mode)) break;
        if (!st && !saysNothingThere(errno)) return std::nullopt;
        if (folder == folder.parent_path()) return std::nullopt;
        folder = folder.parent_path();
    }
    // The mount that holds the folder is found by walking up from it (links resolved) as long as
    // the folder above lies on the same mount: the last one is its mount point.
    std::error_code ec;
    fs::path at = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    const auto mount = FileStatus::mountId(at.string());
    const bool byMount = mount.has_value();
    if (!byMount && errno != ENOSYS) return std::nullopt;
    const auto atStatus = FileStatus::target(at.string());
    if (!atStatus) return std::nullopt;
    // Where the system numbers no mounts, a change of device marks the mount point (a folder bound
    // from the same disk then passes unseen).
    while (at != at.parent_path()) {
        const fs::path up = at.parent_path();
        if (byMount) {
            const auto upMount = FileStatus::mountId(up.string());
            if (!upMount) return std::nullopt;
            if (*upMount != *mount) break;
        } else {
            const auto upStatus = FileStatus::target(up.string());
            if (!upStatus) return std::nullopt;
            if (upStatus->st_dev != atStatus->st_dev) break;
        }
        at = up;
    }
    const auto root = FileStatus::target(at.string());
    if (!root) return std::nullopt;
    StorePlace place;
    place.mountPoint_ = at;
    place.device_ = static_cast<uint64_t>(root->st_dev);
    place.inode_ = static_cast<uint64_t>(root->st_ino);
    place.fileSystemId_ = fileSystemIdOf(at);
    return place;
}

StorePlace::Presence StorePlace::presenceOf(const fs::path& item, const std::optional<StorePlace>& recorded) {
    if (FileStatus::entry(item.string())) return Presence::There;
    if (!saysNothingThere(errno)) return Presence::Away;
    if (!recorded) return Presence::Gone;
    const auto now = holding(item);
    return now && *now == *recorded ? Presence::Gone : Presence::Away;
}

std::vector<fs::path> StorePlace::mountedElsewhere() const {
    std::vector<fs::path> places;
    std::ifstream table("/proc/self/mountinfo");
    const std::string device =
        std::to_string(major(static_cast<dev_t>(device_))) + ":" + std::to_string(minor(static_cast<dev_t>(device_)));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        if (!(fields >> id >> parent >> numbers >> root >> point)) continue;
        // Only mounts of the store's device are looked at: a look at another (a network share that
        // does not answer) could keep the launch waiting.
        if (numbers != device) continue;
        const fs::path mountPoint = unescapedMountPoint(point);
        if (mountPoint == mountPoint_) continue;
        const auto st = FileStatus::target(mountPoint.string());
        if (st && static_cast<uint64_t>(st->st_dev) == device_ && static_cast<uint64_t>(st->st_ino) == inode_)
            places.push_back(mountPoint);
    }
    return places;
}

fs::path StorePlace::movedTo(const fs::path& item, const fs::path& mountPoint) const {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(item, ec);
    if (ec) return {};
    const fs::path below = real.lexically_relative(mountPoint_);
    if (below.empty() || *below.begin() == "..") return {};
    return below == "." ? mountPoint : mountPoint / below;
}

std::string StorePlace::text() const {
    return std::to_string(device_) + ":" + std::to_string(inode_) + ":" + std::to_string(fileSystemId_) + ":" +
           mountPoint_.string();
}

std::optional<StorePlace> StorePlace::fromText(std::string_view text) {
    StorePlace place;
    if (!readNumber(text, &place.device_) || !readNumber(text, &place.inode_) ||
        !readNumber(text, &place.fileSystemId_) || !text.starts_with('/'))
        return std::nullopt;
    place.mountPoint_ = fs::path(text);
    return place;
}

bool StorePlace::isSameStore(const StorePlace& other) const {
    if (inode_ != other.inode_) return false;
    // A disk plugged in again may be given another device number; its file system's id stays.
    return device_ == other.device_ || (fileSystemId_ != 0 && fileSystemId_ == other.fileSystemId_);
}

bool StorePlace::operator==(const StorePlace& other) const {
    return mountPoint_ == other.mountPoint_ && isSameStore(other);
}

}  // namespace platform
