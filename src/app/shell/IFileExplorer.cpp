#include "app/shell/IFileExplorer.h"

std::string IFileExplorer::folderKey() const {
    std::string parent = parentpath();
    const std::string folder = folderpath();
    if (folder.empty()) return parent;
    if (parent.empty() || parent.back() != '/') parent += '/';
    return parent + folder;
}
