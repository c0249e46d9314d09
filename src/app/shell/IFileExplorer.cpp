/*
 * Joins the parentpath() and folderpath() a screen supplies into a Documents-relative key, then
 * into an absolute path.
 */
#include "app/shell/IFileExplorer.h"

#include "Common/Utils/files/FileUtil.h"

std::string IFileExplorer::folderKey() const {
    std::string parent = parentpath();
    const std::string folder = folderpath();
    if (folder.empty()) return parent;
    // Avoids a doubled slash: "/" and "a" give "/a", "/a" and "b" give "/a/b".
    if (parent.empty() || parent.back() != '/') parent += '/';
    return parent + folder;
}

std::string IFileExplorer::shownItemPath() const {
    const std::string key = folderKey();
    return FileUtil::documentDirectory() + (key.starts_with("/") ? key : "/" + key);
}
