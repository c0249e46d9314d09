/*
 * Reads and writes the settings through SettingsStore, one key for each, so the class keeps no
 * state and the getters supply the defaults. The savers of type, direction and format store the
 * number as given; unknown numbers are dealt with on the reading side. A localized name takes two
 * steps, from number to name key and from key to text, and the overloads without an argument start
 * from the stored number.
 */
#include "app/preferences/ImageSlideUtil.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/SettingsStore.h"

int64_t ImageSlideUtil::getSlideInterval() { return SettingsStore::integer(kSlideIntervalKey, kDefaultSlideInterval); }

void ImageSlideUtil::saveSlideInterval(int64_t seconds) {
    // Saving 0 or -5 stores 3, while 1 is kept. The getter does not repeat this check, so the
    // limit holds only for values written here.
    SettingsStore::set(kSlideIntervalKey, platform::Value(seconds < 1 ? kDefaultSlideInterval : seconds));
}

bool ImageSlideUtil::isRepeatShow() { return SettingsStore::boolean(kSlideRepeatKey, false); }

void ImageSlideUtil::saveRepeateShow(bool repeat) { SettingsStore::set(kSlideRepeatKey, platform::Value(repeat)); }
bool ImageSlideUtil::saveRepeateShow(bool repeat, platform::Error* error) {
    return SettingsStore::save({{kSlideRepeatKey, platform::Value(repeat)}}, error);
}

int64_t ImageSlideUtil::getSlideTypeInt() { return SettingsStore::integer(kSlideTypeKey, 0); }
void ImageSlideUtil::saveSlideType(int64_t type) { SettingsStore::set(kSlideTypeKey, platform::Value(type)); }

const char* ImageSlideUtil::slideTypeKey(int64_t type) {
    switch (type) {
        case 1:
            return "Ripple";
        case 2:
            return "Fade";
        case 3:
            return "Flip";
        case 4:
            return "SuckEffect";
        case 5:
            return "PageCurl";
        case 6:
            return "PageUnCurl";
        case 7:
            return "Cube";
        // 0 has no case of its own: it lands here with the numbers out of range, so 0 and 8 both
        // give this key.
        default:
            return "Erase";
    }
}

std::string ImageSlideUtil::getSlideTypeString(int64_t type) { return FileBundleLocalizedString(slideTypeKey(type)); }
std::string ImageSlideUtil::getSlideTypeString() { return getSlideTypeString(getSlideTypeInt()); }

int64_t ImageSlideUtil::getSlideDirectionTypeInt() { return SettingsStore::integer(kSlideDirectionTypeKey, 0); }
void ImageSlideUtil::saveSlideDirectionType(int64_t direction) {
    SettingsStore::set(kSlideDirectionTypeKey, platform::Value(direction));
}

const char* ImageSlideUtil::slideDirectionTypeKey(int64_t direction) {
    switch (direction) {
        case 1:
            return "Bottom";
        case 2:
            return "Left";
        case 3:
            return "Right";
        // As with the transitions, 0 shares this branch with unknown numbers, so 0 and 4 give the
        // same key.
        default:
            return "Top";
    }
}

std::string ImageSlideUtil::getSlideDirectionTypeString(int64_t direction) {
    return FileBundleLocalizedString(slideDirectionTypeKey(direction));
}
std::string ImageSlideUtil::getSlideDirectionTypeString() {
    return getSlideDirectionTypeString(getSlideDirectionTypeInt());
}

int64_t ImageSlideUtil::getExportPicureFormat() {
    return SettingsStore::integer(kExportPictureFormatKey, 0) == 1 ? 1 : 0;
}
void ImageSlideUtil::saveExportPictureFormat(int64_t format) {
    // The number is not limited here: a 7 stays in the store, but the getter turns it into 0.
    SettingsStore::set(kExportPictureFormatKey, platform::Value(format));
}

std::string ImageSlideUtil::getExportPicureFormatString(int64_t format) { return format == 1 ? "PNG" : "JPG"; }
std::string ImageSlideUtil::getExportPicureFormatString() {
    return getExportPicureFormatString(getExportPicureFormat());
}
