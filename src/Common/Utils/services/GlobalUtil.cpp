#include "Common/Utils/services/GlobalUtil.h"

#include <mutex>

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"

namespace {
std::mutex gMutex;
int32_t gHolds = 0;
}  // namespace

// The switch is queued on the main loop while the lock is held, so the switches reach the device
// in the order the counter changed.
void GlobalUtil::unLockScreen() {
    std::lock_guard lock(gMutex);
    if (gHolds == 0) platform::RunLoop::main().post([] { platform::Device::setIdleTimerDisabled(true); });
    ++gHolds;
}

void GlobalUtil::lockScreen() {
    std::lock_guard lock(gMutex);
    if (gHolds <= 0) return;
    if (--gHolds == 0) platform::RunLoop::main().post([] { platform::Device::setIdleTimerDisabled(false); });
}

int32_t GlobalUtil::holdCount() {
    std::lock_guard lock(gMutex);
    return gHolds;
}
