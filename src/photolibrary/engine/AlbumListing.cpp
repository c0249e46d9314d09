#include "photolibrary/engine/AlbumListing.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileStatus.h"

namespace fs = std::filesystem;

bool AlbumListing::isAlbumMedia(const std::string& name) {
    return USupportFile::albumMediaExtension().count(platform::Ascii::lowered(FileUtil::getFileExtension(name))) != 0;
}

std::vector<AlbumListing::Item> AlbumListing::list(const Request& request,
                                                   const std::function<void(std::vector<Item>)>& head) {
    struct Entry {
        std::string path;
        int64_t modified = 0;
        uint64_t size = 0;
    };
    std::vector<Entry> folders, files;
    const bool byDetails = request.order != Order::Name;
    std::error_code ec;
    for (fs::directory_iterator it(request.folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's own type as the folder read gave it: asking the file system per entry took
        // most of the listing of a large album. A link is neither a folder nor a picture here.
        std::error_code sec;
        if (it->is_symlink(sec) || sec) continue;
        Entry e{it->path().string()};
        // A copy on its way to its place is no item of the album yet.
        if (StagingItems::isStagingItem(e.path)) continue;
        if (it->is_directory(sec)) {
            folders.push_back(e);
        } else if (it->is_regular_file(sec) && isAlbumMedia(it->path().filename().string())) {
            // Only the date and size orders read the files' details.
            if (byDetails) {
                if (const auto s = platform::FileStatus::entry(e.path)) {
                    e.modified = int64_t(s->st_mtim.tv_sec) * 1000000000 + s->st_mtim.tv_nsec;
                    e.size = uint64_t(s->st_size);
                }
            }
            files.push_back(e);
        }
    }
    // Folders by path (capitals first). Files in the requested order; equal dates or sizes by path,
    // and the descending name order reverses only the files. Paths differ, so one comparison gives
    // the whole order and a partial sort the same first items as a full one.
    auto byPath = [](const Entry& a, const Entry& b) { return a.path < b.path; };
    std::sort(folders.begin(), folders.end(), byPath);
    const bool asc = request.asc;
    const Order type = request.order;
    auto order = [asc, type](const Entry& a, const Entry& b) {
        if (type == Order::Date && a.modified != b.modified)
            return asc ? a.modified < b.modified : a.modified > b.modified;
        if (type == Order::Size && a.size != b.size) return asc ? a.size < b.size : a.size > b.size;
        if (type == Order::Name && !asc) return b.path < a.path;
        return a.path < b.path;
    };
    auto itemsOf = [&](size_t folderCount, size_t fileCount, bool take) {
        std::vector<Item> items;
        items.reserve(folderCount + fileCount);
        for (size_t i = 0; i < folderCount; ++i)
            items.push_back({take ? std::move(folders[i].path) : folders[i].path, true});
        for (size_t i = 0; i < fileCount; ++i)
            items.push_back({take ? std::move(files[i].path) : files[i].path, false});
        return items;
    };
    size_t sorted = 0;  // the files already in their place
    if (head && folders.size() + files.size() > kFirstBatch) {
        // The first screen's worth goes ahead, before the rest of the album is put in order.
        const size_t headFolders = std::min(folders.size(), kFirstBatch);
        sorted = kFirstBatch - headFolders;
        std::partial_sort(files.begin(), files.begin() + ptrdiff_t(sorted), files.end(), order);
        head(itemsOf(headFolders, sorted, false));
    }
    std::sort(files.begin() + ptrdiff_t(sorted), files.end(), order);
    return itemsOf(folders.size(), files.size(), true);
}

bool AlbumListing::isVideo(const std::string& path) { return UAudioCommonUtil::isVideo(path); }

std::vector<size_t> AlbumListing::missingThumbnails(const std::vector<std::string>& pictures,
                                                    const std::function<bool()>& cancelled) {
    const std::vector<std::string> thumbs = ThumbnailCache::getThumbFilesForPaths(pictures);
    std::vector<size_t> missing;
    for (size_t i = 0; i < pictures.size() && !cancelled(); ++i) {
        const auto st = platform::FileStatus::target(thumbs[i]);
        if (!thumbs[i].empty() && (!st || st->st_size == 0)) missing.push_back(i);
    }
    return missing;
}

platform::Image AlbumListing::makeThumbnail(const std::string& path) {
    const auto st = platform::FileStatus::target(path);
    if (!st || st->st_size == 0) return {};
    return ThumbnailCache::generateThumbnailAndScreenFromPath(path);
}

size_t AlbumListing::thumbnailWorkers() { return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4); }
