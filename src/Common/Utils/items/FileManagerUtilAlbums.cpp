// The album-name helpers of FileManagerUtil: a local album is a folder of the Documents root whose
// name begins with "."; its display name is the name without that dot.
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"

std::string FileManagerUtil::trimLeftPoingOfFileName(const std::string& path) {
    std::string name = FileUtil::getFileName(path);
    if (!name.empty() && name.front() == '.') name.erase(0, 1);
    return name;
}

bool FileManagerUtil::isHiddenDirectory(const std::string& path) {
    const std::string name = FileUtil::getFileName(path);
    return !name.empty() && name.front() == '.';
}
