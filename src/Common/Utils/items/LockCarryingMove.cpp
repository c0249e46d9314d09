#include "Common/Utils/items/LockCarryingMove.h"

#include <algorithm>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "LockCarryingMove";
}  // namespace

LockCarryingMove::LockCarryingMove(std::vector<std::string> items, std::string folder, std::string name)
    : items_(std::move(items)), folder_(std::move(folder)), name_(std::move(name)) {}

LockCarryingMove::~LockCarryingMove() {
    // The locks stored for a name nothing took go with it; a name another item took meanwhile
    // keeps them (it stays locked rather than open), and so does the file placed.
    for (const auto& name : claimed_) FileManagerUtil::removeGonePasswords(name);
}

bool LockCarryingMove::claim(platform::Error* error) {
    const std::string target =
        FileUtil::isSafeComponent(name_)
            ? FileUtil::getCreateFileName(folder_, PathText::nameNoExtension(name_), PathText::nameExtension(name_))
            : std::string();
    // A name that cannot be had fails the move itself, which says why.
    if (target.empty()) return true;
    if (!AccessGate::carryLocksOfAll(items_, target, error)) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: the locks of its items cannot go with it", target);
        return false;
    }
    claimed_.push_back(target);
    return true;
}

std::string LockCarryingMove::place(const std::string& path, platform::Error* error) {
    const std::string placed = FileMoveUtil::moveItemToFreeName(
        path, folder_, name_,
        [this](const std::string& target, platform::Error* why) {
            if (std::find(claimed_.begin(), claimed_.end(), target) != claimed_.end()) return true;
            claimed_.push_back(target);
            return AccessGate::carryLocksOfAll(items_, target, why);
        },
        error);
    return placed;
}
