// AlbumGridModel.h — what a local album's grid shows, apart from the screen that shows it: the
// tiles of the album's listing and the run that makes their missing thumbnails.
//
// The listing is read on the grid's pool and handed to the main thread in batches of finished
// tiles' worth, one a turn of the main loop; a first listing hands its first batch over as soon as
// it is known, before the rest is sorted, and shows each batch as it comes. A later listing keeps
// the tiles it lists again (same path and kind, wherever they are now) and shows whole with its last
// batch. A listing that a newer one overtook is dropped. The tiles a listing lets go are released a
// batch a turn on the main thread.
//
// The missing thumbnails are made on the same pool, after the listing, the tiles on screen first,
// the others in the album's order; a tile that comes on screen moves ahead, one that leaves goes
// back to its place. A run is started on the main thread, its missing thumbnails found and waited
// for on a job of the screen's, and what is made reaches the tiles on the main thread. The pool ends
// with the model: nothing it runs outlives the model or reaches it once it has gone.
//
// A tile is settled once a run has found its thumbnail in the cache or has made it (with or without
// a picture). A tile that a listing brings while the grid shows (a picture copied or uploaded into
// the album meanwhile) is not, nor is one a cancelled run did not reach: a run over the unsettled
// tiles alone gives them their pictures. A tile that shows none though it is on a row (it read the
// cache before its thumbnail was there: someone else was still making it) has it read again.
//
// `Tile` answers filepath() and isDirectory(), and keeps the model's thumbnailSettled() and
// setThumbnailSettled(bool); the screen makes and shows the tiles (Screen). The model links no
// screen library. Main thread only, except where an operation says otherwise.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Common/Utils/items/AccessGate.h"
#include "photolibrary/engine/AlbumListing.h"
#include "photolibrary/engine/AlbumThumbnailRun.h"
#include "platform/foundation/JobPool.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/Image.h"

template <class Tile>
class AlbumGridModel {
public:
    using Item = AlbumListing::Item;
    using Request = AlbumListing::Request;
    using TilePtr = std::shared_ptr<Tile>;
    using Tiles = std::vector<TilePtr>;
    // The paths of a listing (views of its tiles' paths, valid while the call that hands them runs).
    using ListedPaths = std::unordered_set<std::string_view>;

    // What the model asks of the screen that shows it. Main thread.
    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the model: held weakly by what the model leaves for later, strongly while it runs.
        virtual std::shared_ptr<void> owner() = 0;
        // A tile for a listed item no shown tile can stand for.
        virtual TilePtr makeTile(const Item& item) = 0;
        // The paths selected on the screen.
        virtual const std::vector<std::string>& selectedItems() = 0;
        // A tile takes its place in a listing: `kept` when it was shown before, `selected` when its
        // path is among the selected ones.
        virtual void tileListed(Tile& tile, bool kept, bool selected) = 0;
        // A listing was asked for and has not all arrived (true), or has all arrived (false).
        virtual void listingPending(bool pending) = 0;
        // A batch of a first listing is shown: tiles() holds the listing so far.
        virtual void listingGrew() = 0;
        // The listing has arrived whole and tiles() shows it; `listed` holds its paths; `again`: it
        // replaced an earlier one.
        virtual void listingEnded(const ListedPaths& listed, bool again) = 0;
        // Whether `tile` is on screen now.
        virtual bool isOnScreen(const Tile& tile) = 0;
        // The locks the screen has opened: a run makes no thumbnail of a picture behind any other
        // (its tile shows the lock).
        virtual AccessGate::Opened openedLocks() = 0;
        // Whether `tile` shows no picture though it has read the cache (a tile not yet on a row
        // reads it when it comes on one: false).
        virtual bool showsNoPicture(const Tile& tile) = 0;
        // The thumbnail made for `tile`.
        virtual void thumbnailMade(Tile& tile, const platform::Image& image) = 0;
        // `count` more items of the run are done, with or without a thumbnail.
        virtual void thumbnailsDone(uint64_t count) = 0;
    };

    explicit AlbumGridModel(Screen& screen)
        : screen_(screen), pool_("album thumbnail", AlbumListing::thumbnailWorkers()) {}
    ~AlbumGridModel() {
        if (thumbRun_) thumbRun_->cancel();
        pool_.endJobs();
    }
    AlbumGridModel(const AlbumGridModel&) = delete;
    AlbumGridModel& operator=(const AlbumGridModel&) = delete;

    // ---- The tiles ----
    const Tiles& tiles() const { return tiles_; }
    uint64_t videoCount() const { return videos_; }
    uint64_t folderCount() const { return folders_; }
    // The leading folder tiles, then pictures and videos.
    uint64_t pictureCount() const { return tiles_.size() - videos_ - folders_; }
    std::optional<size_t> indexOf(const std::string& path) const {
        for (size_t i = 0; i < tiles_.size(); ++i)
            if (tiles_[i]->filepath() == path) return i;
        return std::nullopt;
    }
    // Where the grid's listing and thumbnails run (the tiles' own pictures too).
    platform::JobPool& pool() { return pool_; }
    // A weak reference to the model that keeps its owner alive while locked; none before an owner
    // holds it.
    std::weak_ptr<AlbumGridModel> weakSelf() {
        auto owner = screen_.owner();
        if (!owner) return {};
        return std::shared_ptr<AlbumGridModel>(owner, this);
    }

    // ---- The listing ----
    // A listing was asked for and has not all arrived yet.
    bool isListing() const { return listingPending_; }
    // The request of a new listing of `folder`, which overtakes any before it.
    Request beginListing(std::string folder, AlbumListing::Order order, bool asc) {
        if (!listingPending_) {
            listingPending_ = true;
            screen_.listingPending(true);
        }
        return {++listingGeneration_, std::move(folder), order, asc, !listedBefore_};
    }
    // Reads the listing on the pool, ahead of every thumbnail; a listing asked for again before
    // this one started replaces it.
    void startListing(const Request& request) {
        pool_.add(
            [weak = weakSelf(), request] {
                if (platform::Thread::current()->isCancelled()) return;
                listAndDeliver(weak, request);
            },
            std::numeric_limits<int>::max(), "listing");
    }
    // Reads the album and hands it to the main thread, from any thread (its first batch ahead when
    // the request asks for it); the model takes it in batches, one a turn of the main loop, while
    // `request` is still the newest listing.
    static void listAndDeliver(const std::weak_ptr<AlbumGridModel>& grid, const Request& request) {
        size_t handed = 0;
        std::function<void(std::vector<Item>)> head;
        if (request.headFirst)
            head = [&](std::vector<Item> items) {
                handed = items.size();
                deliverListing(grid, request, std::move(items), 0, false);
            };
        auto items = AlbumListing::list(request, head);
        deliverListing(grid, request, std::move(items), handed, true);
    }

    // ---- The thumbnails ----
    // A run is going and has not been cancelled.
    bool thumbnailsRunning() const { return thumbRun_ && !thumbRun_->isCancelled(); }
    // Whether a picture or video shown is not settled (see above).
    bool hasUnsettledThumbnails() const {
        return std::any_of(tiles_.begin(), tiles_.end(),
                           [](const TilePtr& t) { return !t->isDirectory() && !t->thumbnailSettled(); });
    }
    // Starts a run over the pictures and videos shown, or over the unsettled ones only (ending any
    // run before it); none when there are none. Its job then finds the missing ones (findMissing),
    // has them queued on the main thread (queueThumbnails), waits for them (waitForAll) and ends it
    // on the main thread (endRun).
    std::shared_ptr<AlbumThumbnailRun> beginThumbnails(bool unsettledOnly = false) {
        endThumbnails();
        std::vector<std::string> pictures;
        pictures.reserve(unsettledOnly ? 0 : tiles_.size());
        std::vector<size_t> reread;
        for (auto& t : tiles_) {
            if (t->isDirectory() || (unsettledOnly && t->thumbnailSettled())) continue;
            if (screen_.showsNoPicture(*t)) reread.push_back(pictures.size());
            pictures.push_back(t->filepath());
            runTiles_.push_back(t);
        }
        if (pictures.empty()) return nullptr;
        thumbRun_ = std::make_shared<AlbumThumbnailRun>(std::move(pictures), std::move(reread), screen_.openedLocks());
        return thumbRun_;
    }
    // Settles the run's pictures whose thumbnails are there, and queues the missing ones, a batch a
    // turn (those on screen first); false when there are none (the run is then over) or the run is
    // no longer the model's.
    bool queueThumbnails(const std::shared_ptr<AlbumThumbnailRun>& run) {
        if (run != thumbRun_ || run->isCancelled()) return false;
        const auto& missing = run->missing();
        for (size_t picture = 0, next = 0; picture < run->pictureCount(); ++picture) {
            if (next < missing.size() && missing[next] == picture) {
                ++next;
                continue;
            }
            if (auto tile = runTiles_[picture].lock()) tile->setThumbnailSettled(true);
        }
        if (missing.empty()) {
            endThumbnails();
            return false;
        }
        return queueFrom(run, 0);
    }
    // The end of a run whose thumbnails are all made: what is left reaches the tiles.
    void endRun(const std::shared_ptr<AlbumThumbnailRun>& run) {
        deliverThumbnails(run);
        endThumbnails();
    }
    // Ends the run and what it queued; false when none was going.
    bool cancelThumbnails() {
        if (!thumbRun_) return false;
        endThumbnails();
        pool_.cancelAll();
        return true;
    }
    // A tile came on screen (its thumbnail, when still to be made, goes first) or left it (back to
    // its place in the album's order).
    void tileVisibilityChanged(const Tile& tile, bool shown) {
        if (tile.isDirectory() || !thumbRun_ || thumbRun_->isCancelled()) return;
        auto it = pending_.find(tile.filepath());
        if (it == pending_.end()) return;
        // Only a thumbnail still queued moves; one being made is left to finish.
        if (pool_.remove(thumbnailKey(it->first))) queueThumbnail(it->second, shown);
    }

private:
    struct PendingThumbnail {
        size_t picture = 0;  // in the run
        int order = 0;       // its place in the album's order: the pool's priority while off screen
    };
    // Priorities in the pool: the listing first, then the thumbnails of tiles on screen (the pool
    // takes the one asked for last first), then the others in the album's order.
    static constexpr int kVisiblePriority = 1;
    static std::string thumbnailKey(const std::string& path) { return "thumb " + path; }

    // Posts `items` from `at` on to the main thread; `complete`: the whole listing, else its first batch.
    static void deliverListing(const std::weak_ptr<AlbumGridModel>& grid, const Request& request,
                               std::vector<Item> items, size_t at, bool complete) {
        auto listing = std::make_shared<const std::vector<Item>>(std::move(items));
        platform::performOnMain(
            [grid, generation = request.generation, listing, at, complete] {
                if (auto s = grid.lock()) s->applyListingBatch(generation, listing, at, complete);
            },
            false);
    }

    // The shown tile the listing's item `i` can keep (same path and kind), or none.
    TilePtr keptTile(size_t i, const Item& item) const {
        const auto& before = listedBefore_ ? tiles_ : overtaken_;
        TilePtr tile;
        if (i < before.size() && before[i]->filepath() == item.path) tile = before[i];
        else if (auto it = previous_.find(item.path); it != previous_.end()) tile = it->second;
        return tile && tile->isDirectory() == item.isDirectory ? tile : nullptr;
    }

    void applyListingBatch(uint64_t generation, const std::shared_ptr<const std::vector<Item>>& listing, size_t at,
                           bool complete) {
        if (generation != listingGeneration_) return;  // a newer listing was asked for meanwhile
        // A batch a turn of the main loop: the first fills the first screen of the largest screen,
        // the others keep each turn short. A first batch handed ahead is taken whole.
        constexpr size_t kBatch = 1024;
        const bool first = at == 0;
        const size_t end =
            complete ? std::min(listing->size(), at + (first ? AlbumListing::kFirstBatch : kBatch)) : listing->size();
        const bool last = complete && end == listing->size();
        // The first listing shows each batch as it comes; a later one replaces the shown tiles whole.
        const bool showAsItComes = !listedBefore_;
        auto again = [&](size_t from) {
            // Queued behind what is waiting, not run inline: performOnMain on the main thread would
            // run every batch in this same turn.
            platform::RunLoop::main().post([weak = weakSelf(), generation, listing, from, complete] {
                if (auto s = weak.lock()) s->applyListingBatch(generation, listing, from, complete);
            });
        };
        if (preparedGeneration_ != generation) {  // the listing's first turn
            preparedGeneration_ = generation;
            previous_.clear();
            previousIndexed_ = 0;
            listedPaths_.clear();
            incoming_.clear();
            incomingVideos_ = incomingFolders_ = 0;
            if (showAsItComes) {
                overtaken_ = std::move(tiles_);
                tiles_.clear();
                videos_ = folders_ = 0;
            }
        }
        // A tile that is not where it was is looked up by path: the shown tiles are indexed first, a
        // batch a turn (a first batch handed ahead, with the rest of the listing queued behind it, at once).
        const auto& before = showAsItComes ? overtaken_ : tiles_;
        if (previousIndexed_ < before.size()) {
            bool moved = false;
            for (size_t i = at; i < end && !moved; ++i)
                moved = i >= before.size() || before[i]->filepath() != (*listing)[i].path;
            if (moved) {
                const size_t stop = complete ? std::min(before.size(), previousIndexed_ + kBatch) : before.size();
                for (; previousIndexed_ < stop; ++previousIndexed_)
                    previous_.emplace(before[previousIndexed_]->filepath(), before[previousIndexed_]);
                if (previousIndexed_ < before.size()) return again(at);
            }
        }
        auto& into = showAsItComes ? tiles_ : incoming_;
        const auto& rows = screen_.selectedItems();
        std::unordered_set<std::string_view> chosen;
        if (!rows.empty()) chosen.insert(rows.begin(), rows.end());
        for (size_t i = at; i < end; ++i) {
            const Item& item = (*listing)[i];
            TilePtr tile = keptTile(i, item);
            const bool kept = tile != nullptr;
            if (!kept) tile = screen_.makeTile(item);
            if (item.isDirectory) ++incomingFolders_;
            else if (AlbumListing::isVideo(item.path)) ++incomingVideos_;
            screen_.tileListed(*tile, kept, chosen.count(item.path) > 0);
            listedPaths_.insert(tile->filepath());
            into.push_back(std::move(tile));
        }
        if (showAsItComes) {
            videos_ = incomingVideos_;
            folders_ = incomingFolders_;
        }
        if (last) return finishListing();
        if (showAsItComes) screen_.listingGrew();
        if (complete) again(end);
    }

    void finishListing() {
        if (listingPending_) {
            listingPending_ = false;
            screen_.listingPending(false);
        }
        auto dropped = std::make_shared<Tiles>(std::move(overtaken_));
        overtaken_.clear();
        const bool again = listedBefore_;
        if (again) {
            tiles_.swap(incoming_);
            videos_ = incomingVideos_;
            folders_ = incomingFolders_;
            *dropped = std::move(incoming_);
        }
        incoming_.clear();
        previous_.clear();
        previousIndexed_ = 0;
        releaseInTurns(std::move(dropped));
        listedBefore_ = true;
        screen_.listingEnded(listedPaths_, again);
        listedPaths_.clear();
    }

    // Lets go of tiles a batch a turn of the main loop, as they came: the last reference to each goes
    // on the main thread, and no turn ends thousands of them at once.
    static void releaseInTurns(std::shared_ptr<Tiles> tiles) {
        if (tiles->empty()) return;
        platform::RunLoop::main().post([tiles] {
            tiles->resize(tiles->size() - std::min<size_t>(tiles->size(), 1024));
            releaseInTurns(tiles);
        });
    }

    bool queueFrom(const std::shared_ptr<AlbumThumbnailRun>& run, size_t at) {
        if (run != thumbRun_ || run->isCancelled()) return false;
        const auto& missing = run->missing();
        // A batch a turn of the main loop, the tiles on screen first.
        constexpr size_t kBatch = 1024;
        if (at == 0) pending_.clear();
        const size_t end = std::min(missing.size(), at + kBatch);
        for (const bool onScreen : {true, false}) {
            for (size_t i = at; i < end; ++i) {
                const size_t picture = missing[i];
                auto tile = runTiles_[picture].lock();
                if ((tile && screen_.isOnScreen(*tile)) != onScreen) continue;
                const PendingThumbnail pending{picture, -1 - int(i)};
                pending_[run->picture(picture)] = pending;
                queueThumbnail(pending, onScreen);
            }
        }
        if (end < missing.size())
            platform::RunLoop::main().post([weak = weakSelf(), run, end] {
                if (auto s = weak.lock()) s->queueFrom(run, end);
            });
        return true;
    }

    void queueThumbnail(const PendingThumbnail& pending, bool shown) {
        auto run = thumbRun_;
        if (!run) return;
        const std::string& path = run->picture(pending.picture);
        pool_.add(
            [weak = weakSelf(), run, picture = pending.picture] {
                if (!run->isCancelled() && !platform::Thread::current()->isCancelled()) {
                    platform::Image image = AlbumListing::makeThumbnail(run->picture(picture));
                    if (!run->isCancelled() && run->add(picture, std::move(image)))
                        platform::performOnMain(
                            [weak, run] {
                                if (auto s = weak.lock()) s->deliverThumbnails(run);
                            },
                            false);
                }
                run->taskEnded();
            },
            shown ? kVisiblePriority : pending.order, thumbnailKey(path));
    }

    void deliverThumbnails(const std::shared_ptr<AlbumThumbnailRun>& run) {
        const AlbumThumbnailRun::Made made = run->takeMade();
        if (run != thumbRun_) return;
        for (const auto& [picture, image] : made.images)
            if (auto tile = runTiles_[picture].lock()) screen_.thumbnailMade(*tile, image);
        for (size_t picture : made.done) {
            pending_.erase(run->picture(picture));
            if (auto tile = runTiles_[picture].lock()) tile->setThumbnailSettled(true);
        }
        if (!made.done.empty()) screen_.thumbnailsDone(made.done.size());
    }

    void endThumbnails() {
        if (thumbRun_) thumbRun_->cancel();
        thumbRun_.reset();
        runTiles_.clear();
        pending_.clear();
    }

    Screen& screen_;
    Tiles tiles_;
    uint64_t videos_ = 0;
    uint64_t folders_ = 0;
    bool listedBefore_ = false;

    uint64_t listingGeneration_ = 0;
    uint64_t preparedGeneration_ = 0;  // the listing whose batches are being taken
    bool listingPending_ = false;
    // A listing that replaces shown tiles is gathered here and shown whole with its last batch.
    Tiles incoming_;
    // The tiles a first listing found on screen (one it overtook had begun to show them).
    Tiles overtaken_;
    // The tiles shown before the listing by path, for those it lists at another place; filled a
    // batch a turn, only once a tile is not where it was.
    std::unordered_map<std::string, TilePtr> previous_;
    size_t previousIndexed_ = 0;
    // The paths of the listing so far (views of its tiles' paths): the selection keeps those.
    ListedPaths listedPaths_;
    uint64_t incomingVideos_ = 0;
    uint64_t incomingFolders_ = 0;
    // The running thumbnail run, the tiles of its pictures (by index), and its thumbnails still to be
    // made: path -> picture and order.
    std::shared_ptr<AlbumThumbnailRun> thumbRun_;
    std::vector<std::weak_ptr<Tile>> runTiles_;
    std::unordered_map<std::string, PendingThumbnail> pending_;
    // Last: its tasks end before the rest of the model goes.
    platform::JobPool pool_;
};
