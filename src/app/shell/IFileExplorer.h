// IFileExplorer.h — what the application shell needs of a screen that lists one folder of
// Documents: the folder it shows (for the lock of password-protected folders, IShownItem) and,
// for the root listing of the first tab, the hand-over of files from other applications
// (IOpenInHandler); and the redraw of an item that changed.
// Main thread only.
#pragma once
#include <string>

#include "Common/Utils/services/FolderNotifications.h"
#include "app/shell/IOpenInHandler.h"
#include "app/shell/IShownItem.h"

class IFileExplorer : public IShownItem {
public:
    // Posted with the Documents-relative path of a folder whose item count changed; every listing
    // of that folder redraws its rows (FolderNotifications, which screen-free code posts too).
    static constexpr const char* kParentChangeNotification = FolderNotifications::kParentChange;

    virtual ~IFileExplorer() = default;
    // The Documents-relative folder above the listed one ("/" or "" for the root of Documents).
    virtual std::string parentpath() const = 0;
    // The listed folder's name inside parentpath ("" when the listing is the root itself).
    virtual std::string folderpath() const = 0;
    // parentpath with folderpath appended as a path component.
    std::string folderKey() const;
    // What the screen shows, for the lock: its folder (folderKey in Documents), unless the screen
    // shows something else that a lock guards (an archive, the local documents).
    std::string shownItemPath() const override;
    // An item of the listed folder changed (its absolute path; `isLocalDocumentEntry` when it is the
    // album list's local-documents entry, whose path names no file): redraw what shows it, its
    // cached thumbnails already dropped. Nothing by default.
    virtual void refreshChangedItem(const std::string& path, bool isLocalDocumentEntry) {
        (void)path;
        (void)isLocalDocumentEntry;
    }
};
