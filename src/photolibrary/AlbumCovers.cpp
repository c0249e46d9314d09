#include "photolibrary/AlbumCovers.h"

#include <optional>
#include <utility>

#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/ContentLoading.h"

namespace {

// Two at a time: a slow picture leaves the other rows' covers a worker.
constexpr size_t kCoverWorkers = 2;

}  // namespace

AlbumCovers::AlbumCovers(Made made)
    : state_(std::make_shared<State>(State{{}, std::move(made)})), pool_("album cover", kCoverWorkers) {}

AlbumCovers::~AlbumCovers() { pool_.endJobs(); }

platform::Image AlbumCovers::localCover(const std::string& folder, bool* empty) {
    platform::assertMainThread();
    const std::string first = ThumbnailCache::getFolderFirstPicPath(folder);
    if (empty) *empty = first.empty();
    if (first.empty()) return {};
    const auto st = platform::FileStatus::target(first);
    const std::string stamp = first + '\n' + std::to_string(st ? st->st_size : -1) + '\n' +
                              std::to_string(st ? st->st_mtim.tv_sec : 0) + '.' +
                              std::to_string(st ? st->st_mtim.tv_nsec : 0);
    return cover(folder, stamp, [folder]() -> std::optional<platform::Image> {
        // A cover made while the cache is being cleared would be made again at once: none is made
        // now, and the next drawing of the row asks again.
        auto job = RunningFileJobs::tryScope();
        if (!job) return std::nullopt;
        return ThumbnailCache::getFirstThumbnail(folder);
    });
}

platform::Image AlbumCovers::libraryCover(const std::string& entry, const platform::photos::Asset* newest,
                                          platform::Size size) {
    platform::assertMainThread();
    if (!newest) return {};
    const std::string stamp = newest->localIdentifier + '\n' + newest->filePath + '\n' +
                              std::to_string(newest->fileSize) + '\n' + std::to_string(size.width) + 'x' +
                              std::to_string(size.height);
    return cover(entry, stamp, [asset = *newest, size]() -> std::optional<platform::Image> {
        return PhotoLibraryUtil::phAssetToImage(asset, size);
    });
}

platform::Image AlbumCovers::cover(const std::string& entry, const std::string& stamp,
                                   std::function<std::optional<platform::Image>()> make) {
    Kept& kept = state_->kept[entry];
    // A picture that could not be read is kept as none: the album picture shows, and it is not
    // tried again until the album's picture changes.
    if (kept.stamp == stamp) return kept.picture;
    if (kept.making != stamp) {
        kept.making = stamp;
        // The cover on its way is content the screen waits for (the console's screen shows it once
        // it is there), until it is on the row or its making ends without it.
        auto onItsWay = std::make_shared<platform::ui::ContentLoading::Wait>();
        pool_.add(
            [weak = std::weak_ptr<State>(state_), entry, stamp, make = std::move(make), onItsWay] {
                std::optional<platform::Image> picture = make();
                if (platform::Thread::current()->isCancelled()) return;
                platform::performOnMain(
                    [weak, entry, stamp, picture, onItsWay] {
                        auto state = weak.lock();
                        if (!state) return;
                        Kept& now = state->kept[entry];
                        if (now.making != stamp) return;  // a newer cover is being made
                        now.making.clear();
                        if (!picture) return;
                        now.stamp = stamp;
                        now.picture = *picture;
                        if (state->made) state->made(entry);
                    },
                    false);
            },
            0, entry);
    }
    return kept.picture;
}
