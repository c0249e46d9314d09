/*
 * Plays one file at a time by wrapping a Player and announcing how the playback finished.
 * prepareToPlay() makes the item and the player; the item's status then either starts playback or
 * ends in finish(), and the player's end notification and the Done button lead there too.
 * setContentURL() detaches the old item but keeps the player, so controls already connected stay
 * valid. Objects must come from create(), which registers for the end notification.
 */
#include "platform/media/MoviePlayerController.h"

#include "platform/foundation/NotificationCenter.h"

namespace platform {

std::shared_ptr<MoviePlayerController> MoviePlayerController::create(const std::string& path) {
    auto controller = std::make_shared<MoviePlayerController>(path);
    std::weak_ptr<MoviePlayerController> weak = controller;
    // This hears the end of every Player's item; onEnd() picks out the controller's own.
    controller->endToken_ = NotificationCenter::defaultCenter().addObserver(
        Player::kDidPlayToEndTimeNotification,
        [weak](const Notification& n) {
            auto self = weak.lock();
            auto item = n.objectAs<std::shared_ptr<PlayerItem>>();
            if (self && item) self->onEnd(*item);
        },
        std::weak_ptr<const void>(controller));
    return controller;
}

MoviePlayerController::~MoviePlayerController() {
    if (endToken_) NotificationCenter::defaultCenter().removeObserver(endToken_);
    // The item can outlive the controller when others hold it, so the observer is taken off here.
    if (player_ && player_->currentItem() && itemToken_) player_->currentItem()->removeObserver(itemToken_);
}

const std::shared_ptr<ui::View>& MoviePlayerController::view() {
    if (view_) return view_;
    view_ = ui::View::create({{0, 0}, {320, 480}});
    view_->setBackgroundColor(Color::blackColor());
    controls_ = PlayerControlsView::create(view_->bounds());
    view_->addSubview(controls_);
    done_ = ui::Button::create(ui::ButtonType::System, {{10, 30}, {60, 30}});
    done_->setTitle("Done");
    done_->setTag(kDoneTag);
    // The button belongs to this controller, so its handler must not own the controller in turn.
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    done_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) {
            if (self->player_) self->player_->pause();
            self->finish(UserExited);
        }
    });
    view_->addSubview(done_);
    // The player may still be null here; prepareToPlay() then hands it over when it creates one.
    controls_->setPlayer(player_);
    return view_;
}

void MoviePlayerController::setContentURL(const std::string& path) {
    if (player_) {
        player_->pause();
        if (player_->currentItem() && itemToken_) player_->currentItem()->removeObserver(itemToken_);
    }
    itemToken_ = 0;
    playRequested_ = false;
    contentURL_ = path;
    // Clearing the item also makes prepareToPlay() load afresh when the same path is set again, as
    // its check for an unchanged path finds no item.
    if (player_) player_->replaceCurrentItemWithPlayerItem(nullptr);
}

void MoviePlayerController::prepareToPlay() {
    if (contentURL_.empty()) return;
    // The file is already loaded or loading, so play() after pause() goes on from the same
    // position.
    if (player_ && player_->currentItem() && player_->currentItem()->path() == contentURL_) return;
    auto item = PlayerItem::create(contentURL_);
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    // No older token is lost here: the path changes only in setContentURL(), which has already
    // removed the old observer.
    itemToken_ = item->addObserver([weak](const std::string& key) {
        if (auto self = weak.lock(); self && key == "status") self->onItemStatus();
    });
    if (!player_) {
        player_ = Player::create(item);
        if (controls_) controls_->setPlayer(player_);
    } else {
        player_->replaceCurrentItemWithPlayerItem(item);
    }
    if (autoplay_) playRequested_ = true;
}

void MoviePlayerController::play() {
    prepareToPlay();
    if (!player_) return;
    playRequested_ = true;
    player_->play();
}

void MoviePlayerController::pause() {
    if (player_) player_->pause();
}

void MoviePlayerController::stop() {
    if (!player_) return;
    // The pause has to come first, because seeking a running player starts it again from the new
    // position.
    player_->pause();
    player_->seekToTime(0);
    playRequested_ = false;
}

void MoviePlayerController::onItemStatus() {
    if (!player_ || !player_->currentItem()) return;
    if (player_->currentItem()->status() == PlayerItem::Status::Failed) return finish(PlaybackError);
    // A rate above 0 means play() has already reached the player, which starts by itself once the
    // item is ready; this covers autoplay, where only playRequested_ was set.
    if (playRequested_ && player_->rate() == 0) player_->play();
}

void MoviePlayerController::onEnd(const std::shared_ptr<PlayerItem>& item) {
    // Only the end of this controller's own file.
    if (!player_ || item != player_->currentItem()) return;
    finish(PlaybackEnded);
}

void MoviePlayerController::finish(FinishReason reason) {
    // Observers receive this shared_ptr as the notification's object, and it keeps the controller
    // alive if one of them lets go of it.
    auto self = shared_from_this();
    Value::Dictionary info{{kFinishReasonKey, Value(int64_t(reason))}};
    NotificationCenter::defaultCenter().postNotification(kPlaybackDidFinishNotification, self, Value(std::move(info)));
}

}  // namespace platform
