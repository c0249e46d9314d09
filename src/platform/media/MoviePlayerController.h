// MoviePlayerController.h — the platform's full-screen movie player: plays one file address at a
// time through a Player, shows it through the player controls with a Done button, and tells how
// each file finished with kPlaybackDidFinishNotification (object: the controller as a
// std::shared_ptr<MoviePlayerController>; user info kFinishReasonKey: a FinishReason). A file
// that cannot be played finishes at once with PlaybackError; Done finishes with UserExited.
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/media/Player.h"
#include "platform/media/PlayerControlsView.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/View.h"

namespace platform {

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
public:
    static constexpr const char* kPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
    static constexpr const char* kFinishReasonKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
    enum FinishReason : int64_t { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
    enum ControlStyle : int64_t { ControlStyleNone = 0, ControlStyleEmbedded = 1, ControlStyleFullscreen = 2 };
    enum SourceType : int64_t { SourceTypeUnknown = 0, SourceTypeFile = 1, SourceTypeStreaming = 2 };
    static constexpr int64_t kDoneTag = 7106;

    // `path`: the file to play ("" for none yet).
    static std::shared_ptr<MoviePlayerController> create(const std::string& path);
    explicit MoviePlayerController(std::string path) : contentURL_(std::move(path)) {}
    ~MoviePlayerController();

    const std::string& contentURL() const { return contentURL_; }
    // A new file (or "" to clear): what played stops; prepareToPlay / play start the new one.
    void setContentURL(const std::string& path);
    void prepareToPlay();
    void play();
    void pause();
    void stop();
    bool isPlaying() const { return player_ && player_->rate() > 0; }
    const std::shared_ptr<Player>& player() const { return player_; }

    // The controller's view (made on first use): the controls and Done.
    const std::shared_ptr<ui::View>& view();
    const std::shared_ptr<PlayerControlsView>& controls() const { return controls_; }

    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool on, bool animated) { (void)animated, fullscreen_ = on; }
    ControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(ControlStyle s) { controlStyle_ = s; }
    SourceType movieSourceType() const { return sourceType_; }
    void setMovieSourceType(SourceType t) { sourceType_ = t; }
    bool shouldAutoplay() const { return autoplay_; }
    void setShouldAutoplay(bool on) { autoplay_ = on; }
    // Kept for callers; there is no external display to play on.
    bool allowsAirPlay() const { return allowsAirPlay_; }
    void setAllowsAirPlay(bool on) { allowsAirPlay_ = on; }

private:
    void finish(FinishReason reason);
    void onItemStatus();
    void onEnd(const std::shared_ptr<PlayerItem>& item);

    std::string contentURL_;
    std::shared_ptr<Player> player_;
    uint64_t itemToken_ = 0;
    uint64_t endToken_ = 0;
    bool playRequested_ = false;
    std::shared_ptr<ui::View> view_;
    std::shared_ptr<PlayerControlsView> controls_;
    std::shared_ptr<ui::Button> done_;
    bool fullscreen_ = false;
    ControlStyle controlStyle_ = ControlStyleEmbedded;
    SourceType sourceType_ = SourceTypeUnknown;
    bool autoplay_ = true;
    bool allowsAirPlay_ = false;
};

}  // namespace platform
