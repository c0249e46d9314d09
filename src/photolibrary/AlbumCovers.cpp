#include "photolibrary/AlbumCovers.h"

#include <utility>

#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/ContentLoading.h"

namespace photos = platform::photos;

namespace {

// Two at a time: a slow picture or a long search leaves the other rows a worker.
constexpr size_t kCoverWorkers = 2;

// What tells one state of an item from another: which file it is, its size and its times of
// change. "" when nothing is there.
std::string stampOf(const std::string& path) {
    const auto st = platform::FileStatus::target(path);
    if (!st) return {};
    return std::to_string(st->st_dev) + ':' + std::to_string(st->st_ino) + '\n' + std::to_string(st->st_size) + '\n' +
           std::to_string(st->st_mtim.tv_sec) + '.' + std::to_string(st->st_mtim.tv_nsec) + '\n' +
           std::to_string(st->st_ctim.tv_sec) + '.' + std::to_string(st->st_ctim.tv_nsec);
}

bool isCancelled() { return platform::Thread::current()->isCancelled(); }

}  // namespace

AlbumCovers::AlbumCovers(Made made)
    : state_(std::make_shared<State>(State{{}, {}, 0, std::move(made)})), pool_("album cover", kCoverWorkers) {}

AlbumCovers::~AlbumCovers() { pool_.endJobs(); }

// ---- Local albums ----

bool AlbumCovers::stillHolds(const std::string& folder, const Local& kept) {
    if (!kept.searched || !kept.current || stampOf(folder) != kept.folderStamp) return false;
    if (kept.first.empty()) return true;
    // The gate is asked at every drawing: a lock given since the search (on the picture, or on a
    // folder on the way to it) takes the cover away at once.
    return stampOf(kept.first) == kept.firstStamp &&
           AccessGate::mayReach(kept.first, AccessGate::Opened::wayTo(folder));
}

platform::Image AlbumCovers::localCover(const std::string& folder, bool* empty) {
    platform::assertMainThread();
    Local& kept = state_->local[folder];
    if (stillHolds(folder, kept)) {
        if (empty) *empty = kept.first.empty();
        return kept.picture;
    }
    if (!kept.searching) search(folder, kept);
    if (empty) *empty = false;
    // Meanwhile the cover kept before shows, while its picture is still one the list may show.
    const bool shown = kept.picture && !kept.first.empty() && platform::FileStatus::exists(kept.first) &&
                       AccessGate::mayReach(kept.first, AccessGate::Opened::wayTo(folder));
    return shown ? kept.picture : platform::Image();
}

void AlbumCovers::search(const std::string& folder, Local& kept) {
    const uint64_t work = kept.searching = ++state_->lastWork;
    // The cover on its way is content the screen waits for (the console's screen shows it once
    // it is there), until it is on the row or its search ends without it.
    auto onItsWay = std::make_shared<platform::ui::ContentLoading::Wait>();
    pool_.add(
        [weak = std::weak_ptr<State>(state_), folder, work, before = kept, onItsWay] {
            auto answer = [&](bool searched, Local found) {
                platform::performOnMain(
                    [weak, folder, work, searched, found = std::move(found), onItsWay] {
                        auto state = weak.lock();
                        if (!state) return;
                        Local& now = state->local[folder];
                        if (now.searching != work) return;  // the album changed since: searched again
                        now.searching = 0;
                        if (!searched) return;  // asked again at the next drawing
                        now = found;
                        if (state->made) state->made(folder);
                    },
                    false);
            };
            // A cover made while the cache is being cleared would be made again at once: none is
            // made now, and the next drawing of the row asks again.
            auto job = RunningFileJobs::tryScope();
            if (!job) return answer(false, {});
            Local found;
            found.searched = found.current = true;
            // Taken before the search reads the folder: a change while it reads makes the next
            // drawing search again.
            found.folderStamp = stampOf(folder);
            found.first = ThumbnailCache::getFolderFirstPicPath(folder);
            // Cut short, the search found nothing to go by; the next drawing asks again.
            if (isCancelled()) return answer(false, {});
            found.firstStamp = found.first.empty() ? std::string() : stampOf(found.first);
            if (!found.first.empty()) {
                // The same picture as before, unchanged: its cover is kept, nothing is made again.
                found.picture = before.searched && before.first == found.first && before.firstStamp == found.firstStamp
                                    ? before.picture
                                    : ThumbnailCache::getFirstThumbnailFrom(folder, found.first);
            }
            if (isCancelled()) return answer(false, {});
            answer(true, std::move(found));
        },
        0, folder);
}

void AlbumCovers::albumChanged(const std::string& path) {
    platform::assertMainThread();
    for (auto& [folder, kept] : state_->local) {
        if (path != folder && !path.starts_with(folder + "/")) continue;
        kept.current = false;
        kept.searching = 0;  // a search under way may have read the album before the change
    }
}

// ---- Library albums ----

AlbumCovers::LibraryRow AlbumCovers::libraryRow(const std::string& entry,
                                                const std::optional<photos::AssetCollection>& album,
                                                platform::Size size) {
    platform::assertMainThread();
    Library& kept = state_->library[entry];
    if (!kept.current && !kept.fetching) fetch(entry, album, size, kept);
    return {kept.fetched, kept.count, kept.picture};
}

void AlbumCovers::fetch(const std::string& entry, const std::optional<photos::AssetCollection>& album,
                        platform::Size size, Library& kept) {
    const uint64_t work = kept.fetching = ++state_->lastWork;
    auto onItsWay = std::make_shared<platform::ui::ContentLoading::Wait>();
    pool_.add(
        [weak = std::weak_ptr<State>(state_), entry, album, size, work, before = kept, onItsWay] {
            Library found;
            found.fetched = found.current = true;
            std::optional<photos::Asset> newest;
            found.count = PhotoLibraryUtil::countAndNewest(album ? &*album : nullptr, &newest);
            if (newest) {
                found.stamp = newest->localIdentifier + '\n' + newest->filePath + '\n' +
                              std::to_string(newest->fileSize) + '\n' + std::to_string(size.width) + 'x' +
                              std::to_string(size.height);
                // The same newest item as before: its cover is kept, nothing is decoded again.
                found.picture = before.fetched && before.stamp == found.stamp
                                    ? before.picture
                                    : PhotoLibraryUtil::phAssetToImage(*newest, size);
            }
            const bool fetched = !isCancelled();
            platform::performOnMain(
                [weak, entry, work, fetched, found = std::move(found), onItsWay] {
                    auto state = weak.lock();
                    if (!state) return;
                    Library& now = state->library[entry];
                    if (now.fetching != work) return;  // the library changed since: fetched again
                    now.fetching = 0;
                    if (!fetched) return;  // asked again at the next drawing
                    now = found;
                    if (state->made) state->made(entry);
                },
                false);
        },
        0, entry);
}

void AlbumCovers::libraryChanged() {
    platform::assertMainThread();
    for (auto& [entry, kept] : state_->library) {
        kept.current = false;
        kept.fetching = 0;  // a fetch under way may have read the library before the change
    }
}
