#include "viewers/LinkedFileLocks.h"

#include "Common/Utils/items/AccessGate.h"
#include "platform/foundation/Log.h"
#include "platform/web/WebView.h"

namespace {
constexpr const char* kLogClass = "LinkedFileLocks";
}  // namespace

bool LinkedFileLocks::isLockedBelowPageFolder(const std::string& pageFolder, const std::string& path) {
    // The person reached the page through the locks on the way to its folder (or, for a copy out
    // of an archive, its archive's): whatever else guards the file, they have not opened.
    return !AccessGate::mayReach(path, AccessGate::Opened::wayTo(pageFolder));
}

void LinkedFileLocks::install() {
    platform::ui::WebView::setLinkedFileGate([](const std::string& pageFolder, const std::string& path) {
        if (!isLockedBelowPageFolder(pageFolder, path)) return true;
        PZ_LOG_WARN(kLogClass, "gate", "a link to a locked item is refused");
        return false;
    });
}
