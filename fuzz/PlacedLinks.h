// PlacedLinks.h — what the archive fuzz targets check after an extraction: each extracted item,
// made ready to be placed on its own (ArchiveEntryWriter::containLinks), holds no link that leads
// out of it, so that none can reach what will stand beside it (a locked album); and nothing was
// written beside the destination.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/FileStatus.h"

namespace fuzzcheck {

inline void checkPlacedLinks(const std::filesystem::path& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto top = fs::directory_iterator(out, ec); !ec && top != fs::directory_iterator(); top.increment(ec)) {
        const fs::path item = top->path();
        ArchiveEntryWriter::containLinks(item.string());
        const auto placed = platform::FileStatus::entry(item.string());
        if (placed && S_ISLNK(placed->st_mode)) __builtin_trap();
        std::error_code walk;
        for (auto it = fs::recursive_directory_iterator(item, walk); !walk && it != fs::recursive_directory_iterator();
             it.increment(walk)) {
            if (!it->is_symlink(walk)) continue;
            const fs::path target = fs::read_symlink(it->path(), walk);
            if (walk) continue;
            // A link left in place never climbs after it descended, so its text resolves exactly.
            const fs::path rel = (it->path().parent_path() / target).lexically_normal().lexically_relative(item);
            if (target.is_absolute() || rel.empty() || *rel.begin() == "..") __builtin_trap();
        }
    }
}

// Nothing an extraction into a folder of `work` wrote stands beside it: `work` holds only `names`
// (whatever entry names climbed out of the destination, or out of the folder a chosen entry went to).
inline void checkNothingBeside(const std::filesystem::path& work, std::initializer_list<const char*> names) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::directory_iterator(work, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool known = false;
        for (const char* n : names) known = known || name == n;
        if (!known) __builtin_trap();
    }
}

// The first and the last top-level entries: those a partial extraction takes in these targets (in a
// listing that names a climbing entry, the folder ".." is among them).
inline std::vector<std::shared_ptr<ZipEntry>> endsOf(const ZipEntry& root) {
    const auto& c = root.children();
    if (c.empty()) return {};
    if (c.size() == 1) return {c.front()};
    return {c.front(), c.back()};
}

}  // namespace fuzzcheck
