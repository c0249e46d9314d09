// FolderNotifications.h — the names of the notifications about folders that the listing screens
// observe and that screen-free code (the web interface's request handling) posts too. Thread-safe
// (constants only).
#pragma once

class FolderNotifications {
public:
    FolderNotifications() = delete;

    // Posted with the Documents-relative path of a folder whose item count changed ("/" and ""
    // both mean the root); every listing of that folder redraws its rows.
    static constexpr const char* kParentChange = "USFileDirectoryChangeToParentNotification";
};
