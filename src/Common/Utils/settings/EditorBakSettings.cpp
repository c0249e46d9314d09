/*
 * Reads and writes one boolean setting through SettingsStore; the read gives true until a value is
 * stored.
 */
#include "Common/Utils/settings/EditorBakSettings.h"

#include "Common/Utils/settings/SettingsStore.h"
#include "platform/foundation/Value.h"

bool EditorBakSettings::getSystemEditorAutoBak() { return SettingsStore::boolean(kAutoBakKey, true); }

void EditorBakSettings::saveSystemEditorAutoBak(bool on) { SettingsStore::set(kAutoBakKey, platform::Value(on)); }
