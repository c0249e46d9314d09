/*
 * Shows a player's current item as three labels and a button, all rewritten by update() from what
 * the player and the item report at that moment. Setting a player, a call from its time observer
 * and a tap on the button all lead there, so no playback state is kept here. timeToken_ belongs to
 * the player held in player_, so the two change together.
 */
#include "platform/media/PlayerControlsView.h"

#include <fmt/format.h>

#include <cmath>

namespace platform {

// Two steps, because build() uses shared_from_this(), which needs a shared_ptr that already owns
// the view.
std::shared_ptr<PlayerControlsView> PlayerControlsView::create(Rect frame) {
    auto view = std::make_shared<PlayerControlsView>(frame);
    view->build();
    return view;
}

PlayerControlsView::~PlayerControlsView() {
    // The player is shared and may outlive the view, which would leave its observer registered.
    // Tokens start at 1, so 0 means none.
    if (player_ && timeToken_) player_->removeTimeObserver(timeToken_);
}

void PlayerControlsView::build() {
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    const double w = frame().size.width, h = frame().size.height;
    auto label = [&](double y, int64_t tag) {
        auto l = ui::Label::create({{10, y}, {std::max(0.0, w - 20), 30}});
        l->setTag(tag);
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setTextColor(Color::whiteColor());
        l->setAutoresizingMask(ui::FlexibleWidth);
        addSubview(l);
        return l;
    };
    title_ = label(h / 2 - 60, kTitleTag);
    kind_ = label(h / 2 - 25, kKindTag);
    time_ = label(h / 2 + 10, kTimeTag);
    playPause_ = ui::Button::create(ui::ButtonType::System, {{w / 2 - 40, h / 2 + 50}, {80, 40}});
    playPause_->setTag(kPlayPauseTag);
    playPause_->setTitle("Play");
    playPause_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    // Weak, since the view owns the button and a strong capture would keep both alive for good.
    std::weak_ptr<PlayerControlsView> weak = std::static_pointer_cast<PlayerControlsView>(shared_from_this());
    playPause_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self || !self->player_) return;
        // Read before the change, as it also tells the handler which way the tap went. The rate is
        // 1 while an item still loads, so a tap then cancels the pending play.
        const bool play = self->player_->rate() == 0;
        if (play) self->player_->play();
        else self->player_->pause();
        self->update();
        if (self->onPlayPause_) self->onPlayPause_(play);
    });
    addSubview(playPause_);
    update();
}

void PlayerControlsView::setPlayer(std::shared_ptr<Player> player) {
    // Must come before player_ is replaced: the token means nothing to another player.
    if (player_ && timeToken_) player_->removeTimeObserver(timeToken_);
    timeToken_ = 0;
    player_ = std::move(player);
    if (player_) {
        std::weak_ptr<PlayerControlsView> weak = std::static_pointer_cast<PlayerControlsView>(shared_from_this());
        timeToken_ = player_->addPeriodicTimeObserver(1.0, [weak](double) {
            if (auto self = weak.lock()) self->update();
        });
    }
    update();
}

std::string PlayerControlsView::formatTime(double seconds) {
    // The time played is a difference of two readings of the clock, each rounded to its last place:
    // where the clock passes a power of two, one second played can come out a rounding short of it.
    // A microsecond is far above that rounding and far below anything the label shows.
    constexpr double kRounding = 1e-6;
    // With 2.9999999 the sum passes 3 and shows "0:03"; negative input shows "0:00".
    const auto total = int64_t(std::floor(std::max(0.0, seconds) + kRounding));
    // For example, 3725 gives 1, 62 % 60 = 2 and 5: "1:02:05".
    if (total >= 3600) return fmt::format("{}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
    return fmt::format("{}:{:02}", total / 60, total % 60);
}

void PlayerControlsView::update() {
    // The labels exist only once build() has run.
    if (!title_) return;
    auto item = player_ ? player_->currentItem() : nullptr;
    if (!item) {
        title_->setText("");
        kind_->setText("");
        time_->setText("");
        playPause_->setHidden(true);
        return;
    }
    const auto& info = item->info();
    std::string name = item->path();
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    title_->setText(info.title.empty() ? name : info.title);
    switch (item->status()) {
        case PlayerItem::Status::Unknown:
            kind_->setText("Loading");
            break;
        case PlayerItem::Status::Failed:
            kind_->setText("Cannot play this file");
            break;
        case PlayerItem::Status::ReadyToPlay:
            kind_->setText(info.hasVideo ? "Video" : info.artist.empty() ? "Audio" : "Audio - " + info.artist);
            break;
    }
    // The duration reads "0:00" until the item is ready.
    time_->setText(formatTime(player_->currentTime()) + " / " + formatTime(item->duration()));
    // Stays visible during loading, so play can be asked for early; this also undoes the hiding
    // done when there was no item.
    playPause_->setHidden(item->status() == PlayerItem::Status::Failed);
    playPause_->setTitle(player_->rate() > 0 ? "Pause" : "Play");
}

}  // namespace platform
