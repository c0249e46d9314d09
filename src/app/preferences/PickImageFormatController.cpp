/*
 * Fills the base picker with the import formats, which are strings here and not integers. The base
 * class handles the selection in the table first; the override then saves the format and announces
 * it.
 */
#include "app/preferences/PickImageFormatController.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "app/preferences/SystemSettingsController.h"
#include "platform/foundation/NotificationCenter.h"

void PickImageFormatController::getDefaultTypeObj() {
    setDefaultType(platform::Value(ImageSettings::getImageFormatForImport()));
}

void PickImageFormatController::loadObjectsAndStrings() {
    // The formats to store and the texts to show come from two separate ImageSettings lists and
    // are handed over as two arrays.
    std::vector<platform::Value> values;
    for (auto& format : ImageSettings::imagesFormatForImport()) values.emplace_back(format);
    setObjectsArray(std::move(values));
    setStringsArray(ImageSettings::imagesFormatForImportString());
}

void PickImageFormatController::setNavigationTitle() { setTitle(BasicLocalizedString("Import image format")); }

void PickImageFormatController::setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip) {
    PickTypeBaseController::setCurrentSelected(table, ip);
    // An item that holds no string is saved as the default format. Saving comes before the post,
    // so observers can read the new choice.
    ImageSettings::saveImageFormatForImport(getItem(ip).stringValue().value_or(ImageSettings::defaultFormat()));
    platform::NotificationCenter::defaultCenter().postNotification(
        SystemSettingsController::kSystemSettingsNotification);
}
