/*
 * Loads movie information for an item off the main loop and runs a playback clock over it. No
 * frames are handled here: a Player derives its time from the moment it started, and a one-shot
 * timer marks the end. play() may come before the item has loaded; the rate then records the wish
 * and the item's "status" change starts the clock. Starting, pausing, seeking and replacing all go
 * through start() and stopClock(), which arm and cancel the end timer and the time observers
 * together.
 */
#include "platform/media/Player.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {
constexpr const char* kLogClass = "Player";
}

// ---- PlayerItem ----

std::shared_ptr<PlayerItem> PlayerItem::create(std::string path) {
    auto item = std::make_shared<PlayerItem>(std::move(path));
    // Loading uses weak_from_this(), which works only once a shared_ptr owns the item, so the
    // constructor cannot start it.
    item->startLoading();
    return item;
}

void PlayerItem::startLoading() {
    loading_ = std::make_unique<ui::ContentLoading::Wait>();
    // A file of a few kilobytes may declare a sample table of millions of entries, and its reading
    // takes what the decode helper allows: never on the main loop.
    (void)jobs_.start(
        [weak = weak_from_this(), path = path_] {
            // Not waited for: what it learnt reaches the item, if it is still there, after the job
            // has ended, so that an observer that lets the item go there does not wait for the job.
            (void)performOnMain(
                [weak, info = VideoAsset::mediaInfo(path)]() mutable {
                    if (auto self = weak.lock()) self->finishLoading(std::move(info));
                },
                false);
        },
        "PlayerItem");
}

void PlayerItem::finishLoading(VideoAsset::MediaInfo info) {
    if (loaded_) return;
    loaded_ = true;
    loading_.reset();
    info_ = std::move(info);
    // All results are in place before the first observer is called, so a callback can read them at
    // once.
    status_ = info_.decodable ? Status::ReadyToPlay : Status::Failed;
    if (!info_.decodable) PZ_LOG(kLogClass, "load", "{} cannot be played: {}", path_, info_.error);
    auto self = shared_from_this();  // an observer may drop the last other owner
    for (const char* key : {"loadedTimeRanges", "status"}) {
        // Observers may add or remove others while they run, so the loop uses a copy and skips
        // those removed meanwhile. The copy is made per key: one added during "loadedTimeRanges"
        // still hears "status".
        auto observers = observers_;
        for (auto& [token, fn] : observers)
            if (observers_.count(token)) fn(key);
    }
}

uint64_t PlayerItem::addObserver(Observer observer) {
    observers_[nextToken_] = std::move(observer);
    return nextToken_++;
}

void PlayerItem::removeObserver(uint64_t token) { observers_.erase(token); }

// ---- Player ----

std::shared_ptr<Player> Player::create(std::shared_ptr<PlayerItem> item) {
    auto player = std::make_shared<Player>(std::move(item));
    player->watchItem();
    return player;
}

Player::~Player() {
    stopClock();
    disarmTimeObservers();
    if (item_ && itemToken_) item_->removeObserver(itemToken_);
}

void Player::watchItem() {
    if (!item_) return;
    std::weak_ptr<Player> weak = weak_from_this();
    std::weak_ptr<PlayerItem> forItem = item_;
    itemToken_ = item_->addObserver([weak, forItem](const std::string& key) {
        auto self = weak.lock();
        // A late call for an item that has since been replaced is ignored.
        if (!self || key != "status" || self->item_ != forItem.lock()) return;
        if (self->rate_ > 0) self->start();
        // Observers hear of a load that ended without play too (a file that cannot be played).
        if (!self->isRunning()) self->notifyTime();
    });
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
    // The clock stops while the old item is still in place, because currentTime() limits itself to
    // that item's duration. The rate is kept, so a playing player goes on with the new item as
    // soon as it is ready.
    stopClock();
    if (item_ && itemToken_) item_->removeObserver(itemToken_);
    itemToken_ = 0;
    item_ = std::move(item);
    position_ = 0;
    watchItem();
    if (rate_ > 0) start();
    if (!isRunning()) notifyTime();
}

void Player::play() {
    rate_ = 1;
    start();
}

void Player::pause() {
    rate_ = 0;
    // Must be read before stopClock(), which ends the running state.
    const bool wasRunning = isRunning();
    stopClock();
    if (wasRunning) notifyTime();
}

double Player::currentTime() const {
    if (!isRunning()) return position_;
    const double duration = item_ ? item_->duration() : 0;
    // Started at position 10 when the loop's time was 100, the player is at 13.5 when it is 103.5.
    // The duration caps this, since the end timer may fire a little late.
    return std::min(duration, position_ + (RunLoop::now() - runningSince_));
}

void Player::seekToTime(double seconds) {
    const double duration = item_ ? item_->duration() : 0;
    const bool wasRunning = isRunning();
    stopClock();
    // In a file of 12 seconds, 30 becomes 12 and -5 becomes 0. The inner max keeps the upper bound
    // from falling below the lower, which std::clamp requires.
    position_ = std::clamp(seconds, 0.0, std::max(0.0, duration));
    if (wasRunning) start();
}

void Player::start() {
    if (isRunning() || !item_ || item_->status() != PlayerItem::Status::ReadyToPlay) return;
    runningSince_ = RunLoop::now();
    // At position 4 of 12 the timer is set for 8 seconds; at the very end it is set for 0, so
    // playback ends again right away.
    const double left = std::max(0.0, item_->duration() - position_);
    std::weak_ptr<Player> weak = weak_from_this();
    endTimer_ = RunLoop::main().addTimer(left, false, [weak] {
        if (auto self = weak.lock()) self->itemEnded();
    });
    armTimeObservers();
    notifyTime();
}

void Player::stopClock() {
    if (!isRunning()) return;
    // The position has to be taken while runningSince_ still holds the start; afterwards
    // currentTime() only returns position_.
    position_ = currentTime();
    runningSince_ = -1;
    if (endTimer_) RunLoop::main().cancelTimer(endTimer_);
    endTimer_ = 0;
    disarmTimeObservers();
}

void Player::itemEnded() {
    // The one-shot timer has just fired, so there is nothing left to cancel.
    endTimer_ = 0;
    if (!item_) return;
    position_ = item_->duration();
    runningSince_ = -1;
    disarmTimeObservers();
    // The player is fully stopped before any observer runs, so one may seek or play again from its
    // callback.
    rate_ = 0;
    auto self = shared_from_this();  // an observer may let go of the player
    notifyTime();
    NotificationCenter::defaultCenter().postNotification(kDidPlayToEndTimeNotification, item_);
}

uint64_t Player::addPeriodicTimeObserver(double interval, TimeObserver observer) {
    const uint64_t token = nextToken_++;
    // The floor of 0.01 seconds keeps a zero or negative interval from making a timer that fires
    // without pause.
    timeObservers_[token] = TimeEntry{std::max(0.01, interval), std::move(observer), 0};
    if (isRunning()) armTimeObservers();
    return token;
}

void Player::removeTimeObserver(uint64_t token) {
    auto it = timeObservers_.find(token);
    if (it == timeObservers_.end()) return;
    if (it->second.timer) RunLoop::main().cancelTimer(it->second.timer);
    timeObservers_.erase(it);
}

void Player::armTimeObservers() {
    std::weak_ptr<Player> weak = weak_from_this();
    for (auto& [token, entry] : timeObservers_) {
        // Timers already running keep their rhythm when another observer is added during playback.
        if (entry.timer) continue;
        entry.timer = RunLoop::main().addTimer(entry.interval, true, [weak, token = token] {
            auto self = weak.lock();
            if (!self) return;
            auto it = self->timeObservers_.find(token);
            if (it == self->timeObservers_.end()) return;
            // The copy lets the observer remove itself while it runs, which erases the stored
            // function.
            auto fn = it->second.fn;
            fn(self->currentTime());
        });
    }
}

void Player::disarmTimeObservers() {
    for (auto& [token, entry] : timeObservers_) {
        if (entry.timer) RunLoop::main().cancelTimer(entry.timer);
        // The entry stays with its timer at 0, which is how armTimeObservers() knows to arm it at
        // the next start.
        entry.timer = 0;
    }
}

void Player::notifyTime() {
    // Works on a copy and checks each token again, so an observer may remove itself or another;
    // all of them get the same time.
    auto observers = timeObservers_;
    const double now = currentTime();
    for (auto& [token, entry] : observers)
        if (timeObservers_.count(token)) entry.fn(now);
}

}  // namespace platform
