// UMoviePlayer.h — the audio and video player screen: plays a list of files one after the other
// in the platform's player screen, starting at the given file, and closes itself after the last
// one, telling its delegate. The browser opens it for a song, the picture viewer for a video.
//
// While it intends to play it holds one idle-timer hold (so the device does not lock); the hold
// goes at the end of the list, when a file cannot be played, when the user pauses or closes the
// player, when the application leaves the screen, and when the screen is destroyed, whichever
// comes first. Main thread only.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AdDisplayerController.h"
#include "app/shell/IShownItem.h"
#include "media/IUMoviePlayer.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerViewController.h"

class UMoviePlayer : public AdDisplayerController, public platform::PlayerViewControllerDelegate, public IShownItem {
public:
    static constexpr uint64_t kNotFound = std::numeric_limits<uint64_t>::max();

    // `files`: the play list (paths or "file://" addresses); `url`: the entry to start with.
    static std::shared_ptr<UMoviePlayer> instanceWithFiles(std::vector<std::string> files, std::string url);
    // Only `url`: there is no next entry.
    static std::shared_ptr<UMoviePlayer> instanceWithURL(std::string url);
    ~UMoviePlayer() override;

    const std::vector<std::string>& files() const { return files_; }
    uint64_t currentIndex() const { return currentIndex_; }
    const std::string& url() const { return url_; }
    std::weak_ptr<IUMoviePlayer> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<IUMoviePlayer> d) { delegate_ = std::move(d); }
    const std::shared_ptr<platform::PlayerItem>& item() const { return item_; }
    const std::shared_ptr<platform::Player>& player() const { return player_; }
    const std::shared_ptr<platform::PlayerViewController>& playerController() const { return playerController_; }
    bool holdsIdleTimer() const { return holdsIdleTimer_; }

    void viewDidLoad() override;
    void setPlayerWithURL(const std::string& url);
    // The end of an item (the player's own current item only).
    void movieFinishedCallback(const platform::Notification& n);
    // The next entry as a path, advancing currentIndex; none at the end or without a list.
    std::optional<std::string> getNextItem();
    void quitController();
    void releaseItem();
    void removeDidNotification();
    void setNavgationTitle();
    std::string currentFileName() const;
    std::string currentURL() const;
    // The lock guards what plays as it guards its file.
    std::string shownItemPath() const override;
    static double availableDurationWithplayerItem(const platform::PlayerItem& item);
    // Pauses and closes (the user's Done).
    void cancelAct() override;
    // The player starts by itself when its item is ready.
    void play() {}

    bool playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
        platform::PlayerViewController&) override;
    // The player covers the whole screen: no background picture behind it.
    bool initIsLoadBackground() override { return false; }
    std::string className() const override { return "UMoviePlayer"; }

    UMoviePlayer(std::vector<std::string> files, std::string url);

private:
    void observeItem();
    void observeValueForKeyPath(const std::string& keyPath);
    void setIdleHold(bool on);
    std::shared_ptr<UMoviePlayer> self();

    uint64_t currentIndex_ = kNotFound;
    uint64_t timeObserver_ = 0;
    std::vector<std::string> files_;
    std::shared_ptr<platform::PlayerItem> item_;
    uint64_t itemToken_ = 0;
    std::weak_ptr<IUMoviePlayer> delegate_;
    std::shared_ptr<platform::PlayerViewController> playerController_;
    std::shared_ptr<platform::Player> player_;
    std::string url_;
    std::optional<platform::NotificationCenter::Token> endToken_;
    bool holdsIdleTimer_ = false;
    bool quitting_ = false;
};
