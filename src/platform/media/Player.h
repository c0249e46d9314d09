// Player.h — the media player of this platform: an item per file, a player that plays one item at
// a time on the run loop's clock, and nothing more. It opens each file with the FFmpeg libraries
// (streams, duration, title tag, and whether the main stream decodes), then "plays" it by letting
// the clock run from 0 to the duration: position, pause and resume, the end of the item. It
// produces no sound and no picture: there is no output device on the machines it runs on.
//
// An item's status becomes known after its creation (as with the platform's asynchronous loading):
// the file is read by a job of the item's, in the decode helper, never on the main loop; its
// observers then hear "loadedTimeRanges" and "status" there. Meanwhile the item counts as content
// on its way (the console waits for it), and an item that goes stops its reading at once. At the
// end of an item the player posts kDidPlayToEndTimeNotification with the item (a
// std::shared_ptr<PlayerItem>) as object.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/JobOwner.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContentLoading.h"
#include "platform/video/VideoAsset.h"

namespace platform {

class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    enum class Status { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
    using Observer = std::function<void(const std::string& keyPath)>;

    // The item starts loading at once, on a job of its own.
    static std::shared_ptr<PlayerItem> create(std::string path);
    explicit PlayerItem(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    Status status() const { return status_; }
    // Seconds; 0 until ready.
    double duration() const { return status_ == Status::ReadyToPlay ? info_.duration : 0; }
    const VideoAsset::MediaInfo& info() const { return info_; }
    // The loaded range in seconds (start, length): the whole file once ready.
    std::pair<double, double> loadedTimeRange() const { return {0, duration()}; }

    // Called with "loadedTimeRanges" and "status" when loading ends (also when it ends before
    // the observer was added and the item is already loaded: not called then).
    uint64_t addObserver(Observer observer);
    void removeObserver(uint64_t token);

private:
    void startLoading();
    void finishLoading(VideoAsset::MediaInfo info);

    std::string path_;
    Status status_ = Status::Unknown;
    bool loaded_ = false;
    VideoAsset::MediaInfo info_;
    std::map<uint64_t, Observer> observers_;
    uint64_t nextToken_ = 1;
    std::unique_ptr<ui::ContentLoading::Wait> loading_;
    JobOwner jobs_{"PlayerItem"};  // last: its job ends before what it uses goes
};

class Player : public std::enable_shared_from_this<Player> {
public:
    static constexpr const char* kDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
    using TimeObserver = std::function<void(double seconds)>;

    static std::shared_ptr<Player> create(std::shared_ptr<PlayerItem> item);
    explicit Player(std::shared_ptr<PlayerItem> item) : item_(std::move(item)) {}
    ~Player();

    const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
    // The new item starts at 0; a playing player goes on playing it once it is ready.
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

    // Rate 1: plays the current item as soon as it is ready (at once when it is).
    void play();
    // Rate 0: the position stays where it is.
    void pause();
    double rate() const { return rate_; }
    // Whether the clock is running for the current item now (rate 1 and the item ready).
    bool isRunning() const { return runningSince_ >= 0; }
    // Seconds into the current item.
    double currentTime() const;
    void seekToTime(double seconds);

    // `observer` is called every `interval` seconds of play, and once whenever play starts or
    // stops, the item changes or its loading ends without play; the token removes it.
    uint64_t addPeriodicTimeObserver(double interval, TimeObserver observer);
    void removeTimeObserver(uint64_t token);
    bool hasTimeObserver(uint64_t token) const { return timeObservers_.count(token) != 0; }

private:
    struct TimeEntry {
        double interval;
        TimeObserver fn;
        RunLoop::TimerId timer = 0;
    };
    void watchItem();
    void start();
    void stopClock();
    void itemEnded();
    void notifyTime();
    void armTimeObservers();
    void disarmTimeObservers();

    std::shared_ptr<PlayerItem> item_;
    uint64_t itemToken_ = 0;
    double rate_ = 0;
    double position_ = 0;
    double runningSince_ = -1;  // clock time the current run started, -1 when not running
    RunLoop::TimerId endTimer_ = 0;
    std::map<uint64_t, TimeEntry> timeObservers_;
    uint64_t nextToken_ = 1;
};

}  // namespace platform
