#include "Common/Utils/items/ReservedNames.h"

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"

const std::vector<std::string>& ReservedNames::names() {
    static const std::vector<std::string> kNames = {kInbox, kLocalDocuments};
    return kNames;
}

bool ReservedNames::isReserved(const std::string& folder, const std::string& name) {
    if (std::find(names().begin(), names().end(), name) == names().end()) return false;
    std::string place = folder;
    while (place.size() > 1 && place.back() == '/') place.pop_back();
    const std::string documents = FileUtil::documentDirectory();
    return !documents.empty() && place == documents;
}

bool ReservedNames::isReservedPath(const std::string& path) {
    std::string item = path;
    while (item.size() > 1 && item.back() == '/') item.pop_back();
    return isReserved(FileUtil::getFileDirectory(item), FileUtil::getFileName(item));
}

platform::Error ReservedNames::refusal() {
    return platform::Error::withDescription(kErrorDomain, kReservedName, FileBundleLocalizedString(kRefusedKey));
}
