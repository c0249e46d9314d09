// PlayBackgroundController.h — the chooser of the media players' background pictures. A picked
// picture is stored twice in the player-background folder, as "Default<n>.png" (portrait) and
// "Landscape-Default<n>.png" (landscape), JPEG data whatever the name says, with the first free
// number n; the list "SystemPlayBackgroundImage" holds the portrait files' names (relative to the
// folder). kChangeNotification is posted when the list goes from empty to not empty or back.
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include "app/preferences/BackgroundBaseController.h"

class PlayBackgroundController : public BackgroundBaseController {
public:
    static constexpr const char* kChangeNotification = "MFPlayBackgroundChangeNotification";

    static std::shared_ptr<PlayBackgroundController> instance() { return std::make_shared<PlayBackgroundController>(); }

    std::string directoryPath() override;
    void getPictures() override;
    void saveImage(const platform::Image& picture) override;
    void deleteFileWithIndexPath(const platform::ui::IndexPath& indexPath) override;
    std::string className() const override { return "PlayBackgroundController"; }
};
