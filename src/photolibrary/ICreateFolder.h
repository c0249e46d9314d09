// ICreateFolder.h — what the album form asks of the screen that opened it: make an album, or give
// an item a new name and (for a folder) a new password. The form only collects and checks the
// input; the screen changes the folder tree and the stored passwords. Main thread only.
#pragma once
#include <string>

#include "platform/foundation/Error.h"

class ICreateFolder {
public:
    virtual ~ICreateFolder() = default;
    // Makes the album `name` (locked with `password` unless it is empty); false when an item of
    // that name exists (`error` EEXIST), the folder cannot be made (`error` says why) or its
    // password cannot be stored (`error` of FileManagerUtil::kErrorDomain; no album is left made).
    virtual bool createFolder(const std::string& name, const std::string& password,
                              platform::Error* error = nullptr) = 0;
    // Renames the item `oldName` of the screen's folder to `newName` and, for a folder, sets its
    // password ("" clears it), the two as one change: a password that cannot be stored leaves the
    // item as it was. False when it did not happen; `failureKey` then names the message the form
    // shows (by default the name is taken: "FileExists"); "" when the screen has already told the
    // user.
    virtual bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password,
                            bool isDir, std::string* failureKey) {
        (void)newName, (void)oldName, (void)password, (void)isDir, (void)failureKey;
        return false;
    }
};
