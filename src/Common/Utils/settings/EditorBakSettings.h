// EditorBakSettings.h — the switch of the editor's automatic backups ("SystemEditorAutoBak", on when
// absent), read by the editor and shown by the preference screens. Thread-safe (the shared
// defaults lock inside).
#pragma once

class EditorBakSettings {
public:
    EditorBakSettings() = delete;

    static constexpr const char* kAutoBakKey = "SystemEditorAutoBak";

    static bool getSystemEditorAutoBak();
    // Stores the switch and writes the settings out.
    static void saveSystemEditorAutoBak(bool on);
};
