/*
 * Builds the rows of the Preferences screen as a list of sections and gives each row its action.
 * The values shown are read from the settings while the rows are built, so a changed setting
 * appears only when loadPreferences runs again; the base class does that when it receives the
 * settings notification. Actions either push another screen or, for the Repeat switch, store the
 * new state directly.
 */
#include "app/preferences/SystemSettings.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "app/preferences/HelpCategoryController.h"
#include "app/preferences/ImageSlideUtil.h"
#include "app/preferences/OtherBackgroundController.h"
#include "app/preferences/PickExportPictureFormat.h"
#include "app/preferences/PickSlideShowEachTime.h"
#include "app/preferences/SlideTypeSetting.h"

namespace ui = platform::ui;

void SystemSettings::loadPreferences() {
    // Without this a second call would append the same sections again below the old ones.
    preferences_.clear();
    const int64_t info = tableAccessoryDetailType();

    std::vector<SettingsRowRecord> slideshow(3);
    // Only the first record of a section carries the title, because titleForHeaderInSection looks
    // at row 0 alone.
    slideshow[0].sectionTitle = FileBundleLocalizedString("Slideshow");
    slideshow[0].text = FileBundleLocalizedString("Play Each Slide For") + " " +
                        std::to_string(ImageSlideUtil::getSlideInterval()) + " " + FileBundleLocalizedString("s");
    slideshow[0].rowType = info;
    slideshow[0].event = action(&SystemSettings::loadSlideShowController);
    slideshow[1].text = ImageSlideUtil::getSlideTypeString() + " " + ImageSlideUtil::getSlideDirectionTypeString();
    slideshow[1].rowType = info;
    slideshow[1].event = action(&SystemSettings::loadSlideTypeController);
    slideshow[2].text = FileBundleLocalizedString("Repeat");
    // The switch starts in the stored state and calls saveSlideShowRepeat when it changes.
    slideshow[2].control = makeSwitch(ImageSlideUtil::isRepeatShow(), &SystemSettings::saveSlideShowRepeat);
    preferences_.push_back(std::move(slideshow));

    std::vector<SettingsRowRecord> security(2);
    security[0].text = FileBundleLocalizedString("Authentication");
    security[0].rowType = info;
    security[0].event = action(&SystemSettingsController::loadLoginPassword);
    security[1].text = FileBundleLocalizedString("LockOrientation");
    security[1].control = makeSwitch(CommonUtil::isLockOrientation(), &SystemSettingsController::lockOrientiation);
    preferences_.push_back(std::move(security));

    // Appends its own section to preferences_, so the place of this call decides where the section
    // stands: third, after slide show and security.
    loadClearTempPreferences();

    // The maker's instructions page has no address in this product: the row opens the bundled help.
    std::vector<SettingsRowRecord> instruction(1);
    instruction[0].text = FileBundleLocalizedString("WebInstruction");
    instruction[0].rowType = info;
    instruction[0].event = action(&SystemSettingsController::loadInstruction);
    preferences_.push_back(std::move(instruction));

    std::vector<SettingsRowRecord> about(1);
    about[0].text = FileBundleLocalizedString("AboutUs");
    about[0].rowType = info;
    about[0].event = action(&SystemSettingsController::loadAboutUs);
    preferences_.push_back(std::move(about));

    std::vector<SettingsRowRecord> more(2);
    more[0].text = FileBundleLocalizedString("Help");
    more[0].rowType = info;
    more[0].event = action(&SystemSettings::loadHelpTopics);
    more[1].text = FileBundleLocalizedString("Background");
    more[1].rowType = info;
    more[1].event = action(&SystemSettings::loadBackground);
    preferences_.push_back(std::move(more));
}

void SystemSettings::loadBackground(const ui::IndexPath&) { push(OtherBackgroundController::instance()); }
void SystemSettings::loadHelpTopics(const ui::IndexPath&) { push(HelpCategoryController::instance()); }

void SystemSettings::loadSlideShowController(const ui::IndexPath&) { push(PickSlideShowEachTime::instance()); }
void SystemSettings::loadSlideTypeController(const ui::IndexPath&) { push(SlideTypeSetting::instance()); }
void SystemSettings::changeExportPictureFormat(const ui::IndexPath&) { push(PickExportPictureFormat::instance()); }
void SystemSettings::saveSlideShowRepeat(ui::Switch& sender) {
    // On failure the stored state is read again and handed to settingNotSaved, which sets the
    // switch back to it. If the user turned Repeat on and the write failed, the switch returns to
    // off.
    platform::Error error;
    if (!ImageSlideUtil::saveRepeateShow(sender.isOn(), &error))
        settingNotSaved(sender, ImageSlideUtil::isRepeatShow(), error);
}
