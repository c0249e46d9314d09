// PlayerViewController.h — the platform's player screen: shows a Player through its controls
// (title, kind, position and duration, Play / Pause) and a Done button. Picture in picture is a
// setting it keeps and never enters (no picture is drawn). Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/media/Player.h"
#include "platform/media/PlayerControlsView.h"
#include "platform/ui/controllers/ViewController.h"

namespace platform {

class PlayerViewController;

// The delegate's picture-in-picture calls; the platform never starts picture in picture, so
// only a caller may make them.
class PlayerViewControllerDelegate {
public:
    virtual ~PlayerViewControllerDelegate() = default;
    virtual void playerViewControllerWillStartPictureInPicture(PlayerViewController&) {}
    virtual void playerViewControllerDidStartPictureInPicture(PlayerViewController&) {}
    virtual void playerViewControllerFailedToStartPictureInPicture(PlayerViewController&, const std::string&) {}
    virtual void playerViewControllerWillStopPictureInPicture(PlayerViewController&) {}
    virtual void playerViewControllerDidStopPictureInPicture(PlayerViewController&) {}
    virtual void playerViewControllerRestoreUserInterfaceForPictureInPictureStop(PlayerViewController&,
                                                                                 std::function<void(bool)> done) {
        done(true);
    }
    virtual bool playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(PlayerViewController&) {
        return true;
    }
};

class PlayerViewController : public ui::ViewController {
public:
    static constexpr const char* kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
    static constexpr int64_t kDoneTag = 7105;

    static std::shared_ptr<PlayerViewController> create() { return std::make_shared<PlayerViewController>(); }

    const std::shared_ptr<Player>& player() const { return player_; }
    void setPlayer(std::shared_ptr<Player> player);
    const std::string& videoGravity() const { return videoGravity_; }
    void setVideoGravity(std::string g) { videoGravity_ = std::move(g); }
    bool allowsPictureInPicturePlayback() const { return allowsPip_; }
    void setAllowsPictureInPicturePlayback(bool on) { allowsPip_ = on; }
    bool showsPlaybackControls() const { return showsControls_; }
    void setShowsPlaybackControls(bool on);
    std::weak_ptr<PlayerViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PlayerViewControllerDelegate> d) { delegate_ = std::move(d); }
    // What the Done button does; without one it is not shown.
    void setDoneAction(std::function<void()> fn);
    // Called after the user taps Play or Pause.
    void setPlayPauseHandler(std::function<void(bool playing)> fn);

    const std::shared_ptr<PlayerControlsView>& controls() const { return controls_; }
    void viewDidLoad() override;
    std::string className() const override { return "PlayerViewController"; }

private:
    std::shared_ptr<Player> player_;
    std::string videoGravity_ = kVideoGravityResizeAspect;
    bool allowsPip_ = false;
    bool showsControls_ = true;
    std::weak_ptr<PlayerViewControllerDelegate> delegate_;
    std::shared_ptr<PlayerControlsView> controls_;
    std::shared_ptr<ui::Button> done_;
    std::function<void()> doneAction_;
    std::function<void(bool)> playPauseHandler_;
};

}  // namespace platform
