/*
 * Plays one entry in the platform's own player screen, embedded as a child that fills this one.
 * Everything is set up once when the view loads, and playback starts there too. The screen is also
 * the player's delegate, and its picture-in-picture callbacks log each stage.
 */
#include "media/SHBAVController.h"

#include "media/ViewUtil.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "SHBAVController";
}

void SHBAVController::viewDidLoad() {
    platform::ui::ViewController::viewDidLoad();
    // The entry is read here, so url_ has to be set before the view is first loaded.
    player_ = platform::Player::create(platform::PlayerItem::create(ViewUtil::filePathOfEntry(url_)));
    playerController_ = platform::PlayerViewController::create();
    playerController_->setPlayer(player_);
    playerController_->setVideoGravity(platform::PlayerViewController::kVideoGravityResizeAspect);
    // Handed over weakly, because this screen owns the player screen and a strong reference back
    // would keep both alive. shared_from_this() requires that a shared_ptr already owns this
    // screen when its view loads.
    playerController_->setDelegate(std::weak_ptr<platform::PlayerViewControllerDelegate>(
        std::static_pointer_cast<SHBAVController>(shared_from_this())));
    playerController_->setAllowsPictureInPicturePlayback(true);
    playerController_->setShowsPlaybackControls(true);
    addChildViewController(playerController_);
    // The bounds at load time may not be the final ones; the flexible width and height let the
    // player follow later resizing, such as a rotation.
    playerController_->view()->setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
    playerController_->view()->setFrame(view()->bounds());
    view()->addSubview(playerController_->view());
    player_->play();
}

void SHBAVController::playerViewControllerWillStartPictureInPicture(platform::PlayerViewController&) {
    PZ_LOG(kLogClass, __func__, "");
}
void SHBAVController::playerViewControllerDidStartPictureInPicture(platform::PlayerViewController&) {
    PZ_LOG(kLogClass, __func__, "");
}
void SHBAVController::playerViewControllerFailedToStartPictureInPicture(platform::PlayerViewController&,
                                                                        const std::string& error) {
    // The error text is the one detail passed along here, so it goes into the log.
    PZ_LOG(kLogClass, __func__, "{}", error);
}
void SHBAVController::playerViewControllerWillStopPictureInPicture(platform::PlayerViewController&) {
    PZ_LOG(kLogClass, __func__, "");
}
void SHBAVController::playerViewControllerDidStopPictureInPicture(platform::PlayerViewController&) {
    PZ_LOG(kLogClass, __func__, "");
}
void SHBAVController::playerViewControllerRestoreUserInterfaceForPictureInPictureStop(platform::PlayerViewController&,
                                                                                      std::function<void(bool)> done) {
    PZ_LOG(kLogClass, __func__, "");
    (void)done;  // only logged, as the screen has nothing to restore
}
bool SHBAVController::playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
    platform::PlayerViewController&) {
    PZ_LOG(kLogClass, __func__, "");
    // True lets the full player screen be dismissed once the small picture-in-picture window takes
    // over.
    return true;
}
