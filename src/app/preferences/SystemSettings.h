// SystemSettings.h — this product's Preferences tab: the slide show, authentication and the
// orientation lock, the import format with the cache clearing, the instructions,
// About, the help topics and the background picture.
#pragma once
#include <memory>

#include "app/preferences/SystemSettingsController.h"

class SystemSettings : public SystemSettingsController {
public:
    static std::shared_ptr<SystemSettings> instance() { return std::make_shared<SystemSettings>(); }

    // Replaces the rows with this product's, from the stored settings.
    void loadPreferences() override;

    // Row actions: push the matching picker.
    void loadSlideShowController(const platform::ui::IndexPath&);
    void loadSlideTypeController(const platform::ui::IndexPath&);
    void changeExportPictureFormat(const platform::ui::IndexPath&);
    // Pushes the chooser of the screens' background picture.
    void loadBackground(const platform::ui::IndexPath&);
    // Pushes the list of help topics.
    void loadHelpTopics(const platform::ui::IndexPath&);
    // The Repeat switch: stores its state.
    void saveSlideShowRepeat(platform::ui::Switch& sender);

    std::string className() const override { return "SystemSettings"; }
};
