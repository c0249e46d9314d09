/*
 * Answers whether an item's place collides with a name kept in the root of Documents, leaving both
 * the table and the comparison to FileUtil, and builds the error that callers show.
 */
#include "Common/Utils/items/ReservedNames.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"

const std::vector<std::string>& ReservedNames::names() { return FileUtil::namesKeptInDocuments(); }

bool ReservedNames::isReserved(const std::string& folder, const std::string& name) {
    return FileUtil::isKeptInDocuments(folder, name);
}

bool ReservedNames::isReservedPath(const std::string& path) {
    // Trailing slashes go first, so "/x/Inbox/" splits into "/x" and "Inbox"; a lone "/" stays.
    std::string item = path;
    while (item.size() > 1 && item.back() == '/') item.pop_back();
    return isReserved(FileUtil::getFileDirectory(item), FileUtil::getFileName(item));
}

platform::Error ReservedNames::refusal() {
    return platform::Error::withDescription(kErrorDomain, kReservedName, FileBundleLocalizedString(kRefusedKey));
}
