// UMoviePlayController.h — the full-screen movie player for the movie files of a folder: plays the
// chosen file, then each following file of the list, and closes when the list ends or the user
// taps Done. A file that cannot be played is passed over like one that ended. The browser opens
// it for a movie file with the folder's movie files.
//
// It holds one idle-timer hold while it intends to play; the hold goes when it closes, when the
// user pauses, when the application leaves the screen, and when the screen is destroyed.
// There is no external-display (AirPlay) route here, so no route button. Main thread only.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AdDisplayerController.h"
#include "app/shell/IShownItem.h"
#include "platform/media/MoviePlayerController.h"

class UMoviePlayController : public AdDisplayerController, public IShownItem {
public:
    static constexpr uint64_t kNotFound = std::numeric_limits<uint64_t>::max();

    // Starts playing `url` (a path or a "file://" address) at once; `files` are paths.
    static std::shared_ptr<UMoviePlayController> instanceWithFiles(std::vector<std::string> files,
                                                                   const std::string& url);
    static std::shared_ptr<UMoviePlayController> instanceWithURL(const std::string& url);
    explicit UMoviePlayController(std::vector<std::string> files) : files_(std::move(files)) {}
    ~UMoviePlayController() override;

    const std::shared_ptr<platform::MoviePlayerController>& player() const { return player_; }
    const std::vector<std::string>& files() const { return files_; }
    uint64_t currentIndex() const { return currentIndex_; }
    // The lock guards what plays as it guards its file.
    std::string shownItemPath() const override { return player_ ? player_->contentURL() : std::string(); }
    bool holdsIdleTimer() const { return holdsIdleTimer_; }

    void setPlayerWithURL(const std::string& path);
    void movieFinishedCallback(const platform::Notification& n);
    // The next path, advancing currentIndex; none at the end or without a list.
    std::optional<std::string> getNextItem();
    void play() {}

    void viewDidLoad() override;
    // The player covers the whole screen: no background picture behind it.
    bool initIsLoadBackground() override { return false; }
    std::string className() const override { return "UMoviePlayController"; }

private:
    void setIdleHold(bool on);
    void close();
    std::shared_ptr<UMoviePlayController> self();

    std::shared_ptr<platform::MoviePlayerController> player_;
    std::vector<std::string> files_;
    uint64_t currentIndex_ = kNotFound;
    std::optional<platform::NotificationCenter::Token> finishToken_;
    bool holdsIdleTimer_ = false;
};
