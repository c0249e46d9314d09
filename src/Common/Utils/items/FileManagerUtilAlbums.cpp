// The album-name helpers of FileManagerUtil: a local album is a folder of the Documents root whose
// name begins with "."; its display name is the name without that dot. Both read the name as it is
// stored, a backslash a character of it.
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/text/PathText.h"

std::string FileManagerUtil::trimLeftPoingOfFileName(const std::string& path) {
    std::string name = PathText::itemName(path);
    if (!name.empty() && name.front() == '.') name.erase(0, 1);
    return name;
}

bool FileManagerUtil::isHiddenDirectory(const std::string& path) {
    const std::string name = PathText::itemName(path);
    return !name.empty() && name.front() == '.';
}
