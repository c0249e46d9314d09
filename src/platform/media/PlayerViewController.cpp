/*
 * Keeps the player, handlers and visibility in members, so they can be set before or after the
 * view loads. viewDidLoad() builds the controls and the Done button from them; later, setters also
 * pass changes on to the views.
 */
#include "platform/media/PlayerViewController.h"

namespace platform {

void PlayerViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::blackColor());
    controls_ = PlayerControlsView::create(view()->bounds());
    controls_->setHidden(!showsControls_);
    controls_->setPlayPauseHandler(playPauseHandler_);
    view()->addSubview(controls_);
    done_ = ui::Button::create(ui::ButtonType::System, {{10, 30}, {60, 30}});
    done_->setTitle("Done");
    done_->setTag(kDoneTag);
    done_->setHidden(!doneAction_);
    // Weak, because the controller owns the button whose target this is.
    std::weak_ptr<PlayerViewController> weak = std::static_pointer_cast<PlayerViewController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
    done_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (self && self->doneAction_) {
            // Runs a copy: the action may call setDoneAction(), which would destroy the function
            // while it runs.
            auto fn = self->doneAction_;
            fn();
        }
    });
    view()->addSubview(done_);
    controls_->setPlayer(player_);
}

void PlayerViewController::setPlayer(std::shared_ptr<Player> player) {
    player_ = std::move(player);
    // Before loading there are no controls, and viewDidLoad() hands the player over.
    if (controls_) controls_->setPlayer(player_);
}

void PlayerViewController::setShowsPlaybackControls(bool on) {
    showsControls_ = on;
    if (controls_) controls_->setHidden(!on);
}

void PlayerViewController::setDoneAction(std::function<void()> fn) {
    doneAction_ = std::move(fn);
    // An empty function hides the button again.
    if (done_) done_->setHidden(!doneAction_);
}

void PlayerViewController::setPlayPauseHandler(std::function<void(bool)> fn) {
    playPauseHandler_ = std::move(fn);
    if (controls_) controls_->setPlayPauseHandler(playPauseHandler_);
}

}  // namespace platform
