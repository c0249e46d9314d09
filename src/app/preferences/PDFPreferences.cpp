#include "app/preferences/PDFPreferences.h"

#include "platform/foundation/UserDefaults.h"

namespace {
const char* const kKey = "SystemPDFDisplayDirection";
}

bool PDFPreferences::isVertical() { return platform::UserDefaults::standard().boolForKey(kKey); }

bool PDFPreferences::saveVertical(bool vertical) {
    platform::UserDefaults::standard().setBool(vertical, kKey);
    platform::UserDefaults::resetStandardUserDefaults();
    return true;
}
