// EditorBak.h — the editor's backups and its one way of writing a text file.
//
// Backups live in Documents/"Text files bak", each under a free name made from the name it backs
// up ("notes.txt", then "notes 2.txt", ...), created exclusively so two backups at once never take
// one name. A backup identical to the newest one already kept under the same name is not made
// again (contents compared in chunks, never read whole). The switch "SystemEditorAutoBak" (on
// when absent) turns backups off.
//
// A copy of a text never lies where the text's lock does not reach: the copies of a text inside a
// locked folder are kept in a "Text files bak" of that folder, and a copy of a text that is locked
// itself gets its lock. A text that lies among backups already (in a backup folder or below) keeps
// its copies in its own folder. A text read from an archive (a copy of its entry among the
// temporary files) is held where its archive is, under the archive's locks: its copies go where
// the archive's would, and those of an archive of the locked local documents are locked with
// their password. A copy whose locks cannot go with it is not made. Every lock is asked of
// AccessGate.
//
// Texts are written as UTF-8 without a byte-order mark, through a temporary file renamed over the
// target, so a failed write leaves the old file as it was. Thread-safe.
#pragma once
#include <optional>
#include <string>

#include "Common/Utils/settings/EditorBakSettings.h"
#include "platform/foundation/Error.h"

class EditorBak {
public:
    EditorBak() = delete;

    static constexpr const char* kAutoBakKey = EditorBakSettings::kAutoBakKey;
    static constexpr const char* kFolderName = "Text files bak";

    // Documents/"Text files bak"; created when missing with `create`.
    static std::string bakDirectory();
    static std::string bakDirectory(bool create);
    // Whether `folder` is the backup folder itself (the same folder, however the path spells it; a
    // folder inside it is not).
    static bool isBakDirectory(const std::string& folder);
    // Where the copies of the text at `path` are kept: its own folder when it lies among backups
    // (Documents/"Text files bak" or below, or the backup folder of its locked folder or below);
    // else "Text files bak" in the nearest locked folder that holds it (or its archive: that
    // folder itself when it lies among backups); else Documents/"Text files bak". Created when
    // missing with `create`.
    static std::string bakDirectoryFor(const std::string& path, bool create);
    // Whether the text at `path` lies among backups (above): it is its own copy, so opening makes
    // none of it and a save keeps no second one beside it.
    static bool isAmongBackups(const std::string& path);

    // The text under a free name built from `fileName` (its base name and extension), when backups
    // are on (or `isAutoBak`); false when it could not be written. Without the flag, nothing.
    // `keptPath`, when given, receives the file that holds the text (the newest backup when it
    // already held the same text), so the user can be told exactly where it is; `error`, why the
    // text could not be written (not filled when backups are off).
    static bool backupToFileName(const std::string& fileName, const std::u16string& text);
    static bool backupToFileName(const std::string& fileName, const std::u16string& text, bool isAutoBak,
                                 std::string* keptPath = nullptr, platform::Error* error = nullptr);
    // backupToFileName into the place of the copies of the text at `path` (bakDirectoryFor), the
    // backup given the locks of `path` that its folder's do not give it (AccessGate::carryLocks);
    // false, with the gate's error, when they cannot go with it.
    static bool backupTextFor(const std::string& path, const std::string& fileName, const std::u16string& text,
                              bool isAutoBak, std::string* keptPath = nullptr, platform::Error* error = nullptr);
    // A copy of the file as stored, under a free name built from its file name, in the place of its
    // copies (bakDirectoryFor) and with its locks as backupTextFor gives them; false without the
    // flag or when it could not be copied (`error` filled, with the gate's error, when its locks
    // cannot go with it). `keptPath`, when given, receives the file that holds the copy (the
    // newest backup when it already held the same bytes, but never the file itself: a file kept in
    // the backup folder gets a copy beside it).
    static bool backupFilePath(const std::string& path);
    static bool backupFilePath(const std::string& path, bool isAutoBak, std::string* keptPath = nullptr,
                               platform::Error* error = nullptr);

    // The text as the whole new contents of `path`, UTF-8 (an unpaired surrogate becomes U+FFFD),
    // written atomically with the permissions of the file it replaces; false and `error` filled
    // when it could not be written (the old file is then untouched).
    static bool saveDataToPath(const std::string& path, const std::u16string& text, platform::Error* error = nullptr);
    // The same, but only when nothing is at `path` yet (EEXIST otherwise): a new file never
    // replaces one that appeared meanwhile.
    static bool saveDataToNewPath(const std::string& path, const std::u16string& text,
                                  platform::Error* error = nullptr);

    static bool getSystemEditorAutoBak();
    static void saveSystemEditorAutoBak(bool on);

    // The newest backup kept under a name built from `fileName`, if any (tests, and the check
    // against duplicates).
    static std::optional<std::string> latestBackupOf(const std::string& fileName);
};
