/*
 * Keeps the launch count in the user defaults, reading it through one helper that turns a missing,
 * non-numeric or negative value into 0.
 */
#include "Common/Utils/services/SystemUtils.h"

#include "platform/foundation/UserDefaults.h"

namespace {

uint64_t storedCount(const std::optional<platform::Value>& v) {
    if (!v || !v->isNumber()) return 0;
    int64_t n = v->integerValue();
    return n > 0 ? static_cast<uint64_t>(n) : 0;  // a negative count starts over
}
}  // namespace

bool SystemUtils::systemLogin() {
    auto& defaults = platform::UserDefaults::standard();
    uint64_t count = storedCount(defaults.objectForKey(kLoginTimesKey)) + 1;
    defaults.setObject(platform::Value(count), kLoginTimesKey);
    platform::UserDefaults::resetStandardUserDefaults();
    return true;
}

uint64_t SystemUtils::getLoginTimes() {
    return storedCount(platform::UserDefaults::standard().objectForKey(kLoginTimesKey));
}

// True only until systemLogin has stored its first count, so it must be asked before that call.
bool SystemUtils::isFirstLogin() { return getLoginTimes() == 0; }
