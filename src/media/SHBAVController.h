// SHBAVController.h — a plain screen that plays one file in the platform's player screen. The
// player's hold on the idle timer is not taken here: it plays while the screen lives. Main thread
// only.
#pragma once
#include <memory>
#include <string>

#include "platform/media/Player.h"
#include "platform/media/PlayerViewController.h"
#include "platform/ui/controllers/ViewController.h"

class SHBAVController : public platform::ui::ViewController, public platform::PlayerViewControllerDelegate {
public:
    // `url`: a path or a "file://" address.
    static std::shared_ptr<SHBAVController> initWithUrl(std::string url) {
        return std::make_shared<SHBAVController>(std::move(url));
    }
    explicit SHBAVController(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    const std::shared_ptr<platform::PlayerViewController>& playerController() const { return playerController_; }
    const std::shared_ptr<platform::Player>& player() const { return player_; }

    void viewDidLoad() override;

    void playerViewControllerWillStartPictureInPicture(platform::PlayerViewController&) override;
    void playerViewControllerDidStartPictureInPicture(platform::PlayerViewController&) override;
    void playerViewControllerFailedToStartPictureInPicture(platform::PlayerViewController&,
                                                           const std::string&) override;
    void playerViewControllerWillStopPictureInPicture(platform::PlayerViewController&) override;
    void playerViewControllerDidStopPictureInPicture(platform::PlayerViewController&) override;
    void playerViewControllerRestoreUserInterfaceForPictureInPictureStop(platform::PlayerViewController&,
                                                                         std::function<void(bool)> done) override;
    bool playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
        platform::PlayerViewController&) override;
    std::string className() const override { return "SHBAVController"; }

private:
    std::shared_ptr<platform::PlayerViewController> playerController_;
    std::shared_ptr<platform::Player> player_;
    std::string url_;
};
