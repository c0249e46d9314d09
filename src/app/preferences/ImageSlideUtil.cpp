#include "app/preferences/ImageSlideUtil.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The stored integer, read from numbers and "%d" text alike; `fallback` while nothing is stored.
int64_t integerOr(const char* key, int64_t fallback) {
    auto value = platform::UserDefaults::standard().objectForKey(key);
    return value ? value->integerValue() : fallback;
}

// Every write goes out at once, so that the picture viewer sees it, also after a restart.
void write(const char* key, const platform::Value& value) {
    platform::UserDefaults::standard().setObject(value, key);
    platform::UserDefaults::resetStandardUserDefaults();
}

}  // namespace

int64_t ImageSlideUtil::getSlideInterval() { return integerOr(kSlideIntervalKey, kDefaultSlideInterval); }

void ImageSlideUtil::saveSlideInterval(int64_t seconds) {
    write(kSlideIntervalKey, platform::Value(seconds < 1 ? kDefaultSlideInterval : seconds));
}

bool ImageSlideUtil::isRepeatShow() {
    auto value = platform::UserDefaults::standard().objectForKey(kSlideRepeatKey);
    return value && value->boolValue();
}

void ImageSlideUtil::saveRepeateShow(bool repeat) { write(kSlideRepeatKey, platform::Value(repeat)); }

int64_t ImageSlideUtil::getSlideTypeInt() { return integerOr(kSlideTypeKey, 0); }
void ImageSlideUtil::saveSlideType(int64_t type) { write(kSlideTypeKey, platform::Value(type)); }

const char* ImageSlideUtil::slideTypeKey(int64_t type) {
    switch (type) {
        case 1: return "Ripple";
        case 2: return "Fade";
        case 3: return "Flip";
        case 4: return "SuckEffect";
        case 5: return "PageCurl";
        case 6: return "PageUnCurl";
        case 7: return "Cube";
        default: return "Erase";
    }
}

std::string ImageSlideUtil::getSlideTypeString(int64_t type) { return FileBundleLocalizedString(slideTypeKey(type)); }
std::string ImageSlideUtil::getSlideTypeString() { return getSlideTypeString(getSlideTypeInt()); }

int64_t ImageSlideUtil::getSlideDirectionTypeInt() { return integerOr(kSlideDirectionTypeKey, 0); }
void ImageSlideUtil::saveSlideDirectionType(int64_t direction) {
    write(kSlideDirectionTypeKey, platform::Value(direction));
}

const char* ImageSlideUtil::slideDirectionTypeKey(int64_t direction) {
    switch (direction) {
        case 1: return "Bottom";
        case 2: return "Left";
        case 3: return "Right";
        default: return "Top";
    }
}

std::string ImageSlideUtil::getSlideDirectionTypeString(int64_t direction) {
    return FileBundleLocalizedString(slideDirectionTypeKey(direction));
}
std::string ImageSlideUtil::getSlideDirectionTypeString() {
    return getSlideDirectionTypeString(getSlideDirectionTypeInt());
}

int64_t ImageSlideUtil::getExportPicureFormat() { return integerOr(kExportPictureFormatKey, 0) == 1 ? 1 : 0; }
void ImageSlideUtil::saveExportPictureFormat(int64_t format) {
    write(kExportPictureFormatKey, platform::Value(format));
}

std::string ImageSlideUtil::getExportPicureFormatString(int64_t format) { return format == 1 ? "PNG" : "JPG"; }
std::string ImageSlideUtil::getExportPicureFormatString() { return getExportPicureFormatString(getExportPicureFormat()); }
