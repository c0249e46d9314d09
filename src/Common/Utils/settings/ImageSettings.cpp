/*
 * Keeps one text setting in the user defaults and normalizes it on reading rather than on writing.
 * The reader maps whatever is stored to one of three fixed names, so callers can compare its
 * result exactly.
 */
#include "Common/Utils/settings/ImageSettings.h"

#include <strings.h>

#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {
constexpr const char* kLogClass = "ImageSettings";

// The sizes are compared first because strcasecmp stops at the first NUL, and a text with an
// embedded NUL could otherwise match its beginning.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}
}  // namespace

std::string ImageSettings::jpgFormat() { return "jpg"; }
std::string ImageSettings::pngFormat() { return "png"; }
std::string ImageSettings::defaultFormat() { return "Automatic"; }

std::vector<std::string> ImageSettings::imagesFormatForImport() { return {defaultFormat(), jpgFormat(), pngFormat()}; }

// Index for index the same as imagesFormatForImport, so a row picked here can be mapped back to
// the value to store.
std::vector<std::string> ImageSettings::imagesFormatForImportString() {
    return {BasicLocalizedString("Automatic"), jpgFormat(), pngFormat()};
}

bool ImageSettings::isDefaultFormat(const std::string& format) { return equalsIgnoringCase(format, defaultFormat()); }

// A stored "JPG" returns as "jpg", and "gif" as "Automatic".
std::string ImageSettings::getImageFormatForImport() {
    auto value = platform::UserDefaults::standard().objectForKey(kImportFormatKey);
    if (value && value->isString()) {
        const std::string& text = *value->asString();
        if (equalsIgnoringCase(text, jpgFormat())) return jpgFormat();
        if (equalsIgnoringCase(text, pngFormat())) return pngFormat();
    }
    return defaultFormat();
}

void ImageSettings::saveImageFormatForImport(const std::string& format) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(platform::Value(format), kImportFormatKey);
    platform::UserDefaults::resetStandardUserDefaults();
    // Logs what the reader makes of the stored value, which can differ from the text passed in.
    PZ_LOG(kLogClass, __func__, "format={}", getImageFormatForImport());
}
