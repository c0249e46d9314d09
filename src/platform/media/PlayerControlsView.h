// PlayerControlsView.h — what the platform's player screens show of a player: the title (the
// file's title tag, else its name), whether it is a video or audio, the position and duration
// ("0:03 / 0:10") and a Play / Pause button. There is no picture and no sound: the view says
// what is playing and where. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/media/Player.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

namespace platform {

class PlayerControlsView : public ui::View {
public:
    enum Tag : int64_t { kTitleTag = 7101, kKindTag = 7102, kTimeTag = 7103, kPlayPauseTag = 7104 };

    static std::shared_ptr<PlayerControlsView> create(Rect frame);
    explicit PlayerControlsView(Rect frame) : View(frame) {}
    ~PlayerControlsView() override;

    // Follows `player` (none: shows nothing).
    void setPlayer(std::shared_ptr<Player> player);
    const std::shared_ptr<Player>& player() const { return player_; }
    // Called after a tap on Play or Pause (the owner may take or release the idle hold).
    void setPlayPauseHandler(std::function<void(bool playing)> fn) { onPlayPause_ = std::move(fn); }
    void update();

    // "m:ss", or "h:mm:ss" from an hour on.
    static std::string formatTime(double seconds);

    const std::shared_ptr<ui::Label>& titleLabel() const { return title_; }
    const std::shared_ptr<ui::Label>& kindLabel() const { return kind_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return time_; }
    const std::shared_ptr<ui::Button>& playPauseButton() const { return playPause_; }
    std::string className() const override { return "PlayerControlsView"; }

private:
    void build();

    std::shared_ptr<Player> player_;
    uint64_t timeToken_ = 0;
    std::shared_ptr<ui::Label> title_, kind_, time_;
    std::shared_ptr<ui::Button> playPause_;
    std::function<void(bool)> onPlayPause_;
};

}  // namespace platform
