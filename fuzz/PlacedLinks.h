// PlacedLinks.h — what the archive fuzz targets check after an extraction: each extracted item,
// made ready to be placed on its own (ArchiveEntryWriter::containLinks), holds no link that leads
// out of it, so that none can reach what will stand beside it (a locked album).
#pragma once
#include <filesystem>
#include <system_error>

#include "archive/core/ArchiveEntryWriter.h"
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

}  // namespace fuzzcheck
