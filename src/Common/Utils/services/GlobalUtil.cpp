#include "Common/Utils/services/GlobalUtil.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"

namespace {
platform::Mutex gMutex;
int32_t gHolds PZ_GUARDED_BY(gMutex) = 0;
}  // namespace

// The switch is queued on the main loop while the lock is held, so the switches reach the device
// in the order the counter changed.
void GlobalUtil::unLockScreen() {
    platform::MutexLock lock(gMutex);
    if (gHolds == 0) platform::RunLoop::main().post([] { platform::Device::setIdleTimerDisabled(true); });
    ++gHolds;
}

void GlobalUtil::lockScreen() {
    platform::MutexLock lock(gMutex);
    if (gHolds <= 0) return;
    if (--gHolds == 0) platform::RunLoop::main().post([] { platform::Device::setIdleTimerDisabled(false); });
}

int32_t GlobalUtil::holdCount() {
    platform::MutexLock lock(gMutex);
    return gHolds;
}
