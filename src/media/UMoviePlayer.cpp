/*
 * Plays a list of entries through a Player shown in a child PlayerViewController. viewDidLoad
 * calls setPlayerWithURL, which builds item, player and controls; playing starts when the observed
 * item reports that it is ready. At the end of an item movieFinishedCallback puts the next one
 * into the same player, or quits and tells the delegate. The tokens timeObserver_, itemToken_ and
 * endToken_ must be given back to the object that issued them, so they are released before that
 * object is replaced.
 */
#include "media/UMoviePlayer.h"

#include <algorithm>

#include "Common/Utils/services/GlobalUtil.h"
#include "media/ViewUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr const char* kLogClass = "UMoviePlayer";
}  // namespace

UMoviePlayer::UMoviePlayer(std::vector<std::string> files, std::string url)
    : files_(std::move(files)), url_(std::move(url)) {
    // The match is on the text as given, not on the resolved path. Without a match the index stays
    // kNotFound and only url_ plays.
    auto at = std::find(files_.begin(), files_.end(), url_);
    currentIndex_ = at == files_.end() ? kNotFound : uint64_t(at - files_.begin());
}

std::shared_ptr<UMoviePlayer> UMoviePlayer::instanceWithFiles(std::vector<std::string> files, std::string url) {
    return std::make_shared<UMoviePlayer>(std::move(files), std::move(url));
}

std::shared_ptr<UMoviePlayer> UMoviePlayer::instanceWithURL(std::string url) {
    return std::make_shared<UMoviePlayer>(std::vector<std::string>{}, std::move(url));
}

// Runs whichever way the screen ended; each step does nothing if its token or hold is already
// gone.
UMoviePlayer::~UMoviePlayer() {
    removeDidNotification();
    releaseItem();
    setIdleHold(false);
}

std::shared_ptr<UMoviePlayer> UMoviePlayer::self() {
    return std::static_pointer_cast<UMoviePlayer>(
        std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()));
}

void UMoviePlayer::setIdleHold(bool on) {
    // One flag stands for one hold, so a repeated request must not reach GlobalUtil and upset its
    // pairing.
    if (on == holdsIdleTimer_) return;
    holdsIdleTimer_ = on;
    if (on) GlobalUtil::unLockScreen();
    else GlobalUtil::lockScreen();
}

void UMoviePlayer::viewDidLoad() {
    AdDisplayerController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::blackColor());
    std::weak_ptr<UMoviePlayer> weak = self();
    // Leaving the application pauses: nothing plays in the background, and the device may lock.
    observe("UIApplicationDidEnterBackgroundNotification", [weak](const platform::Notification&) {
        auto s = weak.lock();
        if (!s || !s->player_) return;
        s->player_->pause();
        s->setIdleHold(false);
        if (s->playerController_ && s->playerController_->controls()) s->playerController_->controls()->update();
    });
    setPlayerWithURL(url_);
}

void UMoviePlayer::setPlayerWithURL(const std::string& url) {
    // Must come before player_ is replaced: the time observer has to be removed from the player
    // that issued it.
    releaseItem();
    item_ = platform::PlayerItem::create(ViewUtil::filePathOfEntry(url));
    player_ = platform::Player::create(item_);

    // On a repeated call the old player screen is taken out first, so two do not lie on top of
    // each other.
    if (playerController_) {
        playerController_->view()->removeFromSuperview();
        playerController_->removeFromParentViewController();
    }
    playerController_ = platform::PlayerViewController::create();
    playerController_->setPlayer(player_);
    playerController_->setVideoGravity(platform::PlayerViewController::kVideoGravityResizeAspect);
    playerController_->setDelegate(std::weak_ptr<platform::PlayerViewControllerDelegate>(self()));
    playerController_->setAllowsPictureInPicturePlayback(true);
    playerController_->setShowsPlaybackControls(true);
    std::weak_ptr<UMoviePlayer> weak = self();
    playerController_->setDoneAction([weak] {
        if (auto s = weak.lock()) s->cancelAct();
    });
    playerController_->setPlayPauseHandler([weak](bool playing) {
        if (auto s = weak.lock()) s->setIdleHold(playing);
    });
    addChildViewController(playerController_);
    playerController_->view()->setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
    playerController_->view()->setFrame(view()->bounds());
    view()->addSubview(playerController_->view());

    // Subscribed once and kept across players, because the callback compares with the player's
    // current item at that moment.
    if (!endToken_)
        endToken_ = observe(platform::Player::kDidPlayToEndTimeNotification, [weak](const platform::Notification& n) {
            if (auto s = weak.lock()) s->movieFinishedCallback(n);
        });
    setNavgationTitle();
    // Taken before the item is ready, so the device does not lock during loading; a failed status
    // gives it back.
    setIdleHold(true);
    observeItem();
    timeObserver_ = player_->addPeriodicTimeObserver(
        1.0, [](double seconds) { PZ_LOG_DEBUG(kLogClass, "timeObserver", "position {:.1f}", seconds); });
}

void UMoviePlayer::observeItem() {
    if (!item_) return;
    std::weak_ptr<UMoviePlayer> weak = self();
    // Remembers which item the observer belongs to, so a late report from a replaced item is
    // dropped.
    std::weak_ptr<platform::PlayerItem> forItem = item_;
    itemToken_ = item_->addObserver([weak, forItem](const std::string& key) {
        auto s = weak.lock();
        if (s && s->item_ == forItem.lock()) s->observeValueForKeyPath(key);
    });
}

void UMoviePlayer::observeValueForKeyPath(const std::string& keyPath) {
    // Buffer progress is only logged; it does not affect playing.
    if (keyPath == "loadedTimeRanges") {
        PZ_LOG_DEBUG(kLogClass, __func__, "buffered {:.1f}", availableDurationWithplayerItem(*item_));
        return;
    }
    if (keyPath != "status") return;
    switch (item_->status()) {
        case platform::PlayerItem::Status::ReadyToPlay:
            player_->play();
            break;
        case platform::PlayerItem::Status::Failed:
            // Nothing plays: the screen stays and says so, and the device may lock again.
            PZ_LOG_WARN(kLogClass, __func__, "{} failed: {}", currentFileName(), item_->info().error);
            setIdleHold(false);
            break;
        case platform::PlayerItem::Status::Unknown:
            PZ_LOG(kLogClass, __func__, "status unknown");
            break;
    }
}

// The position up to which data is loaded, not the amount loaded: a range starting at 30 with
// length 12.5 gives 42.5.
double UMoviePlayer::availableDurationWithplayerItem(const platform::PlayerItem& item) {
    auto [start, length] = item.loadedTimeRange();
    return start + length;
}

void UMoviePlayer::movieFinishedCallback(const platform::Notification& n) {
    auto ended = n.objectAs<std::shared_ptr<platform::PlayerItem>>();
    // Another player's item (a second player screen, a preview) is none of this screen's business.
    if (!ended || !player_ || *ended != player_->currentItem() || quitting_) return;
    if (auto next = getNextItem()) {
        // The old observer goes first, since observeItem overwrites itemToken_ and the old token
        // would be lost.
        if (item_ && itemToken_) item_->removeObserver(itemToken_);
        item_ = platform::PlayerItem::create(*next);
        observeItem();
        player_->replaceCurrentItemWithPlayerItem(item_);
        player_->play();
        setIdleHold(true);
        setNavgationTitle();
        return;
    }
    // The screen begins to close before the delegate hears of it. The delegate gets url_, the
    // entry the screen was opened with, not the last one played.
    quitController();
    if (auto d = delegate_.lock()) d->onFinishedPlayer(url_, n.userInfo);
}

std::optional<std::string> UMoviePlayer::getNextItem() {
    // With 2 files, index 0 moves to 1 and gives the second; at index 1, 2 >= 2 gives none.
    // kNotFound needs its own test because adding 1 wraps it to 0.
    if (currentIndex_ == kNotFound || currentIndex_ + 1 >= files_.size()) return std::nullopt;
    ++currentIndex_;
    return ViewUtil::filePathOfEntry(files_[currentIndex_]);
}

void UMoviePlayer::quitController() {
    // Set first, so an end notice that arrives during the dismissal neither starts another item
    // nor quits again.
    quitting_ = true;
    setIdleHold(false);
    removeDidNotification();
    myDismissModalViewControllerAnimated(true);
}

// Detaches both observers and lets go of the item but keeps player_. A token of 0 means none, so a
// second call does nothing.
void UMoviePlayer::releaseItem() {
    if (player_ && timeObserver_) player_->removeTimeObserver(timeObserver_);
    timeObserver_ = 0;
    if (item_ && itemToken_) item_->removeObserver(itemToken_);
    itemToken_ = 0;
    item_.reset();
}

void UMoviePlayer::removeDidNotification() {
    if (!endToken_) return;
    platform::NotificationCenter::defaultCenter().removeObserver(*endToken_);
    endToken_.reset();
}

void UMoviePlayer::setNavgationTitle() {
    // When the call is passed on to the main thread this one returns, and the title is set there.
    // The weak pointer lets the screen go in the meantime.
    if (platform::hopToMain([weak = std::weak_ptr<UMoviePlayer>(self())] {
            if (auto s = weak.lock()) s->setNavgationTitle();
        }))
        return;
    setTitle(currentFileName());
}

std::string UMoviePlayer::currentURL() const {
    // kNotFound is the largest uint64_t, so this one test also sends an unlisted entry to url_.
    if (currentIndex_ < files_.size()) return files_[currentIndex_];
    return url_;
}

std::string UMoviePlayer::shownItemPath() const { return ViewUtil::filePathOfEntry(currentURL()); }

std::string UMoviePlayer::currentFileName() const {
    const std::string path = ViewUtil::filePathOfEntry(currentURL());
    // "/a/b/song.mp3" has its last slash at 4, so the name starts at 5; a path without a slash is
    // its own name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void UMoviePlayer::cancelAct() {
    if (player_) player_->pause();
    setIdleHold(false);
    // Unsubscribes before closing, so a late end notice cannot start the next entry.
    removeDidNotification();
    AdDisplayerController::cancelAct();
}

bool UMoviePlayer::playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
    platform::PlayerViewController&) {
    PZ_LOG(kLogClass, __func__, "");
    // True lets the full player screen go away when picture in picture starts.
    return true;
}
