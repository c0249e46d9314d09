#include "viewers/LinkedFileLocks.h"

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"
#include "platform/web/WebView.h"

namespace {
constexpr const char* kLogClass = "LinkedFileLocks";

std::string normalFolder(const std::string& path) {
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}
}  // namespace

bool LinkedFileLocks::isLockedBelowPageFolder(const std::string& pageFolder, const std::string& path) {
    const std::string relative = FileUtil::getDocumentRelativePath(path);
    if (relative.empty()) return false;  // outside Documents no lock of the tree reaches
    const auto locked = FileManagerUtil::isExistsPasswordInPathComponents(relative);
    if (!locked) return false;
    const std::string lockedItem = normalFolder(FileUtil::documentDirectory() + "/" + *locked);
    const std::string folder = normalFolder(pageFolder);
    return lockedItem != folder && platform::SafePath::isWithin(folder, lockedItem);
}

void LinkedFileLocks::install() {
    platform::ui::WebView::setLinkedFileGate([](const std::string& pageFolder, const std::string& path) {
        if (!isLockedBelowPageFolder(pageFolder, path)) return true;
        PZ_LOG_WARN(kLogClass, "gate", "a link to a locked item is refused");
        return false;
    });
}
