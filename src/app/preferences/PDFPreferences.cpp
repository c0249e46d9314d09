/*
 * Keeps one flag in SettingsStore; the saver's answer is a constant and carries no outcome of the
 * write.
 */
#include "app/preferences/PDFPreferences.h"

#include "Common/Utils/settings/SettingsStore.h"

bool PDFPreferences::isVertical() { return SettingsStore::boolean(kDisplayDirectionKey, false); }

bool PDFPreferences::saveVertical(bool vertical) {
    SettingsStore::set(kDisplayDirectionKey, platform::Value(vertical));
    return true;
}
