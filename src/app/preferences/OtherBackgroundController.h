// OtherBackgroundController.h — the chooser of the screens' background picture: one stored
// picture at most (Default1.png in System/Images/OtherBackgroundImages), chosen in the settings;
// every screen follows a change. Main thread only.
#pragma once
#include <memory>

#include "app/preferences/BackgroundBaseController.h"

class OtherBackgroundController : public BackgroundBaseController {
public:
    static constexpr const char* kBackgroundFileName = "Default1.png";
    static std::shared_ptr<OtherBackgroundController> instance();

    std::string directoryPath() override;
    // Fits the picture to the screen, writes it as JPEG under kBackgroundFileName (replacing the
    // old one), chooses it and tells every screen.
    void saveImage(const platform::Image& image) override;
    // The chosen name, when it is one file name of the folder.
    void getPictures() override;
    void deleteFileWithIndexPath(const platform::ui::IndexPath& indexPath) override;
    void viewDidLoad() override;
    std::string className() const override { return "OtherBackgroundController"; }
};
