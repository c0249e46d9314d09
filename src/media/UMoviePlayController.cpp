/*
 * Plays movie files one after another through one MoviePlayerController, giving it a new content
 * address for each following file. instanceWithFiles finds the start index, has setPlayerWithURL
 * build the player and subscribe to its finish notice, then starts it. A finish goes to
 * movieFinishedCallback, which asks getNextItem for a path and either loads it or calls close.
 * holdsIdleTimer_ follows playing and pausing, and finishToken_ stands for the current finish
 * subscription.
 */
#include "media/UMoviePlayController.h"

#include <algorithm>

#include "Common/Utils/services/GlobalUtil.h"
#include "media/ViewUtil.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "UMoviePlayController";
}  // namespace

std::shared_ptr<UMoviePlayController> UMoviePlayController::instanceWithFiles(std::vector<std::string> files,
                                                                              const std::string& url) {
    auto screen = std::make_shared<UMoviePlayController>(std::move(files));
    // The address is reduced to a path before the search because files holds paths. With files {a,
    // b, c} and b chosen the index is 1; a path outside the list gives kNotFound, and then only
    // that file plays.
    const std::string path = ViewUtil::filePathOfEntry(url);
    auto at = std::find(screen->files_.begin(), screen->files_.end(), path);
    screen->currentIndex_ = at == screen->files_.end() ? kNotFound : uint64_t(at - screen->files_.begin());
    screen->setPlayerWithURL(path);
    screen->player_->prepareToPlay();
    screen->player_->play();
    return screen;
}

std::shared_ptr<UMoviePlayController> UMoviePlayController::instanceWithURL(const std::string& url) {
    return instanceWithFiles({}, url);
}

// Covers a screen destroyed without close. After close both steps do nothing, as the token is
// empty and the hold is gone.
UMoviePlayController::~UMoviePlayController() {
    if (finishToken_) platform::NotificationCenter::defaultCenter().removeObserver(*finishToken_);
    setIdleHold(false);
}

// Needs a shared_ptr that already owns the screen, so the constructor and destructor must not call
// it.
std::shared_ptr<UMoviePlayController> UMoviePlayController::self() {
    return std::static_pointer_cast<UMoviePlayController>(
        std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()));
}

void UMoviePlayController::setIdleHold(bool on) {
    // Keeps the GlobalUtil calls in pairs: two pauses in a row give back one hold, not two.
    if (on == holdsIdleTimer_) return;
    holdsIdleTimer_ = on;
    if (on) GlobalUtil::unLockScreen();
    else GlobalUtil::lockScreen();
}

void UMoviePlayController::viewDidLoad() {
    AdDisplayerController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::blackColor());
    std::weak_ptr<UMoviePlayController> weak = self();
    observe("UIApplicationDidEnterBackgroundNotification", [weak](const platform::Notification&) {
        auto s = weak.lock();
        if (!s || !s->player_) return;
        s->player_->pause();
        s->setIdleHold(false);
        if (s->player_->controls()) s->player_->controls()->update();
    });
}

void UMoviePlayController::setPlayerWithURL(const std::string& path) {
    player_ = platform::MoviePlayerController::create(path);
    std::weak_ptr<UMoviePlayController> weak = self();
    // The handler compares the sender with this player, so another movie player's finish is
    // ignored. Both pointers are weak, so the subscription keeps neither object alive.
    std::weak_ptr<platform::MoviePlayerController> forPlayer = player_;
    if (finishToken_) platform::NotificationCenter::defaultCenter().removeObserver(*finishToken_);
    finishToken_ = observe(platform::MoviePlayerController::kPlaybackDidFinishNotification,
                           [weak, forPlayer](const platform::Notification& n) {
                               auto s = weak.lock();
                               auto sender = n.objectAs<std::shared_ptr<platform::MoviePlayerController>>();
                               if (s && sender && *sender == forPlayer.lock()) s->movieFinishedCallback(n);
                           });
    player_->setFullscreen(true, true);
    player_->setControlStyle(platform::MoviePlayerController::ControlStyleFullscreen);
    player_->setMovieSourceType(platform::MoviePlayerController::SourceTypeFile);
    player_->setShouldAutoplay(true);
    auto playerView = player_->view();
    playerView->setFrame(view()->bounds());
    playerView->setAutoresizingMask(platform::ui::FlexibleAll);
    view()->addSubview(playerView);
    // Ties the hold to the user's button: pausing gives it back, resuming takes it again.
    player_->controls()->setPlayPauseHandler([weak](bool playing) {
        if (auto s = weak.lock()) s->setIdleHold(playing);
    });
    setIdleHold(true);
}

void UMoviePlayController::movieFinishedCallback(const platform::Notification& n) {
    player_->stop();
    const platform::Value* reason = nullptr;
    if (auto info = n.userInfo.asDictionary()) {
        auto it = info->find(platform::MoviePlayerController::kFinishReasonKey);
        if (it != info->end()) reason = &it->second;
    }
    // A notice without a reason closes the screen, as the user's exit does. Any other reason, an
    // error included, moves on to the next file.
    if (reason && reason->integerValue() != platform::MoviePlayerController::UserExited) {
        if (reason->integerValue() == platform::MoviePlayerController::PlaybackError)
            PZ_LOG_WARN(kLogClass, __func__, "{} could not be played; going on", player_->contentURL());
        if (auto next = getNextItem()) {
            player_->setContentURL(*next);
            player_->prepareToPlay();
            player_->play();
            setIdleHold(true);
            return;
        }
    }
    close();
}

void UMoviePlayController::close() {
    player_->setContentURL("");
    setIdleHold(false);
    if (finishToken_) platform::NotificationCenter::defaultCenter().removeObserver(*finishToken_);
    // Leaves the destructor no token to remove a second time.
    finishToken_.reset();
    myDismissModalViewControllerAnimated(true);
}

std::optional<std::string> UMoviePlayController::getNextItem() {
    // kNotFound is tested first because kNotFound + 1 wraps to 0 and would pass the range test,
    // starting the list from its first file. With 3 files and index 2, 3 >= 3 ends the list and
    // the index stays 2.
    if (currentIndex_ == kNotFound || currentIndex_ + 1 >= files_.size()) return std::nullopt;
    ++currentIndex_;
    return ViewUtil::filePathOfEntry(files_[currentIndex_]);
}
