// IFileExplorer.h — what the application shell needs of a screen that lists one folder of
// Documents: the folder it shows (for the lock of password-protected folders) and, for the root
// listing of the first tab, the hand-over of files from other applications (IOpenInHandler).
// Main thread only.
#pragma once
#include <string>

#include "app/shell/IOpenInHandler.h"

class IFileExplorer {
public:
    virtual ~IFileExplorer() = default;
    // The Documents-relative folder above the listed one ("/" or "" for the root of Documents).
    virtual std::string parentpath() const = 0;
    // The listed folder's name inside parentpath ("" when the listing is the root itself).
    virtual std::string folderpath() const = 0;
    // parentpath with folderpath appended as a path component.
    std::string folderKey() const;
};
