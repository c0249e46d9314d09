// LinkedFileLocks.h — whether a lock of the folder tree keeps a page's link from a file: the one
// question the web views put (WebView::setLinkedFileGate) before a link of a page they show opens
// a file of the page's own folder. The person reached the page through the locks above it; a lock
// between the page and the file is one they have not opened. Thread-safe.
#pragma once
#include <string>

class LinkedFileLocks {
public:
    LinkedFileLocks() = delete;

    // Whether the file at `path`, inside the page's own folder `pageFolder` (both absolute), is
    // behind a lock the page is not behind (AccessGate): the file itself, or a folder below
    // `pageFolder` that holds it, is locked. The locks on the way to `pageFolder` (for a page
    // copied out of an archive, its archive's) are the page's own.
    static bool isLockedBelowPageFolder(const std::string& pageFolder, const std::string& path);
    // Makes the question above the web views' gate; once, at start-up.
    static void install();
};
